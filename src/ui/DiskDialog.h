#pragma once
// The "Disk" dialog: scan for recorder disks, choose one, browse its recordings month by month in the
// calendar and minute by minute in the time map, and double-click a minute (or press Enter) to play the
// disk from there. "Backup" hands over to the backup dialog. Message boxes go through platform::Ui.
// The disk is read on DiskBrowserWorker's thread: while a read runs the dialog shows a busy cursor and
// stays usable, and closing it never waits for the read.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/TaskQueue.h"
#include "platform/Ui.h"
#include "playback/DiskBrowser.h"
#include "playback/DiskBrowserWorker.h"
#include "settings/AppSettings.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace orvanto::ui {

class RecordingCalendar;
class TimeMap;

class DiskDialog : public QDialog {
 public:
  // What the dialog shows again when it opens next: the disk, the month and the day last chosen.
  struct Memory {
    std::string disk;
    int year = 0;
    int month = 0;
    int day = 0;
  };

  // The browser's disk images are listed at once; memory, when given, is shown again and kept up to date.
  // Answers of the reads come through tasks.
  DiskDialog(std::unique_ptr<playback::DiskBrowser> browser, platform::TaskQueue& tasks, platform::Ui& ui,
             const settings::AppSettings& settings, QWidget* parent = nullptr, Memory* memory = nullptr);
  ~DiskDialog() override;

  // What to open, read when the dialog ended with OK.
  playback::DiskChoice Choice() const;
  // Whether a read has not answered yet.
  bool Busy() const { return worker_.Busy(); }
  // Only while not Busy(): "Backup" is enabled only then.
  playback::DiskBrowser& Browser() { return worker_.Browser(); }
  RecordingCalendar& Calendar() { return *calendar_; }
  TimeMap& Map() { return *map_; }

  // "Backup" clicked; it is enabled while a disk is loaded.
  std::function<void()> onBackup;
  // "Recover..." clicked; it is enabled while a disk is chosen, loaded or not (its lists may be damaged).
  std::function<void()> onRecover;
  // The disk chosen in the list; empty for none.
  std::string ChosenDisk() const;

  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // How a control follows a larger dialog: shares of the extra width (x, w) and height (y, h).
  struct Growth {
    double x = 0, y = 0, w = 0, h = 0;
  };
  struct Placed {
    QWidget* widget;
    QRect rect;  // at the template size
    Growth growth;
  };

  void Build();
  bool ShowMonth(int year, int month);
  void Connect();
  playback::DiskBrowserWorker::Listener Answers();
  void ResetDiskView();
  void ShowBusy(bool busy);
  void OnScan(bool quiet = false);
  void ShowScanned(const std::vector<std::string>& found);
  void OnDiskSelected(int n);
  void ShowLoaded(const playback::DiskLoad& load);
  void OnYearChanged(int year);
  void OnMonthChanged(int index);
  void RefreshCalendar();
  void ShowMonthSummary(const playback::MonthSummary& summary);
  void OnDayClicked(int day);
  void FillDay();
  void ShowDaySummary(const playback::DaySummary& summary);
  void OnSelectionShown(int hour, int minute);
  void OnMinuteChosen(int hour, int minute, int channel);
  void SayNothingAt(int hour, int minute);

  platform::Ui& ui_;
  const settings::AppSettings& settings_;
  Memory* memory_;
  std::optional<Memory> restoring_;  // the memory shown again, step by step as the reads answer
  bool quietScan_ = false;
  int selectedDisk_ = 0;  // the item of the disk list asked for; 0 is "-"
  std::optional<playback::LoadedDisk> disk_;
  std::shared_ptr<const recdb::DBDay> day_;  // the day the time map shows
  playback::BlockPlace chosen_;
  int selectedDay_ = 1;
  std::vector<Placed> placed_;
  QSize templateSize_;

  QComboBox* disks_ = nullptr;
  QPushButton* scan_ = nullptr;
  QPushButton* backup_ = nullptr;
  QPushButton* recover_ = nullptr;
  QSpinBox* year_ = nullptr;
  QComboBox* months_ = nullptr;
  QLabel* channels_ = nullptr;
  QLabel* start_ = nullptr;
  QLabel* end_ = nullptr;
  QLabel* current_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  RecordingCalendar* calendar_ = nullptr;
  TimeMap* map_ = nullptr;
  playback::DiskBrowserWorker worker_;  // last: it goes first, and no answer reaches the dialog after it
};

}  // namespace orvanto::ui
