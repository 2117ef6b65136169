#include "ui/BackupDialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <utility>

#include "diskbackup/Messages.h"
#include "ui/DialogUnits.h"

namespace orvanto::ui {
namespace {

constexpr char kFolderTitle[] = "Select a folder to save the backup files.";

QDateTime LocalDateTime(const foundation::DateTime& time) {
  return QDateTime::fromSecsSinceEpoch(time.Seconds());
}

foundation::DateTime FromPicker(const QDateTimeEdit& picker) {
  return foundation::DateTime(static_cast<int32_t>(picker.dateTime().toSecsSinceEpoch()), 0);
}

QTableWidgetItem* TextItem(uint32_t seconds) {
  auto* item = new QTableWidgetItem(QString::fromStdString(foundation::DateTime(int32_t(seconds), 0).Text(false)));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

BackupDialog::BackupDialog(platform::TaskQueue& tasks, platform::Ui& ui, const BackupDialogInput& input,
                           QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      input_(input),
      folder_(input.folder),
      owner_(tasks),
      posted_(*this, [this](std::function<void()> task) { owner_.Post(std::move(task)); }),
      searcher_(std::make_unique<diskbackup::BackupSearch>(input.database, posted_)),
      copier_(std::make_unique<diskbackup::BackupCopy>(input.database, posted_)) {
  setWindowTitle(QStringLiteral("Backup"));
  Build();
  Connect();
  EnableControls(true);
}

BackupDialog::~BackupDialog() {
  copier_.reset();
  searcher_.reset();
}

// Every control at its place in the dialog template, in dialog units of the dialog's font.
void BackupDialog::Build() {
  const DialogUnits units(font());
  setFixedSize(units.Size(339, 383));
  const auto place = [&](QWidget* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(units.Rect(x, y, w, h));
  };
  const auto label = [&](const char* text, const char* name, int x, int y, int w, int h, bool framed) {
    auto* widget = new QLabel(QString::fromLatin1(text), this);
    if (framed) widget->setFrameShape(QFrame::Box);
    place(widget, name, x, y, w, h);
    return widget;
  };
  const auto button = [&](const char* text, const char* name, int x, int y, int w, int h) {
    auto* widget = new QPushButton(QString::fromLatin1(text), this);
    widget->setAutoDefault(false);  // Enter starts nothing and closes nothing
    place(widget, name, x, y, w, h);
    return widget;
  };
  const auto picker = [&](const char* name, int y, const foundation::DateTime& time) {
    auto* widget = new QDateTimeEdit(LocalDateTime(time), this);
    widget->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    place(widget, name, 63, y, 160, 15);
    return widget;
  };

  label("StartTime", "startLabel", 11, 11, 47, 15, true);
  label("EndTime", "endLabel", 11, 29, 47, 15, true);
  startTime_ = picker("startTime", 11, input_.first);
  endTime_ = picker("endTime", 29, input_.last);
  daylight_ = new QCheckBox(QStringLiteral("Daylight"), this);
  place(daylight_, "daylight", 228, 11, 39, 15);
  // Nothing stands right of it: the box may grow to show its whole text where the font needs more room.
  daylight_->resize(std::max(daylight_->width(), daylight_->sizeHint().width()), daylight_->height());
  search_ = button("Search", "search", 226, 29, 50, 15);
  searchAll_ = button("Search All", "searchAll", 279, 29, 50, 15);

  rows_ = new QTableWidget(0, 3, this);
  rows_->setHorizontalHeaderLabels({QString(), QStringLiteral("StartTime"), QStringLiteral("EndTime")});
  rows_->setShowGrid(true);
  rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rows_->verticalHeader()->hide();
  // The template's column widths in pixels, the time columns widened to their text where the font needs it.
  const int timeWidth = std::max(100, fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00.000")) + 12);
  rows_->setColumnWidth(0, 21);
  rows_->setColumnWidth(1, timeWidth);
  rows_->setColumnWidth(2, timeWidth);
  place(rows_, "rows", 63, 47, 265, 271);

  label("Size", "sizeLabel", 11, 321, 47, 15, false);
  size_ = label("", "size", 63, 321, 238, 15, true);
  label("MiB", "mbLabel", 306, 321, 22, 15, false);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  place(progress_, "progress", 63, 339, 265, 14);
  start_ = button("Start", "start", 225, 357, 50, 15);
  stop_ = button("Stop", "stop", 278, 357, 50, 15);
}

void BackupDialog::Connect() {
  connect(search_, &QPushButton::clicked, this, [this] { OnSearch(); });
  connect(searchAll_, &QPushButton::clicked, this, [this] { OnSearchAll(); });
  connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
  // A click on a row's check box toggles it (the table does that); the size and "Start" follow.
  connect(rows_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == 0) OnRowChanged();
  });
  connect(rows_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { OnRowDoubleClicked(row, column); });
}

// The list, the pickers, "Daylight", "Search" and "Search All"; "Start" only with rows checked. "Stop"
// stays enabled.
void BackupDialog::EnableControls(bool on) {
  for (QWidget* widget : std::initializer_list<QWidget*>{rows_, startTime_, endTime_, daylight_, search_, searchAll_}) {
    widget->setEnabled(on);
  }
  start_->setEnabled(on && CheckedMegabytes() > 0);
}

uint32_t BackupDialog::CheckedMegabytes() const {
  uint32_t megabytes = 0;
  for (int row = 0; row < rows_->rowCount(); ++row) {
    if (rows_->item(row, 0)->checkState() == Qt::Checked) megabytes += diskbackup::kMegabytesPerRow;
  }
  return megabytes;
}

void BackupDialog::OnSearch() {
  rows_->setRowCount(0);
  size_->clear();
  progress_->setValue(0);
  found_.clear();
  searcher_->Prepare(FromPicker(*startTime_), FromPicker(*endTime_), daylight_->isChecked());
  if (searcher_->Start() != 0) {
    ui_.MessageBox("Failed.", "no worker thread could be started for the search");
    return;
  }
  running_ = Work::kSearch;
  EnableControls(false);
}

void BackupDialog::OnSearchAll() {
  startTime_->setDateTime(LocalDateTime(input_.first));
  endTime_->setDateTime(LocalDateTime(input_.last));
  OnSearch();
}

void BackupDialog::OnRowChanged() {
  const uint32_t megabytes = CheckedMegabytes();
  size_->setText(QString::number(megabytes));
  start_->setEnabled(running_ == Work::kNone && megabytes > 0);
}

// Columns 1 and 2 toggle the row as a click on its check box does; column 0 is the check box itself.
void BackupDialog::OnRowDoubleClicked(int row, int column) {
  if (column != 1 && column != 2) return;
  QTableWidgetItem* box = rows_->item(row, 0);
  box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void BackupDialog::OnStart() {
  std::vector<diskbackup::Row> chosen;
  for (int row = 0; row < rows_->rowCount(); ++row) {
    if (rows_->item(row, 0)->checkState() == Qt::Checked) chosen.push_back(found_.at(size_t(row)));
  }
  if (chosen.empty()) return;
  const std::optional<std::string> folder = ui_.BrowseForFolder(kFolderTitle, folder_);
  if (!folder) return;
  folder_ = *folder;
  copier_->Prepare(std::move(chosen), folder_);
  if (copier_->Start() != 0) {
    ui_.MessageBox(std::string(diskbackup::text::kBackupFailed), "no worker thread could be started for the copy");
    return;
  }
  running_ = Work::kCopy;
  progress_->setValue(0);
  EnableControls(false);
}

void BackupDialog::OnStop() {
  searcher_->Stop();
  copier_->Stop();
}

// Closing while a worker runs stops it and waits for it (a piece of one block at most); its end is then
// not shown.
void BackupDialog::OnClose() {
  closing_ = true;
  searcher_->Stop();
  copier_->Stop();
  searcher_->Join();
  copier_->Join();
  running_ = Work::kNone;
  QDialog::reject();
}

void BackupDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();  // neither key closes the dialog
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void BackupDialog::reject() { OnClose(); }

void BackupDialog::RowListed(const diskbackup::Row& row, uint32_t /*sizeMegabytes*/) {
  found_.push_back(row);
  const QSignalBlocker quiet(rows_);  // a listed row is checked without counting as a click
  const int at = rows_->rowCount();
  rows_->insertRow(at);
  auto* box = new QTableWidgetItem;
  box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  box->setCheckState(Qt::Checked);
  rows_->setItem(at, 0, box);
  rows_->setItem(at, 1, TextItem(row.start));
  rows_->setItem(at, 2, TextItem(row.end));
  size_->setText(QString::number(CheckedMegabytes()));
}

void BackupDialog::Progress(int percent) { progress_->setValue(percent); }

void BackupDialog::GroupCopied(const diskbackup::CopiedGroup& /*group*/) {}

void BackupDialog::Finished(const diskbackup::Outcome& outcome) {
  const Work finished = std::exchange(running_, Work::kNone);
  if (closing_) return;
  EnableControls(true);
  // A search that listed rows says so by its rows; its bar goes back. A copy keeps its bar where it ended.
  if (finished == Work::kSearch && outcome.ok) {
    progress_->setValue(0);
    return;
  }
  ui_.MessageBox(outcome.text, outcome.reason);
}

}  // namespace orvanto::ui
