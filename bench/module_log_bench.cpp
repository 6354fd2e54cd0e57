// What the module log costs those who log, beside the bare thing: a look-up beside a std::map with
// a fresh key, a line of a module that is off or on beside formatting that line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "log/module_log.h"

namespace {

constexpr int kNames = 20;

const char* const kStems[] = {"tv", "player.core", "com.vendor.stack.subtitle", "none"};
constexpr int kAbsent = 3;  // the stem that is asked for and never entered

// Names of one stem that differ in their last characters.
std::vector<std::string> names_of(int64_t stem) {
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) {
    names.push_back(kStems[stem] + std::to_string(i));
  }
  return names;
}

int64_t entered(int64_t stem) { return stem == kAbsent ? 0 : stem; }

void BM_MapFind(benchmark::State& state) {
  const std::vector<std::string> names = names_of(state.range(0));
  std::map<std::string, int> map;
  for (const std::string& name : names_of(entered(state.range(0)))) {
    map[name] = 2;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const char* const name = names[next].c_str();
    const auto found = map.find(std::string(name));
    benchmark::DoNotOptimize(found == map.end() ? 1 : found->second);
    next = next + 1 == names.size() ? 0 : next + 1;
  }
}

void BM_GetLevel(benchmark::State& state) {
  const std::vector<std::string> names = names_of(state.range(0));
  clear_modules_list();
  for (const std::string& name : names_of(entered(state.range(0)))) {
    insert_modules_list(name.c_str(), 2);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const char* const name = names[next].c_str();
    benchmark::DoNotOptimize(vexa_log_getLevel(name));
    next = next + 1 == names.size() ? 0 : next + 1;
  }
}

constexpr char kFormat[] = "frame %d of %s at %f\n";

// What logging first and asking later would do: header and message.
void BM_FormatFirst(benchmark::State& state) {
  for (auto _ : state) {
    char message[2048] = {};
    snprintf(message, sizeof(message), kFormat, 7, "video", 1.25);
    const time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    char header[100];
    snprintf(header, sizeof(header),
             "time=%d/%d/%d %d:%d:%d,timestamp=%ld,pid=%d,tid=%ld,logtype=%s", local.tm_mday,
             local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
             static_cast<long>(now), getpid(), syscall(SYS_gettid), "info");
    benchmark::DoNotOptimize(message);
    benchmark::DoNotOptimize(header);
  }
}

void log_line(benchmark::State& state, unsigned int level) {
  clear_modules_list();
  insert_modules_list("player.core7|tuner|subtitle|epg|teletext", level);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vexa_log("player.core7", "demo/player/core.cpp", "BM_Log", 7, kFormat, 7, "video", 1.25));
  }
}

void BM_LogOff(benchmark::State& state) { log_line(state, 1); }

// Standard output belongs to the report; for the time of the run the lines go nowhere.
void BM_LogOn(benchmark::State& state) {
  fflush(stdout);
  const int report = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(nowhere, STDOUT_FILENO);
  log_line(state, 2);
  fflush(stdout);
  dup2(report, STDOUT_FILENO);
  close(report);
  close(nowhere);
}

BENCHMARK(BM_MapFind)->DenseRange(0, kAbsent);
BENCHMARK(BM_GetLevel)->DenseRange(0, kAbsent);
BENCHMARK(BM_FormatFirst);
BENCHMARK(BM_LogOff);
BENCHMARK(BM_LogOn);

// Keeps the fastest time of each benchmark for the ratios.
class Recorder : public benchmark::ConsoleReporter {
 public:
  Recorder() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) {
        continue;
      }
      const auto entry = times_.emplace(run.run_name.str(), run.GetAdjustedCPUTime()).first;
      entry->second = std::min(entry->second, run.GetAdjustedCPUTime());
    }
  }

  void printRatio(const std::string& measured, const std::string& bare, const char* limit) const {
    const auto top = times_.find(measured);
    const auto bottom = times_.find(bare);
    if (top == times_.end() || bottom == times_.end()) {
      return;
    }
    printf("%-16s %8.1f ns, %.3f times %s %s\n", measured.c_str(), top->second,
           top->second / bottom->second, bare.c_str(), limit);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  for (int stem = 0; stem <= kAbsent; ++stem) {
    const std::string which = "/" + std::to_string(stem);
    recorder.printRatio("BM_GetLevel" + which, "BM_MapFind" + which, "(at most 0.5)");
  }
  recorder.printRatio("BM_LogOff", "BM_FormatFirst", "(at most 0.05)");
  recorder.printRatio("BM_LogOn", "BM_FormatFirst", "");
  return 0;
}
