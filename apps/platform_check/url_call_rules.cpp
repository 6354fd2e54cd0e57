// What calls of the URL engine answer, and what they write.
#include <cmath>
#include <cstring>

#include "apps/platform_check/implementations.h"
#include "apps/platform_check/server.h"
#include "apps/platform_check/url_player.h"

namespace check {
namespace {

using Handle = VexaMediaPlayerHandle;

struct HandleCall {
  const char* name;
  int (*call)(Handle);
};

constexpr double kUntouched = -12345.5;

template <int (*Get)(Handle, double*)>
int get(Handle player) {
  double two[2] = {kUntouched, kUntouched};
  const int result = Get(player, two);
  expect(result == 0 || (two[0] == kUntouched && two[1] == kUntouched),
         "a getter failed and wrote all the same");
  return result;
}

int getTrackCount(Handle player, VexaMediaPlayerTrackType_e type) {
  unsigned int count = 4711;
  const int result = vexa_media_player_get_track_count(player, type, &count);
  expect(result == 0 || count == 4711, "get_track_count failed and wrote all the same");
  return result;
}

int getTrackInfo(Handle player, VexaMediaPlayerTrackType_e type, int index) {
  VexaMediaPlayerTrackInfo_t info[2] = {};  // the second one: writing too much is another rule
  const int result = vexa_media_player_get_track_info(player, type, index, info);
  static constexpr VexaMediaPlayerTrackInfo_t kZeroed = {};
  expect(result == 0 || memcmp(info, &kZeroed, sizeof(kZeroed)) == 0,
         "get_track_info failed and wrote all the same");
  return result;
}

constexpr HandleCall kGetters[] = {
    {"get_position", get<vexa_media_player_get_position>},
    {"get_duration", get<vexa_media_player_get_duration>},
    {"get_buffered", get<vexa_media_player_get_buffered>},
    {"get_seekable_range", get<vexa_media_player_get_seekable_range>},
    {"get_start_date", get<vexa_media_player_get_start_date>},
    {"get_track_count", [](Handle p) { return getTrackCount(p, kTrackTypes[0]); }},
    {"get_track_info", [](Handle p) { return getTrackInfo(p, kTrackTypes[0], 0); }},
};

constexpr VexaRect kRect = {0, 0, 1280, 720};

constexpr HandleCall kCommands[] = {
    {"register_callback",
     [](Handle p) {
       static Reports reports;
       const VexaMediaPlayerCallbacks callbacks = callbacksTo(&reports);
       return vexa_media_player_register_callback(p, &callbacks);
     }},
    {"set_proxy", [](Handle p) { return vexa_media_player_set_proxy(p, "http://127.0.0.1:9"); }},
    {"set_user_agent", [](Handle p) { return vexa_media_player_set_user_agent(p, "check/1.0"); }},
    {"set_loop", [](Handle p) { return vexa_media_player_set_loop(p, 1); }},
    {"set_device_config",
     [](Handle p) { return vexa_media_player_set_device_config(p, "eng", 0, "fra"); }},
    {"enable_subtitle", [](Handle p) { return vexa_media_player_enable_subtitle(p, 1); }},
    {"set_audience_age", [](Handle p) { return vexa_media_player_set_audience_age(p, 18); }},
    {"set_font_path", [](Handle p) { return vexa_media_player_set_font_path(p, "/none.ttf"); }},
    {"load", [](Handle p) { return vexa_media_player_load(p, "file:///none.mp4"); }},
    {"start", vexa_media_player_start},
    {"pause", vexa_media_player_pause},
    {"stop", vexa_media_player_stop},
    {"seek", [](Handle p) { return vexa_media_player_seek(p, 1000); }},
    {"set_play_rate", [](Handle p) { return vexa_media_player_set_play_rate(p, 2); }},
    {"set_volume", [](Handle p) { return vexa_media_player_set_volume(p, 50); }},
    {"set_video_rect", [](Handle p) { return vexa_media_player_set_video_rect(p, &kRect, 1); }},
    {"select_track", [](Handle p) { return vexa_media_player_select_track(p, kTrackTypes[0], 0); }},
    {"unselect_track",
     [](Handle p) { return vexa_media_player_unselect_track(p, kTrackTypes[0], -1); }},
    {"add_subtitle_by_url",
     [](Handle p) {
       return vexa_media_player_add_subtitle_by_url(p, "file:///n.vtt", "", "", "");
     }},
    {"select_subtitle_by_url",
     [](Handle p) { return vexa_media_player_select_subtitle_by_url(p, "file:///n.vtt"); }},
    {"set_drm_system", [](Handle p) { return vexa_media_player_set_drm_system(p, 1, "id", 2); }},
    {"set_external_drm_initiator",
     [](Handle p) { return vexa_media_player_set_external_drm_initiator(p, "", ""); }},
    {"destroy", vexa_media_player_destroy},
};

void refuseAll(Handle handle, const char* which) {
  for (const HandleCall& row : kGetters) {
    expect(row.call(handle) != 0, "%s answered 0 for %s handle", row.name, which);
  }
  for (const HandleCall& row : kCommands) {
    expect(row.call(handle) != 0, "%s answered 0 for %s handle", row.name, which);
  }
}

void nullHandle(const Options&) {
  initEngine();
  refuseAll(nullptr, "a null");
}

void destroyedHandle(const Options&) {
  UrlPlayer player;
  expect(vexa_media_player_destroy(player.handle()) == 0, "destroy failed");
  refuseAll(player.handle(), "a destroyed");
  // Memory that is free again comes back soon.
  constexpr int kOthers = 10;
  for (int i = 0; i < kOthers; ++i) {
    const UrlPlayer other;
    expect(other.handle() != player.handle(), "a destroyed player's handle is given out again");
  }
  refuseAll(player.handle(), "a destroyed");
}

// A player whose load never goes on.
void loadSilent(UrlPlayer* player) {
  player->load(Server(Server::Manner::kSilent).url());
  player->reports().await("state 2", Kind::kState, VEXA_MEDIA_PLAYER_STATE_LOADING);
}

void gettersWriteNothing(const Options&) {
  UrlPlayer player;
  const auto call_all = [](Handle handle) {
    for (const HandleCall& row : kGetters) {
      row.call(handle);
    }
  };
  call_all(nullptr);
  call_all(player.handle());
  loadSilent(&player);
  call_all(player.handle());
}

void expectUnknown(Handle player, const char* when) {
  double seconds = 0;
  expect(vexa_media_player_get_duration(player, &seconds) != 0,
         "%s, and get_duration answered 0 with %g s", when, seconds);
  expect(vexa_media_player_get_position(player, &seconds) != 0,
         "%s, and get_position answered 0 with %g s", when, seconds);
}

void unknownIsFailure(const Options&) {
  UrlPlayer player;
  expectUnknown(player.handle(), "nothing is loaded");
  loadSilent(&player);
  expectUnknown(player.handle(), "the server says nothing");
  expect(vexa_media_player_select_track(player.handle(), kTrackTypes[0], 0) != 0,
         "the server says nothing, and select_track answered 0");
}

void emptyUrl(const Options&) {
  UrlPlayer player;
  expect(vexa_media_player_load(player.handle(), nullptr) != 0, "load of null answered 0");
  expect(vexa_media_player_load(player.handle(), "") != 0, "load of an empty text answered 0");
  player.reports().expectNone("a state, although load was refused,", Kind::kState);
}

void volumeRange(const Options&) {
  const UrlPlayer player;
  for (const int volume : {0, 1, 50, 100}) {
    expect(vexa_media_player_set_volume(player.handle(), volume) == 0, "volume %d was refused",
           volume);
  }
  for (const int volume : {-1, 101, 1000000, -2147483647}) {
    expect(vexa_media_player_set_volume(player.handle(), volume) != 0, "volume %d was taken",
           volume);
  }
}

unsigned int trackCount(Handle player, VexaMediaPlayerTrackType_e type) {
  unsigned int count = 0;
  expect(vexa_media_player_get_track_count(player, type, &count) == 0,
         "get_track_count failed for kind %d", type);
  return count;
}

void trackIndices(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
    const int count = static_cast<int>(trackCount(player.handle(), type));
    for (int i = 0; i < count; ++i) {
      expect(getTrackInfo(player.handle(), type, i) == 0, "kind %d: no track %d of %d", type, i,
             count);
    }
    for (const int index : {-1, count, count + 1000}) {
      expect(getTrackInfo(player.handle(), type, index) != 0,
             "kind %d: there is a track %d although there are %d", type, index, count);
    }
  }
  for (const int type : {0, 4, -1}) {
    const auto unknown = static_cast<VexaMediaPlayerTrackType_e>(type);
    expect(getTrackCount(player.handle(), unknown) != 0, "kind %d has a count", type);
    expect(getTrackInfo(player.handle(), unknown, 0) != 0, "kind %d has a track", type);
  }
}

void trackRecord(const Options& options) {
  UrlPlayer player;
  player.loadWhole(options.media);
  expect(trackCount(player.handle(), VEXA_MEDIA_PLAYER_TRACK_VIDEO) > 0, "no video track");
  for (const VexaMediaPlayerTrackType_e type : kTrackTypes) {
    const int count = static_cast<int>(trackCount(player.handle(), type));
    for (int i = 0; i < count; ++i) {
      const GuardedBuffer record("the track record", nullptr, sizeof(VexaMediaPlayerTrackInfo_t));
      auto* const info = record.as<VexaMediaPlayerTrackInfo_t>();
      expect(vexa_media_player_get_track_info(player.handle(), type, i, info) == 0,
             "get_track_info failed");
      expect(info->selected <= 1 && info->audio_description <= 1 && info->hearing_impaired <= 1,
             "kind %d, track %d: a flag is neither 0 nor 1", type, i);
    }
  }
}

const Implementation kImplementations[] = {
    {"url-null-handle", nullHandle},
    {"url-destroyed-handle", destroyedHandle},
    {"url-failed-getter", gettersWriteNothing},
    {"url-unknown", unknownIsFailure},
    {"url-empty", emptyUrl},
    {"url-volume", volumeRange},
    {"track-index", trackIndices, Needs::kMedia},
    {"track-record", trackRecord, Needs::kMedia},
};

}  // namespace

std::vector<Implementation> urlCallRules() {
  return {std::begin(kImplementations), std::end(kImplementations)};
}

}  // namespace check
