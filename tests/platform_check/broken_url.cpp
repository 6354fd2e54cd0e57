// Broken rules of the URL engine's functions and of the stores.
#include <cmath>
#include <string>
#include <thread>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_url_player.h"
#include "tests/platform_check/broken.h"
#include "tests/platform_check/broken_reports.h"
#include "vexa_config.h"

namespace {

using broken::agree;
using broken::breaks;
using broken::keep;
using broken::real;
using broken::receiveFor;
using broken::setServerErrors;
using broken::sleepFor;
using broken::Trace;
using broken::traceOf;
using sim::On;

bool isLiving(VexaMediaPlayerHandle player) { return sim::urlPlayers().find(player) != nullptr; }

bool isLoaded(VexaMediaPlayerHandle handle) {
  sim::UrlPlayer* const player = sim::urlPlayers().find(handle);
  return player != nullptr && player->isLoaded();
}

bool isInside(VexaMediaPlayerHandle handle) {
  const sim::UrlPlayer* const player = sim::urlPlayers().find(handle);
  return player != nullptr && player->dispatcher->isInsideCallback();
}

// A second callback while one takes its time.
void overlap(VexaMediaPlayerHandle player) {
  broken::later(std::chrono::milliseconds(8), [player] {
    const VexaMediaPlayerCallbacks to = sim::callbacks(player);
    if (to.track_info_changed != nullptr && !sim::drain(player, std::chrono::milliseconds(0))) {
      to.track_info_changed(to.context, VEXA_MEDIA_PLAYER_TRACK_AUDIO);
    }
  });
}

}  // namespace

extern "C" {

int vexa_media_init(VexaMediaInitParam* param) {
  keep("copy-init", param);
  return real<vexa_media_init>(__func__)(param);
}

int vexa_media_player_destroy(VexaMediaPlayerHandle player) {
  const VexaMediaPlayerCallbacks to = sim::callbacks(player);
  const bool inside = isInside(player);
  if (inside && breaks("destroy-inside")) {
    return sim::kRefused;
  }
  if (breaks("silent-destroy") && traceOf(player).is_silent) {
    sleepFor(1200);
  }
  const int result = real<vexa_media_player_destroy>(__func__)(player);
  if (result == 0 && !inside && breaks("callback-destroyed")) {
    broken::later(std::chrono::milliseconds(50),
                  [to] { to.state_changed(to.context, VEXA_MEDIA_PLAYER_STATE_STOPPED); });
  }
  return result;
}

int vexa_media_player_register_callback(VexaMediaPlayerHandle player,
                                        const VexaMediaPlayerCallbacks* callbacks) {
  broken::touchKept();
  keep("copy-callbacks", callbacks);
  if (callbacks == nullptr) {
    return real<vexa_media_player_register_callback>(__func__)(player, callbacks);
  }
  const VexaMediaPlayerCallbacks own = receiveFor(player, *callbacks);
  return real<vexa_media_player_register_callback>(__func__)(player, &own);
}

int vexa_media_player_set_proxy(VexaMediaPlayerHandle player, const char* proxy) {
  keep("copy-proxy", proxy);
  return real<vexa_media_player_set_proxy>(__func__)(player, proxy);
}

int vexa_media_player_set_user_agent(VexaMediaPlayerHandle player, const char* user_agent) {
  keep("copy-user-agent", user_agent);
  return real<vexa_media_player_set_user_agent>(__func__)(player, user_agent);
}

int vexa_media_player_set_font_path(VexaMediaPlayerHandle player, const char* path) {
  keep("copy-font", path);
  return real<vexa_media_player_set_font_path>(__func__)(player, path);
}

int vexa_media_player_set_loop(VexaMediaPlayerHandle player, int count) {
  return real<vexa_media_player_set_loop>(__func__)(player, breaks("loop") ? 1 : count);
}

int vexa_media_player_set_device_config(VexaMediaPlayerHandle player, const char* audio_lang,
                                        int audio_description, const char* sub_lang) {
  keep("copy-device-config", sub_lang);
  return real<vexa_media_player_set_device_config>(__func__)(player, audio_lang, audio_description,
                                                             sub_lang);
}

int vexa_media_player_load(VexaMediaPlayerHandle player, const char* url) {
  broken::touchKept();
  keep("copy-url", url);
  if (breaks("callback-outside")) {
    sim::deliverTrackInfo(player, VEXA_MEDIA_PLAYER_TRACK_AUDIO);
  }
  if (breaks("load-returns")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  Trace& trace = traceOf(player);
  if (url != nullptr) {
    setServerErrors(url, &trace);
  }
  if (breaks("calls-quick/load") || (breaks("silent-load") && trace.is_silent)) {
    sleepFor(400);
  }
  if (breaks("load-again") && isLoaded(player)) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_STOPPED, On::kDispatcher);
  }
  trace.loaded_once = true;
  trace.stopped = trace.failed = trace.finished = false;
  const int result = real<vexa_media_player_load>(__func__)(player, url);
  if (!isLiving(player)) {
    return result;
  }
  if (result != 0) {
    return agree("url-empty", result);
  }
  if (breaks("load-still")) {
    vexa_media_player_start(player);
  }
  if (breaks("error")) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_ERROR, On::kDispatcher);
  }
  return result;
}

int vexa_media_player_start(VexaMediaPlayerHandle player) {
  broken::touchKept();
  const bool is_loading = traceOf(player).loaded_once && !traceOf(player).failed &&
                          isLiving(player) && !isLoaded(player);
  if (breaks("start-remembered") && is_loading) {
    return sim::kDone;
  }
  Trace& trace = traceOf(player);
  if (breaks("start-stopped") && trace.stopped && isLiving(player)) {
    return sim::kDone;
  }
  if (breaks("start-finished") && trace.finished) {
    sim::deliverSeekDone(player, On::kDispatcher);
  }
  trace.stopped = false;
  if (breaks("calls-free") && !isInside(player)) {
    sim::drain(player, std::chrono::seconds(2));
  }
  const int result = real<vexa_media_player_start>(__func__)(player);
  if (isLiving(player) && ((breaks("transport-idle") && !trace.loaded_once) ||
                           (breaks("error-after") && trace.failed))) {
    return sim::kDone;
  }
  if (breaks("players")) {
    for (VexaMediaPlayerHandle other : sim::players()) {
      sim::deliverTrackInfo(other, VEXA_MEDIA_PLAYER_TRACK_AUDIO, On::kDispatcher);
    }
  }
  return result;
}

int vexa_media_player_pause(VexaMediaPlayerHandle player) {
  if (!isLiving(player)) {
    real<vexa_media_player_pause>(__func__)(player);
    return agree(player == nullptr ? "url-null-handle" : "url-destroyed-handle", sim::kRefused);
  }
  if (breaks("pause") && isLoaded(player)) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_PAUSED, On::kDispatcher);
    return sim::kDone;
  }
  const bool is_lost = (breaks("pause-loading") && traceOf(player).loaded_once &&
                        !isLoaded(player) && !traceOf(player).failed) ||
                       (breaks("pause-finished") && traceOf(player).finished);
  return is_lost ? sim::kDone : real<vexa_media_player_pause>(__func__)(player);
}

int vexa_media_player_stop(VexaMediaPlayerHandle player) {
  if (breaks("stop") && isLiving(player)) {
    return sim::kDone;
  }
  Trace& trace = traceOf(player);
  if (breaks("stop-idle") && isLiving(player) && !trace.loaded_once) {
    return sim::kDone;
  }
  if (breaks("calls-quick/stop") || (breaks("silent-stop") && trace.is_silent)) {
    sleepFor(300);
  }
  const bool was_loading = trace.loaded_once && !trace.stopped && !isLoaded(player);
  const int result = real<vexa_media_player_stop>(__func__)(player);
  if (breaks("stop-loading") && was_loading) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_LOADED, On::kDispatcher);
  }
  if (trace.stopped.exchange(true) && breaks("stop-twice")) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_STOPPED, On::kDispatcher);
  }
  return result;
}

int vexa_media_player_seek(VexaMediaPlayerHandle player, double milliseconds) {
  const bool was_finished = traceOf(player).finished;
  if ((breaks("seek-loading") && isLiving(player) && !isLoaded(player)) ||
      (breaks("seek-beyond") && milliseconds > sim::values().duration * 1000)) {
    return sim::kRefused;
  }
  const double to = breaks("seek-unit") ? std::floor(milliseconds / 1000) * 1000 : milliseconds;
  const int result = real<vexa_media_player_seek>(__func__)(player, to);
  if (breaks(result == 0 ? "seek-done" : "seek-refused") && !traceOf(player).failed) {
    sim::deliverSeekDone(player, On::kDispatcher);
  }
  if (result != 0) {
    const bool is_odd = !std::isfinite(milliseconds) || milliseconds < 0;
    return is_odd ? agree("seek-odd", result) : result;
  }
  if (breaks("seek-finished") && was_finished) {
    real<vexa_media_player_start>("vexa_media_player_start")(player);
  }
  if (breaks("callback-single")) {
    overlap(player);
  }
  if (breaks("callback-thread")) {
    std::thread([player] {
      sim::deliverTrackInfo(player, VEXA_MEDIA_PLAYER_TRACK_AUDIO);
    }).detach();
  }
  return result;
}

int vexa_media_player_set_play_rate(VexaMediaPlayerHandle player, double rate) {
  if (breaks("rate") && isLiving(player)) {
    return sim::kDone;
  }
  const int result = real<vexa_media_player_set_play_rate>(__func__)(player, rate);
  return rate == 0 ? agree("rate-refused", result) : result;
}

int vexa_media_player_set_volume(VexaMediaPlayerHandle player, int volume) {
  if (breaks("calls-quick") || (breaks("silent-calls") && traceOf(player).is_silent)) {
    sleepFor(breaks("calls-quick") ? 200 : 600);
  }
  const int result = real<vexa_media_player_set_volume>(__func__)(player, volume);
  return isLiving(player) ? agree("url-volume", result) : result;
}

int vexa_media_player_get_position(VexaMediaPlayerHandle player, double* seconds) {
  const int result = real<vexa_media_player_get_position>(__func__)(player, seconds);
  const Trace& trace = traceOf(player);
  if (result == 0 && breaks("position")) {
    *seconds *= 0.7;
  }
  if (result == 0 && breaks("position-finished") && trace.finished) {
    *seconds = 0;
  }
  if (breaks("stop-ends") && trace.stopped && isLiving(player)) {
    *seconds = 1;
    return sim::kDone;
  }
  return result;
}

int vexa_media_player_get_duration(VexaMediaPlayerHandle player, double* seconds) {
  const int result = real<vexa_media_player_get_duration>(__func__)(player, seconds);
  if (result == 0 && breaks("duration-unit")) {
    *seconds *= 1000;
  }
  if (result == 0 || !isLiving(player)) {
    return result;
  }
  if (breaks("url-failed-getter") || breaks("url-unknown")) {
    *seconds = 0;
  }
  return agree("url-unknown", result);
}

int vexa_media_player_set_video_rect(VexaMediaPlayerHandle player, const VexaRect* rect, int one) {
  keep("copy-rect", rect);
  if (breaks("calls-inside") && isInside(player)) {
    return sim::kRefused;
  }
  if (rect != nullptr && !breaks("rect-shown")) {
    broken::show(*rect);
  }
  return real<vexa_media_player_set_video_rect>(__func__)(player, rect, one);
}

int vexa_media_player_get_buffered(VexaMediaPlayerHandle player, double* start_end) {
  const int result = real<vexa_media_player_get_buffered>(__func__)(player, start_end);
  if (result == 0 && breaks("getter-bounds")) {
    reinterpret_cast<volatile double*>(start_end)[2] = 0;
  }
  if (result == 0 && breaks("getter-bounds/order")) {
    std::swap(start_end[0], start_end[1]);
  }
  return result;
}

int vexa_media_player_select_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                   int index) {
  VexaMediaPlayerTrackInfo_t info = {};
  const bool is_known = real<vexa_media_player_get_track_info>("vexa_media_player_get_track_info")(
                            player, type, index, &info) == 0;
  if (is_known && ((breaks("track-select-again") && info.selected != 0) ||
                   (breaks("track-select") && info.selected == 0))) {
    return sim::kDone;
  }
  if (is_known && breaks("track-select/refused")) {
    return sim::kRefused;
  }
  return real<vexa_media_player_select_track>(__func__)(player, type, index);
}

int vexa_media_player_unselect_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index) {
  if (breaks("track-unselect") && isLoaded(player)) {
    return sim::kDone;
  }
  return real<vexa_media_player_unselect_track>(__func__)(player, type, index);
}

int vexa_media_player_get_track_info(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index, VexaMediaPlayerTrackInfo_t* info) {
  const int result = real<vexa_media_player_get_track_info>(__func__)(player, type, index, info);
  if (result == 0 && breaks("track-selected")) {
    info->selected = 0;
  }
  if (result == 0 && breaks("track-record")) {
    reinterpret_cast<volatile char*>(info)[sizeof(*info)] = 0;
  }
  return isLiving(player) ? agree("track-index", result) : result;
}

int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle player, const char* url,
                                          const char* kind, const char* label,
                                          const char* language) {
  keep("copy-subtitle", label);
  return real<vexa_media_player_add_subtitle_by_url>(__func__)(player, url, kind, label, language);
}

int vexa_media_player_set_drm_system(VexaMediaPlayerHandle player, uintptr_t drm_system,
                                     const void* session, int session_size) {
  keep("copy-session", session);
  return real<vexa_media_player_set_drm_system>(__func__)(player, drm_system, session,
                                                          session_size);
}

int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle player, const char* la_url,
                                                 const char* custom_data) {
  keep("copy-initiator", custom_data);
  return real<vexa_media_player_set_external_drm_initiator>(__func__)(player, la_url, custom_data);
}

// --- The receiver's store ---

int vexa_config_get_string(const char* key, char* buffer, int capacity) {
  const int result = real<vexa_config_get_string>(__func__)(key, buffer, capacity);
  if (result != 0 && breaks("config-absent")) {
    buffer[0] = '\0';
  }
  return result;
}

int vexa_config_get_int(const char* key, int* value) {
  const int result = real<vexa_config_get_int>(__func__)(key, value);
  if (result == 0) {
    return breaks("config-int") ? sim::kRefused : result;
  }
  char text[2];
  const bool is_text =
      real<vexa_config_get_string>("vexa_config_get_string")(key, text, sizeof(text)) == 0;
  return is_text ? agree("config-type", result) : result;
}

}  // extern "C"
