// Broken rules of the URL engine and of the stores.
#include "platform/sim/sim_faults.h"

#include <cmath>
#include <limits>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_drm.h"
#include "vexa_config.h"

namespace sim {
namespace {

std::string& brokenRule() {
  static std::string& instance = *new std::string();
  return instance;
}

std::mutex kept_mutex;
const volatile char* kept = nullptr;

// A self-running engine's timer and clock are those of its player.
bool isLoaded(VexaMediaPlayerHandle handle) {
  const Player* const player = find(handle);
  return player != nullptr && player->loaded_;
}

bool isInside(VexaMediaPlayerHandle handle) {
  const Player* const player = insideCallbackOf();
  return player != nullptr && player == handle;
}

// A second callback while one takes its time.
void overlap(VexaMediaPlayerHandle player) {
  later(std::chrono::milliseconds(8), [player] {
    const VexaMediaPlayerCallbacks to = callbacks(player);
    if (to.track_info_changed != nullptr && !drain(player, std::chrono::milliseconds(0))) {
      to.track_info_changed(to.context, VEXA_MEDIA_PLAYER_TRACK_AUDIO);
    }
  });
}

}  // namespace

void breakRule(const std::string& rule) {
  brokenRule() = rule;
  if (rule == "config-mas-capacity") {
    setText(Store::kBrowser, "check_text", "text", TextFault::kLengthTooLarge);
  } else if (rule == "config-capacity") {
    setText(Store::kReceiver, "check_text", "text", TextFault::kUnterminated);
  } else if (rule == "user-agent") {
    setUserAgent(std::nullopt);
  } else if (rule == "drm-ticket-request") {
    setDrmAnswer(DrmStep::kGenerateRequest, DrmAnswer::kWrongTicket);
  } else if (rule == "drm-ticket-server") {
    setDrmAnswer(DrmStep::kRequestKey, DrmAnswer::kWrongTicket);
  } else if (rule == "drm-ticket-update") {
    setDrmAnswer(DrmStep::kUpdateSession, DrmAnswer::kWrongTicket);
  }
}

bool breaks(const char* rule) { return brokenRule() == rule; }

void keep(const char* rule, const void* pointer) {
  std::lock_guard<std::mutex> lock(kept_mutex);
  if (breaks(rule)) {
    kept = static_cast<const char*>(pointer);
  }
}

void touchKept() {
  std::lock_guard<std::mutex> lock(kept_mutex);
  if (kept != nullptr) {
    static_cast<void>(*kept);
  }
}

void later(std::chrono::milliseconds time, std::function<void()> late) {
  std::thread([time, late = std::move(late)] {
    std::this_thread::sleep_for(time);
    late();
  }).detach();
}

}  // namespace sim

using sim::agree;
using sim::breaks;
using sim::find;
using sim::keep;
using sim::On;

extern "C" {

decltype(vexa_media_init) __real_vexa_media_init, __wrap_vexa_media_init;
int __wrap_vexa_media_init(VexaMediaInitParam* param) {
  keep("copy-init", param);
  return __real_vexa_media_init(param);
}

decltype(vexa_media_player_destroy) __real_vexa_media_player_destroy,
    __wrap_vexa_media_player_destroy;
int __wrap_vexa_media_player_destroy(VexaMediaPlayerHandle player) {
  const VexaMediaPlayerCallbacks to = sim::callbacks(player);
  const bool inside = sim::isInside(player);
  if (inside && breaks("destroy-inside")) {
    return sim::kRefused;
  }
  const int result = __real_vexa_media_player_destroy(player);
  if (result == 0 && !inside && breaks("callback-destroyed")) {
    sim::later(std::chrono::milliseconds(50),
               [to] { to.state_changed(to.context, VEXA_MEDIA_PLAYER_STATE_STOPPED); });
  }
  return result;
}

decltype(vexa_media_player_register_callback) __real_vexa_media_player_register_callback,
    __wrap_vexa_media_player_register_callback;
int __wrap_vexa_media_player_register_callback(VexaMediaPlayerHandle player,
                                               const VexaMediaPlayerCallbacks* callbacks) {
  sim::touchKept();
  keep("copy-callbacks", callbacks);
  return __real_vexa_media_player_register_callback(player, callbacks);
}

decltype(vexa_media_player_set_proxy) __real_vexa_media_player_set_proxy,
    __wrap_vexa_media_player_set_proxy;
int __wrap_vexa_media_player_set_proxy(VexaMediaPlayerHandle player, const char* proxy) {
  keep("copy-proxy", proxy);
  return __real_vexa_media_player_set_proxy(player, proxy);
}

decltype(vexa_media_player_set_user_agent) __real_vexa_media_player_set_user_agent,
    __wrap_vexa_media_player_set_user_agent;
int __wrap_vexa_media_player_set_user_agent(VexaMediaPlayerHandle player, const char* user_agent) {
  keep("copy-user-agent", user_agent);
  return __real_vexa_media_player_set_user_agent(player, user_agent);
}

decltype(vexa_media_player_set_font_path) __real_vexa_media_player_set_font_path,
    __wrap_vexa_media_player_set_font_path;
int __wrap_vexa_media_player_set_font_path(VexaMediaPlayerHandle player, const char* path) {
  keep("copy-font", path);
  return __real_vexa_media_player_set_font_path(player, path);
}

decltype(vexa_media_player_set_loop) __real_vexa_media_player_set_loop,
    __wrap_vexa_media_player_set_loop;
int __wrap_vexa_media_player_set_loop(VexaMediaPlayerHandle player, int count) {
  return __real_vexa_media_player_set_loop(player, breaks("loop") ? 1 : count);
}

decltype(vexa_media_player_set_device_config) __real_vexa_media_player_set_device_config,
    __wrap_vexa_media_player_set_device_config;
int __wrap_vexa_media_player_set_device_config(VexaMediaPlayerHandle player, const char* audio_lang,
                                               int audio_description, const char* sub_lang) {
  keep("copy-device-config", sub_lang);
  return __real_vexa_media_player_set_device_config(player, audio_lang, audio_description,
                                                    sub_lang);
}

decltype(vexa_media_player_load) __real_vexa_media_player_load, __wrap_vexa_media_player_load;
int __wrap_vexa_media_player_load(VexaMediaPlayerHandle player, const char* url) {
  sim::touchKept();
  keep("copy-url", url);
  if (breaks("callback-outside")) {
    sim::deliverTrackInfo(player, VEXA_MEDIA_PLAYER_TRACK_AUDIO);
  }
  if (breaks("load-returns")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  const double duration = sim::values().duration;
  std::vector<VexaMediaPlayerTrackInfo_t> tracks;
  sim::withTracks(VEXA_MEDIA_PLAYER_TRACK_VIDEO, [&tracks](auto& own) {
    tracks = own;
    own.resize(breaks("load-order") ? 0 : own.size());
  });
  if (breaks("duration")) {
    sim::setDuration(duration + 1);
  }
  int result = __real_vexa_media_player_load(player, url);
  sim::setDuration(duration);
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_VIDEO, tracks);
  if (find(player) == nullptr) {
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

decltype(vexa_media_player_start) __real_vexa_media_player_start, __wrap_vexa_media_player_start;
int __wrap_vexa_media_player_start(VexaMediaPlayerHandle player) {
  sim::touchKept();
  if (breaks("start-remembered") && find(player) != nullptr && !sim::isLoaded(player)) {
    return sim::kDone;
  }
  if (breaks("calls-free") && !sim::isInside(player)) {
    sim::drain(player, std::chrono::seconds(2));
  }
  const int result = __real_vexa_media_player_start(player);
  if (breaks("players")) {
    for (VexaMediaPlayerHandle other : sim::players()) {
      sim::deliverTrackInfo(other, VEXA_MEDIA_PLAYER_TRACK_AUDIO, On::kDispatcher);
    }
  }
  if (breaks("position") && find(player) != nullptr) {
    find(player)->clock_.setRate(0.7);
  }
  return result;
}

decltype(vexa_media_player_pause) __real_vexa_media_player_pause, __wrap_vexa_media_player_pause;
int __wrap_vexa_media_player_pause(VexaMediaPlayerHandle player) {
  if (find(player) == nullptr) {
    __real_vexa_media_player_pause(player);
    return agree(player == nullptr ? "url-null-handle" : "url-destroyed-handle", sim::kRefused);
  }
  if (breaks("pause")) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_PAUSED, On::kDispatcher);
    return sim::kDone;
  }
  return __real_vexa_media_player_pause(player);
}

decltype(vexa_media_player_stop) __real_vexa_media_player_stop, __wrap_vexa_media_player_stop;
int __wrap_vexa_media_player_stop(VexaMediaPlayerHandle player) {
  if (breaks("stop") && find(player) != nullptr) {
    return sim::kDone;
  }
  return __real_vexa_media_player_stop(player);
}

decltype(vexa_media_player_seek) __real_vexa_media_player_seek, __wrap_vexa_media_player_seek;
int __wrap_vexa_media_player_seek(VexaMediaPlayerHandle player, double milliseconds) {
  const double to = breaks("seek-unit") ? std::floor(milliseconds / 1000) * 1000 : milliseconds;
  const int result = __real_vexa_media_player_seek(player, to);
  sim::Player* const found = find(player);
  if (breaks(result == 0 ? "seek-done" : "seek-refused")) {
    sim::deliverSeekDone(player, On::kDispatcher);
  }
  if (result != 0) {
    return result;
  }
  if (breaks("end") && found->passes_ == 1) {
    found->setTimer(std::nullopt, nullptr);
  }
  if (breaks("callback-single")) {
    sim::overlap(player);
  }
  if (breaks("callback-thread")) {
    std::thread([player] {
      sim::deliverTrackInfo(player, VEXA_MEDIA_PLAYER_TRACK_AUDIO);
    }).detach();
  }
  return result;
}

decltype(vexa_media_player_set_play_rate) __real_vexa_media_player_set_play_rate,
    __wrap_vexa_media_player_set_play_rate;
int __wrap_vexa_media_player_set_play_rate(VexaMediaPlayerHandle player, double rate) {
  if (breaks("rate") && find(player) != nullptr) {
    return sim::kDone;
  }
  return __real_vexa_media_player_set_play_rate(player, rate);
}

decltype(vexa_media_player_set_volume) __real_vexa_media_player_set_volume,
    __wrap_vexa_media_player_set_volume;
int __wrap_vexa_media_player_set_volume(VexaMediaPlayerHandle player, int volume) {
  const int result = __real_vexa_media_player_set_volume(player, volume);
  return find(player) != nullptr ? agree("url-volume", result) : result;
}

decltype(vexa_media_player_get_duration) __real_vexa_media_player_get_duration,
    __wrap_vexa_media_player_get_duration;
int __wrap_vexa_media_player_get_duration(VexaMediaPlayerHandle player, double* seconds) {
  const int result = __real_vexa_media_player_get_duration(player, seconds);
  if (result == 0 || find(player) == nullptr) {
    return result;
  }
  if (breaks("url-failed-getter") || breaks("url-unknown")) {
    *seconds = 0;
  }
  return agree("url-unknown", result);
}

decltype(vexa_media_player_set_video_rect) __real_vexa_media_player_set_video_rect,
    __wrap_vexa_media_player_set_video_rect;
int __wrap_vexa_media_player_set_video_rect(VexaMediaPlayerHandle player, const VexaRect* rect,
                                            int one) {
  keep("copy-rect", rect);
  if (breaks("calls-inside") && sim::isInside(player)) {
    return sim::kRefused;
  }
  return __real_vexa_media_player_set_video_rect(player, rect, one);
}

decltype(vexa_media_player_get_track_info) __real_vexa_media_player_get_track_info,
    __wrap_vexa_media_player_get_track_info;
int __wrap_vexa_media_player_get_track_info(VexaMediaPlayerHandle player,
                                            VexaMediaPlayerTrackType_e type, int index,
                                            VexaMediaPlayerTrackInfo_t* info) {
  const int result = __real_vexa_media_player_get_track_info(player, type, index, info);
  if (result == 0 && breaks("track-record")) {
    reinterpret_cast<volatile char*>(info)[sizeof(*info)] = 0;
  }
  return find(player) != nullptr ? agree("track-index", result) : result;
}

decltype(vexa_media_player_add_subtitle_by_url) __real_vexa_media_player_add_subtitle_by_url,
    __wrap_vexa_media_player_add_subtitle_by_url;
int __wrap_vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle player, const char* url,
                                                 const char* kind, const char* label,
                                                 const char* language) {
  keep("copy-subtitle", label);
  return __real_vexa_media_player_add_subtitle_by_url(player, url, kind, label, language);
}

decltype(vexa_media_player_set_drm_system) __real_vexa_media_player_set_drm_system,
    __wrap_vexa_media_player_set_drm_system;
int __wrap_vexa_media_player_set_drm_system(VexaMediaPlayerHandle player, uintptr_t drm_system,
                                            const void* session, int session_size) {
  keep("copy-session", session);
  return __real_vexa_media_player_set_drm_system(player, drm_system, session, session_size);
}

decltype(vexa_media_player_set_external_drm_initiator)
    __real_vexa_media_player_set_external_drm_initiator,
    __wrap_vexa_media_player_set_external_drm_initiator;
int __wrap_vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle player,
                                                        const char* la_url,
                                                        const char* custom_data) {
  keep("copy-initiator", custom_data);
  return __real_vexa_media_player_set_external_drm_initiator(player, la_url, custom_data);
}

// --- The receiver's store ---

decltype(vexa_config_get_string) __real_vexa_config_get_string, __wrap_vexa_config_get_string;
int __wrap_vexa_config_get_string(const char* key, char* buffer, int capacity) {
  const int result = __real_vexa_config_get_string(key, buffer, capacity);
  if (result != 0 && breaks("config-absent")) {
    buffer[0] = '\0';
  }
  return result;
}

decltype(vexa_config_get_int) __real_vexa_config_get_int, __wrap_vexa_config_get_int;
int __wrap_vexa_config_get_int(const char* key, int* value) {
  const int result = __real_vexa_config_get_int(key, value);
  if (result == 0) {
    return breaks("config-int") ? sim::kRefused : result;
  }
  char text[2];
  const bool is_text = __real_vexa_config_get_string(key, text, sizeof(text)) == 0;
  return is_text ? agree("config-type", result) : result;
}

}  // extern "C"
