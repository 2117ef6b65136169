/*
 * Tests the session's pane paging, its zoom, its slider and seek handling, and its File command.
 * Each test writes a recording with WriteBackupFile from Recording and drives it through
 * PlaybackHarness on the manual clock. Page() is the pair of layout and first visible pane, where
 * a layout of n shows n x n panes. Ticks move the clock 25 ms each, so 100 ticks come to 2.5 s.
 * Slider positions count seconds from the recording's first second, 1000.
 */
#include <gtest/gtest.h>

#include <set>

#include "playback/ControllerFixture.h"
#include "viewer/PlaybackHarness.h"

namespace orvanto::playback {

using viewer::AviExport;
using viewer::SaveCommands;

namespace {

using S = PlayState;

class ViewerSessionTest : public ::testing::Test {
 protected:
  // maxChannel and mask go into the file header; channels is how many channels Recording writes,
  // four GOPs each, from second 1000.
  void Open(uint8_t maxChannel, uint32_t mask, int channels) {
    path = dir.File("src.backupdb");
    fixture::WriteBackupFile(path, Recording(channels, 1000, 4, 5), maxChannel, mask);
    h.Open(path);
  }
  std::pair<int, int> Page() { return {h.main.Panes().Layout(), h.main.Panes().FirstVisiblePane()}; }

  fixture::TempDir dir;
  std::string path;
  PlaybackHarness h;
};

TEST_F(ViewerSessionTest, LayoutButtonsPageThroughTheSourceChannels) {
  // Eight channels open at layout 3, whose nine panes hold them all. Pressing layout 2 again pages
  // from 0 to 4, then wraps to 0, and the controller follows FirstVisibleChannel and LayoutSize.
  Open(8, 0xFF, 8);
  EXPECT_EQ(Page(), (std::pair{3, 0}));
  h.main.RunCommand(viewer::Command::kLayout2);
  EXPECT_EQ(Page(), (std::pair{2, 0}));
  h.main.RunCommand(viewer::Command::kLayout2);
  EXPECT_EQ(Page(), (std::pair{2, 4}));
  EXPECT_EQ(h.Ctrl().FirstVisibleChannel(), 4);
  EXPECT_EQ(h.Ctrl().LayoutSize(), 2);
  h.main.RunCommand(viewer::Command::kLayout2);
  EXPECT_EQ(Page(), (std::pair{2, 0}));
  h.main.RunCommand(viewer::Command::kLayout3);
  EXPECT_EQ(Page(), (std::pair{3, 0}));
}

TEST_F(ViewerSessionTest, OnePaneSetsResyncAndReturnsToTheSourceLayoutOnDoubleClick) {
  Open(16, 0xFFFF, 4);
  EXPECT_EQ(Page(), (std::pair{4, 0}));
  // Double-clicking pane 5 shows it alone and sets the resync threshold; a second double-click
  // goes back to the source's layout 4 at page 0, with the threshold at 0.
  h.main.PaneDoubleClicked(5);
  EXPECT_EQ(Page(), (std::pair{1, 5}));
  EXPECT_EQ(h.Ctrl().ResyncThreshold(), 5);
  h.main.PaneDoubleClicked(5);
  EXPECT_EQ(Page(), (std::pair{4, 0}));
  EXPECT_EQ(h.Ctrl().ResyncThreshold(), 0);

  h.main.RunCommand(viewer::Command::kLayout1);
  EXPECT_EQ(Page(), (std::pair{1, 0}));
  EXPECT_EQ(h.main.Panes().PreviousLayout(), 4);
  // Pressing layout 1 again pages on, from pane 0 to pane 1.
  h.main.RunCommand(viewer::Command::kLayout1);
  EXPECT_EQ(Page(), (std::pair{1, 1}));
  EXPECT_EQ(h.main.Panes().PreviousLayout(), 4);  // 1x1 keeps the layout to return to
}

TEST_F(ViewerSessionTest, DoubleClickOnAPaneWithoutChannelDoesNothing) {
  Open(4, 0xF, 4);
  h.main.RunCommand(viewer::Command::kLayout2);
  h.main.RunCommand(viewer::Command::kLayout2);
  const auto page = Page();
  // Only four channels are recorded, so pane 6 has no channel, and the double-click leaves the
  // page unchanged.
  h.main.PaneDoubleClicked(6);
  EXPECT_EQ(Page(), page);
}

// Channels 4-7 of an 8-channel recorder hold nothing in this file: showing them pauses.
TEST_F(ViewerSessionTest, EmptyPagePauses) {
  // The mask holds channels 0-3, so the second press of layout 2 pages to 4-7, which are empty.
  Open(8, 0x000F, 4);
  h.main.RunCommand(viewer::Command::kLayout2);
  EXPECT_EQ(h.Ctrl().State(), S::kPlayingForward);
  h.main.RunCommand(viewer::Command::kLayout2);
  EXPECT_EQ(Page(), (std::pair{2, 4}));
  EXPECT_EQ(h.Ctrl().State(), S::kPaused);
}

TEST_F(ViewerSessionTest, SliderFollowsTheClockUnlessHeld) {
  Open(4, 0x1, 1);
  // 1002500 ms is 2.5 s past second 1000, so the slider shows 2. RunCommands publishes the status
  // that PositionChanged reads, and the slider only moves once the posted task is delivered.
  PlaybackControllerTestPeer::SetPositionMs(h.Ctrl(), 1002500);
  h.Player().RunCommands();  // the status says so
  h.main.PositionChanged();
  h.loop.DeliverPending();
  EXPECT_EQ(h.main.Slider().Pos(), 2);
  h.main.Slider().SetDragging(true);
  // While the thumb is dragged, a later position of 1003000 ms leaves it at 2.
  PlaybackControllerTestPeer::SetPositionMs(h.Ctrl(), 1003000);
  h.Player().RunCommands();
  h.main.PositionChanged();
  h.loop.DeliverPending();
  EXPECT_EQ(h.main.Slider().Pos(), 2);
}

// After a slider release the clock waits for the first frame at the new place (it reads 0): position
// messages posted before the seek, delivered after it, leave the thumb where the person put it.
TEST_F(ViewerSessionTest, PositionMessagesAfterASeekDoNotPullTheThumbBack) {
  fixture::WriteBackupFile(path = dir.File("long.backupdb"), Recording(4, 1000, 60, 5), 4, 0xF);
  ASSERT_TRUE(h.Open(path));
  h.Ticks(100);  // 2.5 s; the position messages of the last tick wait undelivered
  ASSERT_GT(h.loop.PendingCount(), 0u);
  // Position 40 seeks to second 1040. The messages left pending from the last tick are delivered
  // after the seek, yet the thumb stays at 40.
  h.main.Slider().SetPos(40);
  h.main.SliderReleased();
  h.loop.DeliverPending();
  EXPECT_EQ(h.main.Slider().Pos(), 40);
  h.Ticks(2);
  h.loop.DeliverPending();
  EXPECT_EQ(h.main.Slider().Pos(), 40);
  EXPECT_EQ(h.Ctrl().PositionMs() / 1000, 1040);
}

// A seek while paused (or stepping) shows the frames at the new place at the next tick, one of each
// shown channel, and stays paused; while playing nothing extra is presented.
TEST_F(ViewerSessionTest, SeekWhileNotPlayingPresentsTheFramesAtTheNewPlace) {
  fixture::WriteBackupFile(path = dir.File("long.backupdb"), Recording(4, 1000, 30, 5), 4, 0xF);
  ASSERT_TRUE(h.Open(path));
  h.Ticks(40);
  // Both pause and step forward are tried. After a seek to 1020, the next tick shows exactly one
  // frame of each of the four channels, the slider reads 20, and the next 20 ticks add nothing.
  for (const viewer::Command pause : {viewer::Command::kPause, viewer::Command::kStepForward}) {
    h.main.RunCommand(pause);
    h.Ticks(3);
    const PlayState state = h.Ctrl().State();
    h.shown.clear();
    h.Seek(foundation::DateTime(1020, 0));
    h.Ticks(1);
    std::set<int> channels;
    for (const Shown& s : h.shown) {
      EXPECT_EQ(s.sec, 1020);
      channels.insert(s.ch);
    }
    EXPECT_EQ(channels, (std::set<int>{0, 1, 2, 3})) << viewer::InfoOf(pause).name;
    EXPECT_EQ(h.shown.size(), 4u) << viewer::InfoOf(pause).name;
    EXPECT_EQ(h.Ctrl().State(), state);
    h.loop.DeliverPending();
    EXPECT_EQ(h.main.Slider().Pos(), 20);
    h.Ticks(20);
    EXPECT_EQ(h.shown.size(), 4u);  // and then it stays put
  }
}

TEST_F(ViewerSessionTest, HomeAndEndSeekToTheFirstAndTheLastGop) {
  fixture::WriteBackupFile(path = dir.File("long.backupdb"), Recording(2, 1000, 30, 5), 4, 0x3);
  ASSERT_TRUE(h.Open(path));
  h.Ticks(20);
  // Thirty GOPs from 1000 end at 1029, so the first frame shown after SeekToEnd is from that
  // second.
  h.main.SeekToEnd();
  h.shown.clear();
  h.Ticks(40);
  ASSERT_FALSE(h.shown.empty());
  EXPECT_EQ(h.shown.front().sec, 1029);
  h.main.SeekToStart();
  h.shown.clear();
  h.Ticks(2);
  ASSERT_FALSE(h.shown.empty());
  EXPECT_EQ(h.shown.front().sec, 1000);
}

TEST_F(ViewerSessionTest, PagesGoBothWaysAndWrap) {
  Open(16, 0xFFFF, 16);
  // With 16 channels and 4 panes a page, paging back from 0 wraps to 12. At layout 3 the pages
  // start at 0 and 9, so paging back from 0 gives 9.
  h.main.RunCommand(viewer::Command::kLayout2);
  EXPECT_EQ(Page(), (std::pair{2, 0}));
  h.main.PageCommand(false);
  EXPECT_EQ(Page(), (std::pair{2, 12}));
  h.main.PageCommand(false);
  EXPECT_EQ(Page(), (std::pair{2, 8}));
  h.main.PageCommand(true);
  EXPECT_EQ(Page(), (std::pair{2, 12}));
  h.main.PageCommand(true);
  EXPECT_EQ(Page(), (std::pair{2, 0}));
  h.main.RunCommand(viewer::Command::kLayout3);
  h.main.PageCommand(false);
  EXPECT_EQ(Page(), (std::pair{3, 9}));
}

TEST_F(ViewerSessionTest, ZoomedOnlyAfterADoubleClick) {
  Open(16, 0xFFFF, 16);
  EXPECT_FALSE(h.main.Zoomed());
  h.main.PaneDoubleClicked(5);
  EXPECT_TRUE(h.main.Zoomed());
  h.main.PaneDoubleClicked(5);
  EXPECT_FALSE(h.main.Zoomed());
  // The layout 1 command shows one pane but does not count as zoomed.
  h.main.RunCommand(viewer::Command::kLayout1);
  EXPECT_FALSE(h.main.Zoomed());
}

TEST_F(ViewerSessionTest, SliderStepsSeekFromTheThumb) {
  fixture::WriteBackupFile(path = dir.File("long.backupdb"), Recording(1, 1000, 60, 5), 4, 0x1);
  ASSERT_TRUE(h.Open(path));
  h.main.Slider().SetPos(20);
  // The step is taken from the thumb at 20, giving 30, and two ticks later the position is at
  // second 1030. A step of -100 stops at 0.
  h.main.SliderStepped(10);
  EXPECT_EQ(h.main.Slider().Pos(), 30);
  h.Ticks(2);
  EXPECT_EQ(h.Ctrl().PositionMs() / 1000, 1030);
  h.main.SliderStepped(-100);  // not before the start
  EXPECT_EQ(h.main.Slider().Pos(), 0);
}

TEST_F(ViewerSessionTest, LayoutChangeClearsShownPicturesButKeepsTexts) {
  Open(4, 0xF, 4);
  // Decoding is switched back on, since the harness switched it off, before a picture is put in
  // pane 0. Changing the layout drops the picture, while the title and the state text stay.
  h.main.SetDecoding(true);
  display::PictureDescription d;
  d.ch = 0;
  h.main.Panes().ShowPicture(d);
  h.main.Panes().Pane(0)->SetStateText("> x1");
  h.main.RunCommand(viewer::Command::kLayout1);
  EXPECT_FALSE(h.main.Panes().Pane(0)->ShowingPicture());
  EXPECT_EQ(h.main.Panes().Pane(0)->Title(), "CAM-1");
  EXPECT_EQ(h.main.Panes().Pane(0)->StateText(), "> x1");
}

TEST_F(ViewerSessionTest, FileCommandAsksForAFileAndOpensIt) {
  path = dir.File("chosen.backupdb");
  fixture::WriteBackupFile(path, Recording(2, 1000, 2, 5), 4, 0x3);
  h.ui.ScriptAnswer(path);
  h.main.RunCommand(viewer::Command::kFile);
  ASSERT_NE(h.Player().Controller(), nullptr);
  EXPECT_TRUE(h.Ctrl().IsOpen());
  EXPECT_EQ(h.main.Status().sourceKind, static_cast<int>(GopImageKind::kBackupFile));
  const auto requests = h.ui.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The file dialog is asked for with this filter text.
  EXPECT_EQ(requests[0].text, "Recordings|*.backupdb;*.dat|");

  // A cancelled choice leaves the same controller in place.
  h.ui.ScriptAnswer(std::nullopt);  // cancelled: the controller stays
  PlaybackController* before = h.Player().Controller();
  h.main.RunCommand(viewer::Command::kFile);
  EXPECT_EQ(h.Player().Controller(), before);
}

}  // namespace

}  // namespace orvanto::playback
