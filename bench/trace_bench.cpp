// What the recorder adds to a call. The program measures itself without the recorder, starts
// itself again with it, and prints both next to each other.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "interface/media_player.h"
#include "interface/mse_data_sink.h"
#include "vexa_media_engine.h"

namespace {

using vexa::IMediaPlayer;

// A picture of a stream of 3 Mbit/s. Unit: bytes.
constexpr unsigned int kFrameSize = 16384;

// A call of the engine's alone.
void engineGetPosition(benchmark::State& state) {
  VexaMediaPlayerHandle engine = nullptr;
  vexa_media_player_create(&engine);
  double seconds = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa_media_player_get_position(engine, &seconds));
  }
}
BENCHMARK(engineGetPosition);

// The others are two calls each: the browser's of the library, and the library's of the engine.
void getCurrentPosition(benchmark::State& state) {
  const std::unique_ptr<IMediaPlayer> player(IMediaPlayer::create(0, vexa::LOAD_TYPE_URL));
  double seconds = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(player->getCurrentPosition(&seconds));
  }
}
BENCHMARK(getCurrentPosition);

void setVolume(benchmark::State& state) {
  const std::unique_ptr<IMediaPlayer> player(IMediaPlayer::create(0, vexa::LOAD_TYPE_URL));
  for (auto _ : state) {
    benchmark::DoNotOptimize(player->setVolume(50));
  }
}
BENCHMARK(setVolume);

void appendFrame(benchmark::State& state) {
  const std::unique_ptr<IMediaPlayer> player(IMediaPlayer::create(0, vexa::LOAD_TYPE_MSE));
  vexa::IMseDataSink* const sink = player->attachMSEDataSink();
  const std::vector<unsigned char> bytes(kFrameSize);
  unsigned int milliseconds = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        sink->appendFrame(bytes.data(), kFrameSize, milliseconds++, 0, nullptr));
  }
}
BENCHMARK(appendFrame);

const std::map<std::string, int> kCalls = {
    {"engineGetPosition", 1}, {"getCurrentPosition", 2}, {"setVolume", 2}, {"appendFrame", 2}};
constexpr int kMostPerCall = 1000;  // Unit: nanoseconds.

// Keeps a time for each benchmark: the median of the repetitions where there are some.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool is_median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (is_median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        times[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, double> times;  // Unit: nanoseconds.
};

constexpr const char* kPlainTimes = "TRACE_BENCH_PLAIN";

// Goes on as the same program with the recorder in front.
int startRecorded(const std::map<std::string, double>& plain, char** argv) {
  std::ostringstream text;
  for (const auto& [name, time] : plain) {
    text << name << " " << time << " ";
  }
  setenv(kPlainTimes, text.str().c_str(), 1);
  setenv("LD_PRELOAD", TRACE_BENCH_RECORDER, 1);
  execv("/proc/self/exe", argv);
  perror("trace_bench");
  return 1;
}

void print(const std::string& plain, const std::map<std::string, double>& recorded) {
  printf("\n%-20s %10s %10s %8s %6s %12s %8s\n", "ns", "plain", "recorded", "ratio", "calls",
         "adds a call", "at most");
  std::istringstream text(plain);
  std::string name;
  double before = 0.0;
  while (text >> name >> before) {
    const auto found = recorded.find(name);
    if (found != recorded.end()) {
      const int calls = kCalls.at(name);
      printf("%-20s %10.1f %10.1f %8.1f %6d %12.1f %8d\n", name.c_str(), before, found->second,
             found->second / before, calls, (found->second - before) / calls, kMostPerCall);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* const plain = getenv(kPlainTimes);
  const std::vector<std::string> arguments(argv, argv + argc);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (plain == nullptr) {
    std::vector<char*> again;
    again.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
      again.push_back(const_cast<char*>(argument.c_str()));
    }
    again.push_back(nullptr);
    return startRecorded(reporter.times, again.data());
  }
  print(plain, reporter.times);
  const std::string trace = "/dev/shm/vexa-" + std::to_string(getpid()) + ".trace";
  return unlink(trace.c_str()) == 0 ? 0 : 1;  // without it nothing was recorded
}
