// "Recover..." of the disk dialog: the button for a chosen disk (also one that does not load), and the
// carve run from the dialog on its worker thread, stopped or to its end, with a recovered file to open.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "DiskDialogDriver.h"
#include "UiTestSupport.h"
#include "foundation/Diagnostics.h"
#include "platform/ScriptedUi.h"
#include "platform_qt/QtTaskQueue.h"
#include "support/DiskImages.h"
#include "ui/DialogUnits.h"
#include "ui/DiskDialog.h"
#include "ui/RecoverDialog.h"

namespace orvanto::ui {
namespace {

// Members are built in declaration order: started_ comes first so the QApplication exists before
// any queue or widget, and loop_ precedes ui_, which is built from it. zone_ sets the time zone to
// UTC for each test.
class RecoverDialogTest : public ::testing::Test {
 protected:
  // Three groups of two channels, the first re-initialised over an older recording.
  std::string Image() {
    // The run in RunsOnItsWorkerAndOffersTheFilesToOpen expects this image to give one damaged
    // item left out and two files written.
    sample::DiskImageOptions disk;
    disk.groups = 3;
    disk.overwritten = 1;
    return test::WriteImage(dir_.File("disk.img"), disk);
  }

  // Until the job has reported its end (the worker posts it to the UI thread).
  static void WaitForTheEnd(RecoverDialog& dialog) {
    // The two-minute deadline keeps a job that never reports its end from hanging the test, so the
    // assertions after the wait fail instead. processEvents delivers the end the worker posted,
    // and the short sleep keeps the loop from spinning.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (dialog.Running() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  ui_test::QtStarted started_;
  test::ScopedTimeZone zone_{"UTC0"};
  test::TempDir dir_;
  foundation::diag::Capture diagnostics_;
  platform::QtTaskQueue loop_;
  platform::ScriptedUi ui_{loop_};
};

TEST_F(RecoverDialogTest, TheDiskDialogOffersItForAChosenDiskAlsoOneThatDoesNotLoad) {
  sample::DiskImageOptions disk;
  disk.groups = 1;
  const std::string image = test::WriteImage(dir_.File("disk.img"), disk);
  const test::V4Layout layout = test::LayoutOf(image);
  test::Poke(image, layout, layout.mi.blkGrpHdrPos(0) + 24, uint8_t(0));  // its only group marked unused
  settings::AppSettings settings;
  // The drive table lists only the written image, so after Scan row 1 is that image and row 0 is
  // no disk, as the closing Choose(0) shows by leaving ChosenDisk empty.
  DiskDialog dialog(std::make_unique<playback::DiskBrowser>(recdb::DriveTable({image}, dir_.File("no-block-devices")),
                                                            playback::TimeZoneFiles{dir_.File("none.csv"), dir_.File("none")}),
                    loop_, ui_, settings);
  ui_test::DiskDialogDriver driver(dialog);
  auto& recover = driver.Child<QPushButton>("recover");
  // The expected rectangle is given in dialog units and converted with the dialog's own font.
  EXPECT_EQ(recover.geometry(), DialogUnits(dialog.font()).Rect(186, 27, 48, 13));
  EXPECT_EQ(recover.text(), QStringLiteral("Recover..."));
  EXPECT_FALSE(recover.isEnabled());
  int requests = 0;
  dialog.onRecover = [&requests] { ++requests; };
  driver.Scan();
  EXPECT_FALSE(recover.isEnabled()) << "no disk chosen yet";
  driver.Choose(1);
  // The poked group keeps the browser from loading the disk and Backup stays disabled.
  EXPECT_FALSE(dialog.Browser().Loaded());
  EXPECT_FALSE(driver.BackupEnabled());
  ASSERT_TRUE(recover.isEnabled()) << "the disk's lists may be what is damaged";
  EXPECT_EQ(dialog.ChosenDisk(), image);
  QTest::mouseClick(&recover, Qt::LeftButton);
  EXPECT_EQ(requests, 1);
  driver.Choose(0);
  EXPECT_FALSE(recover.isEnabled());
  EXPECT_EQ(dialog.ChosenDisk(), "");
}

TEST_F(RecoverDialogTest, RunsOnItsWorkerAndOffersTheFilesToOpen) {
  const std::string image = Image();
  const std::string out = dir_.File("out");
  RecoverDialog dialog(loop_, ui_, image, out);
  EXPECT_FALSE(dialog.OpenButton().isEnabled());
  EXPECT_FALSE(dialog.StopButton().isEnabled());
  QTest::mouseClick(&dialog.RecoverButton(), Qt::LeftButton);
  // The click returns with the job still running on its worker: Stop is enabled and Recover
  // disabled until the end is reported.
  EXPECT_TRUE(dialog.Running());
  EXPECT_TRUE(dialog.StopButton().isEnabled());
  EXPECT_FALSE(dialog.RecoverButton().isEnabled());
  WaitForTheEnd(dialog);
  ASSERT_FALSE(dialog.Running());
  const std::string status = dialog.Status().text().toStdString();
  // The status is searched rather than compared because other text comes before this phrase.
  EXPECT_NE(status.find("recovered, 1 damaged (left out). 2 files written"), std::string::npos) << status;
  EXPECT_EQ(dialog.Progress().value(), dialog.Progress().maximum());
  ASSERT_EQ(dialog.Files().count(), 2);
  EXPECT_TRUE(std::filesystem::exists(out + "/SHA256SUMS"));
  // Open was disabled before the run; selecting row 1 must enable it, and clicking it accepts the
  // dialog with that file's path under out.
  dialog.Files().setCurrentRow(1);
  ASSERT_TRUE(dialog.OpenButton().isEnabled());
  QTest::mouseClick(&dialog.OpenButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ChosenFile(), out + "/" + dialog.Files().item(1)->text().toStdString());
  EXPECT_TRUE(std::filesystem::exists(dialog.ChosenFile()));
}

TEST_F(RecoverDialogTest, StopEndsTheJobAndSaysSo) {
  RecoverDialog dialog(loop_, ui_, Image(), dir_.File("out"));
  // The request is read from the check box, so checking it before the click sets all for this run.
  dialog.AllGops().setChecked(true);
  EXPECT_TRUE(dialog.Request().all);
  QTest::mouseClick(&dialog.RecoverButton(), Qt::LeftButton);
  // Stop is clicked with no events processed after the start; afterwards no file is listed, no
  // SHA256SUMS is written and Recover can be pressed again.
  QTest::mouseClick(&dialog.StopButton(), Qt::LeftButton);
  WaitForTheEnd(dialog);
  EXPECT_TRUE(dialog.Status().text().startsWith(QStringLiteral("Stopped."))) << dialog.Status().text().toStdString();
  EXPECT_EQ(dialog.Files().count(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out/SHA256SUMS")));
  EXPECT_TRUE(dialog.RecoverButton().isEnabled());
}

}  // namespace
}  // namespace orvanto::ui
