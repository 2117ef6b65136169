#pragma once
// The queue that carries messages to windows on the user-interface thread. The viewer's loop is Qt's;
// the command-line tool and the tests use HeadlessMessageLoop.

#include <functional>

#include "platform/Messages.h"

namespace orvanto::platform {

class MessageLoop {
 public:
  virtual ~MessageLoop() = default;

  // Queues `message` for `target`; callable from any thread. Delivered later on the UI thread, in
  // posting order, unless `target` is destroyed first.
  virtual void Post(Window& target, const Message& message) = 0;

  virtual bool IsUiThread() const = 0;

  // Runs `task` on the UI thread and returns once it has run: at once on the UI thread, otherwise queued
  // behind the messages posted before it. Returns false when it was dropped without running, because
  // the window `owner` (may be null) was destroyed first or the loop went away.
  virtual bool RunOnUiThreadAndWait(std::function<void()> task, const Window* owner) = 0;

  // Forgets every undelivered message and waiting task of `target`; called by ~Window.
  virtual void DropMessagesFor(const Window& target) = 0;

 protected:
  // For implementations: hands a message to its window's handler.
  static intptr_t Deliver(Window& target, const Message& message);
};

}  // namespace orvanto::platform
