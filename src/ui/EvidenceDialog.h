#pragma once
// "Export evidence...": the time range (prefilled from the position slider's range), the cameras, the
// container and the folder, then the export on a worker thread with a progress bar and Stop. The job is
// the one `orvanto-cli evidence` runs.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "evidence/EvidenceWorker.h"
#include "platform/Ui.h"

class QCheckBox;
class QComboBox;

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orvanto::ui {

struct EvidenceDialogInput {
  std::string source;     // the recording open in the viewer
  int32_t from = 0;       // stored UTC seconds
  int32_t to = 0;
  int channelCount = 16;  // check boxes shown
  std::string folder;     // proposed output folder
  bool restrictedLabels = false;
};

class EvidenceDialog : public QDialog {
 public:
  EvidenceDialog(platform::TaskQueue& tasks, platform::Ui& ui, const EvidenceDialogInput& input, QWidget* parent = nullptr);
  ~EvidenceDialog() override;

  // The request the fields make now.
  evidence::EvidenceRequest Request() const;
  bool Running() const;

  // The range's ends as typed: "YYYY-MM-DD hh:mm:ss", local time.
  QLineEdit& From() { return *from_; }
  QLineEdit& To() { return *to_; }
  QCheckBox& Channel(int ch) { return *channels_.at(static_cast<size_t>(ch)); }
  QComboBox& Format() { return *format_; }
  QLineEdit& Folder() { return *folder_; }
  QProgressBar& Progress() { return *progress_; }
  QPushButton& ExportButton() { return *export_; }
  QPushButton& StopButton() { return *stop_; }
  QLabel& Status() { return *status_; }

 protected:
  void reject() override;

 private:
  void Build(const EvidenceDialogInput& input);
  void OnBrowse();
  void OnExport();
  void OnProgress(double fraction);
  void OnFinished(const evidence::EvidenceResult& result);
  void SetRunning(bool running);

  platform::Ui& ui_;
  const EvidenceDialogInput input_;
  std::unique_ptr<evidence::EvidenceWorker> worker_;
  bool running_ = false;

  QLabel* source_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  std::vector<QCheckBox*> channels_;
  QComboBox* format_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* close_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace orvanto::ui
