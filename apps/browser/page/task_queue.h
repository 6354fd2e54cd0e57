// Work that any thread hands to the page's thread.
#ifndef APPS_BROWSER_PAGE_TASK_QUEUE_H_
#define APPS_BROWSER_PAGE_TASK_QUEUE_H_

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace browser {

// Tasks run in the order in which they were posted, on the page's thread and never inside a call of
// the page: what the page does in a handler cannot come between the steps of an operation.
class TaskQueue {
 public:
  // `wake` is called on the posting thread when the queue stops being empty, and must arrange for
  // `run` to be called on the page's thread later, not from inside the call.
  explicit TaskQueue(std::function<void()> wake) : wake_(std::move(wake)) {}
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // The task is dropped, unrun, when `life` has ended by its turn. Thread: any.
  void post(std::weak_ptr<void> life, std::function<void()> task);

  // Runs what is queued now; what the tasks post waits for the next run. Thread: the page's; a task
  // that calls it again finds nothing to do. Returns the number of tasks that were due.
  size_t run();

 private:
  struct Task {
    std::weak_ptr<void> life;
    std::function<void()> work;
  };

  const std::function<void()> wake_;
  bool running_ = false;  // the page's thread only

  std::mutex mutex_;
  std::deque<Task> tasks_;  // guarded by `mutex_`
};

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_TASK_QUEUE_H_
