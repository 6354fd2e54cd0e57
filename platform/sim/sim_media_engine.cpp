#include "vexa_media_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/sim/sim_core.h"

namespace sim {
namespace {

std::atomic<bool> initialised{false};

struct LoadErrors {
  std::mutex mutex;
  std::map<std::string, int> by_url;
};

// Never destroyed: engine threads may outlive the end of `main`.
LoadErrors& loadErrors() {
  static LoadErrors& instance = *new LoadErrors();
  return instance;
}

int loadError(const std::string& url) {
  std::lock_guard<std::mutex> lock(loadErrors().mutex);
  const auto found = loadErrors().by_url.find(url);
  return found != loadErrors().by_url.end() ? found->second : VEXA_MEDIA_ERROR_NONE;
}

// A call that needs a registered callback record, as all but creation, registration and end do.
class PlayerCall : public Call {
 public:
  template <typename... Arguments>
  PlayerCall(const char* function, VexaMediaPlayerHandle handle, const char* format,
             Arguments... arguments)
      : Call(function, handle, format, arguments...) {
    require(player() == nullptr || player()->registered_.load(std::memory_order_relaxed),
            "before register_callback");
  }

  bool automatic() const { return player() != nullptr && isAutomatic(); }

  // In real time media must be there first.
  void acceptLoaded() { accept(player() == nullptr || !inRealTime() || player()->loaded_); }

  // Writes what a getter knows; unknown values are a failure and are not written.
  int give(const std::atomic<double>* from, double* to, int count) {
    require(to != nullptr, "null out-parameter");
    acceptLoaded();
    for (int i = 0; i < count; ++i) {
      accept(!std::isnan(from[i].load(std::memory_order_relaxed)));
    }
    if (granted()) {
      for (int i = 0; i < count; ++i) {
        to[i] = from[i].load(std::memory_order_relaxed);
      }
    }
    return result();
  }
};

// A call with one text, which must not be null.
int textCall(const char* function, VexaMediaPlayerHandle player, const char* value) {
  PlayerCall call(function, player, "%s", quoted(value).c_str());
  call.require(value != nullptr, "null text");
  return call.answer();
}

bool isLanguage(const char* value) { return value != nullptr && strlen(value) <= 3; }
bool isFlag(int value) { return value == 0 || value == 1; }

bool isZeroed(const VexaMediaPlayerTrackInfo_t& info) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  return std::all_of(bytes, bytes + sizeof(info), [](unsigned char byte) { return byte == 0; });
}

// What a self-running engine reports of its media before state 4.
void deliverMedia(VexaMediaPlayerHandle player) {
  VexaMediaPlayerMetaData_t data = {};
  data.type = VEXA_MEDIA_PLAYER_META_DATA_DURATION;
  data.duration = values().duration;
  if (!std::isnan(data.duration)) {
    deliverMetaData(player, &data, On::kDispatcher);
  }
  for (const auto type : {VEXA_MEDIA_PLAYER_TRACK_VIDEO, VEXA_MEDIA_PLAYER_TRACK_AUDIO,
                          VEXA_MEDIA_PLAYER_TRACK_SUBTITLE}) {
    std::vector<VexaMediaPlayerTrackInfo_t> tracks;
    withTracks(type, [&tracks](auto& own) { tracks = own; });
    if (tracks.empty()) {
      continue;
    }
    if (type == VEXA_MEDIA_PLAYER_TRACK_VIDEO) {
      data = {VEXA_MEDIA_PLAYER_META_DATA_VIDEO_SIZE, 0, tracks[0].width, tracks[0].height,
              tracks[0].pixel_aspect_ratio};
      deliverMetaData(player, &data, On::kDispatcher);
    }
    deliverTrackInfo(player, type, On::kDispatcher);
  }
}

// Real time: what comes when the position reaches the end of the media.
void awaitEnd(Player* player, int passes) {
  player->setTimer(player->clock_.when(values().duration), [player, passes] {
    if (passes != 1) {
      player->clock_.set(0);
      player->passes_ = passes > 1 ? passes - 1 : passes;
      return awaitEnd(player, player->passes_);
    }
    player->clock_.run(false);
    deliverState(player, VEXA_MEDIA_PLAYER_STATE_FINISHED, On::kDispatcher);
  });
}

// To be called on the dispatcher.
void runStart(Player* player) {
  if (inRealTime()) {
    player->clock_.run(true);
    awaitEnd(player, player->passes_);
  }
  deliverState(player, VEXA_MEDIA_PLAYER_STATE_PLAYING, On::kDispatcher);
}

void moveTo(Player* player, double seconds) {
  if (!inRealTime()) {
    return setPosition(seconds);
  }
  player->clock_.set(seconds);
  awaitEnd(player, player->passes_);
}

void halt(Player* player) {
  player->start_pending_ = false;
  player->clock_.run(false);
  player->setTimer(std::nullopt, nullptr);
}

void runLoad(Player* player, const std::string& url) {
  player->loaded_ = false;
  player->clock_.set(0);
  deliverState(player, VEXA_MEDIA_PLAYER_STATE_LOADING, On::kDispatcher);
  if (const int error = loadError(url); error != VEXA_MEDIA_ERROR_NONE) {
    deliverError(player, error, VEXA_MEDIA_SUB_ERROR_NONE, On::kDispatcher);
    return;
  }
  deliverMedia(player);
  player->post([player] {
    player->loaded_ = true;
    deliverState(player, VEXA_MEDIA_PLAYER_STATE_LOADED);
    if (player->start_pending_.exchange(false)) {
      runStart(player);
    }
  });
}

}  // namespace

void resetEngine() {
  initialised = false;
  std::lock_guard<std::mutex> lock(loadErrors().mutex);
  loadErrors().by_url.clear();
}

void setLoadError(const std::string& url, int error) {
  std::lock_guard<std::mutex> lock(loadErrors().mutex);
  loadErrors().by_url[url] = error;
}

}  // namespace sim

using sim::Call;
using sim::On;
using sim::PlayerCall;
using sim::quoted;

extern "C" {

int vexa_media_init(VexaMediaInitParam* param) {
  const bool first = !sim::initialised.exchange(true);
  const bool failed = param == nullptr || !first || sim::takeFailure("vexa_media_init");
  if (param != nullptr) {
    const std::string line = "media_init(" + quoted(param->gst_debug) + ", " +
                             quoted(param->log_path) +
                             sim::text(", %u, %d)", param->word6, param->log_level);
    sim::note(failed ? line + " failed" : line);
    if ((param->reserved2 | param->reserved3 | param->reserved4) != 0) {
      sim::violate(line + ": reserved words are not 0");
    }
    if (param->word6 != 4 || quoted(param->log_path) != "\"/tmp/output.log\"") {
      sim::violate(line + ": not the fixed log path and the fixed word 4");
    }
  } else {
    sim::violate("media_init: null record");
  }
  if (!first) {
    sim::violate("media_init: more than once");
  }
  sim::takeDelay("vexa_media_init");
  return failed ? sim::kRefused : sim::kDone;
}

int vexa_media_player_create(VexaMediaPlayerHandle* player) {
  if (player == nullptr) {
    sim::violate("create: null out-parameter");
    return sim::kRefused;
  }
  const auto created = sim::takeFailure("vexa_media_player_create") ? nullptr : sim::add();
  sim::takeDelay("vexa_media_player_create");
  if (created == nullptr) {
    memset(player, sim::kPoison, sizeof(*player));
    sim::note("create() failed");
    return sim::kRefused;
  }
  *player = created.get();
  if (sim::recording()) {
    sim::note("create() -> " + created->name());
  }
  return sim::kDone;
}

int vexa_media_player_destroy(VexaMediaPlayerHandle player) {
  Call call(__func__, player, "%s", "");
  if (call.granted()) {
    sim::removePlayer(call.player());
  }
  return call.result();
}

int vexa_media_player_register_callback(VexaMediaPlayerHandle player,
                                        const VexaMediaPlayerCallbacks* callbacks) {
  Call call(__func__, player, "%s", "");
  call.require(callbacks != nullptr && callbacks->context != nullptr, "no record or no context");
  call.require(call.player() == nullptr || !call.player()->registered_, "registered twice");
  if (call.granted()) {
    call.player()->callbacks_ = *callbacks;
    call.player()->registered_ = true;
  }
  return call.result();
}

// --- What is remembered until the next load ---

int vexa_media_player_set_proxy(VexaMediaPlayerHandle player, const char* proxy) {
  return sim::textCall(__func__, player, proxy);
}

int vexa_media_player_set_user_agent(VexaMediaPlayerHandle player, const char* user_agent) {
  return sim::textCall(__func__, player, user_agent);
}

int vexa_media_player_set_font_path(VexaMediaPlayerHandle player, const char* path) {
  return sim::textCall(__func__, player, path);
}

int vexa_media_player_set_loop(VexaMediaPlayerHandle player, int count) {
  PlayerCall call(__func__, player, "%d", count);
  if (call.granted()) {
    call.player()->passes_ = count;
  }
  return call.result();
}

int vexa_media_player_set_device_config(VexaMediaPlayerHandle player, const char* audio_lang,
                                        int audio_description, const char* sub_lang) {
  PlayerCall call(__func__, player, "%s, %d, %s", quoted(audio_lang).c_str(), audio_description,
                  quoted(sub_lang).c_str());
  call.require(sim::isLanguage(audio_lang) && sim::isLanguage(sub_lang),
               "language null or longer than three letters");
  call.require(sim::isFlag(audio_description), "flag other than 0 and 1");
  return call.answer();
}

int vexa_media_player_enable_subtitle(VexaMediaPlayerHandle player, int on) {
  PlayerCall call(__func__, player, "%d", on);
  call.require(sim::isFlag(on), "flag other than 0 and 1");
  return call.answer();
}

int vexa_media_player_set_audience_age(VexaMediaPlayerHandle player, int age) {
  return PlayerCall(__func__, player, "%d", age).answer();
}

// --- Transport ---

int vexa_media_player_load(VexaMediaPlayerHandle player, const char* url) {
  PlayerCall call(__func__, player, "%s", quoted(url).c_str());
  call.accept(url != nullptr && *url != '\0');
  if (call.granted() && call.automatic()) {
    sim::runLoad(call.player(), url);
  }
  return call.result();
}

int vexa_media_player_start(VexaMediaPlayerHandle player) {
  PlayerCall call(__func__, player, "%s", "");
  if (call.granted() && call.automatic()) {
    // Posted, so that it meets a load in progress in order.
    call.player()->post([target = call.player()] {
      target->start_pending_ = !target->loaded_;
      if (target->loaded_) {
        sim::runStart(target);
      }
    });
  }
  return call.result();
}

int vexa_media_player_pause(VexaMediaPlayerHandle player) {
  PlayerCall call(__func__, player, "%s", "");
  if (call.granted() && call.automatic()) {
    sim::halt(call.player());
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_PAUSED, On::kDispatcher);
  }
  return call.result();
}

int vexa_media_player_stop(VexaMediaPlayerHandle player) {
  PlayerCall call(__func__, player, "%s", "");
  if (call.granted() && call.automatic()) {
    call.player()->loaded_ = false;
    sim::halt(call.player());
    sim::deliverState(player, VEXA_MEDIA_PLAYER_STATE_STOPPED, On::kDispatcher);
  }
  return call.result();
}

int vexa_media_player_seek(VexaMediaPlayerHandle player, double milliseconds) {
  PlayerCall call(__func__, player, "%.10g", milliseconds);
  call.require(std::isfinite(milliseconds) && milliseconds >= 0, "negative or no number");
  call.acceptLoaded();
  if (call.granted() && call.automatic()) {
    sim::moveTo(call.player(), milliseconds / 1000.0);
    sim::deliverSeekDone(player, On::kDispatcher);
  }
  return call.result();
}

int vexa_media_player_set_play_rate(VexaMediaPlayerHandle player, double rate) {
  PlayerCall call(__func__, player, "%.10g", rate);
  call.require(std::isfinite(rate), "no number");
  call.acceptLoaded();
  if (call.granted() && call.automatic()) {
    call.player()->clock_.setRate(rate);
    sim::awaitEnd(call.player(), call.player()->passes_);
    sim::deliverRate(player, rate, On::kDispatcher);
  }
  return call.result();
}

int vexa_media_player_set_volume(VexaMediaPlayerHandle player, int volume) {
  PlayerCall call(__func__, player, "%d", volume);
  call.require(volume >= 0 && volume <= 100, "volume outside 0..100");
  return call.answer();
}

// --- What plays ---

int vexa_media_player_get_position(VexaMediaPlayerHandle player, double* seconds) {
  PlayerCall call(__func__, player, "%s", "");
  if (call.player() == nullptr || !sim::inRealTime()) {
    return call.give(&sim::values().position, seconds, 1);
  }
  const std::atomic<double> position(call.player()->clock_.position());
  return call.give(&position, seconds, 1);
}

int vexa_media_player_get_duration(VexaMediaPlayerHandle player, double* seconds) {
  return PlayerCall(__func__, player, "%s", "").give(&sim::values().duration, seconds, 1);
}

int vexa_media_player_get_buffered(VexaMediaPlayerHandle player, double* start_end) {
  return PlayerCall(__func__, player, "%s", "").give(sim::values().buffered, start_end, 2);
}

int vexa_media_player_get_seekable_range(VexaMediaPlayerHandle player, double* start_end) {
  return PlayerCall(__func__, player, "%s", "").give(sim::values().seekable, start_end, 2);
}

int vexa_media_player_get_start_date(VexaMediaPlayerHandle player, double* one) {
  return PlayerCall(__func__, player, "%s", "").give(&sim::values().start_date, one, 1);
}

// --- Picture ---

int vexa_media_player_set_video_rect(VexaMediaPlayerHandle player, const VexaRect* rect, int one) {
  const VexaRect r = rect != nullptr ? *rect : VexaRect{};
  PlayerCall call(__func__, player, "%d,%d %dx%d", r.x, r.y, r.w, r.h);
  call.require(rect != nullptr, "null rectangle");
  call.require(one == 1, "last argument is not 1");
  return call.answer();
}

// --- Tracks ---

int vexa_media_player_get_track_count(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                      unsigned int* count) {
  PlayerCall call(__func__, player, "%d", type);
  call.require(count != nullptr, "null out-parameter");
  call.accept(type >= VEXA_MEDIA_PLAYER_TRACK_VIDEO && type <= VEXA_MEDIA_PLAYER_TRACK_SUBTITLE);
  if (call.granted()) {
    sim::withTracks(type, [count](auto& own) { *count = static_cast<unsigned int>(own.size()); });
  }
  return call.result();
}

int vexa_media_player_get_track_info(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index, VexaMediaPlayerTrackInfo_t* info) {
  PlayerCall call(__func__, player, "%d, %d", type, index);
  call.require(info != nullptr && sim::isZeroed(*info), "record null or not zeroed");
  VexaMediaPlayerTrackInfo_t found = {};
  sim::withTracks(type, [&](auto& own) {
    call.accept(index >= 0 && static_cast<std::size_t>(index) < own.size());
    if (index >= 0 && static_cast<std::size_t>(index) < own.size()) {
      found = own[static_cast<std::size_t>(index)];
    }
  });
  if (call.granted()) {
    *info = found;
  }
  return call.result();
}

int vexa_media_player_select_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                   int index) {
  PlayerCall call(__func__, player, "%d, %d", type, index);
  sim::withTracks(type, [&](auto& own) {
    call.accept(index >= 0 && static_cast<std::size_t>(index) < own.size());
  });
  if (call.granted()) {
    sim::withTracks(type, [&](auto& own) {
      for (std::size_t i = 0; i < own.size(); ++i) {
        own[i].selected = i == static_cast<std::size_t>(index);
      }
    });
  }
  return call.result();
}

int vexa_media_player_unselect_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index) {
  PlayerCall call(__func__, player, "%d, %d", type, index);
  call.accept(index >= -1);
  if (call.granted()) {
    sim::withTracks(type, [index](auto& own) {
      for (std::size_t i = 0; i < own.size(); ++i) {
        if (index == -1 || i == static_cast<std::size_t>(index)) {
          own[i].selected = 0;
        }
      }
    });
  }
  return call.result();
}

int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle player, const char* url,
                                          const char* kind, const char* label,
                                          const char* language) {
  PlayerCall call(__func__, player, "%s, %s, %s, %s", quoted(url).c_str(), quoted(kind).c_str(),
                  quoted(label).c_str(), quoted(language).c_str());
  call.require(url != nullptr && kind != nullptr && label != nullptr && language != nullptr,
               "null text");
  return call.answer();
}

int vexa_media_player_select_subtitle_by_url(VexaMediaPlayerHandle player, const char* url) {
  return sim::textCall(__func__, player, url);
}

// --- Content protection ---

int vexa_media_player_set_drm_system(VexaMediaPlayerHandle player, uintptr_t drm_system,
                                     const void* session, int session_size) {
  const bool whole = session != nullptr && session_size > 0;
  const std::string id(whole ? static_cast<const char*>(session) : "",
                       whole ? static_cast<std::size_t>(session_size) : 0);
  PlayerCall call(__func__, player, "%zu, \"%s\", %d", static_cast<std::size_t>(drm_system),
                  id.c_str(), session_size);
  call.require(whole && drm_system != 0, "no system or no session");
  return call.answer();
}

int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle player, const char* la_url,
                                                 const char* custom_data) {
  PlayerCall call(__func__, player, "%s, %s", quoted(la_url).c_str(), quoted(custom_data).c_str());
  call.require(la_url != nullptr && custom_data != nullptr, "null text");
  return call.answer();
}

}  // extern "C"
