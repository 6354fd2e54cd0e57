// The thread that delivers the callbacks of one simulated player or DRM system.
#ifndef PLATFORM_SIM_SIM_DISPATCHER_H_
#define PLATFORM_SIM_SIM_DISPATCHER_H_

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "base/mutex.h"

namespace sim {

// Delivers callbacks one at a time: queued ones from a thread of its own, which the first of them
// starts, and others from the thread that calls `deliver`.
//
// Threads: every method may be called from any thread. `queue_mutex_` is held for a few
// assignments; `delivery_` is held while a callback runs, and of the contract's functions only the
// end of an object takes it.
class Dispatcher : public std::enable_shared_from_this<Dispatcher> {
 public:
  using Time = std::chrono::steady_clock::time_point;
  using Callback = std::function<void()>;

  // Runs `callback` unless the dispatcher has ended. From inside a callback of this dispatcher it
  // runs within that callback.
  void deliver(const Callback& callback) VEXA_EXCLUDES(delivery_);

  void post(Callback callback) VEXA_EXCLUDES(queue_mutex_);

  // Runs `callback` on the dispatcher's thread at `due`, in place of one set before. No time: only
  // drops it.
  void setTimer(std::optional<Time> due, Callback callback) VEXA_EXCLUDES(queue_mutex_);

  // Waits until nothing is queued and nothing in progress. False: the time is up.
  bool drain(std::chrono::milliseconds deadline) VEXA_EXCLUDES(queue_mutex_);

  // Drops what is queued; returns when no callback runs, or at once from inside one.
  void end() VEXA_EXCLUDES(queue_mutex_, delivery_);

  // Whether the calling thread is inside a callback of this dispatcher.
  bool isInsideCallback() const;

 private:
  void runThread() VEXA_EXCLUDES(queue_mutex_, delivery_);
  void awaitWork() VEXA_REQUIRES(queue_mutex_);
  void run(const Callback& callback) const;

  std::atomic<bool> ended_{false};
  vexa::Mutex delivery_;
  vexa::Mutex queue_mutex_;
  vexa::ConditionVariable changed_;
  std::deque<Callback> queue_ VEXA_GUARDED_BY(queue_mutex_);
  std::optional<Time> timer_due_ VEXA_GUARDED_BY(queue_mutex_);
  Callback timer_callback_ VEXA_GUARDED_BY(queue_mutex_);
  std::thread thread_ VEXA_GUARDED_BY(queue_mutex_);
  bool delivering_ VEXA_GUARDED_BY(queue_mutex_) = false;
  bool stopping_ VEXA_GUARDED_BY(queue_mutex_) = false;
};

// Whether the calling thread is inside a callback of any dispatcher.
bool isInsideAnyCallback();

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_DISPATCHER_H_
