/*
 * Routes a window's posted and sent messages through its MessageLoop and purges them when the
 * window is destroyed.
 */
#include "platform/Window.h"

namespace orvanto::platform {

Window::~Window() { loop_.DropMessagesFor(*this); }

void Window::PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  loop_.Post(*this, Message{msg, wParam, lParam});
}

intptr_t Window::SendMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (loop_.IsUiThread()) return OnMessage(msg, wParam, lParam);
  intptr_t result = 0;
  // Passing this as owner lets DropMessagesFor release the wait, leaving result at 0.
  loop_.RunOnUiThreadAndWait([&] { result = OnMessage(msg, wParam, lParam); }, this);
  return result;
}

}  // namespace orvanto::platform
