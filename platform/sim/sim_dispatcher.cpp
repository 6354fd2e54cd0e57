#include "platform/sim/sim_dispatcher.h"

#include <utility>

namespace sim {
namespace {

// The callbacks that a thread is in, the innermost first. Restored also when the library throws out
// of a callback.
class Inside {
 public:
  explicit Inside(const Dispatcher* dispatcher)
      : dispatcher_(dispatcher), outer_(std::exchange(innermost, this)) {}
  ~Inside() { innermost = outer_; }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

  static thread_local const Inside* innermost;
  static bool contains(const Dispatcher* dispatcher) {
    const Inside* level = innermost;
    while (level != nullptr && level->dispatcher_ != dispatcher) {
      level = level->outer_;
    }
    return level != nullptr;
  }

 private:
  const Dispatcher* const dispatcher_;
  const Inside* const outer_;
};
thread_local const Inside* Inside::innermost = nullptr;

}  // namespace

bool isInsideAnyCallback() { return Inside::innermost != nullptr; }

bool Dispatcher::isInsideCallback() const { return Inside::contains(this); }

void Dispatcher::run(const Callback& callback) const {
  if (ended_) {
    return;
  }
  const Inside inside(this);
  callback();
}

void Dispatcher::deliver(const Callback& callback) {
  if (isInsideCallback()) {
    run(callback);
    return;
  }
  vexa::MutexLock lock(delivery_);
  run(callback);
}

void Dispatcher::post(Callback callback) {
  vexa::MutexLock lock(queue_mutex_);
  if (stopping_) {
    return;
  }
  queue_.push_back(std::move(callback));
  if (!thread_.joinable()) {
    thread_ = std::thread([self = shared_from_this()] { self->runThread(); });
  }
  changed_.notify_all();
}

void Dispatcher::setTimer(std::optional<Time> due, Callback callback) {
  {
    vexa::MutexLock lock(queue_mutex_);
    timer_due_ = due;
    timer_callback_ = std::move(callback);
  }
  post([] {});  // the thread looks at the time again
}

void Dispatcher::awaitWork() {
  while (!stopping_ && queue_.empty()) {
    if (!timer_due_) {
      changed_.wait(queue_mutex_);
      continue;
    }
    if (!changed_.waitUntil(queue_mutex_, *timer_due_) || *timer_due_ <= Time::clock::now()) {
      break;
    }
  }
}

void Dispatcher::runThread() {
  vexa::MutexLock lock(queue_mutex_);
  while (true) {
    awaitWork();
    if (stopping_) {
      return;
    }
    if (timer_due_ && *timer_due_ <= Time::clock::now()) {
      timer_due_.reset();
      queue_.push_back(std::move(timer_callback_));
    }
    if (queue_.empty()) {
      continue;
    }
    const Callback callback = std::move(queue_.front());
    queue_.pop_front();
    delivering_ = true;
    lock.unlock();
    deliver(callback);
    lock.lock();
    delivering_ = false;
    changed_.notify_all();
  }
}

bool Dispatcher::drain(std::chrono::milliseconds deadline) {
  const Time until = Time::clock::now() + deadline;
  vexa::MutexLock lock(queue_mutex_);
  while (!stopping_ && (!queue_.empty() || delivering_)) {
    if (!changed_.waitUntil(queue_mutex_, until)) {
      return stopping_ || (queue_.empty() && !delivering_);
    }
  }
  return true;
}

void Dispatcher::end() {
  ended_ = true;
  std::thread thread;
  {
    vexa::MutexLock lock(queue_mutex_);
    stopping_ = true;
    queue_.clear();
    thread = std::move(thread_);
  }
  changed_.notify_all();
  if (isInsideCallback()) {
    if (thread.joinable()) {
      thread.detach();  // holds the dispatcher until it is out
    }
    return;
  }
  if (thread.joinable()) {
    thread.join();
  }
  vexa::MutexLock lock(delivery_);  // a callback that another thread delivers
}

}  // namespace sim
