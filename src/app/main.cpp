// orvanto: the desktop viewer. `orvanto [--disk PATH]... [--verbose] [FILE]` opens FILE (a backup file or a
// .dat data file) once the window stands; `orvanto --help` lists the options. The diagnostic lines go to
// the log of the run ($XDG_STATE_HOME/orvanto/orvanto.log), or with --verbose to standard output.

#include <QTimer>

#include <iostream>
#include <memory>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "foundation/DiagnosticsLog.h"
#include "ui/MainWindow.h"

namespace {

// For screenshots of a running viewer (the headless demo): grab the window after a delay, then close it.
void ScheduleScreenshot(orvanto::ui::MainWindow& window, const QString& path, int delayMs) {
  QTimer::singleShot(delayMs, &window, [&window, path] {
    window.grab().save(path);
    window.accept();
  });
}

// Without --verbose the engine's diagnostic lines go to the log of this run instead of the terminal; when
// there is no log to write, they are dropped with one warning.
std::unique_ptr<orvanto::foundation::DiagnosticsLog> StartLog() {
  using orvanto::foundation::DiagnosticsLog;
  const std::string path = DiagnosticsLog::DefaultPath();
  auto log = std::make_unique<DiagnosticsLog>(path);
  std::string problem = "neither XDG_STATE_HOME nor HOME is set";
  if (path.empty() || !log->Open(problem)) {
    std::cerr << "orvanto: no log of diagnostic lines: " << problem << '\n';
    orvanto::foundation::diag::SetSink([](std::string_view) {});
    return nullptr;
  }
  orvanto::foundation::diag::SetSink(log->Sink());
  return log;
}

}  // namespace

int main(int argc, char** argv) {
  orvanto::app::CommandLineParser parser;
  if (const std::optional<int> exitCode = parser.AnswerWithoutWindow(argc, argv)) return *exitCode;

  orvanto::app::Application application(argc, argv);
  const orvanto::app::CommandLine line = parser.Parse(application);
  const std::unique_ptr<orvanto::foundation::DiagnosticsLog> log = line.verbose ? nullptr : StartLog();
  application.SetDiskImages(line.diskImages);
  const int exitCode = application.InitInstance(line.file, [&](orvanto::ui::MainWindow& window) {
    if (!line.screenshot.isEmpty()) ScheduleScreenshot(window, line.screenshot, line.screenshotDelayMs);
  });
  orvanto::foundation::diag::SetSink({});  // the log closes with main
  return exitCode;
}
