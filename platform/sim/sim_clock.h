// Where the playback of one simulated player stands.
#ifndef PLATFORM_SIM_SIM_CLOCK_H_
#define PLATFORM_SIM_SIM_CLOCK_H_

#include <chrono>
#include <optional>

#include "base/mutex.h"

namespace sim {

// A position that advances while it runs. Unit: seconds. Thread: any.
class Clock {
 public:
  using Time = std::chrono::steady_clock::time_point;

  void run(bool on);
  void set(double seconds);
  void setRate(double rate);
  double position() const;

  // When the position will be `seconds`; nothing while the clock stands or goes the other way.
  std::optional<Time> when(double seconds) const;

 private:
  double positionAt(Time now) const VEXA_REQUIRES(mutex_);
  void rebase() VEXA_REQUIRES(mutex_);

  mutable vexa::Mutex mutex_;
  bool running_ VEXA_GUARDED_BY(mutex_) = false;
  double base_ VEXA_GUARDED_BY(mutex_) = 0;  // position at `since_`
  double rate_ VEXA_GUARDED_BY(mutex_) = 1;
  Time since_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_CLOCK_H_
