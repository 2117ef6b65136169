#pragma once
// SIGTERM and SIGINT as an orderly close: the handler only writes a byte to a pipe, and the UI thread
// reads it in Qt's event loop and runs the close (timer stopped, threads joined, settings saved).

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace orvanto::app {

class TerminationSignals final : public QObject {
 public:
  // Installs the handlers; `close` runs on the UI thread when either signal arrives.
  explicit TerminationSignals(std::function<void()> close);
  ~TerminationSignals() override;  // puts the default actions back
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  static void Handle(int signal);

  std::function<void()> close_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace orvanto::app
