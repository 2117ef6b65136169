#pragma once
// The main window as the tests drive it: Qt's offscreen platform, the Qt task queue, a scripted Ui,
// the manual playback timer (or the real one), silent sound and a settings profile under a fresh
// temporary folder.

#include <QApplication>
#include <QSettings>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "settings/AppSettings.h"
#include "ui/MainWindow.h"
#include "ui/ViewerProfile.h"
#include "media/NullAudioDevice.h"
#include "platform_qt/QtTaskQueue.h"
#include "platform/ScriptedUi.h"
#include "playback/PlaybackController.h"
#include "sample/SampleRecording.h"
#include "support/GopFixture.h"
#include "support/TestSupport.h"

namespace orvanto::ui {

namespace viewer_test {

inline MainWindow::Options TestOptions(const test::TempDir& dir,
                                       player::ClockMode timer = player::ClockMode::kManual,
                                       std::vector<std::string> diskImages = {}) {
  MainWindow::Options options;
  options.diskImages = std::move(diskImages);
  options.sysBlock = dir.File("no-block-devices");
  options.zones = {dir.File("none.csv"), dir.File("none")};
  options.model.clockMode = timer;
  options.model.openAudio = [](const media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<media::AudioDevice> {
    return std::make_unique<media::NullAudioDevice>(format, bytes);
  };
  options.model.save.documentsFolder = dir.File("Documents");  // never the real one
  std::filesystem::create_directories(options.model.save.documentsFolder);
  options.probe = [] { return false; };
  return options;
}

// Settings of the given product type and the main window over them.
class Viewer {
 public:
  explicit Viewer(int32_t productType = 0, player::ClockMode timer = player::ClockMode::kManual,
                  std::vector<std::string> diskImages = {})
      : profile_(QStringLiteral("orvanto-tests")), timer_(timer), diskImages_(std::move(diskImages)) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.File("config")));
    settings.SetProductType(productType);
    Reopen();
  }
  // A fresh main window over the same settings (what the next start of the program sees).
  void Reopen() {
    dlg.reset();
    dlg = std::make_unique<MainWindow>(loop, ui, settings, profile_, TestOptions(dir, timer_, diskImages_));
  }
  ~Viewer() { dlg.reset(); }

  ViewerProfile& Profile() { return profile_; }
  viewer::ViewerSession& Model() { return dlg->Model(); }
  player::Player& Player() { return dlg->Model().Player(); }
  // The controller inside the player: on the manual clock the test's thread is the player's.
  playback::PlaybackController& Ctrl() { return *Player().Controller(); }
  // Posted tasks and repaint requests, then the player's commands and one tick; n times.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      QCoreApplication::processEvents();
      Player().Step();
    }
    QCoreApplication::processEvents();
  }

  ui_test::QtStarted started;
  test::TempDir dir;
  platform::QtTaskQueue loop;
  platform::ScriptedUi ui{loop};
  settings::AppSettings settings;

 private:
  ViewerProfile profile_;
  player::ClockMode timer_;
  std::vector<std::string> diskImages_;

 public:
  std::unique_ptr<MainWindow> dlg;
};

// One GOP a second per channel for `seconds` seconds from second 1000, frames 200 ms apart (no picture
// in them), in the backup file `name` of the viewer's folder.
inline std::string WriteRecording(const Viewer& v, int channels, uint8_t maxChannel, uint32_t mask, int seconds = 20,
                                  const std::string& name = "rec.backupdb") {
  std::vector<fixture::Gop> gops;
  for (int s = 0; s < seconds; ++s) {
    for (int ch = 0; ch < channels; ++ch) gops.push_back(fixture::MakeGop(static_cast<uint8_t>(ch), 1000 + s, 5, 200));
  }
  const std::string path = v.dir.File(name);
  fixture::WriteBackupFile(path, gops, maxChannel, mask);
  return path;
}

// A generated sample with real pictures: `channels` cameras of `seconds` each, as mkdemo makes them
// (from `start`, UTC seconds, when given).
inline std::string WriteSample(const Viewer& v, int channels, int seconds, int32_t start = 0) {
  sample::SampleOptions options;
  options.channels = channels;
  options.seconds = seconds;
  if (start != 0) options.start = start;
  sample::SampleSummary summary;
  std::string error;
  const std::string path = v.dir.File("sample.backupdb");
  EXPECT_TRUE(sample::WriteBackupFile(path, options, summary, error)) << error;
  return path;
}

}  // namespace viewer_test

}  // namespace orvanto::ui
