// The recording calendar: where the days of a month fall, its colours as painted, and which clicks
// report a day.

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "UiTestSupport.h"
#include "ui/RecordingCalendar.h"

namespace orvanto::ui {

namespace {

// Cells of 30 × 20 pixels.
constexpr int kCellWidth = 30;
constexpr int kCellHeight = 20;

class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 213 × 145 pixels: seven columns and seven rows of cells (the weekday header and six weeks),
    // plus a margin so a click just right of the grid still lands on the widget.
    calendar_.resize(7 * kCellWidth + 3, 7 * kCellHeight + 5);
    // Records each reported day in order, so a test checks both which clicks reported and their
    // sequence.
    calendar_.onDayClicked = [this](int day) { clicked_.push_back(day); };
  }

  static QRect Cell(int row, int column) {
    // Row 0 is the first week; the + 1 skips the header row, so Cell(5, 1) spans x 30 to 59 and y
    // 120 to 139.
    return {column * kCellWidth, (row + 1) * kCellHeight, kCellWidth, kCellHeight};
  }

  ui_test::QtStarted qt_;
  RecordingCalendar calendar_;
  std::vector<int> clicked_;
};

TEST_F(CalendarTest, DaysFallUnderTheirWeekdays) {
  // Day 1 in column 6 puts Saturday last, so columns run Sunday to Saturday; day 31 sits 6 + 30 =
  // 36 cells in: row 5, column 1.
  calendar_.SetMonth(2025, 3);  // starts on a Saturday, 31 days: six week rows
  EXPECT_EQ(calendar_.DayInCell(0, 5), 0);
  EXPECT_EQ(calendar_.DayInCell(0, 6), 1);
  EXPECT_EQ(calendar_.DayInCell(1, 0), 2);
  EXPECT_EQ(calendar_.DayInCell(5, 1), 31);
  EXPECT_EQ(calendar_.DayInCell(5, 2), 0);

  calendar_.SetMonth(2015, 2);  // starts on a Sunday, 28 days: four rows
  EXPECT_EQ(calendar_.DayInCell(0, 0), 1);
  EXPECT_EQ(calendar_.DayInCell(3, 6), 28);
  EXPECT_EQ(calendar_.DayInCell(4, 0), 0);

  // February 2024 starts on a Thursday, so day 29 is 4 + 28 = 32 cells in: row 4, column 4.
  calendar_.SetMonth(2024, 2);  // leap year
  EXPECT_EQ(calendar_.DayInCell(4, 4), 29);
}

TEST_F(CalendarTest, OnlyClicksOnADayReportIt) {
  calendar_.SetMonth(2025, 3);
  QTest::mouseClick(&calendar_, Qt::LeftButton, {}, Cell(5, 1).center());
  QTest::mouseClick(&calendar_, Qt::LeftButton, {}, Cell(0, 6).center());
  QTest::mouseClick(&calendar_, Qt::LeftButton, {}, QPoint(6 * kCellWidth + 5, 5));  // header row
  QTest::mouseClick(&calendar_, Qt::LeftButton, {}, Cell(0, 0).center());            // before day 1
  QTest::mouseClick(&calendar_, Qt::LeftButton, {}, Cell(5, 3).center());            // after day 31
  // x 211 is past the grid's 210 pixels but inside the widget's 213.
  QTest::mouseClick(&calendar_, Qt::LeftButton, {}, QPoint(7 * kCellWidth + 1, 50));  // right of the grid
  EXPECT_EQ(clicked_, (std::vector<int>{31, 1}));
}

TEST_F(CalendarTest, MarkedDaysAreRedOthersBlackUnderABlueHeader) {
  calendar_.SetMonth(2025, 3);
  calendar_.Mark(5, true);
  calendar_.Mark(6, true);
  // Unmarking undoes the earlier Mark, so day 6 must paint black.
  calendar_.Mark(6, false);
  EXPECT_TRUE(calendar_.IsMarked(5));
  EXPECT_FALSE(calendar_.IsMarked(6));
  const QImage image = ui_test::Painted(calendar_);
  EXPECT_EQ(image.pixelColor(1, 1), QColor(122, 150, 223));
  // This pixel is in the empty cell before day 1, so it shows the plain white background.
  EXPECT_EQ(image.pixelColor(1, kCellHeight + 1), QColor(255, 255, 255));
  const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
  const auto dark = [](const QColor& c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
  const auto white = [](const QColor& c) { return c == QColor(255, 255, 255); };
  // Day 5 is 6 + 4 = 10 cells in (row 1, column 3); day 6 is the next cell.
  const QRect day5 = Cell(1, 3), day6 = Cell(1, 4);
  EXPECT_GT(ui_test::CountPixels(image, day5, red), 0);
  EXPECT_EQ(ui_test::CountPixels(image, day5, dark), 0);
  EXPECT_GT(ui_test::CountPixels(image, day6, dark), 0);
  EXPECT_EQ(ui_test::CountPixels(image, day6, red), 0);
  EXPECT_GT(ui_test::CountPixels(image, QRect(0, 0, kCellWidth, kCellHeight), white), 0);  // "S"

  calendar_.ClearMarks();
  EXPECT_FALSE(calendar_.IsMarked(5));
  // Clearing must also take the red out of the next paint, not only out of IsMarked.
  EXPECT_EQ(ui_test::CountPixels(ui_test::Painted(calendar_), day5, red), 0);
}

}  // namespace

}  // namespace orvanto::ui
