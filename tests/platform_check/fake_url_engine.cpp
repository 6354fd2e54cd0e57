// A third platform, made of the skeleton and of this URL engine, which was written against the
// contract's header alone. It shows that the header says enough.
#include <map>
#include <mutex>

#include "tests/platform_check/fake_url_player.h"
#include "vexa_media_engine.h"

namespace {

using fake::kDuration;
using fake::Player;
using Handle = VexaMediaPlayerHandle;

constexpr int kDone = 0;
constexpr int kRefused = -1;
constexpr int kAudioTracks = 2;

int resultOf(bool done) { return done ? kDone : kRefused; }

// Handles that are in use; ended players stay, so that no handle comes twice.
std::mutex players_mutex;
std::map<Handle, Player*>& players() {
  static auto& instance = *new std::map<Handle, Player*>();
  return instance;
}

Player* find(Handle handle) {
  std::lock_guard<std::mutex> lock(players_mutex);
  const auto found = players().find(handle);
  return found != players().end() ? found->second : nullptr;
}

template <typename Call>
int with(Handle handle, const Call& call) {
  Player* const player = find(handle);
  return resultOf(player != nullptr && call(player));
}

int knows(Handle handle) { return resultOf(find(handle) != nullptr); }

int give(Handle handle, double* to, double first, double second, int count) {
  return with(handle, [&](Player* player) {
    if (to == nullptr || !player->isLoaded()) {
      return false;
    }
    to[0] = first;
    if (count == 2) {
      to[1] = second;
    }
    return true;
  });
}

int countOf(VexaMediaPlayerTrackType_e type) {
  switch (type) {
    case VEXA_MEDIA_PLAYER_TRACK_VIDEO:
      return 1;
    case VEXA_MEDIA_PLAYER_TRACK_AUDIO:
      return kAudioTracks;
    case VEXA_MEDIA_PLAYER_TRACK_SUBTITLE:
      return 0;
    default:
      return -1;
  }
}

bool hasTrack(VexaMediaPlayerTrackType_e type, int index) {
  return index >= 0 && index < countOf(type);
}

}  // namespace

extern "C" {

int vexa_media_init(VexaMediaInitParam* param) { return resultOf(param != nullptr); }

int vexa_media_player_create(Handle* player) {
  std::lock_guard<std::mutex> lock(players_mutex);
  auto* const made = new Player;
  players()[made] = made;
  *player = made;
  return kDone;
}

int vexa_media_player_destroy(Handle player) {
  Player* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(players_mutex);
    const auto place = players().find(player);
    if (place == players().end()) {
      return kRefused;
    }
    found = place->second;
    players().erase(place);
  }
  found->end();
  return kDone;
}

int vexa_media_player_register_callback(Handle p, const VexaMediaPlayerCallbacks* callbacks) {
  return with(p, [&](Player* player) { return callbacks != nullptr && player->use(*callbacks); });
}

int vexa_media_player_set_proxy(Handle p, const char*) { return knows(p); }
int vexa_media_player_set_user_agent(Handle p, const char*) { return knows(p); }
int vexa_media_player_set_font_path(Handle p, const char*) { return knows(p); }
int vexa_media_player_set_device_config(Handle p, const char*, int, const char*) {
  return knows(p);
}
int vexa_media_player_enable_subtitle(Handle p, int) { return knows(p); }
int vexa_media_player_set_audience_age(Handle p, int) { return knows(p); }
int vexa_media_player_set_video_rect(Handle p, const VexaRect*, int) { return knows(p); }
int vexa_media_player_add_subtitle_by_url(Handle, const char*, const char*, const char*,
                                          const char*) {
  return kRefused;
}
int vexa_media_player_select_subtitle_by_url(Handle, const char*) { return kRefused; }
int vexa_media_player_set_drm_system(Handle, uintptr_t, const void*, int) { return kRefused; }
int vexa_media_player_set_external_drm_initiator(Handle p, const char*, const char*) {
  return knows(p);
}

int vexa_media_player_set_volume(Handle p, int volume) {
  return resultOf(find(p) != nullptr && volume >= 0 && volume <= 100);
}

int vexa_media_player_set_loop(Handle p, int count) {
  return with(p, [&](Player* player) { return player->setLoop(count); });
}

int vexa_media_player_load(Handle p, const char* url) {
  return with(p, [&](Player* player) { return url != nullptr && player->load(url); });
}

int vexa_media_player_start(Handle p) {
  return with(p, [](Player* player) { return player->start(); });
}
int vexa_media_player_pause(Handle p) {
  return with(p, [](Player* player) { return player->pause(); });
}
int vexa_media_player_stop(Handle p) {
  return with(p, [](Player* player) { return player->stop(); });
}
int vexa_media_player_seek(Handle p, double milliseconds) {
  return with(p, [&](Player* player) { return player->seek(milliseconds); });
}
int vexa_media_player_set_play_rate(Handle p, double rate) {
  return with(p, [&](Player* player) { return player->setRate(rate); });
}

int vexa_media_player_get_position(Handle p, double* seconds) {
  Player* const player = find(p);
  return give(p, seconds, player != nullptr ? player->positionNow() : 0, 0, 1);
}
int vexa_media_player_get_duration(Handle p, double* seconds) {
  return give(p, seconds, kDuration, 0, 1);
}
int vexa_media_player_get_buffered(Handle p, double* start_end) {
  return give(p, start_end, 0, kDuration, 2);
}
int vexa_media_player_get_seekable_range(Handle p, double* start_end) {
  return give(p, start_end, 0, kDuration, 2);
}
int vexa_media_player_get_start_date(Handle, double*) { return kRefused; }

int vexa_media_player_get_track_count(Handle p, VexaMediaPlayerTrackType_e type,
                                      unsigned int* count) {
  return with(p, [&](Player* player) {
    const bool is_known = player->isLoaded() && countOf(type) >= 0 && count != nullptr;
    if (is_known) {
      *count = static_cast<unsigned int>(countOf(type));
    }
    return is_known;
  });
}

int vexa_media_player_get_track_info(Handle p, VexaMediaPlayerTrackType_e type, int index,
                                     VexaMediaPlayerTrackInfo_t* info) {
  return with(p, [&](Player* player) {
    if (!player->isLoaded() || !hasTrack(type, index) || info == nullptr) {
      return false;
    }
    info->pixel_aspect_ratio = 1;
    info->selected = type == VEXA_MEDIA_PLAYER_TRACK_VIDEO || index == player->selectedAudio();
    return true;
  });
}

int vexa_media_player_select_track(Handle p, VexaMediaPlayerTrackType_e type, int index) {
  return with(p, [&](Player* player) {
    const bool is_audio = type == VEXA_MEDIA_PLAYER_TRACK_AUDIO;
    if (!player->isLoaded() || !hasTrack(type, index) || !is_audio) {
      return false;
    }
    player->selectAudio(index);
    return true;
  });
}

int vexa_media_player_unselect_track(Handle p, VexaMediaPlayerTrackType_e type, int index) {
  return with(p, [&](Player* player) {
    if (!player->isLoaded() || type != VEXA_MEDIA_PLAYER_TRACK_AUDIO || index >= kAudioTracks) {
      return false;
    }
    player->selectAudio(-1);
    return true;
  });
}

}  // extern "C"
