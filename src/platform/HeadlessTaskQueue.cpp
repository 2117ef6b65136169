/*
 * Holds posted and waited-for tasks in one mutex-guarded deque, numbered by Enqueue in arrival
 * order, and runs them only when the constructing thread calls DeliverPending or RunUntil. Threads
 * in RunOnUiThreadAndWait sleep on a shared Completion; running the task, DropTasksOf for its
 * owner, or destroying the queue marks it done, and ran says which.
 */
#include "platform/HeadlessTaskQueue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvanto::platform {

// The entry and the waiting thread each hold a shared_ptr, so it lives until both are finished
// with it.
struct HeadlessTaskQueue::Completion {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ran = false;
};

HeadlessTaskQueue::HeadlessTaskQueue() : uiThread_(std::this_thread::get_id()) {}

HeadlessTaskQueue::~HeadlessTaskQueue() {
  std::deque<Entry> abandoned;
  {
    std::lock_guard lock(mutex_);
    abandoned.swap(queue_);
  }
  for (Entry& entry : abandoned) {
    if (entry.completion) Complete(*entry.completion, false);
  }
}

void HeadlessTaskQueue::Enqueue(Entry entry) {
  {
    std::lock_guard lock(mutex_);
    // Numbered under the same lock as the push, so sequence order always matches queue order.
    entry.sequence = nextSequence_++;
    queue_.push_back(std::move(entry));
  }
  arrived_.notify_all();
}

void HeadlessTaskQueue::Post(const TaskOwner& owner, std::function<void()> task) {
  Entry entry;
  entry.task = std::move(task);
  entry.owner = &owner;
  Enqueue(std::move(entry));
}

bool HeadlessTaskQueue::IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

bool HeadlessTaskQueue::RunOnUiThreadAndWait(std::function<void()> task, const TaskOwner* owner) {
  // The UI thread must run the task itself; queuing it would wait on a queue only this thread
  // drains.
  if (IsUiThread()) {
    task();
    return true;
  }
  auto completion = std::make_shared<Completion>();
  Entry entry;
  entry.task = std::move(task);
  entry.owner = owner;
  entry.completion = completion;
  Enqueue(std::move(entry));
  std::unique_lock lock(completion->mutex);
  // The predicate covers spurious wakeups and a Complete that ran before the wait began.
  completion->finished.wait(lock, [&] { return completion->done; });
  return completion->ran;
}

void HeadlessTaskQueue::DropTasksOf(const TaskOwner& owner) {
  std::vector<std::shared_ptr<Completion>> released;
  {
    std::lock_guard lock(mutex_);
    const auto belongs = [&](const Entry& entry) { return entry.owner == &owner; };
    for (const Entry& entry : queue_) {
      if (belongs(entry) && entry.completion) released.push_back(entry.completion);
    }
    // Waiters of removed tasks are released after the lock, with ran false.
    std::erase_if(queue_, belongs);
  }
  for (const auto& completion : released) Complete(*completion, false);
}

size_t HeadlessTaskQueue::DeliverPending() {
  if (!IsUiThread()) return 0;
  uint64_t lastSequence = 0;
  {
    std::lock_guard lock(mutex_);
    // With nothing ever posted this is 0 and DeliverNext stops at once; tasks enqueued by running
    // tasks get later numbers and wait for the next call.
    lastSequence = nextSequence_ - 1;
  }
  size_t delivered = 0;
  while (DeliverNext(lastSequence)) ++delivered;
  return delivered;
}

// An owner is destroyed only on this thread, so one whose task was still queued a moment ago is alive here.
bool HeadlessTaskQueue::DeliverNext(uint64_t lastSequence) {
  Entry entry;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty() || queue_.front().sequence > lastSequence) return false;
    entry = std::move(queue_.front());
    queue_.pop_front();
  }
  entry.task();
  // Completed only after the task returns, so the waiter sees its effects.
  if (entry.completion) Complete(*entry.completion, true);
  return true;
}

bool HeadlessTaskQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (!IsUiThread()) return false;
  // Short waits, so that a condition set by another thread without a task is still seen promptly.
  constexpr std::chrono::milliseconds kSlice{5};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    DeliverPending();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::unique_lock lock(mutex_);
    // Each wait ends at a new task, after 5 ms, or at the deadline, whichever is first.
    arrived_.wait_until(lock, std::min(deadline, now + kSlice), [&] { return !queue_.empty(); });
  }
}

size_t HeadlessTaskQueue::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void HeadlessTaskQueue::Complete(Completion& completion, bool ran) {
  {
    std::lock_guard lock(completion.mutex);
    completion.done = true;
    completion.ran = ran;
  }
  completion.finished.notify_all();
}

}  // namespace orvanto::platform
