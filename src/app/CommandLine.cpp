/*
 * Two passes over one QCommandLineParser: AnswerWithoutWindow parses the raw argv for --help and
 * --version before any application object exists, and Parse later processes the command line
 * through the application object and copies the option values into a CommandLine.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <cstdio>

#include "foundation/ProductVersion.h"

namespace orvanto::app {

// help_ and version_ are initialised from parser_, which works only because parser_ is declared
// before them; the screenshot delay defaults to 1500 ms.
CommandLineParser::CommandLineParser()
    : help_(parser_.addHelpOption()),
      version_(parser_.addVersionOption()),
      disk_("disk", "Disk image or device, first in the drive table (repeatable).", "PATH"),
      verbose_("verbose", "Print the diagnostic lines on standard output instead of the log."),
      diskDialog_("disk-dialog", "Open the disk dialog once the window stands."),
      screenshot_("screenshot", "Save a picture of the window to PATH, then quit.", "PATH"),
      screenshotDelay_("screenshot-delay", "Milliseconds before the screenshot.", "MS", "1500") {
  parser_.setApplicationDescription(QStringLiteral("Viewer for the recordings of multi-channel digital video recorders."));
  parser_.addOptions({disk_, diskDialog_, verbose_, screenshot_, screenshotDelay_});
  parser_.addPositionalArgument("FILE", "Backup file (.backupdb) or data file (.dat, with its .idx beside it) to play.",
                                "[FILE]");
}

// Parsed without the application object: a command line with Qt's own options in it does not parse
// here, and goes on to Parse.
std::optional<int> CommandLineParser::AnswerWithoutWindow(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Any parse error, such as an option unknown here, leaves the decision to Parse.
  if (!parser_.parse(arguments)) {
    return std::nullopt;
  }
  if (parser_.isSet(version_)) {
    std::printf("%s %s\n", foundation::kProductName, foundation::kProductVersion);
    return 0;
  }
  if (parser_.isSet(help_)) {
    QCoreApplication named(argc, argv);  // the help text names the program from it; no window needed
    std::fputs(parser_.helpText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  return std::nullopt;
}

CommandLine CommandLineParser::Parse(const QCoreApplication& application) {
  parser_.process(application);
  CommandLine line;
  for (const QString& image : parser_.values(disk_)) line.diskImages.push_back(image.toStdString());
  // Only the first positional argument is used; any further ones are ignored.
  if (!parser_.positionalArguments().isEmpty()) line.file = parser_.positionalArguments().front().toStdString();
  line.screenshot = parser_.value(screenshot_);
  // A delay that is not a number becomes 0 through toInt.
  line.screenshotDelayMs = parser_.value(screenshotDelay_).toInt();
  line.verbose = parser_.isSet(verbose_);
  line.diskDialog = parser_.isSet(diskDialog_);
  return line;
}

}  // namespace orvanto::app
