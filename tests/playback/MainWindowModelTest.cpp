/*
 * Drives MainWindowModel through a PlaybackHarness over a backup file written to a temporary
 * directory. After each command it checks the page of panes, the controller's settings, the slider
 * or the file dialog. Open writes the file with a maximum channel count and a channel mask and
 * then opens it; Page reads the layout and first visible pane that most checks compare.
 */
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "PlaybackHarness.h"

namespace orvanto::playback {

namespace {

using S = PlayState;

class MainWindowModelTest : public ::testing::Test {
 protected:
  void Open(uint8_t maxChannel, uint32_t mask, int channels) {
    path = dir.File("src.backupdb");
    fixture::WriteBackupFile(path, Recording(channels, 1000, 4, 5), maxChannel, mask);
    h.main.OpenFile(path);
  }
  // Pairs are (layout, first visible pane).
  std::pair<int, int> Page() { return {h.main.Panes().Layout(), h.main.Panes().FirstVisiblePane()}; }

  fixture::TempDir dir;
  std::string path;
  PlaybackHarness h;
};

// An 8-channel file opens at 3x3, which fits all eight. Each 2x2 press moves on by four panes and
// wraps back to pane 0 after pane 4, and the controller follows the page. The 3x3 button returns
// to pane 0.
TEST_F(MainWindowModelTest, LayoutButtonsPageThroughTheSourceChannels) {
  Open(8, 0xFF, 8);
  EXPECT_EQ(Page(), (std::pair{3, 0}));
  h.main.Command(MainWindowModel::kLayout2Button);
  EXPECT_EQ(Page(), (std::pair{2, 0}));
  h.main.Command(MainWindowModel::kLayout2Button);
  EXPECT_EQ(Page(), (std::pair{2, 4}));
  EXPECT_EQ(h.Ctrl().FirstVisibleChannel(), 4);
  EXPECT_EQ(h.Ctrl().LayoutSize(), 2);
  h.main.Command(MainWindowModel::kLayout2Button);
  EXPECT_EQ(Page(), (std::pair{2, 0}));
  h.main.Command(MainWindowModel::kLayout3Button);
  EXPECT_EQ(Page(), (std::pair{3, 0}));
}

// A double-click goes to 1x1 on that pane and sets the resync threshold to 5. Another double-click
// returns to the 4x4 that the 16-channel file opened at and sets the threshold to 0. The 1x1
// button then pages one pane at a time.
TEST_F(MainWindowModelTest, OnePaneSetsResyncAndReturnsToTheSourceLayoutOnDoubleClick) {
  Open(16, 0xFFFF, 4);
  EXPECT_EQ(Page(), (std::pair{4, 0}));
  h.main.PaneDoubleClicked(5);
  EXPECT_EQ(Page(), (std::pair{1, 5}));
  EXPECT_EQ(h.Ctrl().ResyncThreshold(), 5);
  h.main.PaneDoubleClicked(5);
  EXPECT_EQ(Page(), (std::pair{4, 0}));
  EXPECT_EQ(h.Ctrl().ResyncThreshold(), 0);

  h.main.Command(MainWindowModel::kLayout1Button);
  EXPECT_EQ(Page(), (std::pair{1, 0}));
  EXPECT_EQ(h.main.Panes().PreviousLayout(), 4);
  h.main.Command(MainWindowModel::kLayout1Button);
  EXPECT_EQ(Page(), (std::pair{1, 1}));
  EXPECT_EQ(h.main.Panes().PreviousLayout(), 4);  // 1x1 keeps the layout to return to
}

// Pane 6 has no channel in a four-channel file, so the page stays as it was.
TEST_F(MainWindowModelTest, DoubleClickOnAPaneWithoutChannelDoesNothing) {
  Open(4, 0xF, 4);
  h.main.Command(MainWindowModel::kLayout2Button);
  h.main.Command(MainWindowModel::kLayout2Button);
  const auto page = Page();
  h.main.PaneDoubleClicked(6);
  EXPECT_EQ(Page(), page);
}

// Channels 4-7 of an 8-channel recorder hold nothing in this file: showing them pauses.
TEST_F(MainWindowModelTest, EmptyPagePauses) {
  // The file starts playing forward, and the first 2x2 page shows channels 0-3 and keeps playing.
  Open(8, 0x000F, 4);
  h.main.Command(MainWindowModel::kLayout2Button);
  EXPECT_EQ(h.Ctrl().State(), S::kPlayingForward);
  h.main.Command(MainWindowModel::kLayout2Button);
  EXPECT_EQ(Page(), (std::pair{2, 4}));
  EXPECT_EQ(h.Ctrl().State(), S::kPaused);
}

// 1,002,500 ms is 2 s past the 1000 s start once truncated, so the slider reads 2. While it is
// being dragged, it ignores the move to 1,003,000 ms.
TEST_F(MainWindowModelTest, SliderFollowsTheClockUnlessHeld) {
  Open(4, 0x1, 1);
  PlaybackControllerTestPeer::SetPositionMs(h.Ctrl(), 1002500);
  h.main.PositionChanged();
  // The slider is checked only after the harness loop delivers what is pending.
  h.loop.DeliverPending();
  EXPECT_EQ(h.main.Slider().Pos(), 2);
  h.main.Slider().SetDragging(true);
  PlaybackControllerTestPeer::SetPositionMs(h.Ctrl(), 1003000);
  h.main.PositionChanged();
  h.loop.DeliverPending();
  EXPECT_EQ(h.main.Slider().Pos(), 2);
}

// Going to 1x1 removes the picture shown on pane 0 but keeps its title and state text.
TEST_F(MainWindowModelTest, LayoutChangeClearsShownPicturesButKeepsTexts) {
  Open(4, 0xF, 4);
  h.main.SetDecoding(true);
  display::PictureDescription d;
  d.ch = 0;
  h.main.Panes().ShowPicture(d);
  h.main.Panes().Pane(0)->SetStateText("> x1");
  h.main.Command(MainWindowModel::kLayout1Button);
  EXPECT_FALSE(h.main.Panes().Pane(0)->ShowingPicture());
  EXPECT_EQ(h.main.Panes().Pane(0)->Title(), "CAM-1");
  EXPECT_EQ(h.main.Panes().Pane(0)->StateText(), "> x1");
}

// The dialog answer is scripted: a path opens a backup file through the filter shown, and a
// cancelled dialog keeps the current controller object.
TEST_F(MainWindowModelTest, FileCommandAsksForAFileAndOpensIt) {
  path = dir.File("chosen.backupdb");
  fixture::WriteBackupFile(path, Recording(2, 1000, 2, 5), 4, 0x3);
  h.ui.ScriptAnswer(path);
  h.main.Command(MainWindowModel::kFileCommand);
  ASSERT_NE(h.main.Controller(), nullptr);
  EXPECT_TRUE(h.Ctrl().IsOpen());
  EXPECT_EQ(h.main.SourceKind(), static_cast<int>(GopImageKind::kBackupFile));
  const auto requests = h.ui.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, "DVR DB Files (*.dat;*.backupdb)|*.dat;*.backupdb|");

  h.ui.ScriptAnswer(std::nullopt);  // cancelled: the controller stays
  PlaybackController* before = h.main.Controller();
  h.main.Command(MainWindowModel::kFileCommand);
  EXPECT_EQ(h.main.Controller(), before);
}

}  // namespace

}  // namespace orvanto::playback
