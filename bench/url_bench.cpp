// What the URL player and its log cost, beside the bare thing underneath.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "bench/null_platform.h"
#include "bench/ratio_reporter.h"
#include "interface/media_player.h"
#include "log/media_log.h"
#include "log/media_log_macros.h"
#include "vexa_media_engine.h"
#include "vexa_user_agent.h"

namespace {

using vexa::IMediaPlayer;

std::atomic<int> bare_threshold{0};

// Standard error in a file of its own while it lives: what a box's log file costs, not a terminal.
class ErrorFile {
 public:
  ErrorFile() : saved_(dup(STDERR_FILENO)) {
    char name[] = "/tmp/media_log_bench_XXXXXX";
    file_ = mkstemp(name);
    unlink(name);
    dup2(file_, STDERR_FILENO);
  }
  ~ErrorFile() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(file_);
  }
  // Keeps the file small over a long run, seldom enough not to count.
  void wrap() {
    if (++lines_ % kLinesPerWrap == 0) {
      lseek(file_, 0, SEEK_SET);
    }
  }

 private:
  static constexpr unsigned kLinesPerWrap = 4096;
  int saved_;
  int file_;
  unsigned lines_ = 0;
};

void setMediaLogLevel(int level) {
  ErrorFile quiet;
  null_platform_set_media_log_level(level);
  reset_media_log();
}

void bareCompare(benchmark::State& state) {
  for (auto _ : state) {
    if (bare_threshold.load(std::memory_order_relaxed) >= 2) {
      state.SkipWithError("on");
    }
  }
}
BENCHMARK(bareCompare);

void suppressedLine(benchmark::State& state) {
  setMediaLogLevel(0);
  double seconds = 12.5;
  for (auto _ : state) {
    EVLOG_INFO("seconds: %f", seconds += 0.1);
  }
}
BENCHMARK(suppressedLine);

constexpr char kLine[] =
    "2026-01-31 12:00:00.123 1234 1240 ###Vexa Media### url_bench.cpp:emitted_line:70 seconds: "
    "12.500000\n";

void bareWrite(benchmark::State& state) {
  ErrorFile file;
  for (auto _ : state) {
    file.wrap();
    benchmark::DoNotOptimize(write(STDERR_FILENO, kLine, sizeof(kLine) - 1));
  }
}
BENCHMARK(bareWrite);

void emittedLine(benchmark::State& state) {
  setMediaLogLevel(3);
  {
    ErrorFile file;
    for (auto _ : state) {
      file.wrap();
      EVLOG_INFO("seconds: %f", 12.5);
    }
  }
  setMediaLogLevel(0);
}
BENCHMARK(emittedLine);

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
                        {"suppressed_line", "bare_compare", 3.0},
                        {"emitted_line", "bare_write", 3.0},
                        {"getCurrentPosition", "bare_get_position", 1.6},
                        {"silent_start_up", "bare_start_up", 0.0},
                    });
}
