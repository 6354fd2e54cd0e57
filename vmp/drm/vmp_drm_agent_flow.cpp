#include <cstring>
#include <new>
#include <string_view>

#include "log/browser_log.h"
#include "vmp/drm/playready_init_data.h"
#include "vmp/drm/vmp_drm_agent_impl.h"

namespace vexa {
namespace {

constexpr char kInitDataType[] = "video/mp4";

// Constants of generate_request; the engine's header states no meaning for them.
constexpr int kRequestWordTwo = 2;
constexpr int kRequestWordZero = 0;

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

// Ids wrap around instead of overflowing.
int32_t next(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) + 1); }

// Calls `Member` on the agent that an engine callback has as user data.
template <auto Member, typename... Arguments>
void forward(CallSite callback, void* user_data, Arguments... arguments) {
  if (user_data == nullptr) {
    BLOG_FAILURE_AT(callback, user_data, "NULL pointer");
    return;
  }
  (static_cast<VmpDrmAgent*>(user_data)->*Member)(arguments...);
}

void vmp_drm_session_created_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                                const void* session_id, int session_id_size, bool success) {
  forward<&VmpDrmAgent::OnSessionCreated>(CallSite::here(), user_data, ticket, status, session_id,
                                          session_id_size, success);
}

void vmp_drm_session_update_request_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                                       VexaDrmSessionRequestType_e type, const void* session_id,
                                       int session_id_size, const void* request, int request_size,
                                       const char* url, bool success) {
  forward<&VmpDrmAgent::OnSessionUpdateRequest>(CallSite::here(), user_data, ticket, status, type,
                                                session_id, session_id_size, request, request_size,
                                                url, success);
}

void vmp_drm_session_update_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                               const void* session_id, int session_id_size, bool success) {
  forward<&VmpDrmAgent::OnSessionUpdated>(CallSite::here(), user_data, ticket, status, session_id,
                                          session_id_size, success);
}

void vmp_drm_session_close_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                              const void* session_id, int session_id_size, bool success) {
  forward<&VmpDrmAgent::OnSessionClose>(CallSite::here(), user_data, ticket, status, session_id,
                                        session_id_size, success);
}

void vmp_drm_server_response_cb(void* user_data, int ticket, VexaDrmStatus_e status,
                                const void* response, int response_size, bool success) {
  forward<&VmpDrmAgent::OnServerResponse>(CallSite::here(), user_data, ticket, status, response,
                                          response_size, success);
}

// Changes of single keys concern the engine alone.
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
  std::string id_text = std::to_string(currentId());
  const std::string final_msg = escapeLaUrl(msg);
  BLOG_INFO(this, "SendDRMMessage", ",msg type:", msgType, ",msg:", msg,
            ",drm systemid:", drmSystemId, ",msg_final:", final_msg);
  if (msgType != kPlayReadyMessageType) {
    BLOG_FAILURE(this, "unknown message type");
    queueError(DRM_RESULT_UNKNOWN_MESSAGE_TYPE);
    return id_text;
  }
  BLOG_INFO(this, "playready message type");
  if (drmSystemId != kPlayReadyDrmSystemId) {
    BLOG_FAILURE(this, "unknown drm systemid");
    queueError(DRM_RESULT_UNKNOWN_DRM_SYSTEM);
    return id_text;
  }
  DrmMessageInfo info = ParseDrmMessage(final_msg);
  BLOG_INFO(this, "drm_msg type:", info.type, ", header:", info.header, ", la_url:", info.la_url,
            ", custom_data:", info.custom_data);
  dispatchMessage(std::move(info));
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

void VmpDrmAgent::dispatchMessage(DrmMessageInfo info, CallSite site) {
  auto action = std::make_unique<DrmAgentAction>();
  switch (info.type) {
    case DRM_MSG_LICENSE_ACQUISITION:
      acquireLicence(info.header, site);
      return;
    case DRM_MSG_LICENSE_QUERY:
      if (!hasLicence()) {  // the page gets no result then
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
      queueError(DRM_RESULT_CANNOT_PROCESS);
      return;
  }
  QueueAction(std::move(action));
}

// --- Licence acquisition ---

void VmpDrmAgent::acquireLicence(const std::string& header, CallSite site) {
  GenerateInitData(header);
  Session session;
  {
    const MutexLock lock(state_mutex_);
    session = state_.session;
  }
  if (session.isOpen()) {
    generateRequest(session);
    return;
  }
  if (vexa_drm_create_session(drm_system_.load(), 0, session.id) != 0) {
    BLOG_FAILURE_AT(site, this, "create session error");
    queueError(DRM_RESULT_CANNOT_PROCESS);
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
  const MutexLock lock(state_mutex_);
  state_.init_data = std::move(init_data);
}

void VmpDrmAgent::generateRequest(const Session& session) {
  int32_t ticket = 0;
  std::shared_ptr<const InitData> init_data;
  {
    const MutexLock lock(state_mutex_);
    ticket = state_.msg_id;
    init_data = state_.init_data;
  }
  vexa_drm_generate_request(drm_system_.load(), ticket, session.id, session.size, kInitDataType,
                            kRequestWordTwo,
                            init_data != nullptr ? init_data->bytes.get() : nullptr,
                            init_data != nullptr ? init_data->size : 0, kRequestWordZero);
}

void VmpDrmAgent::OnSessionCreated(int ticket, VexaDrmStatus_e /*status*/, const void* sessionId,
                                   int sessionIdSize, bool success) {
  if (!success) {
    BLOG_FAILURE(this, "OnSessionCreated failed");
    HandleDrmError(ticket, DRM_RESULT_CANNOT_PROCESS);
    return;
  }
  BLOG_INFO(this, "OnSessionCreated", " session id size:", sessionIdSize,
            ", session id:", bytesOf(sessionId, sessionIdSize));
  const Session session = {sessionId, sessionIdSize};
  {
    const MutexLock lock(state_mutex_);
    state_.session = session;
  }
  generateRequest(session);
}

void VmpDrmAgent::OnSessionUpdateRequest(int ticket, VexaDrmStatus_e /*status*/,
                                         VexaDrmSessionRequestType_e /*type*/,
                                         const void* /*sessionId*/, int /*sessionIdSize*/,
                                         const void* request, int requestSize, const char* url,
                                         bool success) {
  BLOG_INFO(this, "OnSessionUpdateRequest");
  if (!success) {
    BLOG_FAILURE(this, "OnSessionUpdateRequest failed");
    HandleDrmError(ticket, DRM_RESULT_CANNOT_PROCESS);
    return;
  }
  if (vexa_drm_request_key_from_server(drm_system_.load(), ticket, url, request, requestSize) !=
      0) {
    BLOG_FAILURE(this, "vexa_drm_request_key_from_server error");
    HandleDrmError(ticket, DRM_RESULT_CANNOT_PROCESS);
  }
}

void VmpDrmAgent::OnServerResponse(int ticket, VexaDrmStatus_e /*status*/, const void* response,
                                   int responseSize, bool success) {
  BLOG_INFO(this, "OnServerResponse");
  std::shared_ptr<const std::string> copy;
  if (success && response != nullptr && responseSize > 0) {
    try {
      copy = std::make_shared<const std::string>(bytesOf(response, responseSize));
    } catch (const std::bad_alloc&) {
      // A response that cannot be stored counts as none.
    }
  }
  if (copy == nullptr) {
    BLOG_FAILURE(this, "requset key from server failed");
    HandleDrmError(ticket, DRM_RESULT_CANNOT_PROCESS);
    return;
  }
  {
    const MutexLock lock(state_mutex_);
    state_.server_response = copy;
  }
  HandleServerResponse(ticket, *copy);
}

void VmpDrmAgent::HandleServerResponse(int ticket, const std::string& response) {
  BLOG_INFO(this, "HandleServerResponse", " ticket:", ticket, ", response size:", response.size());
  if (listener_.load() == nullptr) {
    return;
  }
  ParseCustomData(response);
  if (response.find("soap:Fault") != std::string::npos) {
    BLOG_FAILURE(this, "get key failed, server response fault");
    HandleDrmError(ticket, DRM_RESULT_CANNOT_PROCESS);
    return;
  }
  int32_t id = 0;
  Session session;
  {
    const MutexLock lock(state_mutex_);
    id = state_.msg_id;
    session = state_.session;
  }
  vexa_drm_update_session(drm_system_.load(), id, response.data(),
                          static_cast<int>(response.size()), session.id, session.size);
}

// A response without custom data leaves that of an earlier one in place.
void VmpDrmAgent::ParseCustomData(const std::string& response) {
  std::optional<std::string> data = textBetween(response, "<CustomData>", "</CustomData>");
  if (!data.has_value()) {
    return;
  }
  const MutexLock lock(state_mutex_);
  state_.server_custom_data = std::move(*data);
}

void VmpDrmAgent::OnSessionUpdated(int ticket, VexaDrmStatus_e /*status*/,
                                   const void* /*sessionId*/, int /*sessionIdSize*/, bool success) {
  BLOG_INFO(this, "OnSessionUpdated");
  if (!success) {
    BLOG_FAILURE(this, "session update failed");
    HandleDrmError(ticket, DRM_RESULT_CANNOT_PROCESS);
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
  if (listener == nullptr) {
    return;
  }
  std::string data;
  {
    const MutexLock lock(state_mutex_);
    data = state_.server_custom_data;
  }
  listener->OnDrmMessageResult(std::to_string(ticket),
                               GenerateMsgResult(data.empty() ? kCodeOk : kCodeOkWithData, data),
                               DRM_RESULT_SUCCESS);
  // Also when the listener has called `Destroy` from inside the result.
  const MutexLock lock(state_mutex_);
  state_.licence_acquired = true;
  state_.msg_id = next(state_.msg_id);
}

void VmpDrmAgent::HandleDrmError(int msgId, int errorCode) {
  BLOG_INFO(this, "HandleDrmError", " msg_id:", msgId, ", error_code:", errorCode);
  if (!isCurrent(msgId)) {
    return;
  }
  {
    const MutexLock lock(state_mutex_);
    state_.licence_acquired = false;
  }
  IVmpDrmAgentListener* const listener = listener_.load();
  if (listener == nullptr) {
    return;
  }
  listener->OnDrmMessageResult(std::to_string(msgId), GenerateMsgResult(kCodeFailed, ""),
                               errorCode);
  advanceId();
}

void VmpDrmAgent::HandleSetLaUrl(const std::string& laUrl) {
  BLOG_INFO(this, "HandleSetLaUrl");
  {
    const MutexLock lock(state_mutex_);
    state_.la_url = laUrl;
  }
  deliverNext(GenerateMsgResult(kCodeOk, ""));
}

void VmpDrmAgent::HandleSetCustomData(const std::string& customData) {
  BLOG_INFO(this, "HandleSetCustomData");
  {
    const MutexLock lock(state_mutex_);
    state_.custom_data = customData;
  }
  deliverNext(GenerateMsgResult(kCodeOk, ""));
}

void VmpDrmAgent::HandleLicenseQuery(bool /*flag*/) {
  BLOG_INFO(this, "HandleLicenseQuery");
  deliverNext(licenceStateDocument());
}

// The only guard against a late or repeated report: two results that are delivered at one moment,
// by the worker and by the engine, may carry the same id.
bool VmpDrmAgent::isCurrent(int msg_id, CallSite site) {
  const int32_t current = currentId();
  if (msg_id == current) {
    return true;
  }
  BLOG_FAILURE_AT(site, this, "invaliad ticket, should be:", current);
  return false;
}

int32_t VmpDrmAgent::currentId() const {
  const MutexLock lock(state_mutex_);
  return state_.msg_id;
}

void VmpDrmAgent::advanceId() {
  const MutexLock lock(state_mutex_);
  state_.msg_id = next(state_.msg_id);
}

bool VmpDrmAgent::hasLicence() const {
  const MutexLock lock(state_mutex_);
  return state_.licence_acquired;
}

// A success without a ticket: it takes the current id.
void VmpDrmAgent::deliverNext(const std::string& document) {
  IVmpDrmAgentListener* const listener = listener_.load();
  if (listener == nullptr) {
    return;
  }
  listener->OnDrmMessageResult(std::to_string(currentId()), document, DRM_RESULT_SUCCESS);
  advanceId();
}

}  // namespace vexa
