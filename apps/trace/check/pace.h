// Whether a position goes a second a second.
#ifndef APPS_TRACE_CHECK_PACE_H_
#define APPS_TRACE_CHECK_PACE_H_

#include <cmath>
#include <optional>

namespace trace {

// Compares positions with the clock, a second at a time. On a busy machine one position may be old,
// and the second after it then makes up for it: only what is too fast, or too slow, for two seconds
// in succession is off.
class Pace {
 public:
  // Whether this position completes the second of two such seconds. `may_stand`: one that stands
  // for a whole second waits for something, which is no fault. Unit: seconds.
  bool isOff(double now, double position, bool may_stand) {
    if (!begin_ || position < begin_->position) {
      reset();
      begin_ = Moment{now, position};
      return false;
    }
    const double passed = now - begin_->now;
    if (passed < kStretch) {
      return false;
    }
    const double error = (position - begin_->position) / passed - 1;
    const bool is_right = std::abs(error) <= kAccuracy || (may_stand && error == -1);
    const int direction = is_right ? 0 : error < 0 ? -1 : 1;
    const bool is_off = direction != 0 && direction == direction_;
    direction_ = direction;
    begin_ = Moment{now, position};
    return is_off;
  }

  // What follows is not to be compared with what was before: a seek, another state, another rate.
  void reset() { *this = Pace(); }

 private:
  static constexpr double kStretch = 1.0;
  static constexpr double kAccuracy = 0.2;

  struct Moment {
    double now;
    double position;
  };

  std::optional<Moment> begin_;
  int direction_ = 0;  // of the stretch before: too slow, right, too fast
};

}  // namespace trace

#endif  // APPS_TRACE_CHECK_PACE_H_
