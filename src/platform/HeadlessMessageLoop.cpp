/*
 * Queues window messages and cross-thread tasks in one mutex-guarded deque, each stamped with a
 * rising sequence number, and runs them only when the constructing thread calls DeliverPending or
 * RunUntil. A thread in RunOnUiThreadAndWait sleeps on a shared Completion that DeliverNext,
 * DropMessagesFor or the destructor marks done, with ran telling whether its task executed.
 * Entries naming a window as target or owner go when that window is dropped.
 */
#include "platform/HeadlessMessageLoop.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Window.h"

namespace orvanto::platform {

// Held by both the waiting thread and the queued entry, so it lives until both have let go; done
// ends the wait and ran becomes RunOnUiThreadAndWait's result.
struct HeadlessMessageLoop::Completion {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ran = false;
};

HeadlessMessageLoop::HeadlessMessageLoop() : uiThread_(std::this_thread::get_id()) {}

HeadlessMessageLoop::~HeadlessMessageLoop() {
  std::deque<Entry> abandoned;
  {
    std::lock_guard lock(mutex_);
    // Swapping the queue out under the lock lets Complete run afterwards without mutex_ held.
    abandoned.swap(queue_);
  }
  for (Entry& entry : abandoned) {
    if (entry.completion) Complete(*entry.completion, false);
  }
}

void HeadlessMessageLoop::Post(Window& target, const Message& message) {
  {
    std::lock_guard lock(mutex_);
    Entry entry;
    entry.sequence = nextSequence_++;
    entry.target = &target;
    entry.message = message;
    queue_.push_back(std::move(entry));
  }
  arrived_.notify_all();
}

bool HeadlessMessageLoop::IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

bool HeadlessMessageLoop::RunOnUiThreadAndWait(std::function<void()> task, const Window* owner) {
  // Queuing here would never return, since only this thread drains the queue.
  if (IsUiThread()) {
    task();
    return true;
  }
  auto completion = std::make_shared<Completion>();
  {
    std::lock_guard lock(mutex_);
    Entry entry;
    entry.sequence = nextSequence_++;
    entry.task = std::move(task);
    entry.owner = owner;
    entry.completion = completion;
    queue_.push_back(std::move(entry));
  }
  arrived_.notify_all();
  std::unique_lock lock(completion->mutex);
  completion->finished.wait(lock, [&] { return completion->done; });
  return completion->ran;
}

void HeadlessMessageLoop::DropMessagesFor(const Window& target) {
  std::vector<std::shared_ptr<Completion>> released;
  {
    std::lock_guard lock(mutex_);
    const auto belongs = [&](const Entry& entry) {
      return entry.target == &target || entry.owner == &target;
    };
    for (const Entry& entry : queue_) {
      if (belongs(entry) && entry.completion) released.push_back(entry.completion);
    }
    // Completions are gathered before the erase and released after the lock, so their waiters
    // return false.
    std::erase_if(queue_, belongs);
  }
  for (const auto& completion : released) Complete(*completion, false);
}

size_t HeadlessMessageLoop::DeliverPending() {
  if (!IsUiThread()) return 0;
  uint64_t lastSequence = 0;
  {
    std::lock_guard lock(mutex_);
    // nextSequence_ starts at 1, so with nothing posted this is 0 and nothing runs; entries posted
    // by handlers during this call get higher numbers and wait, so a window that re-posts to
    // itself cannot keep the loop going forever.
    lastSequence = nextSequence_ - 1;
  }
  size_t delivered = 0;
  while (DeliverNext(lastSequence)) ++delivered;
  return delivered;
}

bool HeadlessMessageLoop::DeliverNext(uint64_t lastSequence) {
  Entry entry;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty() || queue_.front().sequence > lastSequence) return false;
    entry = std::move(queue_.front());
    queue_.pop_front();
  }
  // A window is destroyed only on this thread, so one still queued a moment ago is alive here.
  if (entry.target != nullptr) {
    Deliver(*entry.target, entry.message);
  } else {
    entry.task();
  }
  if (entry.completion) Complete(*entry.completion, true);
  return true;
}

bool HeadlessMessageLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (!IsUiThread()) return false;
  // Short waits, so that a condition set by another thread without a message is still seen promptly.
  constexpr std::chrono::milliseconds kSlice{5};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    DeliverPending();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::unique_lock lock(mutex_);
    // Wakes at a new entry, after 5 ms, or at the deadline, whichever comes first, then checks
    // done() again.
    arrived_.wait_until(lock, std::min(deadline, now + kSlice), [&] { return !queue_.empty(); });
  }
}

size_t HeadlessMessageLoop::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void HeadlessMessageLoop::Complete(Completion& completion, bool ran) {
  {
    std::lock_guard lock(completion.mutex);
    completion.done = true;
    completion.ran = ran;
  }
  completion.finished.notify_all();
}

}  // namespace orvanto::platform
