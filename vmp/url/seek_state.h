// The seek that is under way: what the position reads as until its end is reported.
#ifndef VMP_URL_SEEK_STATE_H_
#define VMP_URL_SEEK_STATE_H_

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "base/mutex.h"

namespace vexa {

// A seek is pending from the moment that the engine has accepted it until its end has been reported
// and the listener notified. Each one has a number, so that the end of an earlier seek does not end
// a later one, whichever of the two threads is faster.
//
// Thread: any. The mutex is a leaf: held for a few assignments, never while anything else is
// called.
class SeekState {
 public:
  // An end that the engine has reported.
  struct End {
    uint32_t seek;                   // 0: no seek is known that could have ended
    std::optional<double> position;  // Unit: seconds, as requested; none: the engine's counts
    bool inside_call;                // `finishCall` says what becomes of it
  };

  // The engine is about to be asked for `seconds`. Returns the number of the seek.
  uint32_t beginCall(double seconds) VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    calls_.push_back({++last_seek_, seconds, std::this_thread::get_id(), false, false});
    return last_seek_;
  }

  // The engine's call for `seconds` has returned. A refused seek leaves an earlier one pending, and
  // so does one whose end came faster than the call returned: it is not pending any more.
  // Returns whether the end was reported inside the call, so that the listener is to be notified
  // now.
  bool finishCall(uint32_t seek, double seconds, bool accepted) VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    const auto call = std::find_if(calls_.begin(), calls_.end(),
                                   [seek](const Call& other) { return other.seek == seek; });
    const bool ended = call->ended;
    const bool reported_inside = call->reported_inside;
    calls_.erase(call);
    if (accepted && !ended) {
      seek_ = seek;
      target_ = seconds;
      ending_ = false;
      pending_.store(true);
    }
    return reported_inside;
  }

  // The engine has reported the end of a seek.
  End beginEnd() VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    if (pending_.load() && !ending_) {
      ending_ = true;
      return {seek_, target_, false};
    }
    if (Call* const call = callToEnd()) {  // faster than the call that began it
      call->ended = true;
      // Inside the call, on its thread: not yet known whether the engine accepts.
      call->reported_inside = call->caller == std::this_thread::get_id();
      return {call->seek, call->target, call->reported_inside};
    }
    if (pending_.load()) {
      return {seek_, target_, false};
    }
    return {0, std::nullopt, false};
  }

  // The listener has been notified of an end. A seek that was accepted meanwhile stays pending.
  void finishEnd(uint32_t seek) VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    if (seek == seek_) {
      pending_.store(false);
    }
  }

  // Read many times a second, nearly always without a seek: then no lock is taken.
  bool isPending() const { return pending_.load(); }

  // The target of the pending seek. Unit: seconds. Out of line: it would weigh on every position.
  [[gnu::noinline, gnu::cold]] std::optional<double> target() const VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    return pending_.load() ? std::optional<double>(target_) : std::nullopt;
  }

 private:
  // A call into the engine that is in progress. There are two when a listener seeks from inside an
  // event while the browser's thread is in a seek of its own.
  struct Call {
    uint32_t seek;
    double target;  // Unit: seconds, as requested
    std::thread::id caller;
    bool ended;            // its end was reported
    bool reported_inside;  // ... on the caller's thread
  };

  // The call that an end belongs to: the one that this thread is in, else the oldest; none: null.
  Call* callToEnd() VEXA_REQUIRES(mutex_) {
    Call* oldest = nullptr;
    for (Call& call : calls_) {
      if (!call.ended && call.caller == std::this_thread::get_id()) {
        return &call;
      }
      if (!call.ended && oldest == nullptr) {
        oldest = &call;
      }
    }
    return oldest;
  }

  mutable Mutex mutex_;
  std::atomic<bool> pending_{false};  // written with the mutex held

  // The seek that was accepted last.
  uint32_t seek_ VEXA_GUARDED_BY(mutex_) = 0;
  double target_ VEXA_GUARDED_BY(mutex_) = 0.0;  // Unit: seconds
  bool ending_ VEXA_GUARDED_BY(mutex_) = false;  // its end was reported

  uint32_t last_seek_ VEXA_GUARDED_BY(mutex_) = 0;
  std::vector<Call> calls_ VEXA_GUARDED_BY(mutex_);  // in the order of their beginning
};

}  // namespace vexa

#endif  // VMP_URL_SEEK_STATE_H_
