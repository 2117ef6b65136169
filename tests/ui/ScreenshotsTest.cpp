// The pictures of docs/screenshots/, taken of real windows: run under xvfb-run with
// QT_QPA_PLATFORM=xcb and ORVANTO_SCREENSHOTS naming the folder to write (skipped without it).

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <string>

#include "DiskDialogDriver.h"
#include "ViewerHarness.h"
#include "support/DiskImages.h"
#include "ui/DiskDialog.h"

namespace orvanto::ui {
namespace {

using M = viewer::ViewerSession;
using viewer_test::Viewer;

class ScreenshotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("ORVANTO_SCREENSHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "ORVANTO_SCREENSHOTS names no folder";
    folder_ = folder;
  }
  // Saved as a PNG of at most 256 colours, which keeps a window to some tens of KiB.
  void Save(QWidget& window, const char* name) {
    QTest::qWait(300);
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    ASSERT_TRUE(shot.save(QString::fromStdString(folder_ + "/" + name), "PNG", 9)) << name;
  }

  std::string folder_;
};

// Twelve cameras of a 16-channel grid paused, then a click on the track: every pane at the new clock, or
// "No video".
TEST_F(ScreenshotsTest, GridAfterAPausedSeek) {
  Viewer v;
  v.dlg->OpenFile(viewer_test::WriteSample(v, 12, 40, 1748779200));
  v.dlg->show();
  v.Ticks(80);
  v.dlg->OnCommand(viewer::Command::kPause);
  v.Model().SeekTo(foundation::DateTime(1748779200 + 25, 0));
  v.Ticks(3);
  v.dlg->FollowModel();
  Save(*v.dlg, "grid-after-paused-seek.png");
}

// A recording over midnight: the slider's labels give the month and day.
TEST_F(ScreenshotsTest, SliderWithDates) {
  Viewer v;
  v.dlg->OpenFile(viewer_test::WriteSample(v, 4, 90, 1748822400 - 45));  // 2025-06-02 00:00 UTC, less 45 s
  v.dlg->show();
  v.Ticks(40);
  v.dlg->FollowModel();
  Save(*v.dlg, "slider-with-dates.png");
}

// The disk dialog made larger: the calendar and the time map take the room.
TEST_F(ScreenshotsTest, ResizedDiskDialog) {
  test::TempDir dir;
  sample::DiskImageOptions disk;
  disk.groups = 3;
  const std::string image = test::WriteImage(dir.File("disk.img"), disk);
  platform::QtTaskQueue loop;
  platform::ScriptedUi ui(loop);
  settings::AppSettings settings;
  DiskDialog dialog(std::make_unique<playback::DiskBrowser>(recdb::DriveTable({image}, dir.File("no-block-devices")),
                                                            playback::TimeZoneFiles{dir.File("none.csv"), dir.File("none")}),
                    loop, ui, settings);
  dialog.show();
  dialog.resize(dialog.size() * 3 / 2);
  ui_test::DiskDialogDriver driver(dialog);
  driver.Settle();
  driver.Choose(1);
  driver.ShowMonth(2025, 6);
  driver.ClickDay(1);
  Save(dialog, "disk-dialog-resized.png");
}

// An AVI export running: the red mark on its pane.
TEST_F(ScreenshotsTest, AviMark) {
  Viewer v;
  v.dlg->OpenFile(viewer_test::WriteSample(v, 4, 30, 1748779200));
  v.dlg->show();
  v.dlg->OnCommand(viewer::Command::kLayout1);
  v.Ticks(40);
  v.Model().RunCommand(viewer::Command::kAvi);
  v.Ticks(20);
  v.dlg->FollowModel();
  Save(*v.dlg, "avi-mark.png");
  v.Model().RunCommand(viewer::Command::kAvi);
}

}  // namespace
}  // namespace orvanto::ui
