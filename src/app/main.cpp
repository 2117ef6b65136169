// orvanto: the desktop viewer. `orvanto [--disk PATH]... [FILE]` opens FILE (a backup file or a .dat
// data file) once the window stands; `orvanto --help` lists the options.

#include <QTimer>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "ui/MainWindow.h"

namespace {

// For screenshots of a running viewer (the headless demo): grab the window after a delay, then close it.
void ScheduleScreenshot(orvanto::ui::MainWindow& window, const QString& path, int delayMs) {
  QTimer::singleShot(delayMs, &window, [&window, path] {
    window.grab().save(path);
    window.accept();
  });
}

}  // namespace

int main(int argc, char** argv) {
  orvanto::app::CommandLineParser parser;
  if (const std::optional<int> exitCode = parser.AnswerWithoutWindow(argc, argv)) return *exitCode;

  orvanto::app::Application application(argc, argv);
  const orvanto::app::CommandLine line = parser.Parse(application);
  application.SetDiskImages(line.diskImages);
  return application.InitInstance(line.file, [&](orvanto::ui::MainWindow& window) {
    if (!line.screenshot.isEmpty()) ScheduleScreenshot(window, line.screenshot, line.screenshotDelayMs);
  });
}
