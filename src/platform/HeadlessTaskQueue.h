#pragma once
// The task queue of the command-line tool and the tests: a plain queue that the UI thread (the thread
// that constructed it) drains when it chooses to.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/TaskQueue.h"

namespace orvanto::platform {

class HeadlessTaskQueue final : public TaskQueue {
 public:
  HeadlessTaskQueue();
  ~HeadlessTaskQueue() override;  // threads still waiting on a task are released (task dropped)
  HeadlessTaskQueue(const HeadlessTaskQueue&) = delete;
  HeadlessTaskQueue& operator=(const HeadlessTaskQueue&) = delete;

  void Post(const TaskOwner& owner, std::function<void()> task) override;
  bool IsUiThread() const override;
  bool RunOnUiThreadAndWait(std::function<void()> task, const TaskOwner* owner) override;
  void DropTasksOf(const TaskOwner& owner) override;

  // UI thread only (elsewhere it does nothing and returns 0). Runs every task queued before the call, in
  // order; those queued meanwhile wait for the next call. Returns how many ran.
  size_t DeliverPending();

  // UI thread only. Runs tasks as they arrive until `done()` holds (true) or `timeout` passes (false).
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  size_t PendingCount() const;

 private:
  struct Completion;
  struct Entry {
    uint64_t sequence = 0;
    std::function<void()> task;
    const TaskOwner* owner = nullptr;        // the task is dropped with this owner
    std::shared_ptr<Completion> completion;  // set when a thread waits for the entry
  };

  void Enqueue(Entry entry);
  bool DeliverNext(uint64_t lastSequence);
  static void Complete(Completion& completion, bool ran);

  const std::thread::id uiThread_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Entry> queue_;
  uint64_t nextSequence_ = 1;
};

}  // namespace orvanto::platform
