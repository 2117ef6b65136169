#pragma once
// The viewer's message loop: every posted message and cross-thread task becomes an event on Qt's
// event queue, delivered by the UI thread (the thread that made the loop). Windows are known by a
// generation number, so messages for a window destroyed meanwhile are dropped, even when a new window
// later lives at the same address.

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/MessageLoop.h"

namespace orvanto::platform {

class QtMessageLoop final : public MessageLoop {
 public:
  QtMessageLoop();  // on the UI thread, after the QApplication exists
  ~QtMessageLoop() override;
  QtMessageLoop(const QtMessageLoop&) = delete;
  QtMessageLoop& operator=(const QtMessageLoop&) = delete;

  void Post(Window& target, const Message& message) override;
  bool IsUiThread() const override;
  bool RunOnUiThreadAndWait(std::function<void()> task, const Window* owner) override;
  void DropMessagesFor(const Window& target) override;

 private:
  class Receiver;
  class MessageEvent;
  class TaskEvent;
  friend class Receiver;

  uint64_t GenerationOf(const Window* window);  // 0 for null; a new one for a window not yet seen
  bool IsCurrent(const Window* window, uint64_t generation) const;
  void Deliver(MessageEvent& event);

  const std::thread::id uiThread_;
  mutable std::mutex mutex_;
  std::unordered_map<const Window*, uint64_t> generations_;
  uint64_t nextGeneration_ = 1;
  std::unique_ptr<Receiver> receiver_;
};

}  // namespace orvanto::platform
