#pragma once
// Anything that receives posted or sent messages: controllers, dialogs, the main window.
// A window is created and destroyed on the UI thread; its handler always runs there.

#include <cstdint>

#include "platform/MessageLoop.h"

namespace orvanto::platform {

class Window {
 public:
  explicit Window(MessageLoop& loop) : loop_(loop) {}
  virtual ~Window();  // drops this window's undelivered messages
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Thread-safe; the handler runs later on the UI thread, in posting order.
  void PostMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

  // Runs the handler on the UI thread and returns its result: at once on the UI thread, otherwise the
  // caller waits until the UI thread has handled it (0 when the window was destroyed first).
  intptr_t SendMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

  MessageLoop& Loop() const { return loop_; }

 protected:
  virtual intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;

 private:
  friend class MessageLoop;
  MessageLoop& loop_;
};

inline intptr_t MessageLoop::Deliver(Window& target, const Message& message) {
  return target.OnMessage(message.id, message.wParam, message.lParam);
}

}  // namespace orvanto::platform
