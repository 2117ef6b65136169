/*
 * Runs tasks on the UI thread by posting them as custom Qt events to a receiver object created on
 * that thread. Post queues a task without waiting, while RunOnUiThreadAndWait posts and blocks on
 * a shared Completion until the receiver runs or discards the event. Each owner pointer is mapped
 * to a generation under mutex_. An event carries the generation seen at posting and runs only
 * while the map still holds that value, so DropTasksOf cancels every task already queued for that
 * owner.
 */
#include "platform_qt/QtTaskQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <condition_variable>

namespace orvanto::platform {

namespace {

// Registered once, at static initialisation, so the receiver can tell its own events from Qt's.
const QEvent::Type kTaskEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// What a waiting thread learns about its task: it ran, or it was dropped.
struct QtTaskQueue::Completion {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;

  // Only the first call counts: after the receiver's Finish(true), the destructor's Finish(false)
  // must not overwrite ran.
  void Finish(bool hasRun) {
    {
      std::lock_guard lock(mutex);
      if (finished) return;
      finished = true;
      ran = hasRun;
    }
    done.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return finished; });
    return ran;
  }
};

// A task for the UI thread. Dropped unrun (and its waiter released) when its owner went away or when Qt
// discards the event with the queue.
class QtTaskQueue::TaskEvent final : public QEvent {
 public:
  TaskEvent(std::function<void()> task, const TaskOwner* owner, uint64_t generation,
            std::shared_ptr<Completion> completion)
      : QEvent(kTaskEventType),
        task_(std::move(task)),
        owner_(owner),
        generation_(generation),
        completion_(std::move(completion)) {}
  // Runs for delivered and discarded events alike. After a successful run it changes nothing;
  // otherwise it releases a waiter with false.
  ~TaskEvent() override {
    if (completion_) completion_->Finish(false);
  }

  std::function<void()> task_;
  const TaskOwner* const owner_;
  const uint64_t generation_;
  std::shared_ptr<Completion> completion_;
};

class QtTaskQueue::Receiver final : public QObject {
 public:
  explicit Receiver(QtTaskQueue& queue) : queue_(queue) {}

  bool event(QEvent* event) override {
    if (event->type() != kTaskEventType) return QObject::event(event);
    auto* task = static_cast<TaskEvent*>(event);
    // A null owner (generation 0) always runs. For example, owner A got 1, DropTasksOf(A) erased
    // it, and a new owner at the same address got 2, so this queued event with 1 is skipped and
    // its waiter gets false.
    if (!task->owner_ || queue_.IsCurrent(task->owner_, task->generation_)) {
      task->task_();
      if (task->completion_) task->completion_->Finish(true);
    }
    return true;
  }

 private:
  QtTaskQueue& queue_;
};

QtTaskQueue::QtTaskQueue() : uiThread_(std::this_thread::get_id()), receiver_(std::make_unique<Receiver>(*this)) {}

QtTaskQueue::~QtTaskQueue() {
  // Deleting the receiver discards its undelivered events; their waiters are released as dropped.
  receiver_.reset();
}

uint64_t QtTaskQueue::GenerationOf(const TaskOwner* owner) {
  if (!owner) return 0;
  std::lock_guard lock(mutex_);
  auto [it, inserted] = generations_.try_emplace(owner, nextGeneration_);
  if (inserted) ++nextGeneration_;
  return it->second;
}

bool QtTaskQueue::IsCurrent(const TaskOwner* owner, uint64_t generation) const {
  std::lock_guard lock(mutex_);
  const auto it = generations_.find(owner);
  return it != generations_.end() && it->second == generation;
}

void QtTaskQueue::PostEvent(std::function<void()> task, const TaskOwner* owner, std::shared_ptr<Completion> completion) {
  QCoreApplication::postEvent(receiver_.get(),
                              new TaskEvent(std::move(task), owner, GenerationOf(owner), std::move(completion)));
}

void QtTaskQueue::Post(const TaskOwner& owner, std::function<void()> task) { PostEvent(std::move(task), &owner, nullptr); }

bool QtTaskQueue::IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

// On the UI thread the task runs inline and owner is not checked; posting and waiting here would
// block the thread that must deliver the event.
bool QtTaskQueue::RunOnUiThreadAndWait(std::function<void()> task, const TaskOwner* owner) {
  if (IsUiThread()) {
    task();
    return true;
  }
  auto completion = std::make_shared<Completion>();
  PostEvent(std::move(task), owner, completion);
  return completion->Wait();
}

void QtTaskQueue::DropTasksOf(const TaskOwner& owner) {
  std::lock_guard lock(mutex_);
  generations_.erase(&owner);
}

}  // namespace orvanto::platform
