#include "vexa_media_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sim/sim_guarded_buffer.h"
#include "platform/sim/sim_url_player.h"

namespace sim {
namespace {

constexpr double kFastest = 64;

std::atomic<bool> initialised{false};

class Call : public MediaCall<UrlPlayer> {
 public:
  Call(const char* function, VexaMediaPlayerHandle handle)
      : MediaCall(urlPlayers(), "vexa_media_player_", function, handle, &nothing) {}
};

// A call that needs a registered callback record, as all but creation, registration and end do.
class PlayerCall : public MediaCall<UrlPlayer> {
 public:
  template <typename Arguments>
  PlayerCall(const char* function, VexaMediaPlayerHandle handle, const Arguments& arguments)
      : MediaCall(urlPlayers(), "vexa_media_player_", function, handle, arguments) {
    requireRecord();
  }

  // Refuses the call unless `can` holds of a player that runs by itself.
  void acceptIf(bool (UrlPlayer::*can)()) {
    accept(object() == nullptr || !isAutomatic() || (object()->*can)());
  }
  bool grantedAutomatic() { return granted() && isAutomatic(); }

  // Writes what a getter knows; unknown values are a failure and are not written.
  int give(const std::atomic<double>* from, double* to, int count) {
    require(to != nullptr, "null out-parameter");
    acceptIf(&UrlPlayer::isLoaded);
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

// A call without arguments that brings a player that runs by itself to `effect`.
int transportCall(const char* function, VexaMediaPlayerHandle player, bool (UrlPlayer::*can)(),
                  void (UrlPlayer::*effect)()) {
  PlayerCall call(function, player, &nothing);
  if (can != nullptr) {
    call.acceptIf(can);
  }
  if (call.grantedAutomatic()) {
    (call.object()->*effect)();
  }
  return call.result();
}

// A call with one text, which must not be null.
int textCall(const char* function, VexaMediaPlayerHandle player, const char* value) {
  PlayerCall call(function, player, [=] { return quoted(value); });
  call.require(value != nullptr, "null text");
  return call.answer();
}

bool isLanguage(const char* value) { return value != nullptr && strlen(value) <= 3; }
bool isFlag(int value) { return value == 0 || value == 1; }

bool isZeroed(const VexaMediaPlayerTrackInfo_t& info) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  return std::all_of(bytes, bytes + sizeof(info), [](unsigned char byte) { return byte == 0; });
}

bool hasTrack(const std::vector<VexaMediaPlayerTrackInfo_t>& tracks, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < tracks.size();
}

void selectTrack(VexaMediaPlayerTrackType_e type, int index) {
  withTracks(type, [&](auto& own) {
    for (std::size_t i = 0; i < own.size(); ++i) {
      own[i].selected = i == static_cast<std::size_t>(index);
    }
  });
}

// Returns whether a track was left. -1: whichever is in use.
bool unselectTrack(VexaMediaPlayerTrackType_e type, int index) {
  bool left = false;
  withTracks(type, [&](auto& own) {
    for (std::size_t i = 0; i < own.size(); ++i) {
      if (own[i].selected != 0 && (index == -1 || i == static_cast<std::size_t>(index))) {
        own[i].selected = 0;
        left = true;
      }
    }
  });
  return left;
}

}  // namespace

void resetInit() { initialised = false; }

}  // namespace sim

using sim::Call;
using sim::PlayerCall;
using sim::quoted;
using sim::text;
using sim::UrlPlayer;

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
  auto* const created =
      sim::takeFailure("vexa_media_player_create") ? nullptr : sim::urlPlayers().add();
  sim::takeDelay("vexa_media_player_create");
  if (created == nullptr) {
    memset(player, sim::kPoison, sizeof(*player));
    sim::note("create() failed");
    return sim::kRefused;
  }
  *player = created;
  if (sim::recording()) {
    sim::note("create() -> " + created->name());
  }
  return sim::kDone;
}

int vexa_media_player_destroy(VexaMediaPlayerHandle player) {
  Call call(__func__, player);
  if (call.granted()) {
    sim::urlPlayers().remove(call.object());
    call.object()->dispatcher->end();
  }
  return call.result();
}

int vexa_media_player_register_callback(VexaMediaPlayerHandle player,
                                        const VexaMediaPlayerCallbacks* callbacks) {
  Call call(__func__, player);
  call.require(callbacks != nullptr && callbacks->context != nullptr, "no record or no context");
  call.require(call.object() == nullptr || !call.object()->registered, "registered twice");
  if (call.granted()) {
    call.object()->callbacks = *callbacks;
    call.object()->registered = true;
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
  PlayerCall call(__func__, player, [&] { return text("%d", count); });
  if (call.granted()) {
    call.object()->setPasses(count);
  }
  return call.result();
}

int vexa_media_player_set_device_config(VexaMediaPlayerHandle player, const char* audio_lang,
                                        int audio_description, const char* sub_lang) {
  PlayerCall call(__func__, player, [&] {
    return text("%s, %d, %s", quoted(audio_lang).c_str(), audio_description,
                quoted(sub_lang).c_str());
  });
  call.require(sim::isLanguage(audio_lang) && sim::isLanguage(sub_lang),
               "language null or longer than three letters");
  call.require(sim::isFlag(audio_description), "flag other than 0 and 1");
  return call.answer();
}

int vexa_media_player_enable_subtitle(VexaMediaPlayerHandle player, int on) {
  PlayerCall call(__func__, player, [&] { return text("%d", on); });
  call.require(sim::isFlag(on), "flag other than 0 and 1");
  return call.answer();
}

int vexa_media_player_set_audience_age(VexaMediaPlayerHandle player, int age) {
  return PlayerCall(__func__, player, [=] { return text("%d", age); }).answer();
}

// --- Transport ---

int vexa_media_player_load(VexaMediaPlayerHandle player, const char* url) {
  PlayerCall call(__func__, player, [=] { return quoted(url); });
  call.accept(url != nullptr && *url != '\0');
  if (call.grantedAutomatic()) {
    call.object()->load(url);
  }
  return call.result();
}

int vexa_media_player_start(VexaMediaPlayerHandle player) {
  return sim::transportCall(__func__, player, &UrlPlayer::canStart, &UrlPlayer::start);
}

int vexa_media_player_pause(VexaMediaPlayerHandle player) {
  return sim::transportCall(__func__, player, &UrlPlayer::canPause, &UrlPlayer::pause);
}

int vexa_media_player_stop(VexaMediaPlayerHandle player) {
  return sim::transportCall(__func__, player, nullptr, &UrlPlayer::stop);
}

int vexa_media_player_seek(VexaMediaPlayerHandle player, double milliseconds) {
  PlayerCall call(__func__, player, [=] { return text("%.10g", milliseconds); });
  call.require(std::isfinite(milliseconds) && milliseconds >= 0, "negative or no number");
  call.acceptIf(&UrlPlayer::canSeek);
  if (call.grantedAutomatic()) {
    call.object()->seek(milliseconds / 1000.0);
  }
  return call.result();
}

int vexa_media_player_set_play_rate(VexaMediaPlayerHandle player, double rate) {
  PlayerCall call(__func__, player, [=] { return text("%.10g", rate); });
  call.require(std::isfinite(rate), "no number");
  call.accept(!sim::isAutomatic() || (rate != 0 && std::abs(rate) <= sim::kFastest));
  call.acceptIf(&UrlPlayer::canSeek);
  if (call.grantedAutomatic()) {
    call.object()->setRate(rate);
  }
  return call.result();
}

int vexa_media_player_set_volume(VexaMediaPlayerHandle player, int volume) {
  PlayerCall call(__func__, player, [&] { return text("%d", volume); });
  call.require(volume >= 0 && volume <= 100, "volume outside 0..100");
  return call.answer();
}

// --- What plays ---

int vexa_media_player_get_position(VexaMediaPlayerHandle player, double* seconds) {
  PlayerCall call(__func__, player, &sim::nothing);
  if (call.object() == nullptr || !sim::isRealTime()) {
    return call.give(&sim::values().position, seconds, 1);
  }
  const std::atomic<double> position(call.object()->position());
  return call.give(&position, seconds, 1);
}

int vexa_media_player_get_duration(VexaMediaPlayerHandle player, double* seconds) {
  return PlayerCall(__func__, player, &sim::nothing).give(&sim::values().duration, seconds, 1);
}

int vexa_media_player_get_buffered(VexaMediaPlayerHandle player, double* start_end) {
  return PlayerCall(__func__, player, &sim::nothing).give(sim::values().buffered, start_end, 2);
}

int vexa_media_player_get_seekable_range(VexaMediaPlayerHandle player, double* start_end) {
  return PlayerCall(__func__, player, &sim::nothing).give(sim::values().seekable, start_end, 2);
}

int vexa_media_player_get_start_date(VexaMediaPlayerHandle player, double* one) {
  return PlayerCall(__func__, player, &sim::nothing).give(&sim::values().start_date, one, 1);
}

// --- Picture ---

int vexa_media_player_set_video_rect(VexaMediaPlayerHandle player, const VexaRect* rect, int one) {
  const VexaRect r = rect != nullptr ? *rect : VexaRect{};
  PlayerCall call(__func__, player, [&] { return text("%d,%d %dx%d", r.x, r.y, r.w, r.h); });
  call.require(rect != nullptr, "null rectangle");
  call.require(one == 1, "last argument is not 1");
  return call.answer();
}

// --- Tracks ---

int vexa_media_player_get_track_count(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                      unsigned int* count) {
  PlayerCall call(__func__, player, [&] { return text("%d", type); });
  call.require(count != nullptr, "null out-parameter");
  call.accept(type >= VEXA_MEDIA_PLAYER_TRACK_VIDEO && type <= VEXA_MEDIA_PLAYER_TRACK_SUBTITLE);
  call.acceptIf(&UrlPlayer::isLoaded);
  if (call.granted()) {
    sim::withTracks(type, [count](auto& own) { *count = static_cast<unsigned int>(own.size()); });
  }
  return call.result();
}

int vexa_media_player_get_track_info(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index, VexaMediaPlayerTrackInfo_t* info) {
  PlayerCall call(__func__, player, [&] { return text("%d, %d", type, index); });
  call.require(info != nullptr && sim::isZeroed(*info), "record null or not zeroed");
  call.acceptIf(&UrlPlayer::isLoaded);
  VexaMediaPlayerTrackInfo_t found = {};
  sim::withTracks(type, [&](auto& own) {
    call.accept(sim::hasTrack(own, index));
    if (sim::hasTrack(own, index)) {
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
  PlayerCall call(__func__, player, [&] { return text("%d, %d", type, index); });
  call.acceptIf(&UrlPlayer::isLoaded);
  sim::withTracks(type, [&](auto& own) { call.accept(sim::hasTrack(own, index)); });
  if (call.granted()) {
    sim::selectTrack(type, index);
    if (sim::isAutomatic()) {
      call.object()->reportTracks(type);
    }
  }
  return call.result();
}

int vexa_media_player_unselect_track(VexaMediaPlayerHandle player, VexaMediaPlayerTrackType_e type,
                                     int index) {
  PlayerCall call(__func__, player, [&] { return text("%d, %d", type, index); });
  call.acceptIf(&UrlPlayer::isLoaded);
  if (sim::isAutomatic()) {
    sim::withTracks(type, [&](auto& own) {
      call.accept(!own.empty() && (index == -1 || sim::hasTrack(own, index)));
    });
  }
  call.accept(index >= -1);
  if (call.granted() && sim::unselectTrack(type, index) && sim::isAutomatic()) {
    call.object()->reportTracks(type);
  }
  return call.result();
}

int vexa_media_player_add_subtitle_by_url(VexaMediaPlayerHandle player, const char* url,
                                          const char* kind, const char* label,
                                          const char* language) {
  PlayerCall call(__func__, player, [&] {
    return text("%s, %s, %s, %s", quoted(url).c_str(), quoted(kind).c_str(), quoted(label).c_str(),
                quoted(language).c_str());
  });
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
  PlayerCall call(__func__, player, [&] {
    return text("%zu, \"%s\", %d", static_cast<std::size_t>(drm_system), id.c_str(), session_size);
  });
  call.require(whole && drm_system != 0, "no system or no session");
  return call.answer();
}

int vexa_media_player_set_external_drm_initiator(VexaMediaPlayerHandle player, const char* la_url,
                                                 const char* custom_data) {
  PlayerCall call(__func__, player, [&] {
    return text("%s, %s", quoted(la_url).c_str(), quoted(custom_data).c_str());
  });
  call.require(la_url != nullptr && custom_data != nullptr, "null text");
  return call.answer();
}

}  // extern "C"
