#include "platform/sim/sim_clock.h"

#include <algorithm>
#include <cmath>

namespace sim {

double Clock::positionAt(Time now) const {
  return running_ ? base_ + rate_ * std::chrono::duration<double>(now - since_).count() : base_;
}

// Lets what changes next count from the present moment.
void Clock::rebase() {
  const Time now = std::chrono::steady_clock::now();
  base_ = positionAt(now);
  since_ = now;
}

double Clock::position() const {
  vexa::MutexLock lock(mutex_);
  return positionAt(std::chrono::steady_clock::now());
}

void Clock::run(bool on) {
  vexa::MutexLock lock(mutex_);
  rebase();
  running_ = on;
}

void Clock::set(double seconds) {
  vexa::MutexLock lock(mutex_);
  rebase();
  base_ = seconds;
}

void Clock::setRate(double rate) {
  vexa::MutexLock lock(mutex_);
  rebase();
  rate_ = rate;
}

std::optional<Clock::Time> Clock::when(double seconds) const {
  vexa::MutexLock lock(mutex_);
  const Time now = std::chrono::steady_clock::now();
  if (!running_ || rate_ == 0 || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  const std::chrono::duration<double> left(std::max(0.0, (seconds - positionAt(now)) / rate_));
  return now + std::chrono::duration_cast<std::chrono::nanoseconds>(left);
}

}  // namespace sim
