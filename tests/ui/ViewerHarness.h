#pragma once
// The main window as the tests drive it: Qt's offscreen platform, the Qt task queue, a scripted Ui,
// the manual playback timer, silent sound and a settings profile under a fresh temporary folder.

#include <QApplication>
#include <QSettings>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "settings/AppSettings.h"
#include "ui/MainWindow.h"
#include "ui/ScreenTypeProfile.h"
#include "media/NullAudioDevice.h"
#include "platform_qt/QtTaskQueue.h"
#include "platform/ScriptedUi.h"
#include "playback/PlaybackController.h"
#include "support/TestSupport.h"

namespace orvanto::ui {

namespace viewer_test {

inline MainWindow::Options TestOptions(const test::TempDir& dir) {
  MainWindow::Options options;
  options.model.timerMode = foundation::TickTimer::Mode::Manual;
  options.model.openAudio = [](const media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<media::AudioDevice> {
    return std::make_unique<media::NullAudioDevice>(format, bytes);
  };
  options.vehiclePath = dir.File("vehicle.dll");
  options.model.save.documentsFolder = dir.File("Documents");  // never the real one
  std::filesystem::create_directories(options.model.save.documentsFolder);
  options.probe = [] { return false; };
  return options;
}

// Settings of the given product type and the main window over them.
class Viewer {
 public:
  explicit Viewer(int32_t productType = 0, bool withVehicleLibrary = false)
      : profile_(QStringLiteral("orvanto-tests")) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.File("config")));
    settings.SetProductType(productType);
    if (withVehicleLibrary) std::ofstream(dir.File("vehicle.dll")) << "MZ";
    dlg = std::make_unique<MainWindow>(loop, ui, settings, profile_, TestOptions(dir));
  }
  ~Viewer() { dlg.reset(); }

  ScreenTypeProfile& Profile() { return profile_; }
  playback::MainWindowModel& Model() { return dlg->Model(); }
  playback::PlaybackController& Ctrl() { return *dlg->Model().Controller(); }
  // Posted tasks and repaint requests, then one tick of the playback timer; n times.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      QCoreApplication::processEvents();
      Ctrl().StepTimer();
    }
    QCoreApplication::processEvents();
  }

  ui_test::QtStarted started;
  test::TempDir dir;
  platform::QtTaskQueue loop;
  platform::ScriptedUi ui{loop};
  settings::AppSettings settings;

 private:
  ScreenTypeProfile profile_;

 public:
  std::unique_ptr<MainWindow> dlg;
};

}  // namespace viewer_test

}  // namespace orvanto::ui
