// What stands in for std::atomic, std::mutex, std::condition_variable and std::thread in code that
// the explorer runs.
#ifndef TESTS_EXPLORE_SYNC_H_
#define TESTS_EXPLORE_SYNC_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "tests/explore/scheduler.h"

namespace explore {

// The names are the standard library's. NOLINTBEGIN(readability-identifier-naming)

inline Scheduler& scheduler() { return Scheduler::instance(); }

inline bool acquires(std::memory_order order) {
  return order != std::memory_order_relaxed && order != std::memory_order_release;
}
inline bool releases(std::memory_order order) {
  return order == std::memory_order_release || order == std::memory_order_acq_rel ||
         order == std::memory_order_seq_cst;
}

// `kOfEngine`: the engine's own objects. Their operations belong to the step of the call into the
// engine that makes them: nobody else goes on in between unless they have to wait.
template <bool kOfEngine>
class Operation {
 public:
  Operation(Object& object, Kind kind, std::memory_order order) {
    if (kOfEngine) {
      scheduler().engineTouched();
    } else {
      scheduler().visible(object, kind);
      scheduler().executed(object, kind, kind != Kind::kWrite && acquires(order),
                           kind != Kind::kRead && releases(order));
    }
  }
};

template <typename T, bool kOfEngine = false>
class Atomic {
 public:
  static constexpr bool is_always_lock_free = true;

  Atomic() : value_() {}
  Atomic(T value) : value_(value) {}  // NOLINT: as std::atomic
  Atomic(const Atomic&) = delete;
  Atomic& operator=(const Atomic&) = delete;

  bool is_lock_free() const { return true; }
  T load(std::memory_order order = std::memory_order_seq_cst) const {
    const Operation<kOfEngine> operation(object_, Kind::kRead, order);
    return value();
  }
  void store(T value, std::memory_order order = std::memory_order_seq_cst) {
    const Operation<kOfEngine> operation(object_, Kind::kWrite, order);
    setValue(value);
  }
  T exchange(T value, std::memory_order order = std::memory_order_seq_cst) {
    return update(order, [&](T) { return value; });
  }
  bool compare_exchange_strong(T& expected, T desired,
                               std::memory_order order = std::memory_order_seq_cst,
                               std::memory_order = std::memory_order_seq_cst) {
    const Operation<kOfEngine> operation(object_, Kind::kUpdate, order);
    const T old = value();
    if (memcmp(&old, &expected, sizeof(T)) == 0) {
      setValue(desired);
      return true;
    }
    expected = old;
    return false;
  }
  bool compare_exchange_weak(T& expected, T desired,
                             std::memory_order order = std::memory_order_seq_cst,
                             std::memory_order failed = std::memory_order_seq_cst) {
    return compare_exchange_strong(expected, desired, order, failed);
  }
  template <typename D>
  T fetch_add(D by, std::memory_order order = std::memory_order_seq_cst) {
    return update(order, [&](T old) { return static_cast<T>(old + by); });
  }
  template <typename D>
  T fetch_sub(D by, std::memory_order order = std::memory_order_seq_cst) {
    return update(order, [&](T old) { return static_cast<T>(old - by); });
  }
  T fetch_or(T bits, std::memory_order order = std::memory_order_seq_cst) {
    return update(order, [&](T old) { return static_cast<T>(old | bits); });
  }
  T fetch_and(T bits, std::memory_order order = std::memory_order_seq_cst) {
    return update(order, [&](T old) { return static_cast<T>(old & bits); });
  }

  operator T() const { return load(); }  // NOLINT: as std::atomic
  T operator=(T value) {                 // NOLINT: as std::atomic
    store(value);
    return value;
  }
  T operator++() { return static_cast<T>(fetch_add(1) + 1); }
  T operator--() { return static_cast<T>(fetch_sub(1) - 1); }
  T operator++(int) { return fetch_add(1); }
  T operator--(int) { return fetch_sub(1); }
  T operator+=(T by) { return static_cast<T>(fetch_add(by) + by); }
  T operator-=(T by) { return static_cast<T>(fetch_sub(by) - by); }
  T operator|=(T bits) { return static_cast<T>(fetch_or(bits) | bits); }
  T operator&=(T bits) { return static_cast<T>(fetch_and(bits) & bits); }

 private:
  template <typename Change>
  T update(std::memory_order order, const Change& change) {
    const Operation<kOfEngine> operation(object_, Kind::kUpdate, order);
    const T old = value();
    setValue(change(old));
    return old;
  }

  // As atomic operations, so that nobody takes them for a race.
  T value() const {
    T value;
    __atomic_load(&value_, &value, __ATOMIC_RELAXED);
    return value;
  }
  void setValue(T value) { __atomic_store(&value_, &value, __ATOMIC_RELAXED); }

  mutable Object object_;
  T value_;
};

template <bool kRecursive, bool kOfEngine>
class BasicMutex {
 public:
  BasicMutex() = default;
  BasicMutex(const BasicMutex&) = delete;
  BasicMutex& operator=(const BasicMutex&) = delete;

  void lock() {
    if (kRecursive && scheduler().running() && owner_.fiber == scheduler().current()) {
      ++owner_.depth;
      return;
    }
    if (!kOfEngine) {
      scheduler().lock(object_, owner_);
      return;
    }
    scheduler().lockQuietly(owner_);
  }
  bool try_lock() { return scheduler().tryLock(object_, owner_); }
  void unlock() {
    if (kOfEngine) {
      scheduler().unlockQuietly(owner_);
    } else {
      scheduler().unlock(object_, owner_);
    }
  }

  Object& object() { return object_; }
  Owner& owner() { return owner_; }

 private:
  Object object_;
  Owner owner_;
};

template <bool kOfEngine = false>
class BasicConditionVariable {
 public:
  BasicConditionVariable() = default;
  BasicConditionVariable(const BasicConditionVariable&) = delete;
  BasicConditionVariable& operator=(const BasicConditionVariable&) = delete;

  void notify_one() { scheduler().notify(object_, false, kOfEngine); }
  void notify_all() { scheduler().notify(object_, true, kOfEngine); }

  template <typename Lock>
  void wait(Lock& lock) {
    scheduler().wait(object_, lock.mutex()->object(), lock.mutex()->owner(), false, kOfEngine);
  }
  template <typename Lock, typename Condition>
  void wait(Lock& lock, Condition condition) {
    while (!condition()) {
      wait(lock);
    }
  }
  // Time passes when no thread can go on.
  template <typename Lock, typename Time>
  std::cv_status wait_until(Lock& lock, const Time&) {
    return scheduler().wait(object_, lock.mutex()->object(), lock.mutex()->owner(), true, kOfEngine)
               ? std::cv_status::no_timeout
               : std::cv_status::timeout;
  }
  template <typename Lock, typename Time, typename Condition>
  bool wait_until(Lock& lock, const Time& time, Condition condition) {
    while (!condition()) {
      if (wait_until(lock, time) == std::cv_status::timeout) {
        return condition();
      }
    }
    return true;
  }
  template <typename Lock, typename Duration>
  std::cv_status wait_for(Lock& lock, const Duration& duration) {
    return wait_until(lock, duration);
  }
  template <typename Lock, typename Duration, typename Condition>
  bool wait_for(Lock& lock, const Duration& duration, Condition condition) {
    return wait_until(lock, duration, std::move(condition));
  }

 private:
  Object object_;
};
using ConditionVariable = BasicConditionVariable<false>;

class Thread {
 public:
  class id {
   public:
    id() = default;
    explicit id(int fiber) : fiber_(fiber) {}
    bool operator==(const id& other) const { return fiber_ == other.fiber_; }
    bool operator!=(const id& other) const { return fiber_ != other.fiber_; }

   private:
    int fiber_ = kNobody;
  };

  Thread() = default;
  template <typename Callable, typename... Arguments,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, Thread>>>
  explicit Thread(Callable&& callable, Arguments&&... arguments)
      : fiber_(scheduler().spawn(scheduler().insideEngine() ? "engine" : "thread",
                                 [call = std::decay_t<Callable>(std::forward<Callable>(callable)),
                                  values = std::make_tuple(std::decay_t<Arguments>(
                                      std::forward<Arguments>(arguments))...)]() mutable {
                                   std::apply(call, std::move(values));
                                 })) {}
  Thread(Thread&& other) noexcept : fiber_(std::exchange(other.fiber_, kNobody)) {}
  Thread& operator=(Thread&& other) noexcept {
    if (joinable()) {
      std::terminate();
    }
    fiber_ = std::exchange(other.fiber_, kNobody);
    return *this;
  }
  ~Thread() {
    if (joinable()) {
      std::terminate();
    }
  }

  bool joinable() const { return fiber_ != kNobody; }
  id get_id() const { return id(fiber_); }
  void join() { scheduler().join(std::exchange(fiber_, kNobody)); }
  void detach() { fiber_ = kNobody; }
  static unsigned int hardware_concurrency() { return 2; }

 private:
  int fiber_ = kNobody;
};

// The object that stands for a variable without one of its own. Shared by all that use it.
Object& objectAt(const void* address);

template <typename T>
std::shared_ptr<T> atomicLoad(const std::shared_ptr<T>* from) {
  scheduler().visible(objectAt(from), Kind::kRead);
  scheduler().executed(objectAt(from), Kind::kRead, true, false);
  return *from;
}

// Returns the old value, which so ends after the operation.
template <typename T>
std::shared_ptr<T> atomicExchange(std::shared_ptr<T>* to, std::shared_ptr<T> value) {
  scheduler().visible(objectAt(to), Kind::kUpdate);
  to->swap(value);
  scheduler().executed(objectAt(to), Kind::kUpdate, true, true);
  return value;
}

// NOLINTEND(readability-identifier-naming)

}  // namespace explore

#endif  // TESTS_EXPLORE_SYNC_H_
