// The entry points of the DRM engine: every call finds its system and hands over.
#include <curl/curl.h>

#include <cstring>
#include <memory>

#include "platform/gstreamer/drm/drm_initiator.h"
#include "platform/gstreamer/drm/drm_system.h"
#include "vexa_drm_engine.h"

namespace {

using vexa_gst::DrmSystem;
using vexa_gst::drmSystems;

constexpr int kOk = 0;
constexpr int kFailed = -1;

// Calls `operation` on the system of `handle`. A handle without a system is a failure.
template <typename... Parameters, typename... Arguments>
int call(VexaDrmSystemHandle handle, bool (DrmSystem::*operation)(Parameters...),
         Arguments... arguments) {
  const std::shared_ptr<DrmSystem> system = drmSystems().find(handle);
  if (system == nullptr) {
    return kFailed;
  }
  return ((*system).*operation)(arguments...) ? kOk : kFailed;
}

bool isComplete(const VexaDrmCallbacks& callbacks) {
  return callbacks.session_created != nullptr && callbacks.session_update_request != nullptr &&
         callbacks.session_update != nullptr && callbacks.session_close != nullptr &&
         callbacks.server_response != nullptr && callbacks.key_status_changed != nullptr;
}

}  // namespace

int vexa_drm_init(void) {
  static const bool is_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return is_ready ? kOk : kFailed;
}

int vexa_drm_create_drm_system(const char* key_system, void* user_data, VexaDrmCallbacks callbacks,
                               VexaDrmSystemHandle* out) {
  if (key_system == nullptr || std::strcmp(key_system, vexa_gst::kPlayReadyKeySystem) != 0 ||
      out == nullptr || !isComplete(callbacks) || vexa_drm_init() != kOk) {
    return kFailed;
  }
  std::shared_ptr<DrmSystem> system = DrmSystem::create(user_data, callbacks);
  if (system == nullptr) {
    return kFailed;
  }
  *out = drmSystems().add(std::move(system));
  return kOk;
}

int vexa_drm_destroy_drm_system(VexaDrmSystemHandle drm_system) {
  const std::shared_ptr<DrmSystem> taken = drmSystems().take(drm_system);
  if (taken == nullptr) {
    return kFailed;
  }
  taken->shutdown();
  // What a page has set goes with the system that it has set it for.
  vexa_gst::setDrmInitiator({});
  return kOk;
}

int vexa_drm_create_session(VexaDrmSystemHandle drm_system, int /*zero*/,
                            const void* /*session_or_null*/) {
  return call(drm_system, &DrmSystem::createSession);
}

int vexa_drm_close_session(VexaDrmSystemHandle drm_system, int /*zero*/, const void* session,
                           int session_size) {
  return call(drm_system, &DrmSystem::closeSession, session, session_size);
}

int vexa_drm_generate_request(VexaDrmSystemHandle drm_system, int ticket, const void* session,
                              int session_size, const char* init_data_type, int /*two*/,
                              const void* init_data, unsigned int init_data_size, int /*zero*/) {
  return call(drm_system, &DrmSystem::generateRequest, ticket, session, session_size,
              init_data_type, init_data, init_data_size);
}

int vexa_drm_request_key_from_server(VexaDrmSystemHandle drm_system, int ticket, const char* url,
                                     const void* request, int request_size) {
  return call(drm_system, &DrmSystem::requestKey, ticket, url, request, request_size);
}

int vexa_drm_update_session(VexaDrmSystemHandle drm_system, int ticket, const void* response,
                            int response_size, const void* session, int session_size) {
  return call(drm_system, &DrmSystem::updateSession, ticket, response, response_size, session,
              session_size);
}
