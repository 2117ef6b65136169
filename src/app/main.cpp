// orvanto: the desktop viewer.

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QTimer>

namespace {

// For screenshots of a running viewer (the headless demo): grab the window after a delay, then quit.
void ScheduleScreenshot(QWidget& window, const QString& path, int delayMs) {
  QTimer::singleShot(delayMs, &window, [&window, path] {
    window.grab().save(path);
    QApplication::quit();
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption screenshot("screenshot", "Save a picture of the window to PATH, then quit.", "PATH");
  QCommandLineOption screenshotDelay("screenshot-delay", "Milliseconds before the screenshot.", "MS", "1500");
  parser.addOption(screenshot);
  parser.addOption(screenshotDelay);
  parser.process(application);

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Orvanto 1.3.1"));
  window.resize(825, 715);
  window.show();
  if (parser.isSet(screenshot)) {
    ScheduleScreenshot(window, parser.value(screenshot), parser.value(screenshotDelay).toInt());
  }
  return QApplication::exec();
}
