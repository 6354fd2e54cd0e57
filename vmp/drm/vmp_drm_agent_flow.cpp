#include <cstring>
#include <new>
#include <string_view>

#include "log/browser_log.h"
#include "vmp/drm/playready_init_data.h"
#include "vmp/drm/vmp_drm_agent_impl.h"

namespace vexa {
namespace {

constexpr char kMessageType[] = "application/vnd.ms-playready.initiator+xml";
constexpr char kDrmSystemId[] = "urn:dvb:casystemid:19219";
constexpr char kInitDataType[] = "video/mp4";

// What generate_request is told beside the data; the engine's header knows no more of it.
constexpr int kRequestWordTwo = 2;
constexpr int kRequestWordZero = 0;

// Result codes of the OIPF DRM agent.
constexpr int kResultOk = 0;
constexpr int kResultCannotProcess = 2;
constexpr int kResultUnknownMessageType = 3;
constexpr int kResultUnknownDrmSystem = 5;

// Code texts inside result documents.
constexpr char kCodeOk[] = "0";
constexpr char kCodeOkWithData[] = "0x00000000";
constexpr char kCodeFailed[] = "2147796480";

// A session id as far as it has bytes.
std::string_view bytesOf(const void* data, int size) {
  if (data == nullptr || size <= 0) {
    return {};
  }
  return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

// Calls `Member` on the agent that an engine callback has as user data.
template <auto Member, typename... Arguments>
void forward(const char* callback, void* user_data, Arguments... arguments) {
  if (user_data == nullptr) {
    BLOG_FAILURE_IN(callback, user_data, "NULL pointer");
    return;
  }
  (static_cast<VmpDrmAgent*>(user_data)->*Member)(arguments...);
}

void vmp_drm_session_created_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                                const void* session_id, int session_id_size, bool success) {
  forward<&VmpDrmAgent::OnSessionCreated>(__func__, user_data, ticket, status, session_id,
                                          session_id_size, success);
}

void vmp_drm_session_update_request_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                                       VexaDrmSessionRequestType_e type, const void* session_id,
                                       int session_id_size, const void* request, int request_size,
                                       const char* url, bool success) {
  forward<&VmpDrmAgent::OnSessionUpdateRequest>(__func__, user_data, ticket, status, type,
                                                session_id, session_id_size, request, request_size,
                                                url, success);
}

void vmp_drm_session_update_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                               const void* session_id, int session_id_size, bool success) {
  forward<&VmpDrmAgent::OnSessionUpdated>(__func__, user_data, ticket, status, session_id,
                                          session_id_size, success);
}

void vmp_drm_session_close_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                              const void* session_id, int session_id_size, bool success) {
  forward<&VmpDrmAgent::OnSessionClose>(__func__, user_data, ticket, status, session_id,
                                        session_id_size, success);
}

void vmp_drm_server_response_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                                const void* response, int response_size, bool success) {
  forward<&VmpDrmAgent::OnServerResponse>(__func__, user_data, ticket, status, response,
                                          response_size, success);
}

// What becomes of single keys is the engine's own business.
void vmp_drm_key_status_changed_cb(void*, const void*, int, int, const VexaDrmKeyID_t*,
                                   const VexaDrmKeyStatus_e*) {}

}  // namespace

VexaDrmCallbacks drmCallbacks() {
  return {
      &vmp_drm_session_created_cb, &vmp_drm_session_update_request_cb,
      &vmp_drm_session_update_cb,  &vmp_drm_session_close_cb,
      &vmp_drm_server_response_cb, &vmp_drm_key_status_changed_cb,
  };
}

// --- Messages of the page ---

std::string VmpDrmAgent::SendDRMMessage(const std::string& msgType, const std::string& msg,
                                        const std::string& drmSystemId) {
  BLOG_SCOPE(this, "enter.");
  const int32_t msg_id = ids_.current();
  const std::string id_text = std::to_string(msg_id);
  const std::string final_msg = escapeLaUrl(msg);
  BLOG_INFO(this, "SendDRMMessage", ",msg type:", msgType, ",msg:", msg,
            ",drm systemid:", drmSystemId, ",msg_final:", final_msg);
  if (msgType != kMessageType) {
    BLOG_FAILURE(this, "unknown message type");
    queueError(msg_id, kResultUnknownMessageType);
    return id_text;
  }
  BLOG_INFO(this, "playready message type");
  if (drmSystemId != kDrmSystemId) {
    BLOG_FAILURE(this, "unknown drm systemid");
    queueError(msg_id, kResultUnknownDrmSystem);
    return id_text;
  }
  DrmMessageInfo info = ParseDrmMessage(final_msg);
  BLOG_INFO(this, "drm_msg type:", info.type, ", header:", info.header, ", la_url:", info.la_url,
            ", custom_data:", info.custom_data);
  dispatchMessage(msg_id, std::move(info));
  return id_text;
}

DrmMessageInfo VmpDrmAgent::ParseDrmMessage(const std::string& msg) {
  ParsedDrmMessage parsed = parsePlayreadyMessage(msg);
  if (!parsed.type_name.empty()) {
    BLOG_INFO(this, "get type name ", parsed.type_name);
  }
  if (parsed.failure != nullptr) {
    BLOG_FAILURE(this, parsed.failure, parsed.failure_detail);
  }
  return std::move(parsed.info);
}

void VmpDrmAgent::dispatchMessage(int32_t msg_id, DrmMessageInfo info) {
  auto action = std::make_unique<DrmAgentAction>();
  switch (info.type) {
    case DRM_MSG_LICENSE_ACQUISITION:
      acquireLicence(msg_id, info.header);
      return;
    case DRM_MSG_LICENSE_QUERY:
      // Without a licence the page hears nothing.
      if (!licence_acquired_.load()) {
        return;
      }
      action->type = DRM_ACTION_LICENSE_QUERY;
      action->license_query_flag = true;
      break;
    case DRM_MSG_LICENSE_SERVER_URI_OVERRIDE:
      action->type = DRM_ACTION_SET_LA_URL;
      action->la_url = std::move(info.la_url);
      break;
    case DRM_MSG_SET_CUSTOM_DATA:
      action->type = DRM_ACTION_SET_CUSTOM_DATA;
      action->custom_data = std::move(info.custom_data);
      break;
    default:
      queueError(msg_id, kResultCannotProcess);
      return;
  }
  QueueAction(std::move(action));
}

// --- The way to a licence ---

void VmpDrmAgent::acquireLicence(int32_t msg_id, const std::string& header) {
  GenerateInitData(header);
  const SharedSession session = std::atomic_load(&session_);
  if (session != nullptr && session->id != nullptr && session->size > 0) {
    generateRequest(session);
    return;
  }
  if (vexa_drm_create_session(drm_system_.load(), 0, session != nullptr ? session->id : nullptr) !=
      0) {
    BLOG_FAILURE_IN("SendDRMMessage", this, "create session error");
    queueError(msg_id, kResultCannotProcess);
  }
}

void VmpDrmAgent::GenerateInitData(const std::string& header) {
  const uint32_t data_size = psshDataSize(header.size());
  const uint32_t box_size = psshBoxSize(header.size());
  BLOG_INFO(this, "pssh_box_length: ", box_size);
  BLOG_INFO(this, "type_pssh: 0x", std::hex, kPsshTypeWord);
  BLOG_INFO(this, "size: 0x", std::hex, data_size);
  if (data_size != 0) {
    BLOG_INFO(this, "msg: ", header);
  }
  auto init_data = std::make_shared<InitData>();
  init_data->size = box_size;
  init_data->bytes.reset(new (std::nothrow) unsigned char[box_size]);
  if (init_data->bytes != nullptr) {
    writePsshBox(header.data(), header.size(), init_data->bytes.get());
    BLOG_INFO(this, "init_data_size: ", box_size);
  }
  std::atomic_store(&init_data_, SharedInitData(std::move(init_data)));
}

void VmpDrmAgent::generateRequest(const SharedSession& session) {
  const SharedInitData init_data = std::atomic_load(&init_data_);
  vexa_drm_generate_request(drm_system_.load(), ids_.current(), session->id, session->size,
                            kInitDataType, kRequestWordTwo,
                            init_data != nullptr ? init_data->bytes.get() : nullptr,
                            init_data != nullptr ? init_data->size : 0, kRequestWordZero);
}

void VmpDrmAgent::setCurrentSession(const void* id, int size) {
  std::atomic_store(&session_, SharedSession(new Session{id, size}));
}

void VmpDrmAgent::OnSessionCreated(int ticket, VexaDrmStatus_e /*status*/, const void* sessionId,
                                   int sessionIdSize, bool success) {
  if (!success) {
    BLOG_FAILURE(this, "OnSessionCreated failed");
    HandleDrmError(ticket, kResultCannotProcess);
    return;
  }
  BLOG_INFO(this, "OnSessionCreated", " session id size:", sessionIdSize,
            ", session id:", bytesOf(sessionId, sessionIdSize));
  setCurrentSession(sessionId, sessionIdSize);
  generateRequest(SharedSession(new Session{sessionId, sessionIdSize}));
}

void VmpDrmAgent::OnSessionUpdateRequest(int ticket, VexaDrmStatus_e /*status*/,
                                         VexaDrmSessionRequestType_e /*type*/,
                                         const void* /*sessionId*/, int /*sessionIdSize*/,
                                         const void* request, int requestSize, const char* url,
                                         bool success) {
  BLOG_INFO(this, "OnSessionUpdateRequest");
  if (!success) {
    BLOG_FAILURE(this, "OnSessionUpdateRequest failed");
    HandleDrmError(ticket, kResultCannotProcess);
    return;
  }
  if (vexa_drm_request_key_from_server(drm_system_.load(), ticket, url, request, requestSize) !=
      0) {
    BLOG_FAILURE(this, "vexa_drm_request_key_from_server error");
    HandleDrmError(ticket, kResultCannotProcess);
  }
}

void VmpDrmAgent::OnServerResponse(int ticket, VexaDrmStatus_e /*status*/, const void* response,
                                   int responseSize, bool success) {
  BLOG_INFO(this, "OnServerResponse");
  SharedText copy;
  if (success && response != nullptr && responseSize > 0) {
    try {
      copy = std::make_shared<const std::string>(bytesOf(response, responseSize));
    } catch (const std::bad_alloc&) {
      // An answer that cannot be stored is as good as none.
    }
  }
  if (copy == nullptr) {
    BLOG_FAILURE(this, "requset key from server failed");
    HandleDrmError(ticket, kResultCannotProcess);
    return;
  }
  std::atomic_store(&server_response_, copy);
  HandleServerResponse(ticket, copy);
}

void VmpDrmAgent::HandleServerResponse(int ticket, const SharedText& response) {
  BLOG_INFO(this, "HandleServerResponse", " ticket:", ticket, ", response size:", response->size());
  if (listener_.load() == nullptr) {
    return;
  }
  ParseCustomData(*response);
  if (response->find("soap:Fault") != std::string::npos) {
    BLOG_FAILURE(this, "get key failed, server response fault");
    HandleDrmError(ticket, kResultCannotProcess);
    return;
  }
  const SharedSession session = std::atomic_load(&session_);
  vexa_drm_update_session(
      drm_system_.load(), ids_.current(), response->data(), static_cast<int>(response->size()),
      session != nullptr ? session->id : nullptr, session != nullptr ? session->size : 0);
}

// An answer without custom data leaves that of an earlier one in place.
void VmpDrmAgent::ParseCustomData(const std::string& response) {
  std::optional<std::string> data = textBetween(response, "<CustomData>", "</CustomData>");
  if (!data.has_value()) {
    return;
  }
  std::atomic_store(&server_custom_data_, SharedText(new std::string(std::move(*data))));
}

void VmpDrmAgent::OnSessionUpdated(int ticket, VexaDrmStatus_e /*status*/,
                                   const void* /*sessionId*/, int /*sessionIdSize*/, bool success) {
  BLOG_INFO(this, "OnSessionUpdated");
  if (!success) {
    BLOG_FAILURE(this, "session update failed");
    HandleDrmError(ticket, kResultCannotProcess);
    return;
  }
  HandleSessionUpdateSuccess(ticket);
}

void VmpDrmAgent::OnSessionClose(int /*ticket*/, VexaDrmStatus_e /*status*/,
                                 const void* /*sessionId*/, int /*sessionIdSize*/,
                                 bool /*success*/) {
  BLOG_INFO(this, "OnSessionClose");
}

// --- Results ---

void VmpDrmAgent::HandleSessionUpdateSuccess(int ticket) {
  BLOG_INFO(this, "HandleSessionUpdateSuccess", " ticket:", ticket);
  if (!isCurrent(ticket)) {
    return;
  }
  IVmpDrmAgentListener* const listener = listener_.load();
  ResultIds::Taken taken = {};
  if (listener == nullptr || !takeOrNote(ticket, &taken)) {
    return;
  }
  const SharedText data = std::atomic_load(&server_custom_data_);
  const bool has_data = data != nullptr && !data->empty();
  listener->OnDrmMessageResult(
      std::to_string(ticket),
      GenerateMsgResult(has_data ? kCodeOkWithData : kCodeOk, has_data ? *data : std::string()),
      kResultOk);
  // The listener may have ended everything from inside the result.
  if (ids_.isOfThisAge(taken)) {
    licence_acquired_.store(true);
  }
  ids_.answered(taken);
}

void VmpDrmAgent::HandleDrmError(int msgId, int errorCode) {
  BLOG_INFO(this, "HandleDrmError", " msg_id:", msgId, ", error_code:", errorCode);
  if (!isCurrent(msgId)) {
    return;
  }
  licence_acquired_.store(false);
  IVmpDrmAgentListener* const listener = listener_.load();
  ResultIds::Taken taken = {};
  if (listener == nullptr || !takeOrNote(msgId, &taken)) {
    return;
  }
  listener->OnDrmMessageResult(std::to_string(msgId), GenerateMsgResult(kCodeFailed, ""),
                               errorCode);
  ids_.answered(taken);
}

void VmpDrmAgent::HandleSetLaUrl(const std::string& laUrl) {
  BLOG_INFO(this, "HandleSetLaUrl");
  std::atomic_store(&la_url_, SharedText(new std::string(laUrl)));
  deliverNext(GenerateMsgResult(kCodeOk, ""));
}

void VmpDrmAgent::HandleSetCustomData(const std::string& customData) {
  BLOG_INFO(this, "HandleSetCustomData");
  std::atomic_store(&custom_data_, SharedText(new std::string(customData)));
  deliverNext(GenerateMsgResult(kCodeOk, ""));
}

void VmpDrmAgent::HandleLicenseQuery(bool /*flag*/) {
  BLOG_INFO(this, "HandleLicenseQuery");
  deliverNext(licenceStateDocument());
}

bool VmpDrmAgent::isCurrent(int msg_id, const char* function) {
  if (msg_id == ids_.current()) {
    return true;
  }
  noteStale(function);
  return false;
}

// Another thread may be delivering the result of the same message at this moment.
bool VmpDrmAgent::takeOrNote(int msg_id, ResultIds::Taken* taken, const char* function) {
  if (ids_.take(msg_id, taken)) {
    return true;
  }
  noteStale(function);
  return false;
}

void VmpDrmAgent::noteStale(const char* function) {
  BLOG_FAILURE_IN(function, this, "invaliad ticket, should be:", ids_.current());
}

// A success that answers no ticket: it takes the current id.
void VmpDrmAgent::deliverNext(const std::string& document) {
  IVmpDrmAgentListener* const listener = listener_.load();
  if (listener == nullptr) {
    return;
  }
  const ResultIds::Taken taken = ids_.take();
  listener->OnDrmMessageResult(std::to_string(taken.id), document, kResultOk);
  ids_.answered(taken);
}

}  // namespace vexa
