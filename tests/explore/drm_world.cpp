#include "tests/explore/drm_world.h"

#include <cstring>

#include "platform/sim/sim.h"
#include "platform/sim/sim_drm.h"

namespace explore::drm {

constexpr char kOverride[] =
    "<PlayReadyInitiator><LicenseServerUriOverride><LA_URL>http://la</LA_URL>"
    "</LicenseServerUriOverride></PlayReadyInitiator>";
constexpr char kCustom[] =
    "<PlayReadyInitiator><SetCustomData><CustomData>own</CustomData></SetCustomData>"
    "</PlayReadyInitiator>";
constexpr char kAcquisition[] =
    "<PlayReadyInitiator><LicenseAcquisition><Header><WRMHEADER><DATA>x</DATA></WRMHEADER></Header>"
    "</LicenseAcquisition></PlayReadyInitiator>";

namespace {

constexpr char kType[] = "application/vnd.ms-playready.initiator+xml";
constexpr char kSystem[] = "urn:dvb:casystemid:19219";
constexpr char kQuery[] =
    "<PlayReadyInitiator><LicenseQuery><Header><WRMHEADER><DATA>x</DATA></WRMHEADER></Header>"
    "</LicenseQuery></PlayReadyInitiator>";

}  // namespace

DrmWorld::DrmWorld() {
  sim::setBehaviour(sim::Behaviour::kAutomatic);
  agent = std::make_unique<vexa::VmpDrmAgent>();
  agent->Create();
  agent->SetListener(&results);
}

std::string DrmWorld::send(const char* message) {
  ++sent;
  return agent->SendDRMMessage(kType, message, kSystem);
}

// Each message is answered as often as the rules say, and the id counts the results.
void DrmWorld::demandAnswers() {
  const std::string sum = text(
      "%d successes and %d failures for %d overrides, %d acquisitions, "
      "%d errors",
      results.successes, results.failures, overrides, acquisitions, errors);
  demand(results.successes >= overrides, "answers", sum);
  demand(results.successes + results.failures <= overrides + acquisitions + errors, "answers", sum);
  if (overrides == 0 && acquisitions + errors == 1) {
    demand(results.successes + results.failures == 1, "answers", sum);
  }
  const int delivered = results.delivered;
  demand(send(kOverride) == std::to_string(delivered), "message id",
         "it is not the number of results, " + std::to_string(delivered));
  Scheduler::instance().settle();
  demand(results.delivered == delivered + 1, "answers", "the agent does not serve its queue");
}

void DrmWorld::demandForgotten() {
  void* session = this;
  int size = 1;
  std::string url;
  std::string data;
  agent->GetSessionId(&session, &size);
  agent->GetDrmInitiator(url, data);
  demand(agent->GetDrmSystem() == nullptr && session == nullptr && size == 0 && url.empty() &&
             data.empty() && sim::drmSystems().empty(),
         "destroy", "it has left something");
  demand(send("<bad/>") == "0", "destroy", "message ids do not begin again");
}

// What is left to see of the agent. Two results that are delivered at one moment may carry one id:
// ids and the licence count where there was one message only.
std::string DrmWorld::left() {
  std::string state = text("%d successes, %d failures", results.successes, results.failures);
  if (sent <= 1) {
    state += " as" + results.ids;
  }
  void* session = nullptr;
  int size = 0;
  std::string url;
  std::string data;
  agent->GetSessionId(&session, &size);
  agent->GetDrmInitiator(url, data);
  return state + text("; %s, %d bytes of session, url '%s', data '%s'\n",
                      agent->GetDrmSystem() != nullptr ? "a system" : "no system", size,
                      url.c_str(), data.c_str());
}

std::string DrmWorld::observe() {
  if (agent == nullptr) {
    return "";
  }
  std::string state = left();
  const bool is_single = sent <= 1;
  if (destroyed) {
    demandForgotten();
  } else {
    void* session = nullptr;
    int size = 0;
    agent->GetSessionId(&session, &size);
    demand(session == nullptr
               ? size == 0
               : std::string(static_cast<char*>(session)).size() == static_cast<std::size_t>(size),
           "session", "id and size do not belong together");
    if (counts) {
      demandAnswers();
    }
  }
  results.hook = nullptr;
  if (is_single) {  // a query is answered only when there is a licence
    const int successes = results.successes;
    send(kQuery);
    Scheduler::instance().settle();
    state += results.successes > successes ? "a licence\n" : "no licence to see\n";
  }
  agent.reset();
  return state;
}

DrmStep act(const std::string& name, const std::function<void(DrmWorld&)>& run) {
  return {name, [run](DrmWorld& world) {
            if (world.agent != nullptr) {
              run(world);
            }
            return std::string();
          }};
}

namespace {

// Sends `content`, which one of the world's members counts; null: nothing is known of its answer.
DrmStep message(const std::string& name, const char* content, int DrmWorld::*count) {
  return {name, [=](DrmWorld& world) {
            if (world.agent == nullptr) {
              return std::string();
            }
            if (count != nullptr) {
              ++(world.*count);
            }
            world.destroyed = false;
            world.counts = world.counts && count != nullptr;
            world.send(content);
            return std::string();
          }};
}

}  // namespace

DrmStep overrideServer() { return message("override", kOverride, &DrmWorld::overrides); }
DrmStep custom() { return message("custom", kCustom, &DrmWorld::overrides); }
DrmStep acquire() { return message("acquire", kAcquisition, &DrmWorld::acquisitions); }
DrmStep bad() { return message("bad", "<bad/>", &DrmWorld::errors); }

DrmStep destroyIt() {
  return act("Destroy", [](DrmWorld& world) {
    world.counts = false;
    world.agent->Destroy();
    demand(world.results.running == 0, "result after the end", "one is in progress");
    world.results.over = true;
    world.destroyed = true;
  });
}

DrmStep begin() {
  return act("Create", [](DrmWorld& world) {
    world.destroyed = false;
    world.agent->Create();
    world.results.over = false;
    world.counts = false;
    world.agent->SetListener(&world.results);
  });
}

DrmStep deleteIt() {
  return act("delete", [](DrmWorld& world) {
    delete world.agent.get();  // from inside results it can be called until it has ended
    static_cast<void>(world.agent.release());
    world.results.over = true;
  });
}

DrmStep listenToNobody() {
  return act("SetListener(null)", [](DrmWorld& world) {
    world.counts = false;
    world.agent->SetListener(nullptr);
  });
}

std::vector<DrmStep> messages() {
  return {acquire(), overrideServer(), custom(), message("query", kQuery, nullptr), bad()};
}

std::vector<DrmStep> operations() {
  std::vector<DrmStep> all = messages();
  const std::vector<DrmStep> rest = {
      act("unknown type",
          [](DrmWorld& world) {
            ++world.sent;
            ++world.errors;
            world.destroyed = false;
            world.agent->SendDRMMessage("text/plain", kOverride, kSystem);
          }),
      listenToNobody(),
      destroyIt(),
      begin(),
      deleteIt(),
      act("GetDrmSystem", [](DrmWorld& world) { world.agent->GetDrmSystem(); })};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

DrmStep readAll() {
  return act("load reads", [](DrmWorld& world) {
    void* session = nullptr;
    int size = 0;
    std::string url;
    std::string data;
    world.agent->GetDrmSystem();
    world.agent->GetSessionId(&session, &size);
    demand((session != nullptr) == (size > 0), "session", "id and size do not belong together");
    world.agent->GetDrmInitiator(url, data);
    demand(url.empty() || url == "http://la", "text", url);
    demand(data.empty() || data == "own", "text", data);
  });
}
std::vector<Answers> answers() {
  using sim::DrmAnswer;
  using sim::DrmStep;
  return {
      {"", nullptr},
      {"no session", [] { sim::fail("vexa_drm_create_session", 1); }},
      {"session fails", [] { sim::setDrmAnswer(DrmStep::kCreateSession, DrmAnswer::kFailure); }},
      {"request fails", [] { sim::setDrmAnswer(DrmStep::kGenerateRequest, DrmAnswer::kFailure); }},
      {"server fails", [] { sim::setDrmAnswer(DrmStep::kRequestKey, DrmAnswer::kFailure); }},
      {"server refuses", [] { sim::setDrmResponse("<soap:Fault/>"); }},
      {"update fails", [] { sim::setDrmAnswer(DrmStep::kUpdateSession, DrmAnswer::kFailure); }},
      {"update twice", [] { sim::setDrmAnswer(DrmStep::kUpdateSession, DrmAnswer::kTwice); }},
      {"wrong ticket",
       [] { sim::setDrmAnswer(DrmStep::kUpdateSession, DrmAnswer::kWrongTicket); }}};
}

namespace {

// A report that no answer of the automatic engine is, on another of its threads.
DrmStep report(const std::string& name,
               const std::function<void(const VexaDrmCallbacks&, void* agent)>& deliver) {
  return act(name, [deliver](DrmWorld&) {
    const sim::DrmReceiver receiver = sim::drmReceiver(sim::drmSystems().at(0));
    deliver(receiver.callbacks, receiver.user_data);
  });
}

}  // namespace

std::vector<DrmStep> reports(int ticket) {
  constexpr VexaDrmStatus_e kStatus = VEXA_DRM_STATUS_OK;
  const auto serve = [=](const char* response) {
    return [=](const VexaDrmCallbacks& to, void* agent) {
      to.server_response(agent, ticket, kStatus, response,
                         response != nullptr ? static_cast<int>(strlen(response)) : 0,
                         response != nullptr);
    };
  };
  return {report("session_update",
                 [=](const VexaDrmCallbacks& to, void* agent) {
                   to.session_update(agent, ticket, kStatus, nullptr, 0, true);
                 }),
          report("session_update(old ticket)",
                 [=](const VexaDrmCallbacks& to, void* agent) {
                   to.session_update(agent, ticket - 1, kStatus, nullptr, 0, true);
                 }),
          report("session_update(failed)",
                 [=](const VexaDrmCallbacks& to, void* agent) {
                   to.session_update(agent, ticket, kStatus, nullptr, 0, false);
                 }),
          report("session_created(failed)",
                 [=](const VexaDrmCallbacks& to, void* agent) {
                   to.session_created(agent, ticket, kStatus, nullptr, 0, false);
                 }),
          report("server_response", serve("<CustomData>theirs</CustomData>")),
          report("server_response(failed)", serve(nullptr)),
          report("session_close", [=](const VexaDrmCallbacks& to, void* agent) {
            to.session_close(agent, ticket, kStatus, nullptr, 0, true);
            to.key_status_changed(agent, nullptr, 0, 0, nullptr, nullptr);
          })};
}

}  // namespace explore::drm
