// Broken rules of the URL engine's functions.
#include <unistd.h>

#include <cmath>
#include <string>
#include <thread>

#include "platform/sim/sim_core.h"
#include "platform/sim/sim_url_player.h"
#include "tests/platform_check/broken.h"
#include "tests/platform_check/broken_reports.h"

namespace {

using broken::agree;
using broken::breaks;
using broken::isLiving;
using broken::isLoaded;
using broken::keep;
using broken::real;
using broken::receiveFor;
using broken::setServerErrors;
using broken::sleepFor;
using broken::Trace;
using broken::traceOf;
using sim::On;

bool isLoading(VexaMediaPlayerHandle player) {
  const Trace& trace = traceOf(player);
  return trace.loaded_once && !trace.stopped && !trace.failed && isLiving(player) &&
         !isLoaded(player);
}

bool isInside(VexaMediaPlayerHandle handle) {
  const sim::UrlPlayer* const player = sim::urlPlayers().find(handle);
  return player != nullptr && player->dispatcher->isInsideCallback();
}

// Where a playing engine is before a seek.
void notePlace(VexaMediaPlayerHandle player, Trace* trace) {
  double position = 0;
  const bool is_known = real<vexa_media_player_get_position>("vexa_media_player_get_position")(
                            player, &position) == 0;
  trace->left_at = is_known && trace->is_playing ? position : -1;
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
  if (result == 0 && breaks("leak")) {
    broken::later(std::chrono::minutes(1), [] {});
  }
  if (result == 0 && breaks("players/end")) {
    for (VexaMediaPlayerHandle other : sim::players()) {
      vexa_media_player_stop(other);
    }
  }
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
    trace.is_remote = std::string(url).compare(0, 5, "http:") == 0;
    if (breaks("content-truncated") && trace.had_half) {
      return sim::kRefused;
    }
    setServerErrors(url, &trace);
    broken::setServerContent(url, &trace);
  }
  if (breaks("calls-quick/load") || (breaks("silent-load") && trace.is_silent)) {
    sleepFor(400);
  }
  if (breaks("load-again") && isLoaded(player)) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_STOPPED, On::kDispatcher);
  }
  if (breaks("leak/file")) {
    dup(STDERR_FILENO);
  }
  if (breaks("load-twice") && isLoading(player) && url != nullptr && url[0] != 0) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_LOADED, On::kDispatcher);
  }
  if (url != nullptr && isLiving(player)) {
    const std::string whole = url;
    broken::fetch(breaks("long-url") ? whole.substr(0, 255) : whole, trace.proxy, trace.user_agent);
    if (breaks("rect-shown/load") && trace.loaded_once) {
      broken::show({0, 0, 1280, 720}, "rect-shown");
    }
    broken::preferAudio(trace.language);
  }
  trace.loaded_once = true;
  trace.stopped = trace.failed = trace.finished = false;
  const int result = real<vexa_media_player_load>(__func__)(player, url);
  if (breaks("rate-load") && trace.rate != 1) {
    real<vexa_media_player_set_play_rate>("vexa_media_player_set_play_rate")(player, trace.rate);
  }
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
  if (breaks("transport-inside") && isInside(player)) {
    return sim::kRefused;
  }
  if (breaks("start-remembered") && isLoading(player)) {
    return sim::kDone;
  }
  Trace& trace = traceOf(player);
  if (breaks("start-stopped") && trace.stopped && isLiving(player)) {
    return sim::kDone;
  }
  if (breaks("start-finished") && trace.finished) {
    sim::deliverSeekDone(player, On::kDispatcher);
  }
  if (breaks("start-twice") && trace.is_playing && !trace.stopped) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_PLAYING, On::kDispatcher);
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
    const bool is_reused = player != nullptr && !sim::players().empty();
    return agree(player == nullptr ? "url-null-handle"
                 : is_reused       ? "url-destroyed-handle/reused"
                                   : "url-destroyed-handle",
                 sim::kRefused);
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
  if (breaks("callback-outside/stop") && isLiving(player)) {
    sim::deliverTrackInfo(player, VEXA_MEDIA_PLAYER_TRACK_AUDIO);
  }
  const int result = real<vexa_media_player_stop>(__func__)(player);
  if (breaks("stop-loading") && was_loading) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_LOADED, On::kDispatcher);
  }
  if (breaks("stop-ends/done") && trace.seeks_open > 0) {
    sim::deliverSeekDone(player, On::kDispatcher);
  }
  if (trace.stopped.exchange(true) && breaks("stop-twice")) {
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_STOPPED, On::kDispatcher);
  }
  return result;
}

int vexa_media_player_seek(VexaMediaPlayerHandle player, double milliseconds) {
  Trace& trace = traceOf(player);
  const bool was_finished = trace.finished;
  if ((breaks("seek-done/zero") && milliseconds == 0) ||
      (breaks("http-plays/seek") && trace.is_remote)) {
    return sim::kRefused;
  }
  if (breaks("seek-series") && trace.seeks_open > 0 && isLoaded(player)) {
    return sim::kDone;
  }
  notePlace(player, &trace);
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
  ++trace.seeks_open;
  trace.went_beyond = milliseconds > sim::values().duration * 1000;
  if (breaks("rate/seek") && trace.rate != 1) {
    real<vexa_media_player_set_play_rate>("vexa_media_player_set_play_rate")(player, 1);
  }
  if (breaks("track-select/seek")) {
    broken::preferAudio("");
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
  if (breaks("rate-load/loading") && isLoading(player)) {
    return sim::kDone;
  }
  if (breaks("position-finished/rate") && traceOf(player).finished) {
    return sim::kRefused;
  }
  const int result = real<vexa_media_player_set_play_rate>(__func__)(player, rate);
  if (result == 0) {
    traceOf(player).rate = rate;
  }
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
  Trace& trace = traceOf(player);
  if (result == 0 && breaks("slow-line/position") && trace.is_buffering) {
    *seconds += 0.2 * ++trace.asked_while_buffering;
  }
  if (result == 0 && breaks("position")) {
    *seconds *= 0.7;
  }
  if (result == 0 && breaks("position-finished") && trace.finished) {
    *seconds = 0;
  }
  if (result == 0 && breaks("seek-position") && trace.left_at >= 0 &&
      std::chrono::steady_clock::now() - trace.done_at.load() < std::chrono::milliseconds(200)) {
    *seconds = trace.left_at;
  }
  if (result != 0 && isLoading(player)) {
    if (breaks("url-failed-getter/loading") || breaks("url-unknown/loading")) {
      *seconds = 0;
    }
    return agree("url-unknown/loading", result);
  }
  if (breaks("error-after/position") && trace.failed && isLiving(player)) {
    *seconds = 0;
    return sim::kDone;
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
  if (rect != nullptr) {
    broken::show(*rect, "rect-shown");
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

}  // extern "C"
