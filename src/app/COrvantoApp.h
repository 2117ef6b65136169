#pragma once
// The application object: reads the product type and the screen type, then runs the main window
// until it closes.

#include <QApplication>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/ScreenTypeProfile.h"

class COrvantoDlg;

class COrvantoApp final : public QApplication {
 public:
  COrvantoApp(int& argc, char** argv);
  ~COrvantoApp() override;

  // The start-up: types.dat, the profile, then the main window, run modally. `file` is opened once the
  // window stands (empty: none); `beforeRun` sees the window just before it runs. Returns the exit code.
  int InitInstance(const std::string& file, const std::function<void(COrvantoDlg&)>& beforeRun);

  AppSettings& Settings() { return settings_; }
  ScreenTypeProfile& Profile() { return profile_; }
  // Disk images named with --disk, first in the drive table of the disk dialog.
  const std::vector<std::string>& DiskImages() const { return diskImages_; }
  void SetDiskImages(std::vector<std::string> images) { diskImages_ = std::move(images); }

  static COrvantoApp* Instance();

 private:
  AppSettings settings_;
  ScreenTypeProfile profile_;
  std::vector<std::string> diskImages_;
};
