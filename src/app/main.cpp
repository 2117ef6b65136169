// orvanto: the desktop viewer. `orvanto [--disk PATH]... [--verbose] [FILE]` opens FILE (a backup file or a
// .dat data file) once the window stands; `orvanto --help` lists the options. The diagnostic lines go to
// the log of the run ($XDG_STATE_HOME/orvanto/orvanto.log), or with --verbose to standard output.

#include <QTimer>

#include <iostream>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/LocalZone.h"
#include "foundation/ProductVersion.h"
#include "ui/MainWindow.h"

namespace {

// For screenshots of a running viewer (the headless demo): grab the window after a delay, then close it.
void ScheduleScreenshot(orvanto::ui::MainWindow& window, const QString& path, int delayMs) {
  QTimer::singleShot(delayMs, &window, [&window, path] {
    window.grab().save(path);
    window.close();
  });
}

// Without --verbose the engine's diagnostic lines go to the log of this run instead of the terminal (its
// first line the version and the arguments; the engine's dumps left out); when there is no log to write,
// they are dropped with one warning.
std::unique_ptr<orvanto::foundation::DiagnosticsLog> StartLog(int argc, char** argv) {
  using orvanto::foundation::DiagnosticsLog;
  const std::string path = DiagnosticsLog::DefaultPath();
  auto log = std::make_unique<DiagnosticsLog>(path);
  std::string problem = "neither XDG_STATE_HOME nor HOME is set";
  if (path.empty() || !log->Open(problem)) {
    std::cerr << "orvanto: no log of diagnostic lines: " << problem << '\n';
    orvanto::foundation::diag::SetSink([](std::string_view) {});
    return nullptr;
  }
  std::string start = std::string(orvanto::foundation::kProductName) + " " + orvanto::foundation::kProductVersion + ":";
  for (int i = 0; i < argc; ++i) start += std::string(" ") + argv[i];
  log->Write(start + "\n");
  orvanto::foundation::diag::SetDetails(false);
  orvanto::foundation::diag::SetSink(log->Sink());
  return log;
}

}  // namespace

int main(int argc, char** argv) {
  orvanto::app::CommandLineParser parser;
  if (const std::optional<int> exitCode = parser.AnswerWithoutWindow(argc, argv)) return *exitCode;

  // Local times are in the system's zone, set before Qt reads it; a zone that cannot be told is said once,
  // in the log.
  const orvanto::foundation::LocalZone zone = orvanto::foundation::FindLocalZone({});
  orvanto::foundation::UseLocalZone(zone);
  orvanto::app::Application application(argc, argv);
  const orvanto::app::CommandLine line = parser.Parse(application);
  const std::unique_ptr<orvanto::foundation::DiagnosticsLog> log = line.verbose ? nullptr : StartLog(argc, argv);
  orvanto::foundation::diag::Write("Local times: %s\n", zone.Description().c_str());
  application.SetLocalZone(zone.Description());
  application.SetDiskImages(line.diskImages);
  const int exitCode = application.InitInstance(line.file, [&](orvanto::ui::MainWindow& window) {
    if (line.diskDialog) {
      QTimer::singleShot(0, &window, [&window] { window.OnCommand(orvanto::viewer::Command::kDisk); });
    }
    if (!line.screenshot.isEmpty()) ScheduleScreenshot(window, line.screenshot, line.screenshotDelayMs);
  });
  orvanto::foundation::diag::SetSink({});  // the log closes with main
  return exitCode;
}
