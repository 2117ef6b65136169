// orvanto: the desktop viewer. `orvanto [--disk PATH]... [--verbose] [FILE]` opens FILE (a backup file or a
// .dat data file) once the window stands. The diagnostic lines go to the log of the run
// ($XDG_STATE_HOME/orvanto/orvanto.log), or with --verbose to standard output.

#include <QCommandLineParser>
#include <QTimer>

#include <iostream>
#include <memory>

#include "app/Application.h"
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
  orvanto::app::Application application(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption disk("disk", "Disk image or device, first in the drive table (repeatable).", "PATH");
  QCommandLineOption screenshot("screenshot", "Save a picture of the window to PATH, then quit.", "PATH");
  QCommandLineOption screenshotDelay("screenshot-delay", "Milliseconds before the screenshot.", "MS", "1500");
  QCommandLineOption verbose("verbose", "Print the diagnostic lines on standard output instead of the log.");
  parser.addOption(disk);
  parser.addOption(verbose);
  parser.addOption(screenshot);
  parser.addOption(screenshotDelay);
  parser.addPositionalArgument("FILE", "Backup file (.backupdb) or data file (.dat) to play.", "[FILE]");
  parser.process(application);
  const std::unique_ptr<orvanto::foundation::DiagnosticsLog> log = parser.isSet(verbose) ? nullptr : StartLog();

  std::vector<std::string> images;
  for (const QString& image : parser.values(disk)) images.push_back(image.toStdString());
  application.SetDiskImages(std::move(images));
  const QStringList files = parser.positionalArguments();
  const std::string file = files.isEmpty() ? std::string() : files.front().toStdString();

  const int exitCode = application.InitInstance(file, [&](orvanto::ui::MainWindow& window) {
    if (parser.isSet(screenshot)) {
      ScheduleScreenshot(window, parser.value(screenshot), parser.value(screenshotDelay).toInt());
    }
  });
  orvanto::foundation::diag::SetSink({});  // the log closes with main
  return exitCode;
}
