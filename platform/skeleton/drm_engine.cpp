// The DRM engine of a platform without content protection. A box without one leaves it like this.
//
// Order: init and a system; a session, whose id stays where it is; requests, each answered by a
// callback with its ticket, the failed ones too; the licence.
#include "vexa_drm_engine.h"

namespace {
constexpr int kRefused = -1;
}  // namespace

extern "C" {

int vexa_drm_init() { return kRefused; }

int vexa_drm_create_drm_system(const char* /*key_system*/, void* /*user_data*/,
                               VexaDrmCallbacks /*callbacks*/, VexaDrmSystemHandle* /*out*/) {
  return kRefused;
}

int vexa_drm_destroy_drm_system(VexaDrmSystemHandle /*drm_system*/) { return kRefused; }

int vexa_drm_create_session(VexaDrmSystemHandle /*drm_system*/, int /*zero*/,
                            const void* /*session_or_null*/) {
  return kRefused;
}

int vexa_drm_close_session(VexaDrmSystemHandle /*drm_system*/, int /*zero*/,
                           const void* /*session*/, int /*session_size*/) {
  return kRefused;
}

int vexa_drm_generate_request(VexaDrmSystemHandle /*drm_system*/, int /*ticket*/,
                              const void* /*session*/, int /*session_size*/,
                              const char* /*init_data_type*/, int /*two*/,
                              const void* /*init_data*/, unsigned int /*init_data_size*/,
                              int /*zero*/) {
  return kRefused;
}

int vexa_drm_request_key_from_server(VexaDrmSystemHandle /*drm_system*/, int /*ticket*/,
                                     const char* /*url*/, const void* /*request*/,
                                     int /*request_size*/) {
  return kRefused;
}

int vexa_drm_update_session(VexaDrmSystemHandle /*drm_system*/, int /*ticket*/,
                            const void* /*response*/, int /*response_size*/,
                            const void* /*session*/, int /*session_size*/) {
  return kRefused;
}

}  // extern "C"
