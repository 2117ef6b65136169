/*
 * Carries messages and tasks to windows as custom Qt events posted to one Receiver that belongs to
 * the constructing thread. Each window gets a generation number on first use; events carry it, and
 * DropMessagesFor erases the window's entry, so events for a destroyed window still in Qt's queue
 * are skipped on arrival rather than removed. Waiting threads block on a Completion that the
 * Receiver finishes after running the task, or that the TaskEvent destructor finishes as dropped.
 */
#include "platform_qt/QtMessageLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <condition_variable>

#include "platform/Window.h"

namespace orvanto::platform {

namespace {

// registerEventType hands out a distinct id on each call, so the two types differ from each other
// and from Qt's own.
const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kTaskEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// What a waiting thread learns about its task: it ran, or it was dropped.
struct Completion {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;

  // The first call wins, so the destructor's Finish(false) after a run leaves ran true.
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

}  // namespace

class QtMessageLoop::MessageEvent final : public QEvent {
 public:
  MessageEvent(Window& target, uint64_t generation, const Message& message)
      : QEvent(kMessageEventType), target_(target), generation_(generation), message_(message) {}

  Window& target_;
  const uint64_t generation_;
  const Message message_;
};

// A task for the UI thread. Dropped unrun (and its waiter released) when its owner went away or when
// Qt discards the event with the loop.
class QtMessageLoop::TaskEvent final : public QEvent {
 public:
  TaskEvent(std::function<void()> task, const Window* owner, uint64_t generation,
            std::shared_ptr<Completion> completion)
      : QEvent(kTaskEventType),
        task_(std::move(task)),
        owner_(owner),
        generation_(generation),
        completion_(std::move(completion)) {}
  ~TaskEvent() override { completion_->Finish(false); }

  std::function<void()> task_;
  const Window* const owner_;
  const uint64_t generation_;
  std::shared_ptr<Completion> completion_;
};

class QtMessageLoop::Receiver final : public QObject {
 public:
  explicit Receiver(QtMessageLoop& loop) : loop_(loop) {}

  bool event(QEvent* event) override {
    if (event->type() == kMessageEventType) {
      loop_.Deliver(*static_cast<MessageEvent*>(event));
      return true;
    }
    if (event->type() == kTaskEventType) {
      auto* task = static_cast<TaskEvent*>(event);
      // A task without an owner always runs; one whose owner was dropped, or now carries a newer
      // generation, is skipped, and its waiter learns false when Qt deletes the event.
      if (!task->owner_ || loop_.IsCurrent(task->owner_, task->generation_)) {
        task->task_();
        task->completion_->Finish(true);
      }
      return true;
    }
    return QObject::event(event);
  }

 private:
  QtMessageLoop& loop_;
};

QtMessageLoop::QtMessageLoop()
    : uiThread_(std::this_thread::get_id()), receiver_(std::make_unique<Receiver>(*this)) {}

QtMessageLoop::~QtMessageLoop() {
  // Deleting the receiver discards its undelivered events; their waiters are released as dropped.
  receiver_.reset();
}

uint64_t QtMessageLoop::GenerationOf(const Window* window) {
  // Null maps to 0 and is never registered; the Receiver runs ownerless tasks without a lookup.
  if (!window) return 0;
  std::lock_guard lock(mutex_);
  // The first time a window is seen it takes the current nextGeneration_ and the counter moves on;
  // a new window later placed at a destroyed window's address gets a fresh number, so the old
  // window's events no longer match.
  auto [it, inserted] = generations_.try_emplace(window, nextGeneration_);
  if (inserted) ++nextGeneration_;
  return it->second;
}

bool QtMessageLoop::IsCurrent(const Window* window, uint64_t generation) const {
  std::lock_guard lock(mutex_);
  const auto it = generations_.find(window);
  return it != generations_.end() && it->second == generation;
}

void QtMessageLoop::Post(Window& target, const Message& message) {
  const uint64_t generation = GenerationOf(&target);
  QCoreApplication::postEvent(receiver_.get(), new MessageEvent(target, generation, message));
}

void QtMessageLoop::Deliver(MessageEvent& event) {
  if (IsCurrent(&event.target_, event.generation_)) {
    MessageLoop::Deliver(event.target_, event.message_);
  }
}

bool QtMessageLoop::IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

bool QtMessageLoop::RunOnUiThreadAndWait(std::function<void()> task, const Window* owner) {
  if (IsUiThread()) {
    task();
    return true;
  }
  auto completion = std::make_shared<Completion>();
  QCoreApplication::postEvent(receiver_.get(),
                              new TaskEvent(std::move(task), owner, GenerationOf(owner), completion));
  return completion->Wait();
}

void QtMessageLoop::DropMessagesFor(const Window& target) {
  std::lock_guard lock(mutex_);
  // From here on, events already posted for this window fail IsCurrent and are skipped when they
  // arrive.
  generations_.erase(&target);
}

}  // namespace orvanto::platform
