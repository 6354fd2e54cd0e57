// What the URL player costs, next to the engine call underneath.
#include <memory>

#include "bench/null_platform.h"
#include "bench/ratio_reporter.h"
#include "interface/media_player.h"
#include "vexa_media_engine.h"
#include "vexa_user_agent.h"

namespace {

using vexa::IMediaPlayer;

void bareGetPosition(benchmark::State& state) {
  VexaMediaPlayerHandle engine = nullptr;
  vexa_media_player_create(&engine);
  double seconds = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa_media_player_get_position(engine, &seconds));
  }
}
BENCHMARK(bareGetPosition);

void getCurrentPosition(benchmark::State& state) {
  const std::unique_ptr<IMediaPlayer> player(IMediaPlayer::create(0, vexa::LOAD_TYPE_URL));
  IMediaPlayer* volatile shown = player.get();  // as a browser calls it: through the table
  IMediaPlayer* const called = shown;
  double seconds = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(called->getCurrentPosition(&seconds));
  }
}
BENCHMARK(getCurrentPosition);

void bareStartUp(benchmark::State& state) {
  const VexaMediaPlayerCallbacks callbacks = {};
  const VexaRect rect = {0, 0, 1280, 720};
  for (auto _ : state) {
    VexaMediaPlayerHandle engine = nullptr;
    vexa_media_player_create(&engine);
    vexa_media_player_register_callback(engine, &callbacks);
    vexa_media_player_set_video_rect(engine, &rect, 1);
    vexa_media_player_set_device_config(engine, "", 0, "");
    vexa_media_player_set_loop(engine, 1);
    vexa_media_player_set_user_agent(engine, "");
    vexa_media_player_load(engine, "http://example.com/clip.mp4");
    vexa_media_player_start(engine);
    vexa_media_player_stop(engine);
    vexa_media_player_destroy(engine);
  }
}
BENCHMARK(bareStartUp);

// From create to delete with the log silent.
void silentStartUp(benchmark::State& state) {
  for (auto _ : state) {
    IMediaPlayer* const player = IMediaPlayer::create(0, vexa::LOAD_TYPE_URL);
    player->setVideoWindow({0, 0, 1280, 720}, false);
    player->load("http://example.com/clip.mp4");
    player->pause();
    player->stop(false);
    player->destroy(false);
    delete player;
  }
}
BENCHMARK(silentStartUp);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv,
                    {
                        {"getCurrentPosition", "bareGetPosition", 1.6},
                        {"silentStartUp", "bareStartUp", 0.0},
                    });
}
