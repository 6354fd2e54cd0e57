// What the players find of the DRM systems.
#include "platform/gstreamer/base/protection.h"
#include "platform/gstreamer/drm/drm_decryptor.h"
#include "platform/gstreamer/drm/drm_initiator.h"
#include "platform/gstreamer/drm/drm_system.h"

namespace vexa_gst {

namespace {

bool isOpenSession(uintptr_t drm_system, const void* session, int session_size) {
  const std::shared_ptr<DrmSystem> system =
      drmSystems().find(reinterpret_cast<VexaDrmSystemHandle>(drm_system));
  return system != nullptr && system->hasSession(session, session_size);
}

void setInitiator(const std::string& la_url, const std::string& custom_data) {
  setDrmInitiator({la_url, custom_data});
}

bool readInitData(GstMessage* message, int* type, std::string* data) {
  InitDataType read{};
  if (!readInitDataMessage(message, &read, data)) {
    return false;
  }
  *type = static_cast<int>(read);
  return true;
}

constexpr Protection kProtection = {registerDecryptor, isOpenSession, setInitiator, readInitData};
[[maybe_unused]] const bool is_provided = provideProtection(&kProtection);

}  // namespace

}  // namespace vexa_gst
