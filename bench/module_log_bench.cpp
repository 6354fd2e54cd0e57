// What the module log costs those who log, beside the bare thing: a look-up beside a std::map with
// a fresh key, a line of a module that is off or on beside formatting that line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "log/module_log.h"

namespace {

constexpr int kNames = 20;

// Names of one stem that differ in their last characters.
std::vector<std::string> namesOf(const char* stem) {
  std::vector<std::string> names;
  names.reserve(kNames);
  for (int i = 0; i < kNames; ++i) {
    names.push_back(stem + std::to_string(i));
  }
  return names;
}

// Both look the names of `asked` up, in turn, in a list of the names of `entered`.
void mapFind(benchmark::State& state, const char* asked, const char* entered) {
  const std::vector<std::string> names = namesOf(asked);
  std::map<std::string, int> map;
  for (const std::string& name : namesOf(entered)) {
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

void getLevel(benchmark::State& state, const char* asked, const char* entered) {
  const std::vector<std::string> names = namesOf(asked);
  clear_modules_list();
  for (const std::string& name : namesOf(entered)) {
    insert_modules_list(name.c_str(), 2);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const char* const name = names[next].c_str();
    benchmark::DoNotOptimize(vexa_log_getLevel(name));
    next = next + 1 == names.size() ? 0 : next + 1;
  }
}

BENCHMARK_CAPTURE(mapFind, short_names, "tv", "tv");
BENCHMARK_CAPTURE(getLevel, short_names, "tv", "tv");
BENCHMARK_CAPTURE(mapFind, names, "player.core", "player.core");
BENCHMARK_CAPTURE(getLevel, names, "player.core", "player.core");
BENCHMARK_CAPTURE(mapFind, long_names, "com.vendor.subtitle.render", "com.vendor.subtitle.render");
BENCHMARK_CAPTURE(getLevel, long_names, "com.vendor.subtitle.render", "com.vendor.subtitle.render");
BENCHMARK_CAPTURE(mapFind, absent_names, "none", "tv");
BENCHMARK_CAPTURE(getLevel, absent_names, "none", "tv");

constexpr char kFormat[] = "frame %d of %s at %f\n";

// What logging first and asking later would do: header and message.
void formatFirst(benchmark::State& state) {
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

void logLine(benchmark::State& state, unsigned int level) {
  clear_modules_list();
  insert_modules_list("player.core7|tuner|subtitle|epg|teletext", level);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vexa_log("player.core7", "demo/player/core.cpp", "run", 7, kFormat, 7, "video", 1.25));
  }
}

void logOff(benchmark::State& state) { logLine(state, 1); }

// Standard output belongs to the report; for the time of the run the lines go nowhere.
void logOn(benchmark::State& state) {
  fflush(stdout);
  const int report = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(nowhere, STDOUT_FILENO);
  logLine(state, 2);
  fflush(stdout);
  dup2(report, STDOUT_FILENO);
  close(report);
  close(nowhere);
}

BENCHMARK(formatFirst);
BENCHMARK(logOff);
BENCHMARK(logOn);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv,
                    {
                        {"getLevel/short_names", "mapFind/short_names", 0.9},
                        {"getLevel/names", "mapFind/names", 0.9},
                        {"getLevel/long_names", "mapFind/long_names", 0.9},
                        {"getLevel/absent_names", "mapFind/absent_names", 0.9},
                        {"logOff", "formatFirst", 0.05},
                        {"logOn", "formatFirst", 0.0},
                    });
}
