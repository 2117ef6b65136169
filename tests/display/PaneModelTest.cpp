/*
 * Checks how PaneGrid splits a window into n × n panes and pages through them. It also checks how
 * PaneModel keeps its texts, its double-buffered pictures and its snapshot names. Placements are
 * read back after each Arrange, and layout changes are watched through the grid's observer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "display/PaneGrid.h"

namespace orvanto::display {

namespace {

using display::PaneModel;
using display::PaneGrid;
using display::PictureDescription;

// Returns a copy of the pane's placement, so every check after a later Arrange must call it again.
PaneModel::Placement At(PaneGrid& grid, int pane) { return grid.Pane(pane)->GetPlacement(); }

TEST(PaneGridTest, RemainderPixelsGoToTheOuterCells) {
  PaneGrid grid;
  grid.SetLayout(2, 0);
  // Width 1001 splits as 500 + 501 and height 701 as 350 + 351, with the odd pixel going to the
  // last column and row. Arrange returns the four panes of the 2 × 2 page.
  const std::vector<int> placed = grid.Arrange(1001, 701);
  EXPECT_EQ(placed, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(At(grid, 0).x, 0);
  EXPECT_EQ(At(grid, 0).width, 500);
  EXPECT_EQ(At(grid, 1).x, 500);
  EXPECT_EQ(At(grid, 1).width, 501);
  EXPECT_EQ(At(grid, 0).height, 350);
  EXPECT_EQ(At(grid, 2).y, 350);
  EXPECT_EQ(At(grid, 2).height, 351);
  EXPECT_FALSE(At(grid, 4).visible);

  // 700 / 3 = 233 remainder 1, so the columns are 233, 233 and 234 wide, and pane 8 at the bottom
  // right is 234 high.
  grid.SetLayout(3, 0);
  grid.Arrange(700, 700);
  EXPECT_EQ(At(grid, 0).width, 233);
  EXPECT_EQ(At(grid, 1).width, 233);
  EXPECT_EQ(At(grid, 2).width, 234);
  EXPECT_EQ(At(grid, 8).height, 234);
  EXPECT_TRUE(At(grid, 8).bottomRow && At(grid, 8).rightColumn);
  EXPECT_TRUE(At(grid, 4).visible && !At(grid, 4).topRow && !At(grid, 4).leftColumn);
}

TEST(PaneGridTest, SetLayoutPagesAndNotifies) {
  struct Case {
    int layout, first;  // before
    int n, requested;
    int expectLayout, expectFirst;
  };
  // With -1 and an unchanged layout, the page moves on by n × n panes and wraps to 0 when it would
  // run past pane 15. A new layout with -1 starts at 0. An explicit first pane is kept as given.
  const Case cases[] = {
      {2, 12, 2, -1, 2, 0},  // 12 + 4 = 16 > 15 wraps
      {2, 8, 2, -1, 2, 12},
      {1, 15, 1, -1, 1, 0},
      {2, 0, 3, -1, 3, 0},
      {4, 0, 1, 5, 1, 5},
  };
  for (const Case& c : cases) {
    PaneGrid grid;
    grid.SetLayout(c.layout, c.first);
    std::vector<std::pair<int, int>> told;
    // The observer is set after the starting layout, so only the change under test is recorded,
    // exactly once.
    grid.SetLayoutObserver([&](int n, int first) { told.emplace_back(n, first); });
    grid.SetLayout(c.n, c.requested);
    EXPECT_EQ(grid.Layout(), c.expectLayout);
    EXPECT_EQ(grid.FirstVisiblePane(), c.expectFirst);
    EXPECT_EQ(grid.PreviousLayout(), c.layout);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{c.expectLayout, c.expectFirst}}));
  }
  PaneGrid grid;
  int notifications = 0;
  grid.SetLayoutObserver([&](int, int) { ++notifications; });
  // A fresh grid already shows layout 4 from pane 0, so asking for it again reports nothing.
  grid.SetLayout(4, 0);  // the current layout and page
  EXPECT_EQ(notifications, 0);
}

TEST(PaneTest, ClearKeepsSizeAndRateAndForgetsTheRest) {
  PaneModel pane(3);
  pane.SetTitle("CAM-4");
  pane.SetStateText(">");
  pane.SetStreamCode(5);
  PictureDescription d;
  d.ch = 3;
  d.width = 704;
  d.height = 480;
  d.ips = 9;
  d.event = 1;
  pane.ShowPicture(d);
  EXPECT_TRUE(pane.ShowingPicture());
  EXPECT_EQ(pane.RedrawCount(), 1u);
  // Clear drops the channel, event, texts and picture but keeps width 704, height 480 and rate 9,
  // so the stride stays 704 × 3.
  pane.Clear();
  EXPECT_FALSE(pane.ShowingPicture());
  EXPECT_EQ(pane.Title(), "");
  EXPECT_EQ(pane.StateText(), "");
  EXPECT_EQ(pane.StreamCode(), 0);
  const PictureDescription after = pane.Description();
  EXPECT_EQ(after.ch, -1);
  EXPECT_EQ(after.event, 0);
  EXPECT_EQ(after.width, 704);
  EXPECT_EQ(after.height, 480);
  EXPECT_EQ(after.ips, 9);
  EXPECT_EQ(pane.Stride(), 704 * 3);
}

// The decoder writes the back buffer; ShowPicture brings it to the front for painting.
TEST(PaneTest, PicturesAreDoubleBuffered) {
  PaneModel pane(0);
  uint8_t* back = pane.GetFrameBuffer();
  back[0] = 42;
  pane.WithShownPicture([](const uint8_t* picture, const PictureDescription&, int) { EXPECT_EQ(picture, nullptr); });
  PictureDescription d;
  d.ch = 0;
  pane.ShowPicture(d);
  pane.WithShownPicture([&](const uint8_t* picture, const PictureDescription&, int stride) {
    EXPECT_EQ(stride, 352 * 3);
    ASSERT_EQ(picture, back);
    EXPECT_EQ(picture[0], 42);
  });
  EXPECT_NE(pane.GetFrameBuffer(), back);
}

TEST(PaneTest, SnapshotNameUsesLocalTimeAndMilliseconds) {
  setenv("TZ", "UTC0", 1);
  tzset();
  PaneModel pane(0);
  PictureDescription d;
  d.ch = 0;
  d.time = foundation::DateTime(2012, 5, 4, 13, 22, 5, 123456, true);
  d.microseconds = 123456;
  pane.ShowPicture(d);
  // Pane 0 is named CH-1, and 123456 µs is cut to .123.
  EXPECT_EQ(pane.SnapshotName(), "DVR_CH-1_2012-05-04 13.22.05.123");
}

}  // namespace

}  // namespace orvanto::display
