/*
 * Collects an evidence export request from the dialog's fields and runs it on an
 * evidence::EvidenceWorker, showing progress and the outcome in the dialog. Build lays out the
 * fields and wires the buttons; the constructor then makes the worker, whose listener calls
 * OnProgress and OnFinished back on this dialog. OnExport checks the typed times and the folder,
 * builds the request with Request and starts the worker. SetRunning locks the fields from a
 * successful start until OnFinished. While a job runs, reject and the Stop button only ask the
 * worker to stop.
 */
#include "ui/EvidenceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "evidence/Manifest.h"
#include "foundation/DateTime.h"

namespace orvanto::ui {

namespace {

// The progress bar's range: a worker fraction of 0.25 shows as 250 of 1000.
constexpr int kProgressSteps = 1000;
// Check boxes per grid row: channel 9 lands in row 1, column 1.
constexpr int kChannelColumns = 8;

// A date-time typed whole, digit over digit in a fixed form (a section-wise date-time edit took typed
// digits into the wrong sections).
QLineEdit* TimeEdit(int32_t seconds, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  // Every place is a required digit and blanks show as '_', so a half-typed field fails the sscanf
  // in TypedSeconds.
  edit->setInputMask(QStringLiteral("0000-00-00 00:00:00;_"));
  // Only the first 19 characters are kept, which fill the mask's YYYY-MM-DD hh:mm:ss places.
  edit->setText(QString::fromStdString(foundation::DateTime(seconds, 0).Text(false).substr(0, 19)));
  return edit;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The local time typed; nothing when the text is no date and time.
std::optional<int32_t> TypedSeconds(const QLineEdit& edit) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const std::string text = edit.text().toStdString();
  foundation::DateTime local;
  // All six numbers must parse and lie in range before DateTime::Set is tried; month 13 or minute
  // 60 returns nothing, and so does a refusal from Set itself.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6 ||
      month < 1 || month > 12 || day < 1 || day > foundation::DateTime::DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59 || !local.Set(year, month, day, hour, minute, second, 0, false)) {
    return std::nullopt;
  }
  return local.Seconds();
}

// "n forged frames in CAM-1, m in CAM-3", as verify reports them; empty when every watermark held.
QString ForgedText(const std::vector<evidence::ExportedFile>& files) {
  QStringList parts;
  for (const evidence::ExportedFile& file : files) {
    // Only files with at least one forged frame are named.
    if (const size_t forged = file.ledger.Forged().size(); forged > 0) {
      parts << QStringLiteral("%1 in %2").arg(forged).arg(Text(evidence::ChannelName(file.ledger.Channel())));
    }
  }
  // The text starts with a space because OnFinished appends it to its own sentence.
  return parts.isEmpty() ? QString() : QStringLiteral(" Forged frames (the watermark does not hold): %1.").arg(parts.join(QStringLiteral(", ")));
}

}  // namespace

EvidenceDialog::EvidenceDialog(platform::TaskQueue& tasks, platform::Ui& ui, const EvidenceDialogInput& input,
                               QWidget* parent)
    : QDialog(parent), ui_(ui), input_(input) {
  setWindowTitle(QStringLiteral("Export evidence"));
  Build(input);
  // The listener's callbacks call OnProgress and OnFinished on this dialog. The Stop button's
  // lambda, connected in Build, reads worker_ only when clicked, so the worker may be made after
  // it.
  worker_ = std::make_unique<evidence::EvidenceWorker>(
      tasks, evidence::EvidenceWorker::Listener{[this](double f) { OnProgress(f); },
                                                [this](const evidence::EvidenceResult& r) { OnFinished(r); }});
  // Enables the fields and disables Stop for the idle state.
  SetRunning(false);
}

// The worker goes first: it stops the job and waits, and its posted tasks die with it.
EvidenceDialog::~EvidenceDialog() { worker_.reset(); }

void EvidenceDialog::Build(const EvidenceDialogInput& input) {
  auto* form = new QFormLayout;
  source_ = new QLabel(Text(input.source), this);
  source_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(QStringLiteral("Recording:"), source_);
  from_ = TimeEdit(input.from, this);
  to_ = TimeEdit(input.to, this);
  form->addRow(QStringLiteral("From:"), from_);
  form->addRow(QStringLiteral("To:"), to_);

  auto* grid = new QGridLayout;
  // The count is clamped to 1..16 so that every box has its own bit in the 16-bit channel mask
  // that Request builds.
  for (int ch = 0; ch < std::clamp(input.channelCount, 1, 16); ++ch) {
    auto* box = new QCheckBox(Text(evidence::ChannelName(ch)), this);
    box->setChecked(true);
    grid->addWidget(box, ch / kChannelColumns, ch % kChannelColumns);
    channels_.push_back(box);
  }
  form->addRow(QStringLiteral("Cameras:"), grid);

  format_ = new QComboBox(this);
  // The item data, not the shown text, is what Request compares to choose the container.
  format_->addItem(QStringLiteral("MKV (sound kept lossless)"), QStringLiteral("mkv"));
  format_->addItem(QStringLiteral("MP4 (AAC sound)"), QStringLiteral("mp4"));
  form->addRow(QStringLiteral("Format:"), format_);

  auto* folderRow = new QHBoxLayout;
  folder_ = new QLineEdit(Text(input.folder), this);
  folder_->setMinimumWidth(folder_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);  // a whole path shows
  browse_ = new QPushButton(QStringLiteral("Browse..."), this);
  folderRow->addWidget(folder_);
  folderRow->addWidget(browse_);
  form->addRow(QStringLiteral("Folder:"), folderRow);

  progress_ = new QProgressBar(this);
  progress_->setRange(0, kProgressSteps);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* buttons = new QHBoxLayout;
  export_ = new QPushButton(QStringLiteral("Export"), this);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  buttons->addStretch();
  buttons->addWidget(export_);
  buttons->addWidget(stop_);
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addLayout(buttons);

  connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(export_, &QPushButton::clicked, this, [this] { OnExport(); });
  connect(stop_, &QPushButton::clicked, this, [this] { worker_->Stop(); });
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });
}

evidence::EvidenceRequest EvidenceDialog::Request() const {
  evidence::EvidenceRequest request;
  request.source = input_.source;
  // A time that does not parse becomes 0 here; OnExport checks both ends itself before it uses the
  // request.
  request.range = {TypedSeconds(*from_).value_or(0), TypedSeconds(*to_).value_or(0)};
  request.outDir = folder_->text().toStdString();
  request.channels = 0;
  for (size_t ch = 0; ch < channels_.size(); ++ch) {
    // Box ch sets bit ch: with boxes 0 and 2 checked the mask is 0b101, which is 5.
    if (channels_[ch]->isChecked()) request.channels = static_cast<uint16_t>(request.channels | (1u << ch));
  }
  request.format = format_->currentData().toString() == QStringLiteral("mp4") ? evidence::ContainerFormat::kMp4
                                                                              : evidence::ContainerFormat::kMkv;
  request.restrictedLabels = input_.restrictedLabels;
  return request;
}

bool EvidenceDialog::Running() const { return running_; }

void EvidenceDialog::OnBrowse() {
  if (const std::optional<std::string> folder = ui_.BrowseForFolder("Folder for the evidence files", folder_->text().toStdString())) {
    folder_->setText(Text(*folder));
  }
}

void EvidenceDialog::OnExport() {
  const evidence::EvidenceRequest request = Request();
  // Both ends are parsed again here because Request turns a bad time into 0.
  if (!TypedSeconds(*from_) || !TypedSeconds(*to_)) {
    status_->setText(QStringLiteral("Type the times as YYYY-MM-DD hh:mm:ss."));
    return;
  }
  if (request.outDir.empty()) {
    status_->setText(QStringLiteral("Choose a folder for the files."));
    return;
  }
  progress_->setValue(0);
  status_->setText(QStringLiteral("Exporting..."));
  // A nonzero answer means no job started, so the fields stay enabled.
  if (worker_->Export(request) != 0) {
    status_->setText(QStringLiteral("The export cannot start."));
    return;
  }
  SetRunning(true);
}

void EvidenceDialog::OnProgress(double fraction) {
  // The cast truncates: a fraction of 0.9995 shows as 999.
  progress_->setValue(static_cast<int>(fraction * kProgressSteps));
}

void EvidenceDialog::OnFinished(const evidence::EvidenceResult& result) {
  // Unlocks the fields first, so every outcome leaves the dialog ready for another export.
  SetRunning(false);
  using Status = evidence::EvidenceResult::Status;
  QString text;
  if (result.status == Status::kDone) {
    // Sets the bar full on success, whatever the last progress report was.
    progress_->setValue(kProgressSteps);
    text = QStringLiteral("%1 files written to %2 with manifest.json and SHA256SUMS.")
               .arg(result.exported.size())
               .arg(folder_->text());
    if (!result.damaged.empty()) {
      text += QStringLiteral(" %1 damaged GOPs were left out (see the manifest).").arg(result.damaged.size());
    }
    text += ForgedText(result.exported);
  } else {
    // Any status other than done or stopped is shown with the worker's error text.
    text = result.status == Status::kStopped ? QStringLiteral("Stopped.") : QStringLiteral("Failed: %1").arg(Text(result.error));
    if (!result.partFiles.empty()) {
      text += QStringLiteral(" %1 incomplete .part files are left in the folder.").arg(result.partFiles.size());
    }
  }
  status_->setText(text);
}

void EvidenceDialog::SetRunning(bool running) {
  running_ = running;
  // Close is disabled along with the fields while a job runs; Stop is the only button enabled
  // then.
  for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, format_, folder_, browse_, export_, close_}) {
    w->setEnabled(!running);
  }
  for (QCheckBox* box : channels_) {
    box->setEnabled(!running);
  }
  stop_->setEnabled(running);
}

// Closing while the job runs only asks it to stop; the dialog closes once it has.
void EvidenceDialog::reject() {
  if (running_) {
    // Escape and the window's close button reach this too, so they never close the dialog under a
    // running job.
    worker_->Stop();
    return;
  }
  QDialog::reject();
}

}  // namespace orvanto::ui
