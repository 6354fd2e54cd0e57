// The standard library's mutex and condition variable, with rules that clang checks.
#ifndef BASE_MUTEX_H_
#define BASE_MUTEX_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/annotations.h"

namespace vexa {

// Not recursive. Thread: any. The names are the standard library's.
class VEXA_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() VEXA_ACQUIRE() { mutex_.lock(); }
  void unlock() VEXA_RELEASE() { mutex_.unlock(); }
  bool try_lock() VEXA_TRY_ACQUIRE(true) { return mutex_.try_lock(); }  // NOLINT

 private:
  friend class ConditionVariable;
  std::mutex mutex_;
};

// Holds a mutex for a block. `unlock` and `lock` open a gap inside the block.
class VEXA_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) VEXA_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() VEXA_RELEASE() {
    if (held_) {
      mutex_.unlock();
    }
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void unlock() VEXA_RELEASE() {
    held_ = false;
    mutex_.unlock();
  }
  void lock() VEXA_ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// Waits give the mutex away while they wait and hold it again when they return. They may return
// without a notification: the caller loops on what it waits for, in its own function, where the
// compiler sees that the mutex is held. The names are the standard library's.
class ConditionVariable {
 public:
  void notify_one() { condition_.notify_one(); }  // NOLINT
  void notify_all() { condition_.notify_all(); }  // NOLINT

  void wait(Mutex& mutex) VEXA_REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }

  // False when `deadline` has passed.
  template <typename Clock, typename Duration>
  bool waitUntil(Mutex& mutex, const std::chrono::time_point<Clock, Duration>& deadline)
      VEXA_REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    const std::cv_status status = condition_.wait_until(lock, deadline);
    lock.release();
    return status == std::cv_status::no_timeout;
  }

  // False when the time is over. A loop wants `waitUntil`, or it starts the time again each turn.
  template <typename Rep, typename Period>
  bool waitFor(Mutex& mutex, const std::chrono::duration<Rep, Period>& time) VEXA_REQUIRES(mutex) {
    return waitUntil(mutex, std::chrono::steady_clock::now() + time);
  }

 private:
  std::condition_variable condition_;
};

}  // namespace vexa

#endif  // BASE_MUTEX_H_
