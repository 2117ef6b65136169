#pragma once
// The queue that carries work to the user-interface thread, and the owners whose work dies with them.
// The viewer's queue is Qt's event loop; the command-line tool and the tests use HeadlessTaskQueue.

#include <functional>

namespace orvanto::platform {

class TaskOwner;

class TaskQueue {
 public:
  virtual ~TaskQueue() = default;

  // Queues `task` for `owner`; callable from any thread. It runs later on the UI thread, in posting
  // order, unless `owner` is destroyed first.
  virtual void Post(const TaskOwner& owner, std::function<void()> task) = 0;

  virtual bool IsUiThread() const = 0;

  // Runs `task` on the UI thread and returns once it has run: at once on the UI thread, otherwise queued
  // behind the tasks posted before it. False when it was dropped without running, because `owner` (may
  // be null) was destroyed first or the queue went away.
  virtual bool RunOnUiThreadAndWait(std::function<void()> task, const TaskOwner* owner) = 0;

  // Forgets every task of `owner` not yet run, and releases threads waiting on them; ~TaskOwner calls it.
  virtual void DropTasksOf(const TaskOwner& owner) = 0;
};

// Whatever posts work to itself on the UI thread (controllers, dialogs, the main window) holds one: the
// tasks posted through it are dropped when it goes. Made and destroyed on the UI thread.
class TaskOwner {
 public:
  explicit TaskOwner(TaskQueue& queue) : queue_(queue) {}
  ~TaskOwner() { queue_.DropTasksOf(*this); }
  TaskOwner(const TaskOwner&) = delete;
  TaskOwner& operator=(const TaskOwner&) = delete;

  // Thread-safe; the task runs later on the UI thread.
  void Post(std::function<void()> task) const { queue_.Post(*this, std::move(task)); }
  // Runs the task on the UI thread and waits for it; false when it was dropped.
  bool RunOnUiThreadAndWait(std::function<void()> task) const { return queue_.RunOnUiThreadAndWait(std::move(task), this); }
  TaskQueue& Queue() const { return queue_; }

 private:
  TaskQueue& queue_;
};

}  // namespace orvanto::platform
