// The seek that is under way: what the position reads as until its end is reported.
#ifndef VMP_URL_SEEK_STATE_H_
#define VMP_URL_SEEK_STATE_H_

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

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
    call_ = ++last_seek_;
    call_target_ = seconds;
    call_ended_ = false;
    caller_ = std::this_thread::get_id();
    reported_inside_ = false;
    return call_;
  }

  // The engine's call for `seconds` has returned. A refused seek leaves an earlier one pending; one
  // whose end came faster than the call returned is not pending any more.
  // Returns whether the end was reported inside the call, so that the listener is to be notified
  // now.
  bool finishCall(uint32_t seek, double seconds, bool accepted) VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    const bool latest = seek == call_;  // another thread may have begun one meanwhile
    if (accepted) {
      seek_ = seek;
      target_ = seconds;
      ending_ = false;
      pending_.store(!(latest && call_ended_));
    }
    if (latest) {
      call_ = 0;
    }
    return latest && reported_inside_;
  }

  // The engine has reported the end of a seek.
  End beginEnd() VEXA_EXCLUDES(mutex_) {
    const MutexLock lock(mutex_);
    if (pending_.load() && !ending_) {
      ending_ = true;
      return {seek_, target_, false};
    }
    if (call_ != 0 && !call_ended_) {  // faster than the call that began it
      call_ended_ = true;
      // Inside the call, on its thread: not yet known whether the engine accepts.
      reported_inside_ = caller_ == std::this_thread::get_id();
      return {call_, call_target_, reported_inside_};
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

  // The target of the pending seek. Unit: seconds. Asked many times a second, nearly always without
  // one: then no lock is taken.
  std::optional<double> target() const VEXA_EXCLUDES(mutex_) {
    if (!pending_.load()) {
      return std::nullopt;
    }
    const MutexLock lock(mutex_);
    return pending_.load() ? std::optional<double>(target_) : std::nullopt;
  }

 private:
  mutable Mutex mutex_;
  std::atomic<bool> pending_{false};  // written with the mutex held

  // The seek that was accepted last.
  uint32_t seek_ VEXA_GUARDED_BY(mutex_) = 0;
  double target_ VEXA_GUARDED_BY(mutex_) = 0.0;  // Unit: seconds
  bool ending_ VEXA_GUARDED_BY(mutex_) = false;  // its end was reported

  // The call into the engine that is in progress.
  uint32_t last_seek_ VEXA_GUARDED_BY(mutex_) = 0;
  uint32_t call_ VEXA_GUARDED_BY(mutex_) = 0;  // 0: none
  double call_target_ VEXA_GUARDED_BY(mutex_) = 0.0;
  bool call_ended_ VEXA_GUARDED_BY(mutex_) = false;
  bool reported_inside_ VEXA_GUARDED_BY(mutex_) = false;
  std::thread::id caller_ VEXA_GUARDED_BY(mutex_);
};

}  // namespace vexa

#endif  // VMP_URL_SEEK_STATE_H_
