// Broken rules of the MSE and the DRM engine.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_faults.h"
#include "platform/sim/sim_mse.h"

namespace {

using sim::agree;
using sim::breaks;
using sim::keep;
using sim::On;
using std::chrono::milliseconds;

bool isLiving(VexaMsePlayerHandle player) {
  const std::vector<VexaMsePlayerHandle> living = sim::msePlayers();
  return std::find(living.begin(), living.end(), player) != living.end();
}

bool isInside() { return sim::insideCallbackOf() != nullptr; }

}  // namespace

extern "C" {

decltype(vexa_mse_player_destroy) __real_vexa_mse_player_destroy, __wrap_vexa_mse_player_destroy;
int __wrap_vexa_mse_player_destroy(VexaMsePlayerHandle player) {
  const VexaMsePlayerCallbacks to = sim::mseCallbacks(player);
  const bool inside = isInside();
  if (inside && breaks("mse-destroy-inside")) {
    return sim::kRefused;
  }
  const int result = __real_vexa_mse_player_destroy(player);
  if (result == 0 && !inside && breaks("mse-callback-destroyed")) {
    sim::later(milliseconds(50), [to] { to.end_of_stream(to.context); });
  }
  return result;
}

decltype(vexa_mse_player_register_callback) __real_vexa_mse_player_register_callback,
    __wrap_vexa_mse_player_register_callback;
int __wrap_vexa_mse_player_register_callback(VexaMsePlayerHandle player,
                                             const VexaMsePlayerCallbacks* callbacks) {
  keep("mse-copy-callbacks", callbacks);
  return __real_vexa_mse_player_register_callback(player, callbacks);
}

decltype(vexa_mse_player_start) __real_vexa_mse_player_start, __wrap_vexa_mse_player_start;
int __wrap_vexa_mse_player_start(VexaMsePlayerHandle player) {
  sim::touchKept();
  if (breaks("mse-callback-outside")) {
    sim::deliverMseBufferState(player, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
  }
  const VexaMsePlayerCallbacks to = sim::mseCallbacks(player);  // a report may end the player
  const int result = __real_vexa_mse_player_start(player);
  if (breaks("mse-first-frame")) {
    sim::deliverMseFirstFrame(player, On::kDispatcher);
  }
  if (result == 0 && breaks("mse-null-callback") && to.buffer_state == nullptr) {
    to.buffer_state(to.context, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
  }
  return result;
}

decltype(vexa_mse_player_pause) __real_vexa_mse_player_pause, __wrap_vexa_mse_player_pause;
int __wrap_vexa_mse_player_pause(VexaMsePlayerHandle player) {
  const int result = __real_vexa_mse_player_pause(player);
  if (result != 0) {
    return agree(player == nullptr ? "mse-null-handle" : "mse-destroyed-handle", result);
  }
  if (breaks("mse-callback-single")) {
    sim::later(milliseconds(8), [player] {
      const VexaMsePlayerCallbacks to = sim::mseCallbacks(player);
      if (to.buffer_state != nullptr && !sim::drainMse(player, milliseconds(0))) {
        to.buffer_state(to.context, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
      }
    });
  }
  if (breaks("mse-callback-thread")) {
    std::thread other(
        [player] { sim::deliverMseBufferState(player, VEXA_MSE_PLAYER_BUFFER_ENOUGH); });
    other.detach();
  }
  return result;
}

decltype(vexa_mse_player_stop) __real_vexa_mse_player_stop, __wrap_vexa_mse_player_stop;
int __wrap_vexa_mse_player_stop(VexaMsePlayerHandle player) {
  if (breaks("mse-states") && isLiving(player)) {
    return sim::kDone;
  }
  return __real_vexa_mse_player_stop(player);
}

decltype(vexa_mse_player_seek) __real_vexa_mse_player_seek, __wrap_vexa_mse_player_seek;
int __wrap_vexa_mse_player_seek(VexaMsePlayerHandle player, uint64_t milliseconds) {
  return __real_vexa_mse_player_seek(player,
                                     breaks("mse-seek-unit") ? milliseconds * 1000 : milliseconds);
}

decltype(vexa_mse_player_set_volume) __real_vexa_mse_player_set_volume,
    __wrap_vexa_mse_player_set_volume;
int __wrap_vexa_mse_player_set_volume(VexaMsePlayerHandle player, int volume) {
  const int result = __real_vexa_mse_player_set_volume(player, volume);
  return isLiving(player) ? agree("mse-volume", result) : result;
}

decltype(vexa_mse_player_get_position) __real_vexa_mse_player_get_position,
    __wrap_vexa_mse_player_get_position;
int __wrap_vexa_mse_player_get_position(VexaMsePlayerHandle player, double* seconds) {
  const int result = __real_vexa_mse_player_get_position(player, seconds);
  if (result == 0 && breaks("mse-position")) {
    *seconds = std::floor(*seconds);
  }
  if (result != 0 && isLiving(player) && breaks("mse-unknown")) {
    *seconds = 0;
    return sim::kDone;
  }
  return result;
}

decltype(vexa_mse_player_set_video_param) __real_vexa_mse_player_set_video_param,
    __wrap_vexa_mse_player_set_video_param;
int __wrap_vexa_mse_player_set_video_param(VexaMsePlayerHandle player, int codec, int width,
                                           int height) {
  const int result = __real_vexa_mse_player_set_video_param(player, codec, width, height);
  return isLiving(player) ? agree("mse-codec", result) : result;
}

decltype(vexa_mse_player_append_frame) __real_vexa_mse_player_append_frame,
    __wrap_vexa_mse_player_append_frame;
int __wrap_vexa_mse_player_append_frame(VexaMsePlayerHandle player, const VexaMseFrame* frame) {
  sim::touchKept();
  keep("mse-copy-frame", frame->data);
  if (breaks("mse-append")) {
    std::this_thread::sleep_for(milliseconds(8));
  }
  return __real_vexa_mse_player_append_frame(player, frame);
}

decltype(vexa_mse_player_set_end_of_stream) __real_vexa_mse_player_set_end_of_stream,
    __wrap_vexa_mse_player_set_end_of_stream;
int __wrap_vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle player) {
  if (breaks("mse-end")) {
    sim::deliverMseEndOfStream(player, On::kDispatcher);
  }
  return __real_vexa_mse_player_set_end_of_stream(player);
}

decltype(vexa_mse_player_set_video_rect) __real_vexa_mse_player_set_video_rect,
    __wrap_vexa_mse_player_set_video_rect;
int __wrap_vexa_mse_player_set_video_rect(VexaMsePlayerHandle player, const VexaRect* rect) {
  keep("mse-copy-rect", rect);
  return __real_vexa_mse_player_set_video_rect(player, rect);
}

// --- DRM ---

decltype(vexa_drm_create_drm_system) __real_vexa_drm_create_drm_system,
    __wrap_vexa_drm_create_drm_system;
int __wrap_vexa_drm_create_drm_system(const char* key_system, void* user_data,
                                      VexaDrmCallbacks callbacks, VexaDrmSystemHandle* out) {
  return __real_vexa_drm_create_drm_system(
      breaks("drm-key-system") ? "com.microsoft.playready" : key_system, user_data, callbacks, out);
}

decltype(vexa_drm_destroy_drm_system) __real_vexa_drm_destroy_drm_system,
    __wrap_vexa_drm_destroy_drm_system;
int __wrap_vexa_drm_destroy_drm_system(VexaDrmSystemHandle system) {
  sim::touchKept();
  const sim::DrmReceiver to = sim::drmReceiver(system);
  const bool inside = isInside();
  if (inside && breaks("drm-destroy-inside")) {
    return sim::kRefused;
  }
  const int result = __real_vexa_drm_destroy_drm_system(system);
  if (result == 0 && !inside && breaks("drm-callback-destroyed")) {
    sim::later(milliseconds(50), [to] {
      to.callbacks.key_status_changed(to.user_data, nullptr, 0, 0, nullptr, nullptr);
    });
  }
  return result;
}

decltype(vexa_drm_create_session) __real_vexa_drm_create_session, __wrap_vexa_drm_create_session;
int __wrap_vexa_drm_create_session(VexaDrmSystemHandle system, int zero, const void* session) {
  const int result = __real_vexa_drm_create_session(system, zero, session);
  if (result == 0 && breaks("drm-session")) {
    sim::later(milliseconds(100), [system] {
      const sim::DrmReceiver to = sim::drmReceiver(system);
      if (to.callbacks.session_created != nullptr) {
        to.callbacks.session_created(to.user_data, 0, VEXA_DRM_STATUS_OK, nullptr, 0, true);
      }
    });
  }
  return result;
}

decltype(vexa_drm_generate_request) __real_vexa_drm_generate_request,
    __wrap_vexa_drm_generate_request;
int __wrap_vexa_drm_generate_request(VexaDrmSystemHandle system, int ticket, const void* session,
                                     int session_size, const char* init_data_type, int two,
                                     const void* init_data, unsigned int init_data_size, int zero) {
  keep("drm-copy-init-data", init_data);
  if ((init_data == nullptr && breaks("drm-failed-request")) ||
      (isInside() && breaks("drm-request-inside"))) {
    return sim::kRefused;
  }
  const sim::DrmReceiver to = sim::drmReceiver(system);
  if (to.user_data != nullptr && breaks("drm-callback-outside")) {
    to.callbacks.key_status_changed(to.user_data, session, session_size, 0, nullptr, nullptr);
  }
  const int result = __real_vexa_drm_generate_request(
      system, ticket, session, session_size, init_data_type, two, init_data, init_data_size, zero);
  if (result == 0 && breaks("drm-session-id")) {
    *static_cast<char*>(const_cast<void*>(session)) = '?';
  }
  return result;
}

decltype(vexa_drm_request_key_from_server) __real_vexa_drm_request_key_from_server,
    __wrap_vexa_drm_request_key_from_server;
int __wrap_vexa_drm_request_key_from_server(VexaDrmSystemHandle system, int ticket, const char* url,
                                            const void* request, int request_size) {
  keep("drm-copy-request", request);
  if (breaks("drm-server-returns")) {
    std::this_thread::sleep_for(milliseconds(700));
  }
  return __real_vexa_drm_request_key_from_server(system, ticket, url, request, request_size);
}

decltype(vexa_drm_update_session) __real_vexa_drm_update_session, __wrap_vexa_drm_update_session;
int __wrap_vexa_drm_update_session(VexaDrmSystemHandle system, int ticket, const void* response,
                                   int response_size, const void* session, int session_size) {
  keep("drm-copy-licence", response);
  const int result = __real_vexa_drm_update_session(system, ticket, response, response_size,
                                                    session, session_size);
  if (sim::drmReceiver(system).user_data != nullptr) {
    return result;
  }
  return agree(system == nullptr ? "drm-null-handle" : "drm-destroyed-handle", result);
}

}  // extern "C"
