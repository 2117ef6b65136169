#pragma once
// The main window as the tests drive it: Qt's offscreen platform, the Qt message loop, a scripted Ui,
// the manual playback timer, silent sound and a settings profile under a fresh temporary folder.

#include <QApplication>
#include <QSettings>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "settings/AppSettings.h"
#include "ui/MainWindow.h"
#include "ui/ScreenTypeProfile.h"
#include "media/NullAudioDevice.h"
#include "platform_qt/QtMessageLoop.h"
#include "platform/ScriptedUi.h"
#include "playback/COrvantoFileSearchCtrl.h"

namespace orvanto::ui {

namespace viewer_test {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "orvanto-tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no screen needed
  new QApplication(argc, argv);  // lives as long as the test process
}

class TempDir {
 public:
  TempDir() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() / ("orvanto-viewer-" + std::to_string(stamp));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline MainWindow::Options TestOptions(const TempDir& dir) {
  MainWindow::Options options;
  options.model.timerMode = foundation::TickTimer::Mode::Manual;
  options.model.openAudio = [](const media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<media::AudioDevice> {
    return std::make_unique<media::NullAudioDevice>(format, bytes);
  };
  options.vehiclePath = dir.File("vehicle.dll");
  options.probe = [] { return false; };
  return options;
}

struct QtStarted {
  QtStarted() { EnsureQtApplication(); }
};

// Settings of the given product type and the main window over them.
class Viewer {
 public:
  explicit Viewer(int32_t productType = 0, bool withVehicleLibrary = false)
      : profile_(QStringLiteral("orvanto-tests")) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.File("config")));
    settings.SetProductType(productType);
    previous_ = settings::AppSettings::SetCurrent(&settings);
    if (withVehicleLibrary) std::ofstream(dir.File("vehicle.dll")) << "MZ";
    dlg = std::make_unique<MainWindow>(loop, ui, settings, profile_, TestOptions(dir));
  }
  ~Viewer() {
    dlg.reset();
    settings::AppSettings::SetCurrent(previous_);
  }

  ScreenTypeProfile& Profile() { return profile_; }
  playback::MainWindowModel& Model() { return dlg->Model(); }
  playback::COrvantoFileSearchCtrl& Ctrl() { return *dlg->Model().FileController(); }
  // Posted messages and repaint requests, then one tick of the playback timer; n times.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      QCoreApplication::processEvents();
      Ctrl().StepTimer();
    }
    QCoreApplication::processEvents();
  }

  QtStarted started;
  TempDir dir;
  platform::QtMessageLoop loop;
  platform::ScriptedUi ui{loop};
  settings::AppSettings settings;

 private:
  ScreenTypeProfile profile_;
  settings::AppSettings* previous_ = nullptr;

 public:
  std::unique_ptr<MainWindow> dlg;
};

}  // namespace viewer_test

}  // namespace orvanto::ui
