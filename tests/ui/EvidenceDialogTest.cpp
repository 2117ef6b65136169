// The "Export evidence..." dialog: fields prefilled from the viewer, the request they make, an export
// run through it on its worker thread, and the menu item that opens it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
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
#include "support/TestSupport.h"
#include "ui/EvidenceDialog.h"

namespace orvanto::ui {
namespace {

// Seconds of a fixed start instant; every range and every expected time text below is an offset
// from it, read in UTC.
constexpr int32_t kStart = 1748779200;

// Each test builds one rig. Members start in declaration order, so Qt is up before the temp
// folder, the task queue and the scripted UI that is built on that queue.
struct DialogRig {
  ui_test::QtStarted started;
  test::TempDir dir;
  platform::QtTaskQueue loop;
  platform::ScriptedUi ui{loop};

  // Writes a sample recording to rec.backupdb in the temp folder and returns its path. A second
  // call overwrites the same file. A write failure is flagged but the path still comes back.
  std::string Recording(int channels, int seconds, int forgeEvery = 0) {
    sample::SampleOptions options;
    options.channels = channels;
    options.seconds = seconds;
    options.start = kStart;
    if (forgeEvery > 0) {
      // Forging is asked for only with codec 0; forgeEvery 7, for example, forges every seventh
      // frame.
      options.codec = 0;
      options.forgeEvery = forgeEvery;
    }
    sample::SampleSummary summary;
    std::string error;
    EXPECT_TRUE(sample::WriteBackupFile(dir.File("rec.backupdb"), options, summary, error)) << error;
    return dir.File("rec.backupdb");
  }
};

// Until the job has reported its end (the worker posts it to the UI thread).
void WaitForTheEnd(EvidenceDialog& dialog) {
  // The two-minute cap ends a hung job's wait instead of hanging the run; callers then check
  // Running themselves.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (dialog.Running() && std::chrono::steady_clock::now() < deadline) {
    // The worker's end is posted to this thread, so without pumping events Running would never
    // turn false.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(EvidenceDialogTest, FieldsMakeTheRequest) {
  DialogRig rig;
  // With the zone pinned, the shown texts do not depend on the host's zone.
  const test::ScopedTimeZone utc("UTC0");
  // Eight cameras from /r/x.backupdb, ten minutes, with restricted labels on; the fields are
  // prefilled from these values.
  EvidenceDialog dialog(rig.loop, rig.ui, {"/r/x.backupdb", kStart, kStart + 600, 8, "/out", true});
  EXPECT_EQ(dialog.From().text(), QStringLiteral("2025-06-01 12:00:00"));
  EXPECT_EQ(dialog.To().text(), QStringLiteral("2025-06-01 12:10:00"));
  EXPECT_EQ(dialog.Channel(7).text(), QStringLiteral("CAM-8"));
  EXPECT_FALSE(dialog.StopButton().isEnabled());
  dialog.Channel(1).setChecked(false);
  dialog.Format().setCurrentIndex(1);
  dialog.To().setText(QStringLiteral("2025-06-01 12:01:00"));
  const evidence::EvidenceRequest request = dialog.Request();
  EXPECT_EQ(request.source, "/r/x.backupdb");
  EXPECT_EQ(request.range.from, kStart);
  // The edited To text is one minute after the start, so the range ends at kStart + 60.
  EXPECT_EQ(request.range.to, kStart + 60);
  // All eight boxes give 0xFF; unchecking Channel(1), the second camera, clears bit 1: 0xFF &
  // ~0x02 = 0xFD.
  EXPECT_EQ(request.channels, 0xFD);
  EXPECT_EQ(request.format, evidence::ContainerFormat::kMp4);
  EXPECT_EQ(request.outDir, "/out");
  EXPECT_TRUE(request.restrictedLabels);
}

// What is typed is what is exported: each edit's text, keys and all, makes the range.
TEST(EvidenceDialogTest, TypedTimesMakeTheRange) {
  DialogRig rig;
  const test::ScopedTimeZone utc("UTC0");
  EvidenceDialog dialog(rig.loop, rig.ui, {"/r/x.backupdb", kStart, kStart + 600, 4, "/out", false});
  const struct {
    QLineEdit* edit;
    const char* typed;  // digits; the separators stand
  } cases[] = {
      {&dialog.From(), "20250601120030"},
      {&dialog.To(), "20250601120145"},
  };
  for (const auto& c : cases) {
    c.edit->setFocus();
    // The cursor goes to the start without selecting, so the typed digits overwrite from the first
    // position.
    c.edit->home(false);
    QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
  }
  EXPECT_EQ(dialog.From().text(), QStringLiteral("2025-06-01 12:00:30"));
  EXPECT_EQ(dialog.To().text(), QStringLiteral("2025-06-01 12:01:45"));
  const evidence::EvidenceRequest request = dialog.Request();
  // 12:00:30 is 30 seconds in, and 12:01:45 is 60 + 45 = 105.
  EXPECT_EQ(request.range.from, kStart + 30);
  EXPECT_EQ(request.range.to, kStart + 105);

  // A time that is none is said, and nothing starts.
  dialog.To().setText(QStringLiteral("2025-13-01 12:00:00"));
  // Month 13 does not parse, so Export only sets the status text.
  QTest::mouseClick(&dialog.ExportButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.Running());
  EXPECT_EQ(dialog.Status().text(), QStringLiteral("Type the times as YYYY-MM-DD hh:mm:ss."));
}

// The success says the forged frames each camera had, as verify does.
TEST(EvidenceDialogTest, TheSuccessSaysTheForgedFrames) {
  DialogRig rig;
  // One camera, three seconds, with every seventh frame forged.
  const std::string source = rig.Recording(1, 3, 7);
  EvidenceDialog dialog(rig.loop, rig.ui, {source, kStart, kStart + 10, 1, rig.dir.File("out"), false});
  QTest::mouseClick(&dialog.ExportButton(), Qt::LeftButton);
  WaitForTheEnd(dialog);
  EXPECT_NE(dialog.Status().text().indexOf(QStringLiteral("Forged frames (the watermark does not hold): ")), -1)
      << dialog.Status().text().toStdString();
  EXPECT_NE(dialog.Status().text().indexOf(QStringLiteral(" in CAM-1.")), -1) << dialog.Status().text().toStdString();
}

TEST(EvidenceDialogTest, ExportRunsOnItsWorkerAndReportsInTheDialog) {
  DialogRig rig;
  const std::string source = rig.Recording(2, 3);
  const std::string out = rig.dir.File("out");
  EvidenceDialog dialog(rig.loop, rig.ui, {source, kStart, kStart + 10, 2, out, false});
  QTest::mouseClick(&dialog.ExportButton(), Qt::LeftButton);
  // Running is already true right after the click, with no events processed, so the job starts
  // during the click itself.
  EXPECT_TRUE(dialog.Running());
  EXPECT_TRUE(dialog.StopButton().isEnabled());
  EXPECT_FALSE(dialog.ExportButton().isEnabled());
  WaitForTheEnd(dialog);
  ASSERT_FALSE(dialog.Running());
  // Each of the two cameras gives one file, so the status begins with "2 files written", 15
  // characters.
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
  // The evidence command is found by its data in the submenu of the popup's second action.
  for (QAction* action : popup.actions().at(1)->menu()->actions()) {
    if (action->data().toInt() == static_cast<int>(viewer::Command::kEvidence)) item = action;
  }
  ASSERT_NE(item, nullptr);
  // The harness opens no recording, as the empty source path shows, so the item stays disabled.
  EXPECT_FALSE(item->isEnabled());
  EXPECT_EQ(v.Model().Status().sourcePath, "");
}

}  // namespace
}  // namespace orvanto::ui
