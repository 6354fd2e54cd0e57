#include "platform/gstreamer/base/event_loop.h"

#include <chrono>
#include <utility>

namespace vexa_gst {

namespace {
constexpr std::chrono::milliseconds kTickPeriod{100};
}  // namespace

void EventLoop::start(std::shared_ptr<void> owner, Task tick) {
  thread_ = std::thread([this, owner = std::move(owner), tick = std::move(tick)] { run(tick); });
}

void EventLoop::post(Task task) {
  if (push(std::move(task))) {
    wake_.notify_one();
  }
}

void EventLoop::postLater(Task task) { push(std::move(task)); }

// False when the loop has been stopped.
bool EventLoop::push(Task task) {
  const vexa::MutexLock lock(mutex_);
  if (!stopped_) {
    tasks_.push_back(std::move(task));
  }
  return !stopped_;
}

void EventLoop::setTicking(bool on) {
  {
    const vexa::MutexLock lock(mutex_);
    ticking_ = on;
  }
  wake_.notify_one();
}

void EventLoop::stop() {
  // Tasks own messages and references: they are freed without the lock, on the way out.
  std::deque<Task> discarded;
  {
    const vexa::MutexLock lock(mutex_);
    stopped_ = true;
    discarded.swap(tasks_);
  }
  wake_.notify_one();
  if (!thread_.joinable()) {
    return;
  }
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void EventLoop::run(const Task& tick) {
  auto next_tick = std::chrono::steady_clock::now() + kTickPeriod;
  vexa::MutexLock lock(mutex_);
  while (!stopped_) {
    if (!tasks_.empty()) {
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
    } else if (!ticking_) {
      wake_.wait(mutex_);
    } else {
      wake_.waitUntil(mutex_, next_tick);
    }
    if (stopped_ || !ticking_ || std::chrono::steady_clock::now() < next_tick) {
      continue;
    }
    next_tick = std::chrono::steady_clock::now() + kTickPeriod;
    lock.unlock();
    tick();
    lock.lock();
  }
}

}  // namespace vexa_gst
