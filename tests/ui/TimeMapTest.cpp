// The time map: its geometry and colours as painted, clicks, double clicks, the right click back to
// the hours, and pages of four channels.

#include <gtest/gtest.h>

#include <QTest>
#include <optional>
#include <tuple>
#include <utility>

#include "UiTestSupport.h"
#include "ui/TimeMap.h"

namespace orvanto::ui {

namespace {

using View = TimeMap::View;

// 24 hour columns of 20 pixels (60 minute columns of 8), rows of 20 pixels, 10 pixels beyond the grid.
constexpr int kWidth = 25 + 24 * 20 + 10;
constexpr int kHeight = 5 * 20;
constexpr int kRow = 20;

class TimeMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map_.resize(kWidth, kHeight);
    map_.onSelectionShown = [this](int hour, int minute) { shown_ = {hour, minute}; };
    map_.onMinuteChosen = [this](int hour, int minute, int channel) { chosen_ = {hour, minute, channel}; };
    map_.onEmptyMinute = [this](int hour, int minute) { empty_ = {hour, minute}; };
  }

  // The middle of column c in row r (0 = header) in the current view.
  QPoint At(int column, int row) const { return {25 + column * map_.CellWidth() + 2, row * kRow + kRow / 2}; }

  ui_test::QtStarted qt_;
  TimeMap map_;
  std::optional<std::pair<int, int>> shown_;
  std::optional<std::tuple<int, int, int>> chosen_;
  std::pair<int, int> empty_{-1, -1};
};

TEST_F(TimeMapTest, CellsAreColouredByTheirEventBits) {
  map_.SetCell(0, 0, 5, 0);        // normal
  map_.SetCell(1, 1, 0, 0x8 | 1);  // panic wins
  map_.SetCell(2, 2, 3, 1);        // motion, then alarm in another minute: both
  map_.SetCell(2, 2, 4, 2);
  map_.SetCell(3, 3, 0, 1);        // motion
  map_.SetCell(0, 4, 0, 2);        // alarm
  map_.SetCell(0, 5, 0, 4);        // video loss
  map_.SetSelectedHour(23);
  const QImage image = ui_test::Painted(map_);
  const auto cell = [&](int channel, int hour) { return image.pixelColor(25 + hour * 20 + 3, (channel + 1) * kRow + 3); };
  EXPECT_EQ(cell(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(cell(1, 1), QColor(255, 0, 255));
  EXPECT_EQ(cell(2, 2), QColor(0, 255, 0));
  EXPECT_EQ(cell(3, 3), QColor(0, 0, 255));
  EXPECT_EQ(cell(0, 4), QColor(255, 255, 0));
  EXPECT_EQ(cell(0, 5), QColor(0, 255, 255));
  EXPECT_EQ(cell(0, 6), QColor(128, 128, 128));
  EXPECT_EQ(cell(1, 0), QColor(128, 128, 128));
}

TEST_F(TimeMapTest, SettingACellOrsItsValueUntilNoDataIsSet) {
  map_.SetCell(4, 10, 15, 1);
  map_.SetCell(4, 10, 15, 2);
  EXPECT_EQ(map_.Cell(4, 10, 15), 3);
  EXPECT_EQ(TimeMap::EventColour(map_.Cell(4, 10, 15)), QColor(0, 255, 0));
  map_.SetCell(4, 10, 15, TimeMap::kNoData);
  EXPECT_EQ(map_.Cell(4, 10, 15), TimeMap::kNoData);
  EXPECT_EQ(TimeMap::EventColour(map_.Cell(4, 10, 15)), QColor(128, 128, 128));
}

TEST_F(TimeMapTest, GridLinesTicksAndSelectionMarkerLieWhereTheGeometrySays) {
  map_.SetCell(0, 0, 0, 0);
  QImage image = ui_test::Painted(map_);
  ASSERT_EQ(map_.CellWidth(), 20);
  const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0);
  EXPECT_EQ(image.pixelColor(0, 0), black);                       // outline
  EXPECT_EQ(image.pixelColor(kWidth - 5, 50), QColor(235, 233, 237));  // beyond the grid
  EXPECT_EQ(image.pixelColor(24, 30), black);                      // label cell border
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(image.pixelColor(200, row * kRow), black) << row;    // row lines over the cells
    EXPECT_NE(image.pixelColor(200, row * kRow + 1), black) << row;
  }
  EXPECT_EQ(image.pixelColor(25 + 24 * 20 - 1, 50), black);       // the grid's right edge
  EXPECT_EQ(image.pixelColor(25 + 3 * 20 - 1, 12), black);        // the tick before hour 3
  // The marker: half a cell wide in the middle of the selected column, over the channel rows.
  EXPECT_EQ(image.pixelColor(25 + 4, 30), red);
  EXPECT_EQ(image.pixelColor(25 + 5, 30), black);
  EXPECT_EQ(image.pixelColor(25 + 14, 90), black);
  EXPECT_EQ(image.pixelColor(25 + 15, 30), red);

  // Minute view: 8-pixel columns, ticks (and labels) only every ten minutes.
  map_.SetView(View::kMinutes);
  image = ui_test::Painted(map_);
  ASSERT_EQ(map_.CellWidth(), 8);
  for (int minute = 10; minute < 60; minute += 10) {
    EXPECT_EQ(image.pixelColor(25 + minute * 8 - 1, 15), black) << minute;
  }
  EXPECT_EQ(image.pixelColor(25 + 5 * 8 - 1, 15), white);
  EXPECT_EQ(image.pixelColor(25 + 15 * 8 - 1, 15), white);
  EXPECT_EQ(image.pixelColor(25 + 6, 30), red);  // minute 0 of hour 0, beside the marker
  EXPECT_EQ(image.pixelColor(25 + 8 + 2, 30), QColor(128, 128, 128));
}

TEST_F(TimeMapTest, EveryPaintAndClickShowsTheSelection) {
  map_.SetSelectedHour(9);
  ui_test::Painted(map_);
  ASSERT_TRUE(shown_);
  EXPECT_EQ(*shown_, std::make_pair(9, 0));
  QTest::mouseClick(&map_, Qt::LeftButton, {}, At(7, 2));
  EXPECT_EQ(map_.SelectedHour(), 7);
  EXPECT_EQ(*shown_, std::make_pair(7, 0));
  shown_.reset();
  QTest::mouseClick(&map_, Qt::LeftButton, {}, QPoint(kWidth - 3, 50));  // beyond the columns
  EXPECT_EQ(map_.SelectedHour(), 7);
  EXPECT_FALSE(shown_);
}

TEST_F(TimeMapTest, DoubleClickOpensAnHourWithDataOnAnyChannelInUse) {
  ASSERT_TRUE(map_.SetChannelCount(8));
  map_.SetCell(5, 14, 30, 0);  // only channel 5, which page 0 does not show
  map_.SetCell(9, 16, 0, 0);   // only channel 9, beyond the channels in use
  QTest::mouseDClick(&map_, Qt::LeftButton, {}, At(16, 1));
  EXPECT_EQ(map_.CurrentView(), View::kHours);
  QTest::mouseDClick(&map_, Qt::LeftButton, {}, At(13, 1));
  EXPECT_EQ(map_.CurrentView(), View::kHours);
  QTest::mouseDClick(&map_, Qt::LeftButton, {}, At(14, 1));
  EXPECT_EQ(map_.CurrentView(), View::kMinutes);
  EXPECT_EQ(map_.SelectedHour(), 14);
  EXPECT_EQ(map_.SelectedMinute(), 30);  // the first minute with data
  EXPECT_FALSE(chosen_);
}

TEST_F(TimeMapTest, DoubleClickOnAMinuteWithDataChoosesItWithTheRowsChannel) {
  ASSERT_TRUE(map_.SetChannelCount(8));
  map_.SetCell(5, 14, 30, 0);
  map_.SetSelectedHour(14);
  map_.SetView(View::kMinutes);
  QTest::mouseDClick(&map_, Qt::LeftButton, {}, At(31, 2));  // no channel has minute 31: it is told so
  EXPECT_FALSE(chosen_);
  EXPECT_EQ(empty_, std::make_pair(14, 31));
  QTest::mouseDClick(&map_, Qt::LeftButton, {}, At(30, 2));
  ASSERT_TRUE(chosen_);
  EXPECT_EQ(*chosen_, std::make_tuple(14, 30, 1));
  map_.NextPage();
  QTest::mouseDClick(&map_, Qt::LeftButton, {}, At(30, 2));
  EXPECT_EQ(*chosen_, std::make_tuple(14, 30, 5));
  QTest::mouseDClick(&map_, Qt::LeftButton, {}, At(30, 0));  // the header row has no channel
  EXPECT_EQ(*chosen_, std::make_tuple(14, 30, -1));
  EXPECT_EQ(map_.SelectedMinute(), 30);
}

TEST_F(TimeMapTest, RightClickGoesBackToTheHoursOnlyFromTheMinutes) {
  map_.SetSelectedHour(6);
  QTest::mouseClick(&map_, Qt::RightButton, {}, At(3, 1));
  EXPECT_EQ(map_.CurrentView(), View::kHours);
  EXPECT_EQ(map_.SelectedHour(), 6);
  map_.SetView(View::kMinutes);
  QTest::mouseClick(&map_, Qt::LeftButton, {}, At(42, 1));
  EXPECT_EQ(map_.SelectedMinute(), 42);
  QTest::mouseClick(&map_, Qt::RightButton, {}, At(3, 1));
  EXPECT_EQ(map_.CurrentView(), View::kHours);
  EXPECT_EQ(map_.SelectedMinute(), 0);
  EXPECT_EQ(map_.SelectedHour(), 6);
}

TEST_F(TimeMapTest, PagesOfFourChannels) {
  EXPECT_FALSE(map_.SetChannelCount(17));
  EXPECT_EQ(map_.ChannelCount(), 4);
  map_.NextPage();
  EXPECT_EQ(map_.Page(), 0);

  ASSERT_TRUE(map_.SetChannelCount(16));
  map_.SetCell(12, 0, 0, 0x8);
  for (int i = 0; i < 5; ++i) map_.NextPage();
  EXPECT_EQ(map_.Page(), 3);
  const QImage image = ui_test::Painted(map_);
  EXPECT_EQ(image.pixelColor(25 + 2, kRow + 3), QColor(255, 0, 255));  // row 1 is channel 13
  map_.PreviousPage();
  EXPECT_EQ(map_.Page(), 2);
  ASSERT_TRUE(map_.SetChannelCount(8));
  EXPECT_EQ(map_.Page(), 0);
}

TEST_F(TimeMapTest, ClearForgetsTheDataAndTheSelection) {
  map_.SetCell(0, 3, 4, 1);
  map_.SetSelectedHour(3);
  map_.SetView(View::kMinutes);
  map_.Clear();
  EXPECT_EQ(map_.Cell(0, 3, 4), TimeMap::kNoData);
  EXPECT_EQ(map_.CurrentView(), View::kHours);
  EXPECT_EQ(map_.SelectedHour(), 0);
  EXPECT_EQ(map_.FirstColumnWithData(), 0);
}

}  // namespace

}  // namespace orvanto::ui
