// The disk dialog on generated disk images: the scan, choosing a disk, browsing its months and days,
// choosing a minute, Enter, damaged disks, and a drive that does not answer.

#include <gtest/gtest.h>

#include <QResizeEvent>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <memory>

#include "DiskDialogDriver.h"
#include "support/DiskImages.h"
#include "UiTestSupport.h"
#include "settings/LocaleEnvironment.h"
#include "foundation/Diagnostics.h"
#include "platform/ScriptedUi.h"
#include "platform_qt/QtTaskQueue.h"
#include "support/Gate.h"
#include "recdb/DBReader.h"
#include "ui/DialogUnits.h"
#include "ui/DiskDialog.h"
#include "ui/RecordingCalendar.h"
#include "ui/TimeMap.h"

namespace orvanto::ui {

namespace {

class DiskDialogTest : public ::testing::Test {
 protected:
  // The dialog over the images, once it has listed them (and shown again what memory holds).
  DiskDialog& Dialog(std::vector<std::string> images, DiskDialog::Memory* memory = nullptr) {
    return DialogOver(std::make_unique<playback::DiskBrowser>(Drives(std::move(images)), Zones()), memory);
  }
  DiskDialog& DialogOver(std::unique_ptr<playback::DiskBrowser> browser, DiskDialog::Memory* memory = nullptr) {
    dialog_ = std::make_unique<DiskDialog>(std::move(browser), loop_, ui_, settings_, nullptr, memory);
    Driver().Settle();
    return *dialog_;
  }
  recdb::DriveTable Drives(std::vector<std::string> images) {
    return recdb::DriveTable(std::move(images), dir_.File("no-block-devices"));
  }
  playback::TimeZoneFiles Zones() { return {dir_.File("none.csv"), dir_.File("none")}; }

  ui_test::DiskDialogDriver Driver() { return ui_test::DiskDialogDriver(*dialog_); }
  QComboBox& Disks() { return Driver().Disks(); }
  QString Text(const char* label) { return Driver().Text(label); }
  bool BackupEnabled() { return Driver().BackupEnabled(); }
  void Scan() { Driver().Scan(); }
  void Choose(int n) { Driver().Choose(n); }
  void ShowMonth(int year, int month) { Driver().ShowMonth(year, month); }
  void ClickDay(int day) { Driver().ClickDay(day); }
  void DoubleClickMap(int column, int row) { Driver().DoubleClickMap(column, row); }
  template <class T>
  T& Child(const char* name) {
    return Driver().Child<T>(name);
  }
  bool MapHasData() {
    for (int hour = 0; hour < 24; ++hour) {
      if (dialog_->Map().HourValue(0, hour) != TimeMap::kNoData) return true;
    }
    return false;
  }
  bool AnyDayMarked() {
    for (int day = 1; day <= 31; ++day) {
      if (dialog_->Calendar().IsMarked(day)) return true;
    }
    return false;
  }

  ui_test::QtStarted started_;
  test::ScopedTimeZone zone_{"UTC0"};
  test::ScopedLocaleEnvironment locale_{"C", nullptr, "C"};
  test::TempDir dir_;
  foundation::diag::Capture diagnostics_;
  platform::QtTaskQueue loop_;
  platform::ScriptedUi ui_{loop_};
  settings::AppSettings settings_;
  std::unique_ptr<DiskDialog> dialog_;
};

TEST_F(DiskDialogTest, ControlsSitAtTheirTemplatePlaces) {
  DiskDialog& dialog = Dialog({});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Disk"));
  const orvanto::ui::DialogUnits units(dialog.font());
  EXPECT_EQ(dialog.size(), units.Size(294, 249));  // the smallest: it may grow
  const struct {
    const char* name;
    QRect rect;
  } places[] = {
      {"Disk", units.Rect(11, 11, 20, 13)},         {"disks", units.Rect(34, 11, 200, 13)},
      {"scan", units.Rect(237, 11, 47, 13)},        {"backup", units.Rect(237, 27, 47, 13)},
      {"year", units.Rect(11, 29, 65, 14)},         {"months", units.Rect(106, 29, 56, 14)},
      {"Max Channel", units.Rect(165, 45, 47, 12)}, {"channels", units.Rect(214, 45, 70, 12)},
      {"calendar", units.Rect(11, 47, 151, 101)},   {"Start", units.Rect(165, 58, 21, 12)},
      {"start", units.Rect(165, 69, 119, 12)},      {"End", units.Rect(165, 82, 21, 12)},
      {"end", units.Rect(165, 93, 119, 12)},        {"Current", units.Rect(165, 124, 29, 12)},
      {"current", units.Rect(165, 136, 119, 12)},   {"timeMap", units.Rect(11, 152, 257, 87)},
      {"previousPage", units.Rect(271, 152, 14, 42)}, {"nextPage", units.Rect(271, 197, 14, 42)},
  };
  for (const auto& place : places) {
    EXPECT_EQ(Child<QWidget>(place.name).geometry(), place.rect) << place.name;
  }
  EXPECT_FALSE(BackupEnabled());
  auto& year = Child<QSpinBox>("year");
  EXPECT_EQ(year.minimum(), 1980);
  EXPECT_EQ(year.maximum(), 2099);
  EXPECT_TRUE(year.wrapping());
  EXPECT_EQ(year.value(), dialog.Calendar().Year());
  EXPECT_EQ(Child<QComboBox>("months").count(), 12);
  EXPECT_EQ(Child<QComboBox>("months").currentIndex(), dialog.Calendar().Month() - 1);
}

// Larger than the template (its size is the smallest), the calendar and the time map take the room.
TEST_F(DiskDialogTest, GrowsWithTheCalendarAndTheTimeMap) {
  DiskDialog& dialog = Dialog({});
  const orvanto::ui::DialogUnits units(dialog.font());
  EXPECT_EQ(dialog.minimumSize(), units.Size(294, 249));
  dialog.resize(dialog.size() + QSize(400, 300));
  QResizeEvent event(dialog.size(), dialog.minimumSize());
  QCoreApplication::sendEvent(&dialog, &event);
  EXPECT_EQ(Child<QWidget>("calendar").geometry(), units.Rect(11, 47, 151, 101).adjusted(0, 0, 200, 150));
  EXPECT_EQ(Child<QWidget>("timeMap").geometry(), units.Rect(11, 152, 257, 87).translated(0, 150).adjusted(0, 0, 400, 150));
  EXPECT_EQ(Child<QWidget>("scan").geometry(), units.Rect(237, 11, 47, 13).translated(400, 0));
  EXPECT_EQ(Child<QWidget>("start").geometry(), units.Rect(165, 69, 119, 12).translated(200, 0).adjusted(0, 0, 200, 0));
}

// A disk image given is listed without "Scan"; a loaded disk shows the month of its last recording; on
// opening again the dialog shows the disk, the month and the day chosen before, the day highlighted.
TEST_F(DiskDialogTest, ImagesAreListedAtOnceAndTheDialogRemembersDiskMonthAndDay) {
  sample::DiskImageOptions disk;
  disk.groups = 3;
  disk.days = 90;  // the last recording months after the first
  const std::string image = test::WriteImage(dir_.File("disk.img"), disk);
  DiskDialog::Memory memory;
  DiskDialog& dialog = Dialog({image}, &memory);
  ASSERT_EQ(Disks().count(), 2);
  EXPECT_EQ(Disks().itemText(1).toStdString(), image);
  Choose(1);
  ASSERT_TRUE(BackupEnabled());
  const foundation::DateTime last = dialog.Browser().LastRecorded();
  EXPECT_EQ(dialog.Calendar().Year(), last.Year());
  EXPECT_EQ(dialog.Calendar().Month(), last.Month());
  EXPECT_EQ(Child<QComboBox>("months").currentIndex(), last.Month() - 1);
  EXPECT_TRUE(dialog.Calendar().IsMarked(last.Day()));

  ShowMonth(2025, 6);
  ClickDay(1);
  EXPECT_EQ(dialog.Calendar().SelectedDay(), 1);
  dialog.reject();
  EXPECT_EQ(memory.disk, image);
  EXPECT_EQ(memory.month, 6);
  EXPECT_EQ(memory.day, 1);

  DiskDialog& again = Dialog({image}, &memory);
  EXPECT_EQ(Disks().currentIndex(), 1);
  EXPECT_TRUE(BackupEnabled());
  EXPECT_EQ(again.Calendar().Year(), 2025);
  EXPECT_EQ(again.Calendar().Month(), 6);
  EXPECT_EQ(again.Calendar().SelectedDay(), 1);
  EXPECT_EQ(again.Map().SelectedHour(), 12);

  // A typed year is taken with Enter, without closing the dialog.
  QSpinBox& year = Child<QSpinBox>("year");
  year.setFocus();
  year.selectAll();
  QTest::keyClicks(&year, "2026");
  QTest::keyClick(&year, Qt::Key_Return);
  EXPECT_EQ(again.Calendar().Year(), 2026);
  EXPECT_NE(again.result(), QDialog::Accepted);
  EXPECT_TRUE(ui_.MessageTexts().empty());
}

TEST_F(DiskDialogTest, ScanListsTheRecorderDisksUpToTheFirstDriveThatCannotBeOpened) {
  const std::string fatAndOther = test::WriteMbr(dir_.File("fat-131"), {12, 131, 0, 0});
  const std::string twoOthers = test::WriteMbr(dir_.File("131-131"), {131, 131, 0, 0});
  const std::string twoFat = test::WriteMbr(dir_.File("fat-fat"), {12, 12, 0, 0});
  const std::string extendedFirst = test::WriteMbr(dir_.File("ext"), {5, 12, 131, 0});
  const std::string neither = test::WriteMbr(dir_.File("7-131"), {7, 131, 0, 0});
  Dialog({twoFat, fatAndOther, extendedFirst, twoOthers, neither, dir_.File("missing"), fatAndOther});
  Scan();
  ASSERT_EQ(Disks().count(), 3);
  EXPECT_EQ(Disks().itemText(0), QStringLiteral("-"));
  EXPECT_EQ(Disks().itemText(1).toStdString(), fatAndOther);
  EXPECT_EQ(Disks().itemText(2).toStdString(), twoOthers);
  EXPECT_EQ(Disks().currentIndex(), 0);
  EXPECT_TRUE(ui_.MessageTexts().empty());
  EXPECT_FALSE(BackupEnabled());
  EXPECT_EQ(dialog_->Choice().path, "");
}

TEST_F(DiskDialogTest, ScanWithoutARecorderDiskSaysFailed) {
  Dialog({test::WriteMbr(dir_.File("fat-fat"), {12, 12, 0, 0})});
  Scan();
  EXPECT_EQ(Disks().count(), 0);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{"Failed."});
}

// The disk chosen is gone at the next scan: nothing is listed, so "Recover..." has no disk to offer.
TEST_F(DiskDialogTest, ScanThatFindsNothingLeavesNoDiskToRecover) {
  const std::string image = test::WriteImage(dir_.File("disk.img"), {});
  Dialog({image});
  Choose(1);
  ASSERT_TRUE(Child<QPushButton>("recover").isEnabled());
  std::filesystem::remove(image);
  Scan();
  EXPECT_EQ(Disks().count(), 0);
  EXPECT_FALSE(Child<QPushButton>("recover").isEnabled());
  EXPECT_EQ(dialog_->ChosenDisk(), "");
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{"Failed."});
}

class MinuteToPlay : public DiskDialogTest, public ::testing::WithParamInterface<int> {};

// Scan, choose the disk, show its month, click a day, open an hour and double-click a minute: the
// dialog ends with OK and names the disk and the block of that minute.
TEST_P(MinuteToPlay, DoubleClickedMinuteClosesTheDialogWithItsBlock) {
  const int version = GetParam();
  sample::DiskImageOptions disk;
  disk.version = version;
  disk.groups = 3;
  disk.wrap = true;
  const std::string image = test::WriteImage(dir_.File("disk.img"), disk);
  DiskDialog& dialog = Dialog({image});
  Scan();
  Choose(1);
  ASSERT_TRUE(BackupEnabled());
  EXPECT_EQ(Text("channels"), QStringLiteral("4"));

  // What the database says, read without the dialog.
  auto expect = [&](auto db) {
    EXPECT_EQ(db->initialize(0, {typename std::decay_t<decltype(*db)>::Disk(image)}), 0);
    const auto groups = db->blkGrpHdrList();
    EXPECT_EQ(Text("start").toStdString(), foundation::DateTime(int32_t(groups.front().start), 0).Text(false));
    EXPECT_EQ(Text("end").toStdString(), foundation::DateTime(int32_t(groups.back().end), 0).Text(false));
    recdb::BasicReader reader(*db);
    recdb::DBMonth month;
    auto day = std::make_unique<recdb::DBDay>();
    EXPECT_EQ(reader.day(2025, 6, 1, month.cell(1), *day, false), 0);
    EXPECT_EQ(uint32_t(day->cell(0, 12, 0).blkGrpNo), groups.front().blkGrpNo);
    return day->cell(0, 12, 0);
  };
  const recdb::DBDayCell cell = version == 4 ? expect(std::make_unique<recdb::v4::DB>(dir_.File("none.csv"), dir_.File("none")))
                                             : expect(std::make_unique<recdb::v3::DB>(dir_.File("none.csv"), dir_.File("none")));

  ShowMonth(2025, 6);
  EXPECT_TRUE(dialog.Calendar().IsMarked(1));
  EXPECT_TRUE(dialog.Calendar().IsMarked(2));  // the third group, 16 hours on
  EXPECT_FALSE(dialog.Calendar().IsMarked(3));
  ClickDay(1);
  EXPECT_TRUE(dialog.Map().isEnabled());
  EXPECT_EQ(dialog.Map().SelectedHour(), 12);
  ui_test::Painted(dialog.Map());
  EXPECT_EQ(Text("current"), QStringLiteral("2025-06-01 12:00"));
  DoubleClickMap(12, 1);
  ASSERT_EQ(dialog.Map().CurrentView(), TimeMap::View::kMinutes);
  DoubleClickMap(0, 2);  // channel 1's row; channel 0 has this minute too

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const playback::DiskChoice choice = dialog.Choice();
  EXPECT_EQ(choice.path, image);
  EXPECT_EQ(choice.blkGrpNo, cell.blkGrpNo);
  EXPECT_EQ(choice.blkNo, cell.blkNo);
  EXPECT_EQ(choice.version, version == 4 ? 4 : 0);
  EXPECT_EQ(choice.channelCount, 4);
  EXPECT_TRUE(ui_.MessageTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(BothVersions, MinuteToPlay, ::testing::Values(3, 4));

TEST_F(DiskDialogTest, DashResetsTheViewAndChoosingTheSelectedDiskAgainKeepsIt) {
  sample::DiskImageOptions v4, v3;
  v3.version = 3;
  const std::string image4 = test::WriteImage(dir_.File("v4.img"), v4);
  const std::string image3 = test::WriteImage(dir_.File("v3.img"), v3);
  DiskDialog& dialog = Dialog({image4, image3});
  Scan();
  EXPECT_FALSE(BackupEnabled());  // nothing is loaded until a disk is chosen
  Choose(1);
  ShowMonth(2025, 6);
  ClickDay(1);
  ASSERT_TRUE(MapHasData());

  diagnostics_.Clear();
  Choose(1);
  EXPECT_FALSE(diagnostics_.Contains("DB::initialize"));
  EXPECT_TRUE(MapHasData());
  EXPECT_TRUE(dialog.Calendar().IsMarked(1));
  EXPECT_TRUE(BackupEnabled());

  Choose(0);
  EXPECT_FALSE(MapHasData());
  EXPECT_FALSE(AnyDayMarked());
  EXPECT_FALSE(BackupEnabled());
  EXPECT_EQ(Text("start"), QString());
  EXPECT_EQ(Text("channels"), QString());
  EXPECT_EQ(dialog.Choice().path, "");

  Choose(2);
  EXPECT_TRUE(BackupEnabled());
  EXPECT_TRUE(dialog.Calendar().IsMarked(1));
  EXPECT_EQ(dialog.Choice().path, image3);
  EXPECT_EQ(dialog.Choice().version, 0);

  Scan();  // a new scan forgets the loaded disk
  EXPECT_FALSE(BackupEnabled());
  EXPECT_FALSE(AnyDayMarked());
  EXPECT_EQ(Disks().currentIndex(), 0);
  EXPECT_TRUE(ui_.MessageTexts().empty());
}

TEST_F(DiskDialogTest, DaysWithoutDataIgnoreClicksAndMonthsWithoutDataShowNoMarks) {
  const std::string image = test::WriteImage(dir_.File("disk.img"), {});
  DiskDialog& dialog = Dialog({image});
  Scan();
  Choose(1);
  ShowMonth(2025, 6);
  ClickDay(5);
  EXPECT_FALSE(MapHasData());
  EXPECT_EQ(dialog.Browser().Day().year(), 0);
  ui_test::Painted(dialog.Map());
  EXPECT_EQ(Text("current"), QString());

  ShowMonth(2025, 7);
  EXPECT_FALSE(AnyDayMarked());
  ClickDay(1);
  EXPECT_FALSE(MapHasData());
  ShowMonth(2024, 6);
  EXPECT_FALSE(AnyDayMarked());
  ShowMonth(2025, 6);
  EXPECT_TRUE(dialog.Calendar().IsMarked(1));
  ClickDay(1);
  EXPECT_TRUE(MapHasData());
}

TEST_F(DiskDialogTest, EnterClosesWithOkAtBlockZeroWhenNoMinuteWasChosen) {
  DiskDialog& empty = Dialog({});
  QTest::keyClick(&empty, Qt::Key_Return);
  EXPECT_EQ(empty.result(), QDialog::Accepted);
  EXPECT_EQ(empty.Choice().path, "");

  const std::string image = test::WriteImage(dir_.File("disk.img"), {});
  DiskDialog& dialog = Dialog({image});
  Scan();
  Choose(1);
  ShowMonth(2025, 6);
  ClickDay(1);
  QTest::keyClick(&Child<QSpinBox>("year"), Qt::Key_Enter);  // the focus in a control
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const playback::DiskChoice choice = dialog.Choice();
  EXPECT_EQ(choice.path, image);
  EXPECT_EQ(choice.blkGrpNo, 0);
  EXPECT_EQ(choice.blkNo, 0);
  EXPECT_EQ(choice.version, 4);

  DiskDialog& cancelled = Dialog({image});
  QTest::keyClick(&cancelled, Qt::Key_Escape);
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

// A disk whose channel 1 records a minute that channel 0 does not: the block comes from the cell of a
// channel that has the minute.
TEST_F(DiskDialogTest, MinuteWithoutChannelZeroTakesTheBlockOfAChannelThatHasIt) {
  const uint32_t t0 = test::Local(2025, 6, 3, 10, 0);
  test::Image<recdb::V4> image(dir_.File("late.img"), 4);
  image.recordedGroup(2, t0, t0 + 150,
                      {test::Entry(0, t0, 0), test::Entry(1, t0 + 5, 1), test::Entry(1, t0 + 60, 3),
                       test::Entry(1, t0 + 120, 5)},
                      0x3);
  recdb::v4::DBBlkHdr first;
  first.ch = 0x3;
  image.block(0, 0, first);
  const struct {
    int minute, row;
    int32_t blkNo;
  } cases[] = {
      {0, 2, 0},  // channel 0 has the minute: its cell, whichever row was clicked
      {1, 2, 3},  // channel 1's row
      {2, 1, 5},  // channel 0's (empty) row: the channel that has the minute
  };
  for (const auto& c : cases) {
    DiskDialog& dialog = Dialog({image.path()});
    Scan();
    Choose(1);
    ShowMonth(2025, 6);
    ClickDay(3);
    EXPECT_EQ(dialog.Map().SelectedHour(), 10);
    DoubleClickMap(10, 1);
    DoubleClickMap(c.minute, c.row);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.minute;
    EXPECT_EQ(dialog.Choice().blkGrpNo, 2) << c.minute;
    EXPECT_EQ(dialog.Choice().blkNo, c.blkNo) << c.minute;
  }
}

// "Max Channel" and the time map's rows count every used group's channels, as the disk source does: a
// channel that starts recording in a later group has its row too.
TEST_F(DiskDialogTest, ChannelCountFromEveryGroupAndThePageButtons) {
  const struct {
    uint16_t first, later;  // the channel bit sets of the two groups
    int channels;
  } cases[] = {{0x0001, 0x000F, 4}, {0x000F, 0x0010, 8}, {0x00FF, 0x0001, 8},
               {0x0001, 0x0100, 16}, {0x7FFF, 0x7FFF, 16}, {0x8000, 0x0001, 16}};
  for (const auto& c : cases) {
    const uint32_t t0 = test::Local(2025, 6, 3, 10, 0);
    test::Image<recdb::V4> image(dir_.File("disk.img"), 2);
    image.recordedGroup(0, t0, t0 + 60, {test::Entry(0, t0)}, c.first);
    image.recordedGroup(1, t0 + 60, t0 + 120, {test::Entry(0, t0 + 60)}, c.later);
    Dialog({image.path()});
    Scan();
    Choose(1);
    EXPECT_EQ(Text("channels"), QString::number(c.channels));
    EXPECT_EQ(dialog_->Choice().channelCount, c.channels);
    EXPECT_EQ(dialog_->Map().ChannelCount(), c.channels);
    for (int i = 0; i < 4; ++i) QTest::mouseClick(&Child<QPushButton>("nextPage"), Qt::LeftButton);
    EXPECT_EQ(dialog_->Map().Page(), c.channels / 4 - 1);
    QTest::mouseClick(&Child<QPushButton>("previousPage"), Qt::LeftButton);
    EXPECT_EQ(dialog_->Map().Page(), std::max(0, c.channels / 4 - 2));
  }
}

// A generated disk whose channels 0..14 record: 16 rows with channel 14's recording on its row (a rule on
// bit 7 and bit 15 alone showed 8 rows and hid channels 8..14).
TEST_F(DiskDialogTest, ChannelsEightToFourteenHaveTheirRows) {
  sample::SampleOptions options = test::TwoChannels();
  options.channels = 15;
  options.seconds = 4;
  sample::DiskImageOptions disk;
  disk.groups = 2;
  DiskDialog& dialog = Dialog({test::WriteImage(dir_.File("disk.img"), disk, options)});
  Scan();
  Choose(1);
  EXPECT_EQ(Text("channels"), QStringLiteral("16"));
  EXPECT_EQ(dialog.Map().ChannelCount(), 16);
  ShowMonth(2025, 6);
  ClickDay(1);
  EXPECT_NE(dialog.Map().HourValue(8, 12), TimeMap::kNoData);
  EXPECT_NE(dialog.Map().HourValue(14, 12), TimeMap::kNoData);
  EXPECT_EQ(dialog.Map().HourValue(15, 12), TimeMap::kNoData);
}

TEST_F(DiskDialogTest, BackupButtonRequestsTheBackupDialogOnceADiskIsLoaded) {
  const std::string image = test::WriteImage(dir_.File("disk.img"), {});
  DiskDialog& dialog = Dialog({image});
  int requests = 0;
  dialog.onBackup = [&requests] { ++requests; };
  QTest::mouseClick(&Child<QPushButton>("backup"), Qt::LeftButton);
  EXPECT_EQ(requests, 0);
  Scan();
  Choose(1);
  QTest::mouseClick(&Child<QPushButton>("backup"), Qt::LeftButton);
  EXPECT_EQ(requests, 1);
}

// Disks that cannot be loaded: one clear message, nothing loaded, the image untouched.
TEST_F(DiskDialogTest, UnloadableDisksSayWhyAndLeaveNothingLoaded) {
  using Damage = std::function<void(const std::string&, const test::V4Layout&)>;
  const struct {
    const char* name;
    Damage damage;
    const char* message;
  } cases[] = {
      {"signature", [](auto& path, auto& l) { test::Poke(path, l, 0, uint16_t(0x4321)); }, "as a recorder disk"},
      {"version", [](auto& path, auto& l) { test::Poke(path, l, 4, uint8_t(5)); }, "version 5"},
      {"group count", [](auto& path, auto& l) { test::Poke(path, l, 12, uint32_t(0x7FFFFFFF)); },
       "cannot be read"},
      {"truncated", [](auto& path, auto& l) {
         std::filesystem::resize_file(path, uintmax_t(l.base + l.mi.dataAreaPos() + 512));
       }, "cannot be read"},
      {"no used group", [](auto& path, auto& l) { test::Poke(path, l, l.mi.blkGrpHdrPos(0) + 24, uint8_t(0)); },
       "holds no recordings"},
  };
  for (const auto& c : cases) {
    sample::DiskImageOptions disk;
    disk.groups = 1;
    const std::string image = test::WriteImage(dir_.File(std::string(c.name) + ".img"), disk);
    c.damage(image, test::LayoutOf(image));
    const test::FileStamp before(image);
    DiskDialog& dialog = Dialog({image});
    Scan();
    Choose(1);
    const auto messages = ui_.MessageTexts();
    ASSERT_FALSE(messages.empty()) << c.name;
    EXPECT_NE(messages.back().find(c.message), std::string::npos) << c.name << ": " << messages.back();
    EXPECT_NE(messages.back().find(image), std::string::npos) << c.name;
    EXPECT_FALSE(BackupEnabled()) << c.name;
    EXPECT_FALSE(dialog.Browser().Loaded()) << c.name;
    EXPECT_EQ(dialog.Choice().path, "") << c.name;
    ShowMonth(2025, 6);
    EXPECT_FALSE(AnyDayMarked()) << c.name;
    EXPECT_TRUE(test::FileStamp(image) == before) << c.name;
  }
  EXPECT_EQ(ui_.MessageTexts().size(), std::size(cases));
}

// A disk whose second group has a damaged index and GOP list: the index is rebuilt in memory from the GOP
// headers that can be read, every day shows, and the disk plays and stays untouched.
TEST_F(DiskDialogTest, DamagedIndexIsRebuiltInMemoryAndTheDiskStaysUsable) {
  sample::SampleOptions options = test::TwoChannels();
  options.start = int32_t(test::Local(2025, 6, 1, 23, 59, 50));  // every group crosses midnight
  sample::DiskImageOptions disk;
  disk.groups = 3;
  disk.days = 3;
  const std::string image = test::WriteImage(dir_.File("disk.img"), disk, options);
  const test::V4Layout layout = test::LayoutOf(image);
  test::Poke(image, layout, layout.mi.dataIdxBlkPos(1) + 84, uint8_t(7));           // index header
  test::Poke(image, layout, layout.mi.dataBlkPos(1, 0) + 16, uint32_t(0xFFFFFFFF));  // GOP count
  const test::FileStamp before(image);

  DiskDialog& dialog = Dialog({image});
  Scan();
  Choose(1);
  ShowMonth(2025, 6);
  for (int day = 1; day <= 4; ++day) {
    EXPECT_TRUE(dialog.Calendar().IsMarked(day)) << day;
  }
  ClickDay(2);  // the damaged group's day
  EXPECT_TRUE(dialog.Map().isEnabled());
  EXPECT_NE(dialog.Map().Cell(0, 0, 0), TimeMap::kNoData);
  ClickDay(1);
  DoubleClickMap(23, 1);
  DoubleClickMap(59, 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Choice().blkGrpNo, 0);
  EXPECT_TRUE(ui_.MessageTexts().empty());
  EXPECT_TRUE(test::FileStamp(image) == before);
}

// With "Repair damaged indexes on the disk" on, the rebuilt index is written back to the disk.
TEST_F(DiskDialogTest, WithRepairsOnTheRebuiltIndexIsWrittenBack) {
  sample::SampleOptions options = test::TwoChannels();
  options.start = int32_t(test::Local(2025, 6, 1, 23, 59, 50));
  sample::DiskImageOptions disk;
  disk.groups = 3;
  disk.days = 3;
  const std::string image = test::WriteImage(dir_.File("disk.img"), disk, options);
  const test::V4Layout layout = test::LayoutOf(image);
  test::Poke(image, layout, layout.mi.dataIdxBlkPos(1) + 84, uint8_t(7));  // index header
  const test::FileStamp before(image);
  settings_.SetRepairIndexesEnabled(true);
  DiskDialog& dialog = Dialog({image});
  Scan();
  Choose(1);
  ShowMonth(2025, 6);
  ClickDay(2);
  EXPECT_NE(dialog.Map().Cell(0, 0, 0), TimeMap::kNoData);
  EXPECT_TRUE(ui_.MessageTexts().empty());
  EXPECT_FALSE(test::FileStamp(image) == before);
}

// A disk whose load stops until the test lets it go; tells when it is destroyed.
class StalledDisk final : public playback::DiskBrowser {
 public:
  StalledDisk(recdb::DriveTable drives, const playback::TimeZoneFiles& zones, std::shared_ptr<test::Gate> gate,
              std::shared_ptr<test::Event> gone)
      : DiskBrowser(std::move(drives), zones), gate_(std::move(gate)), gone_(std::move(gone)) {}
  ~StalledDisk() override { gone_->Set(); }

  Selection Select(int n, std::string& message) override {
    gate_->Pass();
    return DiskBrowser::Select(n, message);
  }

 private:
  std::shared_ptr<test::Gate> gate_;
  std::shared_ptr<test::Event> gone_;
};

// A drive that does not answer (a disk behind a dock spinning up): while the load is stopped the dialog
// shows a busy cursor, paints and takes keys; Escape closes it at once, it is destroyed without waiting
// for the read, and the read, let go, ends on its own without reaching the closed dialog.
TEST_F(DiskDialogTest, ADriveThatDoesNotAnswerLeavesTheDialogResponsiveAndClosable) {
  const std::string image = test::WriteImage(dir_.File("disk.img"), {});
  auto gate = std::make_shared<test::Gate>();
  auto gone = std::make_shared<test::Event>();
  DiskDialog::Memory memory;
  DiskDialog& dialog = DialogOver(std::make_unique<StalledDisk>(Drives({image}), Zones(), gate, gone), &memory);
  dialog.show();
  EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
  Driver().ChooseWithoutWaiting(1);
  ASSERT_TRUE(gate->arrived.Wait());

  EXPECT_TRUE(dialog.Busy());
  EXPECT_EQ(dialog.cursor().shape(), Qt::BusyCursor);
  EXPECT_FALSE(BackupEnabled());
  const QImage painted = ui_test::Painted(dialog);
  EXPECT_EQ(painted.size(), dialog.size());
  const int year = dialog.Calendar().Year();
  QTest::keyClick(&Child<QSpinBox>("year"), Qt::Key_Down);
  EXPECT_EQ(dialog.Calendar().Year(), year == 1980 ? 2099 : year - 1);
  QCoreApplication::processEvents();

  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  dialog_.reset();  // would hang here if it waited for the read
  EXPECT_FALSE(gone->IsSet());

  gate->Open();
  ASSERT_TRUE(gone->Wait());  // the load ended and its thread freed the disk
  QCoreApplication::processEvents();
  EXPECT_TRUE(ui_.MessageTexts().empty());
  EXPECT_EQ(memory.disk, "");
}

// A newer choice makes a load still running moot: its answer is dropped, the newer one shown.
TEST_F(DiskDialogTest, ALoadThatAnswersAfterAnotherChoiceIsDropped) {
  sample::DiskImageOptions v3;
  v3.version = 3;
  const std::string image4 = test::WriteImage(dir_.File("v4.img"), {});
  const std::string image3 = test::WriteImage(dir_.File("v3.img"), v3);
  auto gate = std::make_shared<test::Gate>();
  auto gone = std::make_shared<test::Event>();
  DiskDialog& dialog = DialogOver(std::make_unique<StalledDisk>(Drives({image4, image3}), Zones(), gate, gone));
  Driver().ChooseWithoutWaiting(1);
  ASSERT_TRUE(gate->arrived.Wait());
  Driver().ChooseWithoutWaiting(2);
  EXPECT_EQ(Text("start"), QString());
  gate->Open();
  Driver().Settle();
  EXPECT_EQ(dialog.Choice().path, image3);
  EXPECT_EQ(dialog.Choice().version, 0);
  EXPECT_TRUE(BackupEnabled());
  EXPECT_EQ(dialog.Calendar().Month(), dialog.Browser().LastRecorded().Month());
  EXPECT_TRUE(dialog.Calendar().IsMarked(dialog.Browser().LastRecorded().Day()));

  Driver().ChooseWithoutWaiting(0);  // "-" while nothing runs: nothing is loaded
  Driver().Settle();
  EXPECT_EQ(dialog.Choice().path, "");
  EXPECT_FALSE(dialog.Browser().Loaded());
  EXPECT_TRUE(ui_.MessageTexts().empty());
}

}  // namespace

}  // namespace orvanto::ui
