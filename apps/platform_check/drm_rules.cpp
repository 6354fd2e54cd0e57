// The DRM engine. No rule needs a licence server: an answer without success is an answer.
#include <cstring>
#include <future>

#include "apps/platform_check/drm_client.h"
#include "apps/platform_check/implementations.h"
#include "apps/platform_check/server.h"

namespace check {
namespace {

constexpr char kNowhere[] = "http://127.0.0.1:9/rights";
constexpr char kRequest[] = "<request/>";
constexpr char kLicence[] = "<licence/>";

int size(const char* text) { return static_cast<int>(strlen(text)); }

void refuseAll(VexaDrmSystemHandle system, const char* which) {
  const std::string data = initData();
  const int answers[] = {
      vexa_drm_create_session(system, 0, nullptr),
      vexa_drm_close_session(system, 0, "id", 2),
      vexa_drm_generate_request(system, 1, "id", 2, "video/mp4", 2, data.data(),
                                static_cast<unsigned int>(data.size()), 0),
      vexa_drm_request_key_from_server(system, 2, kNowhere, kRequest, size(kRequest)),
      vexa_drm_update_session(system, 3, kLicence, size(kLicence), "id", 2),
      vexa_drm_destroy_drm_system(system)};
  static constexpr const char* kNames[] = {"create_session",   "close_session",
                                           "generate_request", "request_key_from_server",
                                           "update_session",   "destroy_drm_system"};
  for (std::size_t i = 0; i < std::size(answers); ++i) {
    expect(answers[i] != 0, "%s returned 0 for %s handle", kNames[i], which);
  }
}

void nullHandle(const Options&) { refuseAll(nullptr, "a null"); }

void destroyedHandle(const Options& options) {
  DrmClient drm(options);
  const VexaDrmSystemHandle system = drm.system();
  expect(vexa_drm_destroy_drm_system(system) == 0, "destroy_drm_system failed");
  refuseAll(system, "a destroyed");
}

void unknownKeySystem(const Options& options) {
  const DrmClient known(options);
  VexaDrmSystemHandle system = nullptr;
  for (const char* name : {"org.example.none", ""}) {
    expect(vexa_drm_create_drm_system(name, nullptr, drmCallbacks(), &system) != 0,
           "a DRM system was created for \"%s\"", name);
  }
}

void sessionCreated(const Options& options) {
  DrmClient drm(options);
  drm.createSession();
  drm.reports().expectNone("session_created", Kind::kSessionCreated, kAnyValue, 1);
}

void requestTicket(const Options& options) {
  DrmClient drm(options);
  const DrmClient::Session session = drm.createSession();
  drm.generateRequest(4711, session, initData());
  drm.reports().await("session_update_request with its ticket", Kind::kUpdateRequest, 4711);
  drm.generateRequest(-5, session, initData());
  drm.reports().await("session_update_request with its ticket", Kind::kUpdateRequest, -5);
}

void failedRequest(const Options& options) {
  DrmClient drm(options);
  const DrmClient::Session session = drm.createSession();
  vexa_drm_generate_request(drm.system(), 4712, session.id, session.size, "video/mp4", 2, nullptr,
                            100, 0);
  const std::size_t place =
      drm.reports().await("session_update_request of a failed request", Kind::kUpdateRequest);
  expect(drm.reports().all()[place].number == 0, "a request without init data was a success");
}

void serverTicket(const Options& options) {
  DrmClient drm(options);
  drm.createSession();
  if (vexa_drm_request_key_from_server(drm.system(), 4713, kNowhere, kRequest, size(kRequest)) ==
      0) {
    drm.reports().await("server_response with its ticket", Kind::kServerResponse, 4713);
  }
  drm.reports().expectNone("server_response", Kind::kServerResponse, kAnyValue,
                           drm.reports().count(Kind::kServerResponse));
}

// An error of the server is an answer, a SOAP fault for instance.
void serverAnswer(const Options& options) {
  const Server server(Server::Manner::kMissing);
  DrmClient drm(options);
  drm.createSession();
  expect(vexa_drm_request_key_from_server(drm.system(), 6, server.url().c_str(), kRequest,
                                          size(kRequest)) == 0,
         "request_key_from_server was refused");
  const std::size_t place = drm.reports().await("server_response", Kind::kServerResponse, 6);
  expect(drm.reports().all()[place].number == 1, "an answer with status 404 was no success");
  server.awaitRequest(0);
}

void updateTicket(const Options& options) {
  DrmClient drm(options);
  const DrmClient::Session session = drm.createSession();
  vexa_drm_update_session(drm.system(), 4714, kLicence, size(kLicence), session.id, session.size);
  drm.reports().await("session_update with its ticket", Kind::kSessionUpdate, 4714);
}

void sessionStable(const Options& options) {
  DrmClient drm(options);
  const DrmClient::Session first = drm.createSession();
  const std::string id(static_cast<const char*>(first.id), static_cast<std::size_t>(first.size));
  const DrmClient::Session second = drm.createSession();
  expect(second.id != first.id, "two sessions have the same address");
  expect(second.size != first.size || id.compare(0, id.size(), static_cast<const char*>(second.id),
                                                 static_cast<std::size_t>(second.size)) != 0,
         "two sessions have the same id");
  drm.generateRequest(1, first, initData());
  drm.reports().await("session_update_request", Kind::kUpdateRequest);
  expect(vexa_drm_close_session(drm.system(), 0, second.id, second.size) == 0,
         "close_session failed");
  elapse(kQuiet);
  expect(memcmp(first.id, id.data(), id.size()) == 0, "the id of an open session has changed");
  expect(vexa_drm_close_session(drm.system(), 0, first.id, first.size) == 0,
         "close_session failed for a session that was open");
  expect(vexa_drm_close_session(drm.system(), 0, first.id, first.size) != 0,
         "close_session answered 0 for a session that was closed");
}

// Gives the platform every occasion to use what it has kept.
void useAll(DrmClient* drm) {
  elapse(kQuiet);
  vexa_drm_destroy_drm_system(drm->system());
}

void copyRequest(const Options& options) {
  DrmClient drm(options);
  const DrmClient::Session session = drm.createSession();
  const std::string box = initData();
  GuardedBuffer data("the init data", box.data(), box.size());
  GuardedBuffer type("the type of the init data", std::string("video/mp4"));
  vexa_drm_generate_request(drm.system(), 1, session.id, session.size, type.as(), 2, data.as(),
                            static_cast<unsigned int>(data.size()), 0);
  data.revoke();
  type.revoke();
  drm.reports().await("session_update_request", Kind::kUpdateRequest);
  useAll(&drm);
}

void copyServer(const Options& options) {
  DrmClient drm(options);
  drm.createSession();
  GuardedBuffer address("the licence server's address", std::string(kNowhere));
  GuardedBuffer request("the licence request", kRequest, strlen(kRequest));
  const int result = vexa_drm_request_key_from_server(drm.system(), 2, address.as(), request.as(),
                                                      static_cast<int>(request.size()));
  address.revoke();
  request.revoke();
  if (result == 0) {
    drm.reports().await("server_response", Kind::kServerResponse);
  }
  useAll(&drm);
}

void copyLicence(const Options& options) {
  DrmClient drm(options);
  const DrmClient::Session session = drm.createSession();
  GuardedBuffer licence("the licence", kLicence, strlen(kLicence));
  vexa_drm_update_session(drm.system(), 3, licence.as(), static_cast<int>(licence.size()),
                          session.id, session.size);
  licence.revoke();
  drm.reports().await("session_update", Kind::kSessionUpdate);
  useAll(&drm);
}

void serverReturns(const Options& options) {
  DrmClient drm(options);
  const Time then = now();
  // Reserved for documentation: nobody answers there, not even with a refusal.
  vexa_drm_request_key_from_server(drm.system(), 4, "http://192.0.2.1/rights", kRequest,
                                   size(kRequest));
  expect(secondsSince(then) < 0.5, "request_key_from_server took %g s", secondsSince(then));
}

void notFromCalls(const Options& options) {
  DrmClient drm(options);
  const DrmClient::Session session = drm.createSession();
  drm.generateRequest(1, session, initData());
  drm.reports().await("session_update_request", Kind::kUpdateRequest);
  elapse(kQuiet);
  expectNoneOnThisThread(drm.reports());
}

void requestInside(const Options& options) {
  static std::atomic<DrmClient*> self{nullptr};
  DrmClient drm(options, [](const Report& report) {
    if (report.kind == Kind::kSessionCreated) {
      const DrmClient* const client = self;
      client->generateRequest(5, client->session(), initData());
    }
  });
  self = &drm;
  vexa_drm_create_session(drm.system(), 0, nullptr);
  drm.reports().await("session_update_request, asked for inside session_created,",
                      Kind::kUpdateRequest);
}

void noneAfterDestroy(const Options& options) {
  DrmClient drm(options, [](const Report&) { elapse(milliseconds(30)); });
  const DrmClient::Session session = drm.createSession();
  for (int ticket = 0; ticket < 5; ++ticket) {
    drm.generateRequest(ticket, session, initData());
  }
  expect(vexa_drm_destroy_drm_system(drm.system()) == 0, "destroy_drm_system failed");
  expect(!drm.reports().inProgress(), "destroy_drm_system returned while a callback ran");
  const std::size_t count = drm.reports().all().size();
  elapse(kQuiet);
  expect(drm.reports().all().size() == count, "a callback came after destroy_drm_system");
}

void destroyInside(const Options& options) {
  static std::promise<int> result;
  static std::atomic<VexaDrmSystemHandle> system{nullptr};
  DrmClient drm(options, [](const Report& report) {
    if (report.kind == Kind::kSessionCreated) {
      result.set_value(vexa_drm_destroy_drm_system(system));
    }
  });
  system = drm.system();
  vexa_drm_create_session(system, 0, nullptr);
  std::future<int> answered = result.get_future();
  expect(answered.wait_for(kSoon) == std::future_status::ready,
         "destroy_drm_system from inside a callback did not return");
  expect(answered.get() == 0, "destroy_drm_system from inside a callback failed");
  const std::size_t count = drm.reports().all().size();
  elapse(kQuiet);
  expect(drm.reports().all().size() == count, "a callback came after destroy inside another");
}

const Implementation kImplementations[] = {
    {"drm-null-handle", nullHandle},
    {"drm-destroyed-handle", destroyedHandle},
    {"drm-key-system", unknownKeySystem},
    {"drm-session", sessionCreated},
    {"drm-ticket-request", requestTicket},
    {"drm-failed-request", failedRequest},
    {"drm-server-answer", serverAnswer},
    {"drm-ticket-server", serverTicket},
    {"drm-ticket-update", updateTicket},
    {"drm-session-id", sessionStable},
    {"drm-copy-init-data", copyRequest},
    {"drm-copy-request", copyServer},
    {"drm-copy-licence", copyLicence},
    {"drm-server-returns", serverReturns},
    {"drm-callback-outside", notFromCalls},
    {"drm-request-inside", requestInside},
    {"drm-callback-destroyed", noneAfterDestroy},
    {"drm-destroy-inside", destroyInside},
};

}  // namespace

std::vector<Implementation> drmRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
