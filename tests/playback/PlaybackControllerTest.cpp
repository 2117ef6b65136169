#include <gtest/gtest.h>

#include <string>

#include "FakeSource.h"
#include "platform/Messages.h"

namespace orvanto::playback {

namespace {

using S = PlaybackController::State;

class SearchCtrlTest : public ::testing::Test {
 protected:
  platform::HeadlessMessageLoop loop;
};

enum class Cmd { F, B, SF, SB, P, Stop };

struct Transition {
  int from;
  int previous;
  Cmd cmd;
  int to;
  bool reposition;
  int speedAfter;  // from speed level 1
};

// The transition table: every state under every command, paused once per relevant previous state.
TEST_F(SearchCtrlTest, TransitionTable) {
  const Transition table[] = {
      {S::kStopped, 0, Cmd::F, S::kPlayingForward, true, 1},
      {S::kStopped, 0, Cmd::B, S::kPlayingBackward, true, 1},
      {S::kStopped, 0, Cmd::SF, S::kSteppingForward, true, 1},
      {S::kStopped, 0, Cmd::SB, S::kSteppingBackward, true, 1},
      {S::kStopped, 0, Cmd::P, S::kPaused, false, 1},
      {S::kStopped, 0, Cmd::Stop, S::kStopped, false, 0},
      {S::kSteppingBackward, 0, Cmd::F, S::kPlayingForward, true, 1},
      {S::kSteppingBackward, 0, Cmd::B, S::kPlayingBackward, false, 1},
      {S::kSteppingBackward, 0, Cmd::SF, S::kSteppingForward, true, 1},
      {S::kSteppingBackward, 0, Cmd::SB, S::kSteppingBackward, false, 1},
      {S::kSteppingBackward, 0, Cmd::P, S::kPaused, false, 1},
      {S::kSteppingBackward, 0, Cmd::Stop, S::kStopped, false, 0},
      {S::kPlayingBackward, 0, Cmd::F, S::kPlayingForward, true, 1},
      {S::kPlayingBackward, 0, Cmd::B, S::kPlayingBackward, false, 2},
      {S::kPlayingBackward, 0, Cmd::SF, S::kSteppingForward, true, 1},
      {S::kPlayingBackward, 0, Cmd::SB, S::kSteppingBackward, false, 1},
      {S::kPlayingBackward, 0, Cmd::P, S::kPaused, false, 1},
      {S::kPlayingBackward, 0, Cmd::Stop, S::kStopped, false, 0},
      {S::kPlayingForward, 0, Cmd::F, S::kPlayingForward, false, 2},
      {S::kPlayingForward, 0, Cmd::B, S::kPlayingBackward, true, 1},
      {S::kPlayingForward, 0, Cmd::SF, S::kSteppingForward, false, 1},
      {S::kPlayingForward, 0, Cmd::SB, S::kSteppingBackward, true, 1},
      {S::kPlayingForward, 0, Cmd::P, S::kPaused, false, 1},
      {S::kPlayingForward, 0, Cmd::Stop, S::kStopped, false, 0},
      {S::kPaused, S::kPlayingBackward, Cmd::F, S::kPlayingForward, true, 1},
      {S::kPaused, S::kStopped, Cmd::F, S::kPlayingForward, true, 1},
      {S::kPaused, S::kPlayingForward, Cmd::F, S::kPlayingForward, false, 1},
      {S::kPaused, S::kPlayingForward, Cmd::B, S::kPlayingBackward, true, 1},
      {S::kPaused, S::kStopped, Cmd::B, S::kPlayingBackward, true, 1},
      {S::kPaused, S::kPlayingBackward, Cmd::B, S::kPlayingBackward, false, 1},
      {S::kPaused, S::kPlayingBackward, Cmd::SF, S::kSteppingForward, true, 1},
      {S::kPaused, S::kPlayingForward, Cmd::SF, S::kSteppingForward, false, 1},
      {S::kPaused, S::kPlayingForward, Cmd::SB, S::kSteppingBackward, true, 1},
      {S::kPaused, S::kPlayingBackward, Cmd::SB, S::kSteppingBackward, false, 1},
      {S::kPaused, S::kPlayingForward, Cmd::P, S::kPaused, false, 1},
      {S::kPaused, S::kPlayingForward, Cmd::Stop, S::kStopped, false, 0},
      {S::kSteppingForward, 0, Cmd::F, S::kPlayingForward, false, 1},
      {S::kSteppingForward, 0, Cmd::B, S::kPlayingBackward, true, 1},
      {S::kSteppingForward, 0, Cmd::SF, S::kSteppingForward, false, 1},
      {S::kSteppingForward, 0, Cmd::SB, S::kSteppingBackward, true, 1},
      {S::kSteppingForward, 0, Cmd::P, S::kPaused, false, 1},
      {S::kSteppingForward, 0, Cmd::Stop, S::kStopped, false, 0},
  };
  for (const Transition& row : table) {
    SCOPED_TRACE("from " + std::to_string(row.from) + " previous " + std::to_string(row.previous) + " command " +
                 std::to_string(static_cast<int>(row.cmd)));
    FakeSearchCtrl ctrl(loop);
    ctrl.SetState(row.from);
    ctrl.SetPreviousState(row.previous);
    ctrl.SetSpeedLevel(1);
    switch (row.cmd) {
      case Cmd::F: ctrl.Forward(); break;
      case Cmd::B: ctrl.Backward(); break;
      case Cmd::SF: ctrl.StepForward(); break;
      case Cmd::SB: ctrl.StepBackward(); break;
      case Cmd::P: ctrl.Pause(); break;
      case Cmd::Stop: ctrl.Stop(); break;
    }
    EXPECT_EQ(ctrl.GetState(), row.to);
    EXPECT_EQ(ctrl.restarts, row.reposition ? 1 : 0);
    EXPECT_EQ(ctrl.SpeedLevel(), row.speedAfter);
    if (row.from != row.to && row.cmd != Cmd::Stop) {  // Stop resets the previous state too
      EXPECT_EQ(ctrl.PreviousState(), row.from);
    }
    if (row.reposition) {
      EXPECT_EQ(ctrl.restartBackward, row.to == S::kPlayingBackward || row.to == S::kSteppingBackward);
      EXPECT_TRUE(ctrl.TimerArmed());
    }
  }
}

TEST_F(SearchCtrlTest, SpeedWrapsOnSixthPressWithRestartAtLastPresentedTime) {
  FakeSearchCtrl ctrl(loop);
  std::vector<int> levels;
  for (int press = 0; press < 6; ++press) {
    ctrl.Forward();
    levels.push_back(ctrl.SpeedLevel());
    if (press == 0) {
      ctrl.SetLastPresentedTime(foundation::DateTime(1000, 500000));
    }
  }
  EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(ctrl.restarts, 2);
  EXPECT_EQ(ctrl.restartAt, foundation::DateTime(1000, 500000));
  EXPECT_EQ(ctrl.speedChanges, (std::vector<int>{1, 2, 3, 4}));
}

// Two channels each with one frame at the same millisecond: channel order decides.
TEST_F(SearchCtrlTest, EqualTimesMergeInChannelOrder) {
  FakeSearchCtrl ctrl(loop);
  ctrl.Load({fixture::MakeGop(1, 1000, 1), fixture::MakeGop(0, 1000, 1)});
  ctrl.SetRangeStart(foundation::DateTime(1000, 0));
  ctrl.SetRangeEnd(foundation::DateTime(1010, 0));
  ctrl.Forward();
  ctrl.Ticks(3);
  ASSERT_EQ(ctrl.presented.size(), 2u);
  EXPECT_EQ(ctrl.presented[0].ch, 0);
  EXPECT_EQ(ctrl.presented[1].ch, 1);
}

// Frames that all carry one time are spaced 33 ms apart (or 40 ms for the 576-line sizes), carrying
// into the seconds.
TEST_F(SearchCtrlTest, EqualFrameTimesAreSpacedWithCarry) {
  struct Case {
    uint8_t res;
    int32_t usec;
    std::vector<int32_t> expected;  // microseconds after the first frame, seconds carried
  };
  const Case cases[] = {
      {2, 980000, {980000, 1013000, 1046000}},
      {10, 980000, {980000, 1020000, 1060000}},
      {11, 960000, {960000, 1000000, 1040000}},
  };
  for (const Case& c : cases) {
    FakeSearchCtrl ctrl(loop);
    fixture::Gop gop = fixture::MakeGop(0, 1000, 3);
    for (auto& f : gop.frames) {
      f.sec = 1000;
      f.usec = c.usec;
      f.res = c.res;
    }
    ctrl.Load({gop});
    ctrl.SetRangeStart(foundation::DateTime(1000, 0));
    ctrl.SetRangeEnd(foundation::DateTime(1010, 0));
    ctrl.Forward();
    ctrl.Ticks(80);
    ASSERT_EQ(ctrl.presented.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const int64_t us = int64_t{ctrl.presented[i].sec - 1000} * 1000000 + ctrl.presented[i].usec;
      EXPECT_EQ(us, c.expected[i]) << "res " << int{c.res} << " frame " << i;
    }
  }
}

TEST_F(SearchCtrlTest, FirstFrameAfterThreeSecondGapIsPresentedAtOnceAndClockJumps) {
  FakeSearchCtrl ctrl(loop);
  ctrl.Load({fixture::MakeGop(0, 1000, 2, 500), fixture::MakeGop(0, 1004, 2, 500)});
  ctrl.SetRangeStart(foundation::DateTime(1000, 0));
  ctrl.SetRangeEnd(foundation::DateTime(1010, 0));
  ctrl.Forward();
  ctrl.Ticks(60);  // 1.5 s of clock: without the jump, 1004 would not be due
  ASSERT_GE(ctrl.presented.size(), 3u);
  EXPECT_EQ(ctrl.presented[2].sec, 1004);
  EXPECT_EQ(ctrl.presented[2].positionMs, 1004000);
}

// With a single pane, a frame 5 s ahead of the clock moves it; 4 s ahead does not.
TEST_F(SearchCtrlTest, ResyncThresholdFiveSecondsNotFour) {
  for (int ahead : {4, 5}) {
    FakeSearchCtrl ctrl(loop);
    ctrl.Load({fixture::MakeGop(0, 1000 + ahead, 1)});
    ctrl.SetRangeStart(foundation::DateTime(1000, 0));
    ctrl.SetRangeEnd(foundation::DateTime(1100, 0));
    ctrl.SetLayoutSize(1);
    ctrl.SetResyncThreshold(5);
    ctrl.Forward();
    ctrl.SetLastPresentedTime(foundation::DateTime(1000 + ahead, 0));  // within 2 s: no jump
    ctrl.SetPositionMs(1000000);
    ctrl.Ticks(1);
    EXPECT_EQ(ctrl.presented.size(), ahead == 5 ? 1u : 0u) << ahead;
  }
}

TEST_F(SearchCtrlTest, HiddenChannelsAreConsumedUnseen) {
  FakeSearchCtrl ctrl(loop);
  ctrl.Load({fixture::MakeGop(0, 1000, 3), fixture::MakeGop(1, 1000, 3), fixture::MakeGop(2, 1000, 3)});
  ctrl.SetRangeStart(foundation::DateTime(1000, 0));
  ctrl.SetRangeEnd(foundation::DateTime(1010, 0));
  ctrl.SetFirstVisibleChannel(1);
  ctrl.SetLayoutSize(1);
  ctrl.Forward();
  ctrl.Ticks(40);
  ASSERT_EQ(ctrl.presented.size(), 3u);
  for (const auto& p : ctrl.presented) {
    EXPECT_EQ(p.ch, 1);
  }
  EXPECT_EQ(ctrl.QueuedGops(), 0);
}

TEST_F(SearchCtrlTest, BackwardShowsFirstFrameOfEachGopInDescendingTime) {
  FakeSearchCtrl ctrl(loop);
  ctrl.Load({fixture::MakeGop(0, 1000, 5), fixture::MakeGop(0, 1001, 5), fixture::MakeGop(0, 1002, 5)});
  ctrl.SetRangeStart(foundation::DateTime(1000, 0));
  ctrl.SetRangeEnd(foundation::DateTime(1003, 0));
  ctrl.SetPositionMs(1003000);
  ctrl.SetState(S::kPaused);
  ctrl.SetPreviousState(S::kPlayingForward);
  ctrl.Backward();
  ctrl.SetPositionMs(1003000);
  ctrl.Ticks(200);
  ASSERT_EQ(ctrl.presented.size(), 3u);
  EXPECT_EQ(ctrl.presented[0].sec, 1002);
  EXPECT_EQ(ctrl.presented[1].sec, 1001);
  EXPECT_EQ(ctrl.presented[2].sec, 1000);
  for (const auto& p : ctrl.presented) {
    EXPECT_EQ(p.usec, 0);
  }
}

TEST_F(SearchCtrlTest, StepFromStoppedPresentsExactlyOneFrame) {
  FakeSearchCtrl ctrl(loop);
  ctrl.Load({fixture::MakeGop(0, 1000, 5)});
  ctrl.SetRangeStart(foundation::DateTime(1000, 0));
  ctrl.SetRangeEnd(foundation::DateTime(1010, 0));
  ctrl.SetPositionMs(990000);  // far from the frame: only the step makes it due
  ctrl.SetLastPresentedTime(foundation::DateTime(1000, 0));
  ctrl.StepForward();
  ctrl.Ticks(10);
  ASSERT_EQ(ctrl.presented.size(), 1u);
  EXPECT_EQ(ctrl.PositionMs(), 1000000);
  EXPECT_EQ(ctrl.GetState(), S::kSteppingForward);
}

// The source runs dry first: paused, 0x4C8, and its handler stops with the clock kept.
TEST_F(SearchCtrlTest, ReadEndWithEmptyQueueEndsStopped) {
  FakeSearchCtrl ctrl(loop);
  std::vector<uint32_t> posted;
  ctrl.SetPostObserver([&](uint32_t msg) { posted.push_back(msg); });
  ctrl.Load({fixture::MakeGop(0, 1000, 3)});
  ctrl.SetRangeStart(foundation::DateTime(1000, 0));
  ctrl.SetRangeEnd(foundation::DateTime(1100, 0));
  ctrl.Forward();
  for (int i = 0; i < 40 && posted.empty(); ++i) {
    ctrl.Ticks(1);
  }
  ASSERT_EQ(posted, std::vector<uint32_t>{platform::msg::kEndOfData});
  EXPECT_EQ(ctrl.GetState(), S::kPaused);
  EXPECT_EQ(ctrl.presented.size(), 3u);
  const int64_t clock = ctrl.PositionMs();
  loop.DeliverPending();
  EXPECT_EQ(ctrl.GetState(), S::kStopped);
  EXPECT_EQ(ctrl.PositionMs(), clock);
  EXPECT_FALSE(ctrl.TimerArmed());
}

// The clock passes the range end first: every frame of the last second is still shown, then the
// controller ends paused with an empty queue and its timer stopped.
TEST_F(SearchCtrlTest, ClockPastRangeEndShowsLastSecondThenEndsPaused) {
  FakeSearchCtrl ctrl(loop);
  std::vector<fixture::Gop> gops;
  for (int s = 0; s < 3; ++s) {
    gops.push_back(fixture::MakeGop(0, 1000 + s, 10));
  }
  for (int s = 3; s < 40; ++s) {
    gops.push_back(fixture::MakeGop(0, 1000 + s, 10));  // beyond the range: never due in time
  }
  ctrl.Load(gops);
  ctrl.SetRangeStart(foundation::DateTime(1000, 0));
  ctrl.SetRangeEnd(foundation::DateTime(1002, 0));
  ctrl.Forward();
  for (int i = 0; i < 400 && ctrl.TimerArmed(); ++i) {
    ctrl.Ticks(1);
  }
  EXPECT_FALSE(ctrl.TimerArmed());
  EXPECT_EQ(ctrl.GetState(), S::kPaused);
  EXPECT_EQ(ctrl.QueuedGops(), 0);
  int lastSecond = 0;
  for (const auto& p : ctrl.presented) {
    lastSecond += p.sec == 1002 ? 1 : 0;
  }
  EXPECT_EQ(lastSecond, 10);
}

TEST_F(SearchCtrlTest, PausedControllerPrefetchesUpToTwentyGops) {
  FakeSearchCtrl ctrl(loop);
  std::vector<fixture::Gop> gops;
  for (int s = 0; s < 30; ++s) {
    gops.push_back(fixture::MakeGop(static_cast<uint8_t>(s % 4), 1000 + s, 2));
  }
  ctrl.Load(gops);
  ctrl.SetRangeStart(foundation::DateTime(1000, 0));
  ctrl.SetRangeEnd(foundation::DateTime(1100, 0));
  ctrl.Forward();
  ctrl.Pause();
  ctrl.Ticks(30);
  EXPECT_EQ(ctrl.QueuedGops(), 20);
  EXPECT_TRUE(ctrl.presented.empty());
}

TEST_F(SearchCtrlTest, AddGopRefusesUnknownKindAndChannelsBeyondTheCount) {
  FakeSearchCtrl ctrl(loop);
  ctrl.SetChannelCount(4);
  for (uint8_t ch : {0, 3, 4, 15, 16, 200}) {
    const auto image = fixture::V4Image(fixture::MakeGop(ch, 1000, 2));
    EXPECT_EQ(ctrl.AddGop(image.data(), static_cast<uint32_t>(image.size()), PlaybackController::kVersion4), ch < 4 ? 0 : -1)
        << int{ch};
  }
  const auto image = fixture::V4Image(fixture::MakeGop(0, 1000, 2));
  EXPECT_EQ(ctrl.AddGop(image.data(), static_cast<uint32_t>(image.size()), 3), -1);
  EXPECT_EQ(ctrl.QueuedGops(), 2);
}

}  // namespace

}  // namespace orvanto::playback
