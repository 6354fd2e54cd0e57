#include "apps/browser/page/task_queue.h"

#include <utility>

namespace browser {

void TaskQueue::post(std::weak_ptr<void> life, std::function<void()> task) {
  bool was_empty = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    was_empty = tasks_.empty();
    tasks_.push_back({std::move(life), std::move(task)});
  }
  if (was_empty) {
    wake_();
  }
}

size_t TaskQueue::run() {
  if (running_) {
    return 0;
  }
  std::deque<Task> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    due.swap(tasks_);
  }
  running_ = true;
  for (Task& task : due) {
    // Held while it runs: a task may end the object that it belongs to.
    if (const std::shared_ptr<void> life = task.life.lock()) {
      task.work();
    }
  }
  running_ = false;
  return due.size();
}

}  // namespace browser
