// Broken rules of the MSE and the DRM engine.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_dispatcher.h"
#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_mse.h"
#include "tests/platform_check/broken.h"
#include "tests/platform_check/broken_sound.h"

namespace {

using broken::agree;
using broken::breaks;
using broken::keep;
using broken::real;
using sim::On;
using std::chrono::milliseconds;

bool isLiving(VexaMsePlayerHandle player) {
  const std::vector<VexaMsePlayerHandle> living = sim::msePlayers();
  return std::find(living.begin(), living.end(), player) != living.end();
}

// What a player has been through.
struct Trace {
  std::atomic<bool> is_fed{false};
  std::atomic<bool> was_sought{false};  // and not fed since
  std::atomic<bool> was_stopped{false};
  std::atomic<bool> end_was_marked{false};
  std::atomic<bool> end_is_marked{false};
  std::atomic<int> asked_while_paused{-1};  // -1: it is not paused
};

Trace& traceOf(VexaMsePlayerHandle player) {
  static std::mutex& mutex = *new std::mutex();
  static auto& traces = *new std::map<VexaMsePlayerHandle, Trace>();
  std::lock_guard<std::mutex> lock(mutex);
  return traces[player];
}

bool isInside() { return sim::isInsideAnyCallback(); }

}  // namespace

extern "C" {

int vexa_mse_player_destroy(VexaMsePlayerHandle player) {
  const VexaMsePlayerCallbacks to = sim::mseCallbacks(player);
  const bool inside = isInside();
  if (inside && breaks("mse-destroy-inside")) {
    return sim::kRefused;
  }
  broken::forgetSound(player);
  const int result = real<vexa_mse_player_destroy>(__func__)(player);
  if (result == 0 && breaks("mse-leak")) {
    broken::later(std::chrono::minutes(1), [] {});
  }
  if (result == 0 && !inside && breaks("mse-callback-destroyed")) {
    broken::later(milliseconds(50), [to] { to.end_of_stream(to.context); });
  }
  return result;
}

int vexa_mse_player_register_callback(VexaMsePlayerHandle player,
                                      const VexaMsePlayerCallbacks* callbacks) {
  keep("mse-copy-callbacks", callbacks);
  const bool is_changed =
      breaks("mse-enough") || breaks("mse-enough/again") || breaks("mse-audio-enough/never");
  if (callbacks == nullptr || !is_changed) {
    return real<vexa_mse_player_register_callback>(__func__)(player, callbacks);
  }
  static const auto report = callbacks->buffer_state;
  VexaMsePlayerCallbacks own = *callbacks;
  own.buffer_state = [](void* context, VexaMsePlayerBufferState_e state) {
    static std::atomic<bool> is_reported{breaks("mse-enough")};
    const bool is_lost =
        breaks("mse-audio-enough/never") ? broken::hasBothKinds() : is_reported.exchange(true);
    if (!is_lost && report != nullptr) {
      report(context, state);
    }
  };
  return real<vexa_mse_player_register_callback>(__func__)(player, &own);
}

int vexa_mse_player_start(VexaMsePlayerHandle player) {
  broken::touchKept();
  if (breaks("mse-callback-outside")) {
    sim::deliverMseBufferState(player, VEXA_MSE_PLAYER_BUFFER_ENOUGH);
  }
  const VexaMsePlayerCallbacks to = sim::mseCallbacks(player);  // a report may end the player
  traceOf(player).asked_while_paused = -1;
  const int result = real<vexa_mse_player_start>(__func__)(player);
  if (result == 0) {
    broken::setVisible(true);
    broken::startSound(player);
  }
  if (breaks("mse-first-frame") ||
      (breaks("mse-frame-awaited") && isLiving(player) && !traceOf(player).is_fed)) {
    sim::deliverMseFirstFrame(player, On::kDispatcher);
  }
  if (result == 0 && breaks("mse-null-callback") && to.buffer_state == nullptr) {
    to.buffer_state(to.context, VEXA_MSE_PLAYER_BUFFER_ENOUGH);  // NOLINT: its crash is the fault
  }
  return result;
}

int vexa_mse_player_pause(VexaMsePlayerHandle player) {
  Trace& trace = traceOf(player);
  if (breaks("mse-states/idle") && !trace.is_fed && isLiving(player)) {
    return sim::kDone;
  }
  if (breaks("mse-calls-inside") && isInside()) {
    return sim::kRefused;
  }
  trace.asked_while_paused = 0;
  if (breaks("mse-end-paused") && trace.end_is_marked) {
    sim::deliverMseEndOfStream(player, On::kDispatcher);
  }
  const int result = real<vexa_mse_player_pause>(__func__)(player);
  if (result != 0) {
    return agree(player == nullptr ? "mse-null-handle" : "mse-destroyed-handle", result);
  }
  if (breaks("mse-callback-single")) {
    broken::later(milliseconds(8), [player] {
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

int vexa_mse_player_stop(VexaMsePlayerHandle player) {
  if (breaks("mse-states") && isLiving(player)) {
    return sim::kDone;
  }
  if (breaks("mse-stop-drops") && isLiving(player)) {
    real<vexa_mse_player_pause>("vexa_mse_player_pause")(player);
    sim::deliverMseState(player, VEXA_MSE_PLAYER_STATE_STOPPED, On::kDispatcher);
    return sim::kDone;
  }
  if (broken::keepsSound("mse-audio-drops/stop", player)) {
    real<vexa_mse_player_pause>("vexa_mse_player_pause")(player);
    sim::deliverMseState(player, VEXA_MSE_PLAYER_STATE_STOPPED, On::kDispatcher);
    return sim::kDone;
  }
  const int result = real<vexa_mse_player_stop>(__func__)(player);
  broken::stopSound(player);
  if (result == 0) {
    broken::setVisible(breaks("mse-stopped/picture"));
  }
  if (traceOf(player).was_stopped.exchange(true) && breaks("mse-stop-twice")) {
    sim::deliverMseState(player, VEXA_MSE_PLAYER_STATE_STOPPED, On::kDispatcher);
  }
  return result;
}

int vexa_mse_player_seek(VexaMsePlayerHandle player, uint64_t milliseconds) {
  if ((breaks("mse-seek-drops") && isLiving(player)) ||
      broken::keepsSound("mse-audio-drops", player)) {
    return sim::kDone;
  }
  traceOf(player).was_sought = true;
  const int result = real<vexa_mse_player_seek>(__func__)(
      player, breaks("mse-seek-unit") ? milliseconds * 1000 : milliseconds);
  if (result == 0 && breaks("mse-seek-unit/pauses")) {
    real<vexa_mse_player_pause>("vexa_mse_player_pause")(player);
  }
  if (result == 0 && breaks("mse-first-frame/seek")) {
    sim::deliverMseFirstFrame(player, On::kDispatcher);
  }
  if (result == 0 && breaks("mse-seek-position/state")) {
    sim::deliverMseState(player, VEXA_MSE_PLAYER_STATE_PLAYING, On::kDispatcher);
  }
  return result;
}

int vexa_mse_player_set_volume(VexaMsePlayerHandle player, int volume) {
  if (breaks("mse-calls-free") && !isInside()) {
    sim::drainMse(player, std::chrono::seconds(2));
  }
  const int result = real<vexa_mse_player_set_volume>(__func__)(player, volume);
  return isLiving(player) ? agree("mse-volume", result) : result;
}

int vexa_mse_player_get_position(VexaMsePlayerHandle player, double* seconds) {
  const int result = real<vexa_mse_player_get_position>(__func__)(player, seconds);
  if (result == 0 && breaks("mse-seek-position") && traceOf(player).was_sought) {
    return sim::kRefused;
  }
  if (result != 0 && isLiving(player) && breaks("mse-stopped") && traceOf(player).was_stopped) {
    *seconds = 0;
    return sim::kDone;
  }
  if (result == 0 && breaks("mse-position")) {
    *seconds = std::floor(*seconds);
  }
  Trace& trace = traceOf(player);
  if (result == 0) {
    *seconds = broken::positionOfSound(player, *seconds, trace.asked_while_paused >= 0);
  }
  if (result == 0 && breaks("mse-position/paused") && trace.asked_while_paused >= 0) {
    *seconds += 0.2 * ++trace.asked_while_paused;
  }
  if (result != 0 && isLiving(player) && breaks("mse-stopped/write")) {
    *seconds = trace.was_stopped ? 0 : *seconds;
  }
  if (result != 0 && isLiving(player) && breaks("mse-unknown")) {
    *seconds = 0;
    return sim::kDone;
  }
  return result;
}

int vexa_mse_player_set_video_param(VexaMsePlayerHandle player, int codec, int width, int height) {
  const int result = real<vexa_mse_player_set_video_param>(__func__)(player, codec, width, height);
  return isLiving(player) ? agree("mse-codec", result) : result;
}

int vexa_mse_player_append_frame(VexaMsePlayerHandle player, const VexaMseFrame* frame) {
  broken::touchKept();
  keep("mse-copy-frame", frame->data);
  if (breaks("mse-append")) {
    std::this_thread::sleep_for(milliseconds(8));
  }
  Trace& trace = traceOf(player);
  trace.is_fed = true;
  trace.was_sought = false;
  if (broken::refusesSound(player, *frame)) {
    return sim::kRefused;
  }
  const int result = real<vexa_mse_player_append_frame>(__func__)(player, frame);
  broken::noteFrame(player, *frame, result);
  return isLiving(player) ? agree("mse-full", result) : result;
}

int vexa_mse_player_set_end_of_stream(VexaMsePlayerHandle player) {
  traceOf(player).end_is_marked = true;
  if (breaks("mse-end")) {
    sim::deliverMseEndOfStream(player, On::kDispatcher);
  }
  if (breaks("mse-end-again") && isLiving(player) &&
      traceOf(player).end_was_marked.exchange(true)) {
    return sim::kDone;
  }
  if (broken::changesEndOfSound(player)) {
    return sim::kDone;
  }
  return real<vexa_mse_player_set_end_of_stream>(__func__)(player);
}

int vexa_mse_player_set_video_rect(VexaMsePlayerHandle player, const VexaRect* rect) {
  keep("mse-copy-rect", rect);
  if (rect != nullptr) {
    broken::show(*rect, "mse-rect-shown");
  }
  return real<vexa_mse_player_set_video_rect>(__func__)(player, rect);
}

// --- DRM ---

int vexa_drm_create_drm_system(const char* key_system, void* user_data, VexaDrmCallbacks callbacks,
                               VexaDrmSystemHandle* out) {
  return real<vexa_drm_create_drm_system>(__func__)(
      breaks("drm-key-system") ? "com.microsoft.playready" : key_system, user_data, callbacks, out);
}

int vexa_drm_destroy_drm_system(VexaDrmSystemHandle system) {
  broken::touchKept();
  const sim::DrmReceiver to = sim::drmReceiver(system);
  const bool inside = isInside();
  if (inside && breaks("drm-destroy-inside")) {
    return sim::kRefused;
  }
  const int result = real<vexa_drm_destroy_drm_system>(__func__)(system);
  if (result == 0 && !inside && breaks("drm-callback-destroyed")) {
    broken::later(milliseconds(50), [to] {
      to.callbacks.key_status_changed(to.user_data, nullptr, 0, 0, nullptr, nullptr);
    });
  }
  return result;
}

int vexa_drm_create_session(VexaDrmSystemHandle system, int zero, const void* session) {
  const int result = real<vexa_drm_create_session>(__func__)(system, zero, session);
  if (result == 0 && breaks("drm-session")) {
    broken::later(milliseconds(100), [system] {
      const sim::DrmReceiver to = sim::drmReceiver(system);
      if (to.callbacks.session_created != nullptr) {
        to.callbacks.session_created(to.user_data, 0, VEXA_DRM_STATUS_OK, nullptr, 0, true);
      }
    });
  }
  return result;
}

int vexa_drm_close_session(VexaDrmSystemHandle system, int zero, const void* session,
                           int session_size) {
  const int result = real<vexa_drm_close_session>(__func__)(system, zero, session, session_size);
  return sim::drmReceiver(system).user_data != nullptr ? agree("drm-session-id/closed", result)
                                                       : result;
}

int vexa_drm_generate_request(VexaDrmSystemHandle system, int ticket, const void* session,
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
  const int result = real<vexa_drm_generate_request>(__func__)(
      system, ticket, session, session_size, init_data_type, two, init_data, init_data_size, zero);
  if (result == 0 && breaks("drm-session-id")) {
    *static_cast<char*>(const_cast<void*>(session)) = '?';
  }
  return result;
}

int vexa_drm_request_key_from_server(VexaDrmSystemHandle system, int ticket, const char* url,
                                     const void* request, int request_size) {
  keep("drm-copy-request", request);
  broken::fetch(url, "", "");
  if (breaks("drm-server-returns")) {
    std::this_thread::sleep_for(milliseconds(700));
  }
  return real<vexa_drm_request_key_from_server>(__func__)(system, ticket, url, request,
                                                          request_size);
}

int vexa_drm_update_session(VexaDrmSystemHandle system, int ticket, const void* response,
                            int response_size, const void* session, int session_size) {
  keep("drm-copy-licence", response);
  const int result = real<vexa_drm_update_session>(__func__)(system, ticket, response,
                                                             response_size, session, session_size);
  if (sim::drmReceiver(system).user_data != nullptr) {
    return result;
  }
  return agree(system == nullptr ? "drm-null-handle" : "drm-destroyed-handle", result);
}

}  // extern "C"
