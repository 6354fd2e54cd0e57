#include "apps/platform_check/drm_client.h"

#include <cstring>

namespace check {
namespace {

DrmClient::Receiver& to(void* user_data) { return *static_cast<DrmClient::Receiver*>(user_data); }

void appendLittle(std::string* bytes, std::size_t value, int count) {
  for (int i = 0; i < count; ++i, value >>= 8) {
    *bytes += static_cast<char>(value & 0xff);
  }
}

void appendBig(std::string* bytes, std::size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    *bytes += static_cast<char>((value >> shift) & 0xff);
  }
}

}  // namespace

std::string initData() {
  static constexpr char kHeader[] =
      R"(<WRMHEADER xmlns="http://schemas.microsoft.com/DRM/2007/03/PlayReadyHeader" )"
      R"(version="4.0.0.0"><DATA><PROTECTINFO><KEYLEN>16</KEYLEN><ALGID>AESCTR</ALGID>)"
      R"(</PROTECTINFO><KID>AAECAwQFBgcICQoLDA0ODw==</KID>)"
      R"(<LA_URL>http://127.0.0.1:9/rights</LA_URL></DATA></WRMHEADER>)";
  static constexpr char kSystemId[] =
      "\x9a\x04\xf0\x79\x98\x40\x42\x86\xab\x92\xe6\x5b\xe0\x88\x5f\x95";
  const std::size_t length = 2 * strlen(kHeader);
  std::string data;  // a PlayReady Object with one record
  appendLittle(&data, length + 10, 4);
  appendLittle(&data, 1, 2);
  appendLittle(&data, 1, 2);
  appendLittle(&data, length, 2);
  for (const char* c = kHeader; *c != '\0'; ++c) {
    appendLittle(&data, static_cast<unsigned char>(*c), 2);
  }
  std::string box;
  appendBig(&box, 32 + data.size());
  box += "pssh";
  appendBig(&box, 0);
  box.append(kSystemId, 16);
  appendBig(&box, data.size());
  return box + data;
}

VexaDrmCallbacks drmCallbacks() {
  VexaDrmCallbacks callbacks = {};
  callbacks.session_created = [](void* c, int ticket, VexaDrmStatus_e, const void* id, int size,
                                 bool success) {
    {
      std::lock_guard<std::mutex> lock(to(c).mutex);
      to(c).session = {id, size};
    }
    to(c).reports.add(Kind::kSessionCreated, ticket, success);
  };
  callbacks.session_update_request = [](void* c, int ticket, VexaDrmStatus_e,
                                        VexaDrmSessionRequestType_e, const void*, int, const void*,
                                        int, const char*, bool success) {
    to(c).reports.add(Kind::kUpdateRequest, ticket, success);
  };
  callbacks.session_update = [](void* c, int ticket, VexaDrmStatus_e, const void*, int,
                                bool success) {
    to(c).reports.add(Kind::kSessionUpdate, ticket, success);
  };
  callbacks.session_close = [](void* c, int ticket, VexaDrmStatus_e, const void*, int,
                               bool success) {
    to(c).reports.add(Kind::kSessionClose, ticket, success);
  };
  callbacks.server_response = [](void* c, int ticket, VexaDrmStatus_e, const void*, int,
                                 bool success) {
    to(c).reports.add(Kind::kServerResponse, ticket, success);
  };
  callbacks.key_status_changed = [](void* c, const void*, int, int count, const VexaDrmKeyID_t*,
                                    const VexaDrmKeyStatus_e*) {
    to(c).reports.add(Kind::kKeyStatus, count);
  };
  return callbacks;
}

DrmClient::DrmClient(const Options& options, std::function<void(const Report&)> on_report) {
  receiver_.reports.on_report = std::move(on_report);
  if (vexa_drm_init() != 0) {
    skip("the DRM module cannot be set up");
  }
  if (vexa_drm_create_drm_system(options.key_system.c_str(), &receiver_, drmCallbacks(),
                                 &system_) != 0) {
    skip("no key system %s", options.key_system.c_str());
  }
  expect(system_ != nullptr, "a null DRM system was created");
}

DrmClient::Session DrmClient::createSession() {
  const std::size_t before = receiver_.reports.count(Kind::kSessionCreated);
  expect(vexa_drm_create_session(system_, 0, nullptr) == 0, "create_session was refused");
  const std::size_t place =
      receiver_.reports.await("session_created", Kind::kSessionCreated, kAnyValue, before + 1);
  expect(receiver_.reports.all()[place].number == 1, "session_created came without success");
  const Session made = session();
  expect(made.id != nullptr && made.size > 0, "session_created came without an id");
  return made;
}

DrmClient::Session DrmClient::session() const {
  std::lock_guard<std::mutex> lock(receiver_.mutex);
  return receiver_.session;
}

int DrmClient::generateRequest(int ticket, const Session& session, const std::string& data) const {
  return vexa_drm_generate_request(system_, ticket, session.id, session.size, "video/mp4", 2,
                                   data.data(), static_cast<unsigned int>(data.size()), 0);
}

}  // namespace check
