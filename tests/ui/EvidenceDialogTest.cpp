// The "Export evidence..." dialog: fields prefilled from the viewer, the request they make, an export
// run through it on its worker thread, and the menu item that opens it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "ViewerHarness.h"
#include "sample/SampleRecording.h"
#include "ui/EvidenceDialog.h"

namespace orvanto::ui {
namespace {

constexpr int32_t kStart = 1748779200;

struct DialogRig {
  ui_test::QtStarted started;
  test::TempDir dir;
  platform::QtTaskQueue loop;
  platform::ScriptedUi ui{loop};

  std::string Recording(int channels, int seconds) {
    sample::SampleOptions options;
    options.channels = channels;
    options.seconds = seconds;
    options.start = kStart;
    sample::SampleSummary summary;
    std::string error;
    EXPECT_TRUE(sample::WriteBackupFile(dir.File("rec.backupdb"), options, summary, error)) << error;
    return dir.File("rec.backupdb");
  }
};

// Until the job has reported its end (the worker posts it to the UI thread).
void WaitForTheEnd(EvidenceDialog& dialog) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (dialog.Running() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(EvidenceDialogTest, FieldsMakeTheRequest) {
  DialogRig rig;
  EvidenceDialog dialog(rig.loop, rig.ui, {"/r/x.backupdb", kStart, kStart + 600, 8, "/out", true});
  EXPECT_EQ(dialog.From().dateTime().toSecsSinceEpoch(), kStart);
  EXPECT_EQ(dialog.To().dateTime().toSecsSinceEpoch(), kStart + 600);
  EXPECT_EQ(dialog.Channel(7).text(), QStringLiteral("CAM-8"));
  EXPECT_FALSE(dialog.StopButton().isEnabled());
  dialog.Channel(1).setChecked(false);
  dialog.Format().setCurrentIndex(1);
  dialog.To().setDateTime(QDateTime::fromSecsSinceEpoch(kStart + 60));
  const evidence::EvidenceRequest request = dialog.Request();
  EXPECT_EQ(request.source, "/r/x.backupdb");
  EXPECT_EQ(request.range.from, kStart);
  EXPECT_EQ(request.range.to, kStart + 60);
  EXPECT_EQ(request.channels, 0xFD);
  EXPECT_EQ(request.format, evidence::ContainerFormat::kMp4);
  EXPECT_EQ(request.outDir, "/out");
  EXPECT_TRUE(request.restrictedLabels);
}

TEST(EvidenceDialogTest, ExportRunsOnItsWorkerAndReportsInTheDialog) {
  DialogRig rig;
  const std::string source = rig.Recording(2, 3);
  const std::string out = rig.dir.File("out");
  EvidenceDialog dialog(rig.loop, rig.ui, {source, kStart, kStart + 10, 2, out, false});
  QTest::mouseClick(&dialog.ExportButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog.Running());
  EXPECT_TRUE(dialog.StopButton().isEnabled());
  EXPECT_FALSE(dialog.ExportButton().isEnabled());
  WaitForTheEnd(dialog);
  ASSERT_FALSE(dialog.Running());
  EXPECT_EQ(dialog.Status().text().left(15), QStringLiteral("2 files written")) << dialog.Status().text().toStdString();
  EXPECT_EQ(dialog.Progress().value(), dialog.Progress().maximum());
  EXPECT_TRUE(std::filesystem::exists(out + "/manifest.json"));
  EXPECT_TRUE(std::filesystem::exists(out + "/SHA256SUMS"));
  EXPECT_TRUE(dialog.ExportButton().isEnabled());

  // Again into the same folder: refused, said in the dialog.
  QTest::mouseClick(&dialog.ExportButton(), Qt::LeftButton);
  WaitForTheEnd(dialog);
  EXPECT_TRUE(dialog.Status().text().startsWith(QStringLiteral("Failed: "))) << dialog.Status().text().toStdString();
}

TEST(EvidenceDialogTest, TheMenuItemWaitsForARecording) {
  viewer_test::Viewer v;
  QMenu& popup = v.dlg->PrepareContextMenu();
  QAction* item = nullptr;
  for (QAction* action : popup.actions().at(1)->menu()->actions()) {
    if (action->data().toInt() == MainWindow::kEvidenceCommand) item = action;
  }
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
  EXPECT_EQ(v.Model().SourcePath(), "");
}

}  // namespace
}  // namespace orvanto::ui
