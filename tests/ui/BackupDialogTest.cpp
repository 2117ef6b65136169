// The "Backup" dialog over a disk image: the search and its rows, the size that follows the check
// marks, the copy into the chosen folder, the keys that must not close it, and closing it mid-copy.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <thread>

#include "ViewerHarness.h"
#include "diskbackup/DiskBackupTestSupport.h"
#include "recdb/BackupPair.h"
#include "ui/BackupDialog.h"

namespace orvanto::ui {
namespace {

struct BackupRig {
  BackupRig() : image(test::MakeDiskImage(dir, "disk.img", 4, 3)), database(test::LoadDatabase<recdb::V4>(dir, image)) {}

  BackupDialogInput Input() {
    const auto& groups = database->blkGrpHdrList();
    return {foundation::DateTime(int32_t(groups.front().start), 0), foundation::DateTime(int32_t(groups.back().end), 0),
            database.get(), dir.File("start")};
  }

  test::ScopedTimeZone utc{"UTC0"};
  ui_test::QtStarted started;
  test::TempDir dir;
  platform::QtTaskQueue loop;
  platform::ScriptedUi ui{loop};
  std::string image;
  std::unique_ptr<recdb::v4::DB> database;
};

// Until the worker's end has reached the dialog.
void WaitForTheEnd(BackupDialog& dialog) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (dialog.Running() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool Checked(BackupDialog& dialog, int row) { return dialog.Rows().item(row, 0)->checkState() == Qt::Checked; }

void DoubleClick(BackupDialog& dialog, int row, int column) {
  emit dialog.Rows().cellDoubleClicked(row, column);
}

TEST(BackupDialogTest, SearchAllListsEveryGroupCheckedAndTheSizeFollowsTheChecks) {
  BackupRig rig;
  BackupDialog dialog(rig.loop, rig.ui, rig.Input());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Backup"));
  EXPECT_EQ(dialog.StartTime().displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  EXPECT_FALSE(dialog.StartButton().isEnabled());
  dialog.StartTime().setDateTime(dialog.EndTime().dateTime());  // "Search All" widens it again

  QTest::mouseClick(&dialog.SearchAllButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.SearchButton().isEnabled());
  EXPECT_TRUE(dialog.StopButton().isEnabled());
  WaitForTheEnd(dialog);
  EXPECT_TRUE(rig.ui.MessageTexts().empty());  // the rows say what was found; no box
  ASSERT_EQ(dialog.Rows().rowCount(), 3);
  EXPECT_EQ(dialog.Rows().item(0, 1)->text().toStdString(),
            foundation::DateTime(int32_t(rig.database->blkGrpHdrList()[0].start), 0).Text(false));
  EXPECT_EQ(dialog.SizeText().text(), QStringLiteral("384"));
  EXPECT_EQ(dialog.Progress().value(), 0);
  EXPECT_TRUE(dialog.StartButton().isEnabled());

  for (int row = 0; row < 3; ++row) dialog.Rows().item(row, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(dialog.SizeText().text(), QStringLiteral("0"));
  EXPECT_FALSE(dialog.StartButton().isEnabled());

  DoubleClick(dialog, 1, 0);  // the check box column: a double click there does nothing more
  EXPECT_FALSE(Checked(dialog, 1));
  DoubleClick(dialog, 1, 2);
  EXPECT_TRUE(Checked(dialog, 1));
  EXPECT_EQ(dialog.SizeText().text(), QStringLiteral("128"));
  EXPECT_TRUE(dialog.StartButton().isEnabled());
}

TEST(BackupDialogTest, ARangeWithoutRecordingsSaysNoData) {
  BackupRig rig;
  BackupDialog dialog(rig.loop, rig.ui, rig.Input());
  const QDateTime before = dialog.StartTime().dateTime().addDays(-3);
  dialog.StartTime().setDateTime(before);
  dialog.EndTime().setDateTime(before.addSecs(60));
  QTest::mouseClick(&dialog.SearchButton(), Qt::LeftButton);
  WaitForTheEnd(dialog);
  EXPECT_EQ(rig.ui.MessageTexts(), std::vector<std::string>{"No Data!"});
  EXPECT_EQ(dialog.Rows().rowCount(), 0);
  EXPECT_FALSE(dialog.StartButton().isEnabled());
  EXPECT_TRUE(dialog.SearchButton().isEnabled());
}

// Two of three rows: the folder chooser asks where, starting in the start folder; the folder, which does
// not exist yet, is made; four verified files and their sums arrive there; "Backup done." and the bar full.
TEST(BackupDialogTest, StartCopiesTheCheckedRowsIntoTheChosenFolder) {
  BackupRig rig;
  BackupDialog dialog(rig.loop, rig.ui, rig.Input());
  QTest::mouseClick(&dialog.SearchAllButton(), Qt::LeftButton);
  WaitForTheEnd(dialog);
  dialog.Rows().item(1, 0)->setCheckState(Qt::Unchecked);

  QTest::mouseClick(&dialog.StartButton(), Qt::LeftButton);  // cancelled chooser: nothing starts
  EXPECT_FALSE(dialog.Running());
  const std::string out = rig.dir.File("out/typed");
  rig.ui.ScriptAnswer(out);
  QTest::mouseClick(&dialog.StartButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.SearchButton().isEnabled());
  WaitForTheEnd(dialog);

  const auto requests = rig.ui.Requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0].text, "Select a folder to save the backup files.");
  EXPECT_EQ(requests[0].initialFolder, rig.dir.File("start"));
  EXPECT_EQ(requests[1].initialFolder, rig.dir.File("start"));
  EXPECT_EQ(rig.ui.MessageTexts(), (std::vector<std::string>{"Backup done."}));
  const auto& groups = rig.database->blkGrpHdrList();
  const std::vector<std::string> names = test::Names(out);
  for (const size_t row : {size_t(0), size_t(2)}) {
    for (const char* ext : {"dat", "idx"}) {
      const std::string name = recdb::BackupPairPath("", 0, groups[row].blkGrpNo, ext).substr(1);
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
  }
  EXPECT_EQ(names.size(), 5u);  // and SHA256SUMS
  EXPECT_TRUE(test::SumsCheck(out));
  EXPECT_EQ(dialog.Progress().value(), 100);
  EXPECT_TRUE(dialog.SearchButton().isEnabled());
}

// Enter and Escape leave the dialog open; closing it during a copy stops the copy, waits for it and
// shows nothing; no complete-looking pair is left.
TEST(BackupDialogTest, KeysDoNotCloseItAndClosingStopsTheCopyQuietly) {
  BackupRig rig;
  BackupDialog dialog(rig.loop, rig.ui, rig.Input());
  dialog.show();
  for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(&dialog, Qt::Key(key));
    EXPECT_TRUE(dialog.isVisible()) << key;
  }
  QTest::mouseClick(&dialog.SearchAllButton(), Qt::LeftButton);
  WaitForTheEnd(dialog);
  const std::string out = rig.dir.File("out");
  std::filesystem::create_directories(out);
  rig.ui.ScriptAnswer(out);
  QTest::mouseClick(&dialog.StartButton(), Qt::LeftButton);
  ASSERT_TRUE(dialog.Running());
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.Running());
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(rig.ui.MessageTexts().empty());
  for (const std::string& name : test::Names(out)) {
    EXPECT_TRUE(name.ends_with(".part") || name == "SHA256SUMS") << name;
  }
}

}  // namespace
}  // namespace orvanto::ui
