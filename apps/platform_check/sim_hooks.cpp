// The simulated platform has no media: any URL and any frame will do, and time must be switched on.
#include <cstdlib>
#include <cstring>

#include "apps/platform_check/hooks.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_faults.h"

namespace check {
namespace {

constexpr char kMedia[] = "sim:clip";
constexpr char kMissing[] = "sim:missing";
constexpr char kText[] = "a text that is longer than the smallest buffers";

VexaMediaPlayerTrackInfo_t track(const char* language, int width, int height) {
  VexaMediaPlayerTrackInfo_t info = {};
  strncpy(info.language, language, sizeof(info.language) - 1);
  info.pixel_aspect_ratio = 1.0;
  info.width = width;
  info.height = height;
  info.selected = 1;
  return info;
}

}  // namespace

void offerDefaults(Options* options) {
  options->media = kMedia;
  options->missing = kMissing;
  options->frames_of_any_kind = true;
  options->mas_text = options->config_text = "check_text";
  options->mas_int = options->config_int = "check_int";
}

void startPlatform() {
  sim::reset();
  sim::setBehaviour(sim::Behaviour::kRealTime);
  sim::setDuration(6.0);
  sim::setLoadError(kMissing, VEXA_MEDIA_ERROR_NOT_FOUND);
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_VIDEO, {track("", 640, 360)});
  sim::setTracks(VEXA_MEDIA_PLAYER_TRACK_AUDIO, {track("eng", 0, 0)});
  for (const sim::Store store : {sim::Store::kBrowser, sim::Store::kReceiver}) {
    sim::setText(store, "check_text", kText);
    sim::setInt(store, "check_int", 5);
  }
  if (const char* fault = getenv("VEXA_SIM_FAULT")) {
    sim::breakRule(fault);
  }
}

}  // namespace check
