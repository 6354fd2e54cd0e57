// Prints, after the usual table, each measurement as a ratio to the bare thing underneath it.
#ifndef BENCH_RATIO_REPORTER_H_
#define BENCH_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// A measured benchmark, the bare one of the same run, and the most that the ratio should be; 0
// where the ratio is there to be known.
struct Ratio {
  const char* name;
  const char* bare;
  double limit;
};

// A statistic for benchmarks whose repetitions differ much; their ratio is that of this statistic
// instead of the median.
constexpr const char* kLowerQuartile = "lower_quartile";

inline double lowerQuartile(const std::vector<double>& times) {
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 4];
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The statistics that all have come first.
      const bool counts =
          run.run_type == Run::RT_Aggregate
              ? run.aggregate_name == "median" || run.aggregate_name == kLowerQuartile
              : run.repetitions <= 1;
      if (counts) {
        const bool is_real = run.run_name.time_type == "real_time";
        times_[run.run_name.function_name] =
            is_real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    printf("\n%-28s %-28s %8s %8s\n", "measured", "next to", "ratio", "at most");
    for (const Ratio& ratio : ratios_) {
      const auto measured = times_.find(ratio.name);
      const auto bare = times_.find(ratio.bare);
      if (measured == times_.end() || bare == times_.end()) {
        printf("%-28s %-28s %8s\n", ratio.name, ratio.bare, "not run");
        continue;
      }
      printf("%-28s %-28s %8.2f", ratio.name, ratio.bare, measured->second / bare->second);
      if (ratio.limit > 0.0) {
        printf(" %8.2f", ratio.limit);
      }
      printf("\n");
    }
  }

 private:
  const std::vector<Ratio> ratios_;
  std::map<std::string, double> times_;
};

// Runs the program's benchmarks; the body of its main().
inline int run(int argc, char** argv, std::vector<Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}

}  // namespace bench

#endif  // BENCH_RATIO_REPORTER_H_
