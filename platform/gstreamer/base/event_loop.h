// The one thread on which a player handles its pipeline's messages and reports to the library.
#ifndef PLATFORM_GSTREAMER_BASE_EVENT_LOOP_H_
#define PLATFORM_GSTREAMER_BASE_EVENT_LOOP_H_

#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "base/mutex.h"

namespace vexa_gst {

// A first-in-first-out queue of tasks with its thread.
//
// Threads: `post` from any, streaming threads included, it never waits; tasks and the tick run on
// the loop's own thread, one at a time and with no lock of the loop held.
class EventLoop {
 public:
  using Task = std::function<void()>;

  EventLoop() = default;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  ~EventLoop() { stop(); }

  // Starts the thread. `owner` holds whatever tasks refer to, and the loop itself, until the thread
  // has ended. `tick` runs ten times a second while ticking is on.
  void start(std::shared_ptr<void> owner, Task tick);

  void post(Task task);

  // As `post`, without waking the thread: the task runs with the next one that is posted, or with
  // the next tick.
  void postLater(Task task);

  void setTicking(bool on);

  // True inside a task.
  bool isOwnThread() const { return thread_.get_id() == std::this_thread::get_id(); }

  // Discards what is queued; no task begins after this has returned. Waits for a task in progress,
  // unless it is called from inside that task.
  void stop();

 private:
  void run(const Task& tick);
  bool push(Task task);

  vexa::Mutex mutex_;
  vexa::ConditionVariable wake_;
  std::deque<Task> tasks_ VEXA_GUARDED_BY(mutex_);
  bool ticking_ VEXA_GUARDED_BY(mutex_) = false;
  bool stopped_ VEXA_GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_EVENT_LOOP_H_
