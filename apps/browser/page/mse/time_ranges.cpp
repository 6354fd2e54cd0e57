#include "apps/browser/page/mse/time_ranges.h"

#include <algorithm>

namespace browser::mse {

TimeRanges merged(TimeRanges ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
  TimeRanges result;
  for (const TimeRange& range : ranges) {
    if (!result.empty() && range.start <= result.back().end + kGapTolerance) {
      result.back().end = std::max(result.back().end, range.end);
    } else {
      result.push_back(range);
    }
  }
  return result;
}

TimeRanges intersection(const TimeRanges& a, const TimeRanges& b) {
  TimeRanges result;
  auto left = a.begin();
  auto right = b.begin();
  while (left != a.end() && right != b.end()) {
    const TimeRange common = {std::max(left->start, right->start), std::min(left->end, right->end)};
    if (common.start < common.end) {
      result.push_back(common);
    }
    left->end < right->end ? static_cast<void>(++left) : static_cast<void>(++right);
  }
  return result;
}

}  // namespace browser::mse
