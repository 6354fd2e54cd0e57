// What the media log costs: a suppressed line next to a comparison, an emitted line next to the
// write(2) of the same bytes and next to spdlog's line of the same pattern.
#include <fcntl.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "bench/null_platform.h"
#include "bench/ratio_reporter.h"
#include "log/media_log.h"
#include "log/media_log_macros.h"

namespace {

std::atomic<int> bare_threshold{0};

// Standard error goes to /dev/null while it lives: what is measured is the line, not a device.
class SilentErrors {
 public:
  SilentErrors() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  SilentErrors(const SilentErrors&) = delete;
  SilentErrors& operator=(const SilentErrors&) = delete;
  ~SilentErrors() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

void setMediaLogLevel(int level) {
  const SilentErrors silent;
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
    "2026-01-31 12:00:00.123 12345 12345 ###Vexa Media### media_log_bench.cpp:emittedLine:70 "
    "seconds: 12.500000\n";

void bareWrite(benchmark::State& state) {
  const SilentErrors silent;
  for (auto _ : state) {
    benchmark::DoNotOptimize(write(STDERR_FILENO, kLine, sizeof(kLine) - 1));
  }
}
BENCHMARK(bareWrite);

void emittedLine(benchmark::State& state) {
  setMediaLogLevel(3);
  {
    const SilentErrors silent;
    volatile double seconds = 12.5;
    for (auto _ : state) {
      EVLOG_INFO("seconds: %f", double{seconds});
    }
  }
  setMediaLogLevel(0);
}
BENCHMARK(emittedLine);

void spdlogLine(benchmark::State& state) {
  const SilentErrors silent;
  const auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  spdlog::logger logger("bench", sink);
  logger.set_pattern("%Y-%m-%d %H:%M:%S.%e %P %t ###Vexa Media### %s:%!:%# %v");
  volatile double seconds = 12.5;
  for (auto _ : state) {
    SPDLOG_LOGGER_INFO(&logger, "seconds: {:f}", double{seconds});
  }
}
BENCHMARK(spdlogLine);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv,
                    {
                        {"suppressedLine", "bareCompare", 3.0},
                        {"emittedLine", "bareWrite", 2.8},
                        {"emittedLine", "spdlogLine", 0.65},
                    });
}
