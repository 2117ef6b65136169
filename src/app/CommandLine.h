#pragma once
// The viewer's command line: orvanto [--disk PATH]... [--disk-dialog] [--verbose]
// [--screenshot PATH [--screenshot-delay MS]] [FILE].
// --help and --version are answered before any window system is touched, so that they work without a
// display; the rest is read once the application object has taken Qt's own options out.

#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QCoreApplication;

namespace orvanto::app {

struct CommandLine {
  std::vector<std::string> diskImages;  // --disk, first in the drive table of the disk dialog
  std::string file;                     // a backup file or .dat file to open; empty: none
  QString screenshot;                   // save a picture of the window here, then quit; empty: none
  int screenshotDelayMs = 1500;
  bool verbose = false;  // the diagnostic lines on standard output instead of the log
  bool diskDialog = false;  // the disk dialog opens once the window stands
};

class CommandLineParser {
 public:
  CommandLineParser();

  // --help or --version: printed, and the exit code; otherwise nothing (the program goes on).
  std::optional<int> AnswerWithoutWindow(int argc, char** argv);
  // The options; a mistake ends the program with Qt's message about it.
  CommandLine Parse(const QCoreApplication& application);

 private:
  QCommandLineParser parser_;
  QCommandLineOption help_;
  QCommandLineOption version_;
  const QCommandLineOption disk_;
  const QCommandLineOption verbose_;
  const QCommandLineOption diskDialog_;
  const QCommandLineOption screenshot_;
  const QCommandLineOption screenshotDelay_;
};

}  // namespace orvanto::app
