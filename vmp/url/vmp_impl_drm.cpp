#include <cstddef>

#include "interface/drm_agent.h"
#include "vmp/url/vmp_impl.h"

namespace vexa {
namespace {

constexpr int kDumpRow = 16;

}  // namespace

// Hands what the DRM agent holds to the engine player: its system with the open session, and the
// licence server and custom data that the page has set. The texts are read even when there is
// no system to use them with.
void VmpImpl::bindDrmAgent() {
  IVmpDrmAgent* const agent = IVmpDrmAgent::GetInstance();
  if (agent == nullptr) {
    return;
  }
  const VexaMediaPlayerHandle engine = engine_.load();
  const auto drm_system = reinterpret_cast<uintptr_t>(agent->GetDrmSystem());
  void* session = nullptr;
  int session_size = 0;
  agent->GetSessionId(&session, &session_size);
  if (drm_system != 0 && session != nullptr && session_size != 0) {
    vexa_media_player_set_drm_system(engine, drm_system, session, session_size);
  }
  std::string la_url;
  std::string custom_data;
  agent->GetDrmInitiator(la_url, custom_data);
  if (drm_system != 0 && (!la_url.empty() || !custom_data.empty())) {
    vexa_media_player_set_external_drm_initiator(engine, la_url.c_str(), custom_data.c_str());
  }
}

int VmpImpl::setDrmSystem(unsigned int drmSystemId, const std::string& sessionId) {
  MLOG_INFO("drminstance_id:0x%x, session_id:%s", drmSystemId, sessionId.c_str());
  if (sessionId.empty() || drmSystemId == 0) {
    return kFailed;
  }
  if (vexa_media_player_set_drm_system(engine_.load(), drmSystemId, sessionId.data(),
                                       static_cast<int>(sessionId.size())) != 0) {
    MLOG_INFO("failed !!!");
    return kFailed;
  }
  return kOk;
}

void VmpImpl::VmpDrmInitDataCb(void* context, int type, const char* data, int size,
                               int request_id) {
  EVLOG_INFO("(%p) init_data_type:%d, size:%d, request_id:%d", context, type, size, request_id);
  VmpImpl* const player = receiver(context);
  if (player == nullptr) {
    return;
  }
  if (size < 0) {
    EVLOG_INFO("NULL point");
    return;
  }
  const std::string bytes = copyBytes(data, static_cast<std::size_t>(size));

  const auto* const b = reinterpret_cast<const unsigned char*>(bytes.data());
  const int rows = size / kDumpRow;
  for (int i = 0; i < rows; ++i) {
    const unsigned char* const r = b + std::ptrdiff_t{i} * kDumpRow;
    EVLOG_INFO(
        "init_data(i:%d): 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, "
        "0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x",  // NOLINT
        i, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13],
        r[14], r[15]);
  }
  // The rest is counted from 0 again: by its place in the last row, not in the data.
  for (int i = 0; i < size % kDumpRow; ++i) {
    EVLOG_INFO("init_data(i:%d): 0x%2x", i, b[rows * kDumpRow + i]);
  }
  player->forward([&](IMediaPlayerListener& listener) {
    listener.onDrmInitData(player->player_id_, type, bytes, 0);
  });
  EVLOG_DEBUG("VmpDrmInitDataCb Leave");
}

}  // namespace vexa
