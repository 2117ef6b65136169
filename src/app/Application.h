#pragma once
// The application object: reads the product type and the screen type, then runs the main window
// until it closes.

#include <QApplication>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/AppSettings.h"
#include "ui/ViewerProfile.h"

namespace orvanto::ui {
class MainWindow;
}

namespace orvanto::app {

class Application final : public QApplication {
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // The start-up: types.dat, the profile, then the main window, run until it closes. `file` is opened once
  // the window stands (empty: none); `beforeRun` sees the window just before it runs. Returns the exit code.
  int InitInstance(const std::string& file, const std::function<void(ui::MainWindow&)>& beforeRun);

  settings::AppSettings& Settings() { return settings_; }
  ui::ViewerProfile& Profile() { return profile_; }
  // Disk images named with --disk, first in the drive table of the disk dialog.
  const std::vector<std::string>& DiskImages() const { return diskImages_; }
  void SetDiskImages(std::vector<std::string> images) { diskImages_ = std::move(images); }
  void SetLocalZone(std::string description) { settings_.SetLocalZone(std::move(description)); }

  static Application* Instance();

 private:
  settings::AppSettings settings_;
  ui::ViewerProfile profile_;
  std::vector<std::string> diskImages_;
};

}  // namespace orvanto::app
