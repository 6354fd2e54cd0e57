// Broken rules of the URL engine's tracks.
#include "platform/sim/sim_core.h"
#include "tests/platform_check/broken.h"
#include "tests/platform_check/broken_reports.h"

using broken::agree;
using broken::breaks;
using broken::isLiving;
using broken::isLoaded;
using broken::real;

extern "C" {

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

}  // extern "C"
