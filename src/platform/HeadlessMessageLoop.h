#pragma once
// The message loop of the command-line tool and the tests: a plain queue that the UI thread (the thread
// that constructed the loop) drains when it chooses to.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MessageLoop.h"

namespace orvanto::platform {

class HeadlessMessageLoop final : public MessageLoop {
 public:
  HeadlessMessageLoop();
  ~HeadlessMessageLoop() override;  // threads still waiting on a task are released (task dropped)
  HeadlessMessageLoop(const HeadlessMessageLoop&) = delete;
  HeadlessMessageLoop& operator=(const HeadlessMessageLoop&) = delete;

  void Post(Window& target, const Message& message) override;
  bool IsUiThread() const override;
  bool RunOnUiThreadAndWait(std::function<void()> task, const Window* owner) override;
  void DropMessagesFor(const Window& target) override;

  // UI thread only (elsewhere it does nothing and returns 0). Delivers every message and task queued
  // before the call, in order; those queued meanwhile wait for the next call. Returns how many ran.
  size_t DeliverPending();

  // UI thread only. Delivers as messages arrive until `done()` holds (true) or `timeout` passes (false).
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  size_t PendingCount() const;

 private:
  struct Completion;
  struct Entry {
    uint64_t sequence = 0;
    Window* target = nullptr;      // a message for this window, or null for a task
    Message message;
    std::function<void()> task;
    const Window* owner = nullptr;  // a task is dropped with this window
    std::shared_ptr<Completion> completion;  // set when a thread waits for the entry
  };

  bool DeliverNext(uint64_t lastSequence);
  static void Complete(Completion& completion, bool ran);

  const std::thread::id uiThread_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Entry> queue_;
  uint64_t nextSequence_ = 1;
};

}  // namespace orvanto::platform
