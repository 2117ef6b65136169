#include "ui/DiskDialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "settings/StringTable.h"
#include "platform/Ui.h"
#include "ui/DialogUnits.h"
#include "ui/RecordingCalendar.h"
#include "ui/TimeMap.h"

namespace orvanto::ui {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2099;

QString Text(const foundation::DateTime& time) { return QString::fromStdString(time.Text(false)); }

}  // namespace

DiskDialog::DiskDialog(std::unique_ptr<playback::DiskBrowser> browser, platform::TaskQueue& tasks, platform::Ui& ui,
                       const settings::AppSettings& settings, QWidget* parent, Memory* memory)
    : QDialog(parent), ui_(ui), settings_(settings), memory_(memory), worker_(tasks, std::move(browser), Answers()) {
  setWindowTitle(QStringLiteral("Disk"));
  worker_.Browser().SetRepairIndexes(settings.RepairIndexesEnabled());
  Build();
  for (int month = 1; month <= 12; ++month) {
    months_->addItem(QString::number(month));
  }
  year_->setValue(calendar_->Year());
  months_->setCurrentIndex(calendar_->Month() - 1);
  backup_->setEnabled(false);
  recover_->setEnabled(false);
  Connect();
  if (worker_.Browser().Drives().imageCount() > 0) {
    // The images given on the command line need no "Scan"; the disk, month and day of the last time
    // follow as far as they are still there.
    if (memory_ && !memory_->disk.empty()) {
      restoring_ = *memory_;
    }
    OnScan(true);
  }
}

std::string DiskDialog::ChosenDisk() const {
  return disks_->currentIndex() >= 1 ? disks_->currentText().toStdString() : std::string();
}

playback::DiskChoice DiskDialog::Choice() const {
  if (!disk_) {
    return {};
  }
  return {disk_->path, chosen_.blkGrpNo, chosen_.blkNo, disk_->version, disk_->channelCount};
}

DiskDialog::~DiskDialog() = default;

// Every control at its place in the dialog template, in dialog units of the dialog's font. The template
// size is the smallest; a larger dialog gives the calendar and the time map the room.
void DiskDialog::Build() {
  const DialogUnits units(font());
  templateSize_ = units.Size(294, 249);
  setMinimumSize(templateSize_);
  resize(templateSize_);
  const auto place = [&](QWidget* widget, const char* name, int x, int y, int w, int h, Growth growth = {}) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(units.Rect(x, y, w, h));
    placed_.push_back({widget, widget->geometry(), growth});
  };
  const Growth right{0.5, 0, 0, 0};     // the column beside the calendar
  const Growth rightBox{0.5, 0, 0.5, 0};
  const auto label = [&](const char* text, int x, int y, int w, int h) {
    auto* widget = new QLabel(QString::fromLatin1(text), this);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(widget, text, x, y, w, h, x >= 165 ? right : Growth{});
  };
  const auto box = [&](const char* name, int x, int y, int w, int h) {
    auto* widget = new QLabel(this);
    widget->setFrameShape(QFrame::Box);
    widget->setAlignment(Qt::AlignCenter);
    place(widget, name, x, y, w, h, rightBox);
    return widget;
  };
  const auto button = [&](const char* text, const char* name, int x, int y, int w, int h, Growth growth) {
    auto* widget = new QPushButton(QString::fromLatin1(text), this);
    place(widget, name, x, y, w, h, growth);
    return widget;
  };

  label("Disk", 11, 11, 20, 13);
  disks_ = new QComboBox(this);
  place(disks_, "disks", 34, 11, 200, 13, {0, 0, 1, 0});  // closed height; the template's 117 is the list dropped
  scan_ = button("Scan", "scan", 237, 11, 47, 13, {1, 0, 0, 0});
  backup_ = button("Backup", "backup", 237, 27, 47, 13, {1, 0, 0, 0});
  recover_ = button("Recover...", "recover", 186, 27, 48, 13, {1, 0, 0, 0});

  // The year edit with its up-down buddy: typed (taken on Enter or leaving it) or stepped by the arrows,
  // wrapping round the range.
  year_ = new QSpinBox(this);
  year_->setRange(kFirstYear, kLastYear);
  year_->setWrapping(true);
  year_->setAlignment(Qt::AlignCenter);
  year_->setKeyboardTracking(false);
  place(year_, "year", 11, 29, 65, 14);
  months_ = new QComboBox(this);
  months_->setMaxVisibleItems(12);
  place(months_, "months", 106, 29, 56, 14);

  label("Max Channel", 165, 45, 47, 12);
  channels_ = box("channels", 214, 45, 70, 12);
  label("Start", 165, 58, 21, 12);
  start_ = box("start", 165, 69, 119, 12);
  label("End", 165, 82, 21, 12);
  end_ = box("end", 165, 93, 119, 12);
  label("Current", 165, 124, 29, 12);
  current_ = box("current", 165, 136, 119, 12);

  calendar_ = new RecordingCalendar(this);
  place(calendar_, "calendar", 11, 47, 151, 101, {0, 0, 0.5, 0.5});
  map_ = new TimeMap(this);
  place(map_, "timeMap", 11, 152, 257, 87, {0, 0.5, 1, 0.5});
  previous_ = button("<", "previousPage", 271, 152, 14, 42, {1, 0.5, 0, 0.25});
  next_ = button(">", "nextPage", 271, 197, 14, 42, {1, 0.75, 0, 0.25});
}

void DiskDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int dx = std::max(width() - templateSize_.width(), 0);
  const int dy = std::max(height() - templateSize_.height(), 0);
  for (const Placed& p : placed_) {
    const auto grow = [](double share, int extra) { return static_cast<int>(share * extra); };
    p.widget->setGeometry(p.rect.x() + grow(p.growth.x, dx), p.rect.y() + grow(p.growth.y, dy),
                          p.rect.width() + grow(p.growth.w, dx), p.rect.height() + grow(p.growth.h, dy));
  }
}

// What the person does ends the showing again of the last time.
void DiskDialog::Connect() {
  connect(scan_, &QPushButton::clicked, this, [this] {
    restoring_.reset();
    OnScan();
  });
  connect(backup_, &QPushButton::clicked, this, [this] {
    if (onBackup) {
      onBackup();
    }
  });
  connect(recover_, &QPushButton::clicked, this, [this] {
    if (onRecover) {
      onRecover();
    }
  });
  // activated, not currentIndexChanged: choosing the selected disk again must reach the handler.
  connect(disks_, &QComboBox::activated, this, [this](int n) {
    restoring_.reset();
    OnDiskSelected(n);
  });
  connect(year_, &QSpinBox::valueChanged, this, [this](int year) { OnYearChanged(year); });
  connect(months_, &QComboBox::currentIndexChanged, this, [this](int index) { OnMonthChanged(index); });
  connect(previous_, &QPushButton::clicked, this, [this] { map_->PreviousPage(); });
  connect(next_, &QPushButton::clicked, this, [this] { map_->NextPage(); });
  calendar_->onDayClicked = [this](int day) {
    restoring_.reset();
    OnDayClicked(day);
  };
  map_->onSelectionShown = [this](int hour, int minute) { OnSelectionShown(hour, minute); };
  map_->onMinuteChosen = [this](int hour, int minute, int channel) { OnMinuteChosen(hour, minute, channel); };
  map_->onEmptyMinute = [this](int hour, int minute) { SayNothingAt(hour, minute); };
}

playback::DiskBrowserWorker::Listener DiskDialog::Answers() {
  return {
      [this](const std::vector<std::string>& found) { ShowScanned(found); },
      [this](const playback::DiskLoad& load) { ShowLoaded(load); },
      [this](const playback::MonthSummary& summary) { ShowMonthSummary(summary); },
      [this](const playback::DaySummary& summary) { ShowDaySummary(summary); },
      [this](bool busy) { ShowBusy(busy); },
  };
}

// Enter closes the dialog with OK, as a dialog's default button would; a focused push button takes
// Enter itself.
void DiskDialog::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
    if (QWidget* focused = focusWidget(); focused && (focused == year_ || year_->isAncestorOf(focused))) {
      year_->interpretText();  // Enter takes the typed year
      return;
    }
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void DiskDialog::ResetDiskView() {
  disk_.reset();
  day_.reset();
  chosen_ = {};
  map_->Clear();
  map_->SetChannelCount(playback::LoadedDisk().channelCount);
  map_->setEnabled(true);
  calendar_->ClearMarks();
  start_->clear();
  end_->clear();
  current_->clear();
  channels_->clear();
  backup_->setEnabled(false);
}

// A busy cursor while a read runs; "Backup" waits for the reads, as the backup dialog uses the database.
void DiskDialog::ShowBusy(bool busy) {
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
  backup_->setEnabled(disk_ && !busy);
}

void DiskDialog::OnScan(bool quiet) {
  quietScan_ = quiet;
  ResetDiskView();
  disks_->clear();
  selectedDisk_ = 0;
  recover_->setEnabled(false);
  worker_.Scan();
}

void DiskDialog::ShowScanned(const std::vector<std::string>& found) {
  if (found.empty()) {
    restoring_.reset();
    if (!quietScan_) {
      ui_.MessageBox(settings::LocalizedText(settings::kFailed, "Failed.", settings_.UseJapaneseText()));
    }
    return;
  }
  disks_->addItem(QStringLiteral("-"));
  for (const std::string& path : found) {
    disks_->addItem(QString::fromStdString(path));
  }
  disks_->setCurrentIndex(0);
  if (restoring_) {
    const int n = disks_->findText(QString::fromStdString(restoring_->disk));
    if (n <= 0) {
      restoring_.reset();
      return;
    }
    disks_->setCurrentIndex(n);
    OnDiskSelected(n);
  }
}

// Choosing the selected disk again changes nothing; another one is read on the worker.
void DiskDialog::OnDiskSelected(int n) {
  const int item = n >= 1 && n < disks_->count() ? n : 0;
  if (item != 0 && item == selectedDisk_) {
    return;
  }
  selectedDisk_ = item;
  recover_->setEnabled(n >= 1);
  ResetDiskView();
  worker_.Select(item);
}

void DiskDialog::ShowLoaded(const playback::DiskLoad& load) {
  if (load.selection != playback::DiskBrowser::Selection::kLoaded) {
    restoring_.reset();
    if (load.selection == playback::DiskBrowser::Selection::kFailed) {
      ui_.MessageBox(load.message);
    }
    return;
  }
  disk_ = load.disk;
  start_->setText(Text(disk_->first));
  end_->setText(Text(disk_->last));
  channels_->setText(QString::number(disk_->channelCount));
  map_->SetChannelCount(disk_->channelCount);
  // The calendar opens on the month of the disk's last recording, or the month of the last time.
  if (!restoring_ || !ShowMonth(restoring_->year, restoring_->month)) {
    ShowMonth(disk_->last.Year(), disk_->last.Month());
  }
}

// Year and month as the person would set them; the calendar follows. False for a month out of range.
bool DiskDialog::ShowMonth(int year, int month) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) {
    return false;
  }
  const QSignalBlocker quietYear(year_);
  const QSignalBlocker quietMonths(months_);
  year_->setValue(year);
  months_->setCurrentIndex(month - 1);
  calendar_->SetMonth(year, month);
  RefreshCalendar();
  return true;
}

void DiskDialog::done(int result) {
  if (memory_ && disk_) {
    *memory_ = {disks_->currentText().toStdString(), calendar_->Year(), calendar_->Month(), calendar_->SelectedDay()};
  }
  QDialog::done(result);
}

void DiskDialog::OnYearChanged(int year) {
  restoring_.reset();
  if (year >= kFirstYear && year <= kLastYear) {
    calendar_->SetMonth(year, calendar_->Month());
    RefreshCalendar();
  }
}

void DiskDialog::OnMonthChanged(int index) {
  restoring_.reset();
  if (index >= 0) {
    calendar_->SetMonth(calendar_->Year(), index + 1);
    RefreshCalendar();
  }
}

// The marks wait for the month's summary, so that no day of another month can be clicked meanwhile.
void DiskDialog::RefreshCalendar() {
  if (!disk_) {
    return;
  }
  calendar_->ClearMarks();
  worker_.QueryMonth(calendar_->Year(), calendar_->Month());
}

void DiskDialog::ShowMonthSummary(const playback::MonthSummary& summary) {
  for (int day = 1; day <= 31; ++day) {
    calendar_->Mark(day, summary.month.cell(day).hasData != 0);
  }
  calendar_->update();
  if (!summary.message.empty()) {
    ui_.MessageBox(summary.message);
  }
  if (restoring_) {
    const int day = restoring_->day;
    restoring_.reset();
    if (day > 0) {
      OnDayClicked(day);
    }
  }
}

void DiskDialog::OnDayClicked(int day) {
  if (!calendar_->IsMarked(day)) {
    return;
  }
  selectedDay_ = day;
  calendar_->SetSelectedDay(day);
  map_->SetView(TimeMap::View::kHours);
  FillDay();
}

// The time map is disabled until the day's summary arrives.
void DiskDialog::FillDay() {
  if (!disk_) {
    return;
  }
  map_->setEnabled(false);
  worker_.QueryDay(calendar_->Year(), calendar_->Month(), selectedDay_);
}

void DiskDialog::ShowDaySummary(const playback::DaySummary& summary) {
  if (!disk_) {
    return;  // a day's answer comes only while its disk is loaded; kept safe all the same
  }
  day_ = summary.day;
  map_->Clear();
  for (int channel = 0; channel < disk_->channelCount; ++channel) {
    for (int hour = 0; hour < 24; ++hour) {
      for (int minute = 0; minute < 60; ++minute) {
        const recdb::DBDayCell& cell = day_->cell(channel, hour, minute);
        if (cell.hasData) {
          map_->SetCell(channel, hour, minute, cell.event & 0xF);
        }
      }
    }
  }
  map_->SetSelectedHour(map_->FirstColumnWithData());
  map_->setEnabled(true);
  map_->update();
  if (!summary.message.empty()) {
    ui_.MessageBox(summary.message);
  }
}

// The time under the selection, on the day the map shows (none before a day is loaded).
void DiskDialog::OnSelectionShown(int hour, int minute) {
  current_->setText(!day_ || day_->year() == 0
                        ? QString()
                        : QString::asprintf("%04d-%02d-%02d %02d:%02d", day_->year(), day_->month(), day_->day(),
                                            hour, minute));
}

void DiskDialog::OnMinuteChosen(int hour, int minute, int channel) {
  if (disk_ && day_) {
    if (const auto block = playback::BlockAtMinute(*day_, disk_->channelCount, hour, minute, channel)) {
      chosen_ = *block;
      accept();
      return;
    }
  }
  SayNothingAt(hour, minute);
}

void DiskDialog::SayNothingAt(int hour, int minute) {
  ui_.MessageBox(QString::asprintf("Nothing is recorded at %02d:%02d.", hour, minute).toStdString());
}

}  // namespace orvanto::ui
