#pragma once
// The viewer's task queue: every posted task becomes an event on Qt's event queue, run by the UI thread
// (the thread that made the queue). Owners are known by a generation number, so tasks of an owner
// destroyed meanwhile are dropped, even when a new owner later lives at the same address.

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/TaskQueue.h"

namespace orvanto::platform {

class QtTaskQueue final : public TaskQueue {
 public:
  QtTaskQueue();  // on the UI thread, after the QApplication exists
  ~QtTaskQueue() override;
  QtTaskQueue(const QtTaskQueue&) = delete;
  QtTaskQueue& operator=(const QtTaskQueue&) = delete;

  void Post(const TaskOwner& owner, std::function<void()> task) override;
  bool IsUiThread() const override;
  bool RunOnUiThreadAndWait(std::function<void()> task, const TaskOwner* owner) override;
  void DropTasksOf(const TaskOwner& owner) override;

 private:
  class Receiver;
  class TaskEvent;
  struct Completion;
  friend class Receiver;

  uint64_t GenerationOf(const TaskOwner* owner);  // 0 for null; a new one for an owner not yet seen
  bool IsCurrent(const TaskOwner* owner, uint64_t generation) const;
  void PostEvent(std::function<void()> task, const TaskOwner* owner, std::shared_ptr<Completion> completion);

  const std::thread::id uiThread_;
  mutable std::mutex mutex_;
  std::unordered_map<const TaskOwner*, uint64_t> generations_;
  uint64_t nextGeneration_ = 1;
  std::unique_ptr<Receiver> receiver_;
};

}  // namespace orvanto::platform
