#pragma once
// The "Backup" dialog of a loaded recorder disk: a time range, the block groups that hold it (searched
// on a worker thread, one checked row each), and the copy of the checked groups into verified .dat/.idx
// pairs in a chosen folder (on a second worker thread). The workers never touch a widget: their events
// reach the dialog as tasks on the UI thread. Enter and Escape do not close it; closing it while a worker
// runs stops the worker and waits for it, without a message.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "diskbackup/BackupCopy.h"
#include "diskbackup/BackupEvents.h"
#include "diskbackup/BackupSearch.h"
#include "diskbackup/PostedEvents.h"
#include "foundation/DateTime.h"
#include "platform/TaskQueue.h"
#include "platform/Ui.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace orvanto::ui {

struct BackupDialogInput {
  foundation::DateTime first{0, 0};  // the disk's first and last recorded times
  foundation::DateTime last{0, 0};
  diskbackup::Database database;
  std::string folder;  // where the folder chooser starts: the application's start folder
};

class BackupDialog : public QDialog, private diskbackup::BackupEvents {
 public:
  BackupDialog(platform::TaskQueue& tasks, platform::Ui& ui, const BackupDialogInput& input, QWidget* parent = nullptr);
  ~BackupDialog() override;

  // True from a search's or a copy's start until its end reached the dialog.
  bool Running() const { return running_ != Work::kNone; }

  QDateTimeEdit& StartTime() { return *startTime_; }
  QDateTimeEdit& EndTime() { return *endTime_; }
  QCheckBox& Daylight() { return *daylight_; }
  QPushButton& SearchButton() { return *search_; }
  QPushButton& SearchAllButton() { return *searchAll_; }
  QPushButton& StartButton() { return *start_; }
  QPushButton& StopButton() { return *stop_; }
  QTableWidget& Rows() { return *rows_; }
  QLabel& SizeText() { return *size_; }
  QProgressBar& Progress() { return *progress_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  enum class Work { kNone, kSearch, kCopy };

  void Build();
  void Connect();
  void EnableControls(bool on);
  void OnSearch();
  void OnSearchAll();
  void OnRowChanged();
  void OnRowDoubleClicked(int row, int column);
  void OnStart();
  void OnStop();
  void OnClose();
  uint32_t CheckedMegabytes() const;

  // The workers' events, on the UI thread.
  void RowListed(const diskbackup::Row& row, uint32_t sizeMegabytes) override;
  void Progress(int percent) override;
  void GroupCopied(const diskbackup::CopiedGroup& group) override;
  void Finished(const diskbackup::Outcome& outcome) override;

  platform::Ui& ui_;
  const BackupDialogInput input_;
  std::string folder_;
  std::vector<diskbackup::Row> found_;
  Work running_ = Work::kNone;
  bool closing_ = false;

  QDateTimeEdit* startTime_ = nullptr;
  QDateTimeEdit* endTime_ = nullptr;
  QCheckBox* daylight_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* searchAll_ = nullptr;
  QTableWidget* rows_ = nullptr;
  QLabel* size_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;

  // Declared last: destroyed first, so that the workers are stopped and joined, and the tasks they
  // posted dropped, while the widgets still stand.
  platform::TaskOwner owner_;
  diskbackup::PostedEvents posted_;
  std::unique_ptr<diskbackup::BackupSearch> searcher_;
  std::unique_ptr<diskbackup::BackupCopy> copier_;
};

}  // namespace orvanto::ui
