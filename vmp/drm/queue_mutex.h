// The mutex of the DRM agent's queue.
#ifndef VMP_DRM_QUEUE_MUTEX_H_
#define VMP_DRM_QUEUE_MUTEX_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/annotations.h"

namespace vexa {

// The worker holds it while it delivers a result, and the listener may call the agent from inside:
// on the worker's own thread `lock` and `unlock` find the mutex held and leave it so.
class VEXA_CAPABILITY("mutex") QueueMutex {
 public:
  QueueMutex() = default;
  QueueMutex(const QueueMutex&) = delete;
  QueueMutex& operator=(const QueueMutex&) = delete;

  void lock() VEXA_ACQUIRE() {
    if (!heldByThisWorker()) {
      mutex_.lock();
    }
  }
  void unlock() VEXA_RELEASE() {
    if (!heldByThisWorker()) {
      mutex_.unlock();
    }
  }

  // The calling thread becomes the worker, from here to `unlockAsWorker`.
  void lockAsWorker() VEXA_ACQUIRE() {
    mutex_.lock();
    worker_holds_ = this;
  }
  void unlockAsWorker() VEXA_RELEASE() {
    worker_holds_ = nullptr;
    mutex_.unlock();
  }

  // Gives the mutex away while it waits. May return without a notification.
  void wait() VEXA_REQUIRES(this) {
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    changed_.wait(lock);
    lock.release();
  }
  // False when `deadline` has passed.
  bool waitUntil(std::chrono::steady_clock::time_point deadline) VEXA_REQUIRES(this) {
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    const std::cv_status status = changed_.wait_until(lock, deadline);
    lock.release();
    return status == std::cv_status::no_timeout;
  }
  void notifyAll() VEXA_REQUIRES(this) { changed_.notify_all(); }

  // Runs `action` without the mutex that the worker holds; on other threads, which hold none, just
  // runs it. What waits for engine callbacks needs this: those may be waiting for the queue.
  template <typename Action>
  void withoutWorkersHold(Action action) {
    const bool held = heldByThisWorker();
    if (held) {
      worker_holds_ = nullptr;
      mutex_.unlock();
    }
    action();
    if (held) {
      mutex_.lock();
      worker_holds_ = this;
    }
  }

 private:
  bool heldByThisWorker() const { return worker_holds_ == this; }

  // Of the calling thread: the queue whose worker it is.
  static inline thread_local const QueueMutex* worker_holds_ = nullptr;

  std::mutex mutex_;
  std::condition_variable changed_;
};

// Holds the queue's mutex for a block.
class VEXA_SCOPED_CAPABILITY QueueLock {
 public:
  explicit QueueLock(QueueMutex& mutex) VEXA_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~QueueLock() VEXA_RELEASE() { mutex_.unlock(); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

 private:
  QueueMutex& mutex_;
};

}  // namespace vexa

#endif  // VMP_DRM_QUEUE_MUTEX_H_
