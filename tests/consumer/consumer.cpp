// A browser in forty lines, built against the installed library and simulator: every public header
// is included by its installed name, one URL player and one MSE player run, and the log speaks.
#include <cstdio>
#include <string>

#include "base/logging.h"
#include "display_source/display_source_msg.h"
#include "interface/drm_agent.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"
#include "log/media_log.h"
#include "log/module_log.h"
#include "platform/sim/sim.h"
#include "vexa_config.h"
#include "vexa_diagnostics.h"
#include "vexa_drm_engine.h"
#include "vexa_engine_options.h"
#include "vexa_mse_engine.h"
#include "vexa_screen.h"
#include "vexa_user_agent.h"

namespace {

class Listener : public vexa::IMediaPlayerListener {
 public:
  void onLoaded(int) override { events += "loaded "; }
  void onPlayStateChanged(int, vexa::VexaMediaPlayerPlayState state,
                          vexa::VexaMediaPlayerPlayState) override {
    events += std::to_string(state) + " ";
  }
  void onPlayComplete(int) override { events += "complete "; }
  void onSeekComplete(int, double) override {}
  void onPlayerEvent(int, int, int, int, const std::string&) override {}
  void onError(int, int, int, int) override { events += "error "; }
  void onVideoSizeChanged(int, unsigned int, unsigned int) override {}
  void onDurationChanged(int, double) override {}
  void onDrmInitData(int, int, const std::string&, int) override {}

  std::string events;
};

int run(vexa::VexaLoadType type, const std::string& expected) {
  Listener listener;
  vexa::IMediaPlayer* const player = vexa::IMediaPlayer::create(0, type);
  player->setPlayerListener(&listener);
  if (type == vexa::LOAD_TYPE_URL) {
    player->load("http://example.com/clip.mp4");
    const VexaMediaPlayerHandle engine = sim::players().at(0);
    sim::deliverState(engine, VEXA_MEDIA_PLAYER_STATE_LOADED);
    sim::deliverState(engine, VEXA_MEDIA_PLAYER_STATE_FINISHED);
  }
  player->destroy(false);
  delete player;
  if (listener.events == expected) {
    return 0;
  }
  fprintf(stderr, "received \"%s\" and not \"%s\"\n", listener.events.c_str(), expected.c_str());
  return 1;
}

}  // namespace

int main() {
  sim::setInt(sim::Store::kBrowser, "browser_media_log_level", 1);
  reset_media_log();
  return run(vexa::LOAD_TYPE_URL, "3 loaded 8 complete ") + run(vexa::LOAD_TYPE_MSE, "loaded ");
}
