/*
 * Lets the user carve recovered files from a disk into a folder through a CarveWorker, with
 * progress, a result summary and a list of the written files. Build creates the widgets and wires
 * the buttons. OnRecover collects a CarveRequest and starts the worker. The worker's listener
 * calls back into OnProgress and OnFinished. running_ is set by SetRunning and decides which
 * controls are enabled, whether Open works and whether closing is allowed. Open joins the chosen
 * file name to the folder of the last carve and closes the dialog with accept.
 */
#include "ui/RecoverDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <filesystem>

namespace orvanto::ui {
namespace {

// Resolution of the progress bar; each of the two phases fills half of it.
constexpr int kProgressSteps = 1000;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// What the carve found and wrote, in words.
QString Summary(const recovery::CarveResult& result, const QString& folder) {
  using recovery::GopStatus;
  QString text = QStringLiteral("%1 GOPs found: %2 reached by the disk's lists, %3 recovered, %4 damaged (left out). ")
                     .arg(result.gops.size())
                     .arg(result.Count(GopStatus::kIndexed))
                     .arg(result.Count(GopStatus::kRecovered))
                     .arg(result.Count(GopStatus::kDamaged));
  text += QStringLiteral("%1 files written to %2 with carve.json and SHA256SUMS.").arg(result.files.size()).arg(folder);
  // A non-negative endsAt means the scan found where the disk ends, and that block group is
  // reported.
  if (result.scan.endsAt >= 0) {
    text += QStringLiteral(" The disk ends in block group %1: what lies before it was carved.").arg(result.scan.endsInGroup);
  }
  if (!result.scan.unreadable.empty()) {
    text += QStringLiteral(" %1 data blocks could not be read and were passed over.").arg(result.scan.unreadable.size());
  }
  return text;
}

}  // namespace

RecoverDialog::RecoverDialog(platform::TaskQueue& tasks, platform::Ui& ui, std::string disk, const std::string& folder,
                             QWidget* parent)
    : QDialog(parent), ui_(ui), disk_(std::move(disk)) {
  setWindowTitle(QStringLiteral("Recover"));
  Build();
  folder_->setText(Text(folder));
  // The listener lambdas capture this, which is why the destructor resets the worker before the
  // dialog's members go away.
  worker_ = std::make_unique<recovery::CarveWorker>(
      tasks, recovery::CarveWorker::Listener{[this](recovery::CarvePhase p, double f) { OnProgress(p, f); },
                                             [this](const recovery::CarveResult& r) { OnFinished(r); }});
  // Sets the idle state: Stop is disabled, and Open is disabled because the file list is still
  // empty.
  SetRunning(false);
}

// The worker goes first: it stops the job and waits, and its posted tasks die with it.
RecoverDialog::~RecoverDialog() { worker_.reset(); }

std::string RecoverDialog::DefaultFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The folder name carries the current local time to the second, so runs in different seconds
  // propose different folders.
  return QDir(documents)
      .filePath(QStringLiteral("recovered-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))))
      .toStdString();
}

void RecoverDialog::Build() {
  auto* form = new QFormLayout;
  auto* disk = new QLabel(Text(disk_), this);
  disk->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(QStringLiteral("Disk:"), disk);
  auto* folderRow = new QHBoxLayout;
  folder_ = new QLineEdit(this);
  browse_ = new QPushButton(QStringLiteral("Browse..."), this);
  folderRow->addWidget(folder_);
  folderRow->addWidget(browse_);
  form->addRow(QStringLiteral("Folder:"), folderRow);
  all_ = new QCheckBox(QStringLiteral("Also write the GOPs the disk's lists still reach"), this);
  form->addRow(QString(), all_);

  progress_ = new QProgressBar(this);
  progress_->setRange(0, kProgressSteps);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  files_ = new QListWidget(this);

  auto* buttons = new QHBoxLayout;
  recover_ = new QPushButton(QStringLiteral("Recover"), this);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  open_ = new QPushButton(QStringLiteral("Open"), this);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  buttons->addStretch();
  for (QPushButton* button : {recover_, stop_, open_, close_}) {
    buttons->addWidget(button);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addWidget(files_);
  layout->addLayout(buttons);

  connect(browse_, &QPushButton::clicked, this, [this] {
    // The browser starts at the current text. A cancelled browse returns nothing and leaves the
    // field unchanged.
    if (const auto folder = ui_.BrowseForFolder("Folder for the recovered files", folder_->text().toStdString())) {
      folder_->setText(Text(*folder));
    }
  });
  connect(recover_, &QPushButton::clicked, this, [this] { OnRecover(); });
  // Stop only asks the worker to stop; the controls return to idle when OnFinished arrives.
  connect(stop_, &QPushButton::clicked, this, [this] { worker_->Stop(); });
  connect(open_, &QPushButton::clicked, this, [this] { OnOpen(); });
  connect(files_, &QListWidget::itemDoubleClicked, this, [this] { OnOpen(); });
  // Open depends on a current item, so its enabled state is re-evaluated whenever the selection
  // moves.
  connect(files_, &QListWidget::currentRowChanged, this, [this] { SetRunning(running_); });
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });
}

recovery::CarveRequest RecoverDialog::Request() const {
  recovery::CarveRequest request;
  request.disk = disk_;
  request.outDir = folder_->text().toStdString();
  request.all = all_->isChecked();
  return request;
}

void RecoverDialog::OnRecover() {
  const recovery::CarveRequest request = Request();
  // Only a completely empty field is refused; the worker judges any other text.
  if (request.outDir.empty()) {
    status_->setText(QStringLiteral("Choose a folder for the recovered files."));
    return;
  }
  files_->clear();
  progress_->setValue(0);
  status_->setText(QStringLiteral("Scanning the disk..."));
  // A non-zero result means the job did not start. running_ and written_ keep their previous
  // values, but the list has already been cleared.
  if (worker_->Begin(request) != 0) {
    status_->setText(QStringLiteral("The recovery cannot start."));
    return;
  }
  // written_ is set only once the job has started. Summary and OnOpen rely on it to name the
  // folder the files are in.
  written_ = request.outDir;
  SetRunning(true);
}

// Scanning fills the first half of the bar, writing the second.
void RecoverDialog::OnProgress(recovery::CarvePhase phase, double fraction) {
  const bool writing = phase == recovery::CarvePhase::kWriting;
  // The status text switches on the first writing report, while the bar is still in its first
  // half.
  if (writing && progress_->value() < kProgressSteps / 2) {
    status_->setText(QStringLiteral("Writing the recovered files..."));
  }
  // Example: scanning at 0.4 gives 200; writing at 0.4 gives 500 + 200 = 700.
  progress_->setValue(int((writing ? 0.5 : 0.0) * kProgressSteps + fraction * kProgressSteps / 2));
}

void RecoverDialog::OnFinished(const recovery::CarveResult& result) {
  using Status = recovery::CarveResult::Status;
  SetRunning(false);
  if (result.status == Status::kDone) {
    progress_->setValue(kProgressSteps);
    status_->setText(Summary(result, Text(written_)));
    for (const recovery::PlannedFile& file : result.files) {
      files_->addItem(Text(file.name));
    }
    // Selecting the first row fires currentRowChanged, whose handler re-runs SetRunning and so
    // enables Open.
    files_->setCurrentRow(files_->count() > 0 ? 0 : -1);
    return;
  }
  // A stopped or failed run leaves the bar where it last was.
  QString text = result.status == Status::kStopped ? QStringLiteral("Stopped.") : QStringLiteral("Failed: %1").arg(Text(result.error));
  if (!result.partFiles.empty()) {
    text += QStringLiteral(" %1 incomplete .part files are left in the folder.").arg(result.partFiles.size());
  }
  status_->setText(text);
}

void RecoverDialog::OnOpen() {
  if (running_ || !files_->currentItem()) {
    return;
  }
  // The item text is a file name relative to the folder the carve wrote into.
  chosen_ = (std::filesystem::path(written_) / files_->currentItem()->text().toStdString()).string();
  accept();
}

void RecoverDialog::SetRunning(bool running) {
  running_ = running;
  // Close is disabled as well while the job runs, so leaving the dialog goes through Stop.
  for (QWidget* w : std::initializer_list<QWidget*>{folder_, browse_, all_, recover_, close_}) {
    w->setEnabled(!running);
  }
  stop_->setEnabled(running);
  open_->setEnabled(!running && files_->currentItem() != nullptr);
}

// Closing while the job runs only asks it to stop; the dialog closes once it has.
void RecoverDialog::reject() {
  // Escape and the window's close button also come here, so while running they only stop the job.
  if (running_) {
    worker_->Stop();
    return;
  }
  QDialog::reject();
}

}  // namespace orvanto::ui
