// orvanto: the desktop viewer. `orvanto [--disk PATH]... [FILE]` opens FILE (a backup file or a .dat
// data file) once the window stands.

#include <QCommandLineParser>
#include <QTimer>

#include "app/Application.h"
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
  orvanto::app::Application application(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption disk("disk", "Disk image or device, first in the drive table (repeatable).", "PATH");
  QCommandLineOption screenshot("screenshot", "Save a picture of the window to PATH, then quit.", "PATH");
  QCommandLineOption screenshotDelay("screenshot-delay", "Milliseconds before the screenshot.", "MS", "1500");
  parser.addOption(disk);
  parser.addOption(screenshot);
  parser.addOption(screenshotDelay);
  parser.addPositionalArgument("FILE", "Backup file (.backupdb) or data file (.dat) to play.", "[FILE]");
  parser.process(application);

  std::vector<std::string> images;
  for (const QString& image : parser.values(disk)) images.push_back(image.toStdString());
  application.SetDiskImages(std::move(images));
  const QStringList files = parser.positionalArguments();
  const std::string file = files.isEmpty() ? std::string() : files.front().toStdString();

  return application.InitInstance(file, [&](orvanto::ui::MainWindow& window) {
    if (parser.isSet(screenshot)) {
      ScheduleScreenshot(window, parser.value(screenshot), parser.value(screenshotDelay).toInt());
    }
  });
}
