#pragma once
// "Recover..." of the disk dialog: every GOP on the chosen disk found by its structure, and those the
// disk's lists no longer reach (or all) written as recovered backup files into a folder, as
// `orvanto-cli disk carve` does; on a worker thread with a progress bar and Stop. Then the files written,
// to open one in the viewer. The disk is only read.

#include <QDialog>
#include <memory>
#include <string>

#include "platform/Ui.h"
#include "recovery/CarveWorker.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace orvanto::ui {

class RecoverDialog : public QDialog {
 public:
  // disk: the image or device to carve; folder: the folder proposed for the files.
  RecoverDialog(platform::TaskQueue& tasks, platform::Ui& ui, std::string disk, const std::string& folder,
                QWidget* parent = nullptr);
  ~RecoverDialog() override;

  // "~/Documents/recovered-<now>".
  static std::string DefaultFolder();

  recovery::CarveRequest Request() const;
  bool Running() const { return running_; }
  // The recovered file to open, once "Open" (or a double click on a file) has closed the dialog.
  const std::string& ChosenFile() const { return chosen_; }

  QLineEdit& Folder() { return *folder_; }
  QCheckBox& AllGops() { return *all_; }
  QProgressBar& Progress() { return *progress_; }
  QPushButton& RecoverButton() { return *recover_; }
  QPushButton& StopButton() { return *stop_; }
  QPushButton& OpenButton() { return *open_; }
  QListWidget& Files() { return *files_; }
  QLabel& Status() { return *status_; }

 protected:
  void reject() override;

 private:
  void Build();
  void OnRecover();
  void OnProgress(recovery::CarvePhase phase, double fraction);
  void OnFinished(const recovery::CarveResult& result);
  void OnOpen();
  void SetRunning(bool running);

  platform::Ui& ui_;
  const std::string disk_;
  std::unique_ptr<recovery::CarveWorker> worker_;
  bool running_ = false;
  std::string written_;  // the folder the last carve wrote into
  std::string chosen_;

  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  QCheckBox* all_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QListWidget* files_ = nullptr;
  QPushButton* recover_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace orvanto::ui
