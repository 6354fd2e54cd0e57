// Sets of times, as `buffered` shows them.
#ifndef APPS_BROWSER_PAGE_MSE_TIME_RANGES_H_
#define APPS_BROWSER_PAGE_MSE_TIME_RANGES_H_

#include <vector>

namespace browser::mse {

// Frames so far apart still belong together: rounded times leave such gaps, and B frames that went
// with what they refer to. Playback goes over them. Unit: seconds.
constexpr double kGapTolerance = 0.15;

// Unit: seconds. The end does not belong to it.
struct TimeRange {
  double start = 0;
  double end = 0;
};

// In ascending order, and apart from each other.
using TimeRanges = std::vector<TimeRange>;

// Puts ranges in order and joins those that belong together.
TimeRanges merged(TimeRanges ranges);

TimeRanges intersection(const TimeRanges& a, const TimeRanges& b);

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_TIME_RANGES_H_
