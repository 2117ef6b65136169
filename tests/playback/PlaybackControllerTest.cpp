#include <gtest/gtest.h>

#include <set>

#include <string>

#include "ControllerFixture.h"

namespace orvanto::playback {

namespace {

using Peer = PlaybackControllerTestPeer;
using test_controller::Rig;
using foundation::DateTime;

enum class Cmd { F, B, SF, SB, P, Stop };

struct Transition {
  PlayState from;
  PlayState previous;
  Cmd cmd;
  PlayState to;
  bool reposition;
  int speedAfter;  // from speed level 1
};

std::string Name(PlayState s) { return std::to_string(static_cast<int>(s)); }

// The transition table: every state under every command, paused once per relevant previous state.
TEST(PlaybackControllerTest, TransitionTable) {
  const Transition table[] = {
      {PlayState::kStopped, PlayState::kStopped, Cmd::F, PlayState::kPlayingForward, true, 1},
      {PlayState::kStopped, PlayState::kStopped, Cmd::B, PlayState::kPlayingBackward, true, 1},
      {PlayState::kStopped, PlayState::kStopped, Cmd::SF, PlayState::kSteppingForward, true, 1},
      {PlayState::kStopped, PlayState::kStopped, Cmd::SB, PlayState::kSteppingBackward, true, 1},
      {PlayState::kStopped, PlayState::kStopped, Cmd::P, PlayState::kPaused, false, 1},
      {PlayState::kStopped, PlayState::kStopped, Cmd::Stop, PlayState::kStopped, false, 0},
      {PlayState::kSteppingBackward, PlayState::kStopped, Cmd::F, PlayState::kPlayingForward, true, 1},
      {PlayState::kSteppingBackward, PlayState::kStopped, Cmd::B, PlayState::kPlayingBackward, false, 1},
      {PlayState::kSteppingBackward, PlayState::kStopped, Cmd::SF, PlayState::kSteppingForward, true, 1},
      {PlayState::kSteppingBackward, PlayState::kStopped, Cmd::SB, PlayState::kSteppingBackward, false, 1},
      {PlayState::kSteppingBackward, PlayState::kStopped, Cmd::P, PlayState::kPaused, false, 1},
      {PlayState::kSteppingBackward, PlayState::kStopped, Cmd::Stop, PlayState::kStopped, false, 0},
      {PlayState::kPlayingBackward, PlayState::kStopped, Cmd::F, PlayState::kPlayingForward, true, 1},
      {PlayState::kPlayingBackward, PlayState::kStopped, Cmd::B, PlayState::kPlayingBackward, false, 2},
      {PlayState::kPlayingBackward, PlayState::kStopped, Cmd::SF, PlayState::kSteppingForward, true, 1},
      {PlayState::kPlayingBackward, PlayState::kStopped, Cmd::SB, PlayState::kSteppingBackward, false, 1},
      {PlayState::kPlayingBackward, PlayState::kStopped, Cmd::P, PlayState::kPaused, false, 1},
      {PlayState::kPlayingBackward, PlayState::kStopped, Cmd::Stop, PlayState::kStopped, false, 0},
      {PlayState::kPlayingForward, PlayState::kStopped, Cmd::F, PlayState::kPlayingForward, false, 2},
      {PlayState::kPlayingForward, PlayState::kStopped, Cmd::B, PlayState::kPlayingBackward, true, 1},
      {PlayState::kPlayingForward, PlayState::kStopped, Cmd::SF, PlayState::kSteppingForward, false, 1},
      {PlayState::kPlayingForward, PlayState::kStopped, Cmd::SB, PlayState::kSteppingBackward, true, 1},
      {PlayState::kPlayingForward, PlayState::kStopped, Cmd::P, PlayState::kPaused, false, 1},
      {PlayState::kPlayingForward, PlayState::kStopped, Cmd::Stop, PlayState::kStopped, false, 0},
      {PlayState::kPaused, PlayState::kPlayingBackward, Cmd::F, PlayState::kPlayingForward, true, 1},
      {PlayState::kPaused, PlayState::kStopped, Cmd::F, PlayState::kPlayingForward, true, 1},
      {PlayState::kPaused, PlayState::kPlayingForward, Cmd::F, PlayState::kPlayingForward, false, 1},
      {PlayState::kPaused, PlayState::kPlayingForward, Cmd::B, PlayState::kPlayingBackward, true, 1},
      {PlayState::kPaused, PlayState::kStopped, Cmd::B, PlayState::kPlayingBackward, true, 1},
      {PlayState::kPaused, PlayState::kPlayingBackward, Cmd::B, PlayState::kPlayingBackward, false, 1},
      {PlayState::kPaused, PlayState::kPlayingBackward, Cmd::SF, PlayState::kSteppingForward, true, 1},
      {PlayState::kPaused, PlayState::kPlayingForward, Cmd::SF, PlayState::kSteppingForward, false, 1},
      {PlayState::kPaused, PlayState::kPlayingForward, Cmd::SB, PlayState::kSteppingBackward, true, 1},
      {PlayState::kPaused, PlayState::kPlayingBackward, Cmd::SB, PlayState::kSteppingBackward, false, 1},
      {PlayState::kPaused, PlayState::kPlayingForward, Cmd::P, PlayState::kPaused, false, 1},
      {PlayState::kPaused, PlayState::kPlayingForward, Cmd::Stop, PlayState::kStopped, false, 0},
      {PlayState::kSteppingForward, PlayState::kStopped, Cmd::F, PlayState::kPlayingForward, false, 1},
      {PlayState::kSteppingForward, PlayState::kStopped, Cmd::B, PlayState::kPlayingBackward, true, 1},
      {PlayState::kSteppingForward, PlayState::kStopped, Cmd::SF, PlayState::kSteppingForward, false, 1},
      {PlayState::kSteppingForward, PlayState::kStopped, Cmd::SB, PlayState::kSteppingBackward, true, 1},
      {PlayState::kSteppingForward, PlayState::kStopped, Cmd::P, PlayState::kPaused, false, 1},
      {PlayState::kSteppingForward, PlayState::kStopped, Cmd::Stop, PlayState::kStopped, false, 0},
  };
  for (const Transition& row : table) {
    SCOPED_TRACE("from " + Name(row.from) + " previous " + Name(row.previous) + " command " +
                 std::to_string(static_cast<int>(row.cmd)));
    Rig rig;
    PlaybackController& ctrl = rig.ctrl;
    Peer::SetState(ctrl, row.from);
    Peer::SetPreviousState(ctrl, row.previous);
    Peer::SetSpeedLevel(ctrl, 1);
    switch (row.cmd) {
      case Cmd::F: ctrl.Forward(); break;
      case Cmd::B: ctrl.Backward(); break;
      case Cmd::SF: ctrl.StepForward(); break;
      case Cmd::SB: ctrl.StepBackward(); break;
      case Cmd::P: ctrl.Pause(); break;
      case Cmd::Stop: ctrl.Stop(); break;
    }
    EXPECT_EQ(ctrl.State(), row.to);
    EXPECT_EQ(rig.source->seeks, row.reposition ? 1 : 0);
    EXPECT_EQ(ctrl.SpeedLevel(), row.speedAfter);
    if (row.from != row.to && row.cmd != Cmd::Stop) {  // Stop resets the previous state too
      // A seek from a stopped controller starts it playing forward before the command takes over.
      const bool seekStarted = row.from == PlayState::kStopped && row.reposition;
      EXPECT_EQ(ctrl.PreviousState(), seekStarted ? PlayState::kPlayingForward : row.from);
    }
    if (row.reposition) {
      EXPECT_EQ(rig.source->seekBackward, IsBackward(row.to));
      EXPECT_TRUE(ctrl.ClockRunning());
    }
  }
}

TEST(PlaybackControllerTest, SpeedWrapsOnSixthPressWithRestartAtLastPresentedTime) {
  Rig rig;
  PlaybackController& ctrl = rig.ctrl;
  std::vector<int> levels;
  for (int press = 0; press < 6; ++press) {
    ctrl.Forward();
    levels.push_back(ctrl.SpeedLevel());
    if (press == 0) {
      Peer::SetLastPresented(ctrl, DateTime(1000, 500000));
    }
  }
  EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(rig.source->seeks, 2);
  EXPECT_EQ(rig.source->seekAt, DateTime(1000, 500000));
  EXPECT_EQ(rig.view.stateText, "> x1");
}

// Two channels each with one frame at the same millisecond: channel order decides.
TEST(PlaybackControllerTest, EqualTimesMergeInChannelOrder) {
  Rig rig({fixture::MakeGop(1, 1000, 1), fixture::MakeGop(0, 1000, 1)});
  rig.ctrl.Forward();
  rig.Ticks(3);
  ASSERT_EQ(rig.view.presented.size(), 2u);
  EXPECT_EQ(rig.view.presented[0].ch, 0);
  EXPECT_EQ(rig.view.presented[1].ch, 1);
}

// Frames that all carry one time are spaced 33 ms apart (or 40 ms for the 576-line sizes), carrying
// into the seconds.
TEST(PlaybackControllerTest, EqualFrameTimesAreSpacedWithCarry) {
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
    fixture::Gop gop = fixture::MakeGop(0, 1000, 3);
    for (auto& f : gop.frames) {
      f.sec = 1000;
      f.usec = c.usec;
      f.res = c.res;
    }
    Rig rig({gop});
    rig.ctrl.Forward();
    rig.Ticks(80);
    const auto& presented = rig.view.presented;
    ASSERT_EQ(presented.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const int64_t us = int64_t{presented[i].sec - 1000} * 1000000 + presented[i].usec;
      EXPECT_EQ(us, c.expected[i]) << "res " << int{c.res} << " frame " << i;
    }
  }
}

TEST(PlaybackControllerTest, FirstFrameAfterThreeSecondGapIsPresentedAtOnceAndClockJumps) {
  Rig rig({fixture::MakeGop(0, 1000, 2, 500), fixture::MakeGop(0, 1004, 2, 500)});
  rig.ctrl.Forward();
  rig.Ticks(60);  // 1.5 s of clock: without the jump, 1004 would not be due
  ASSERT_GE(rig.view.presented.size(), 3u);
  EXPECT_EQ(rig.view.presented[2].sec, 1004);
  EXPECT_EQ(rig.view.presented[2].positionMs, 1004000);
}

// With a single pane, a frame 5 s ahead of the clock moves it; 4 s ahead does not.
TEST(PlaybackControllerTest, ResyncThresholdFiveSecondsNotFour) {
  for (int ahead : {4, 5}) {
    Rig rig({fixture::MakeGop(0, 1000 + ahead, 1)}, 1000, 1100);
    PlaybackController& ctrl = rig.ctrl;
    ctrl.SetPage(0, 1);
    ctrl.SetResyncThreshold(5);
    ctrl.Forward();
    Peer::SetLastPresented(ctrl, DateTime(1000 + ahead, 0));  // within 2 s: no jump
    Peer::SetPositionMs(ctrl, 1000000);
    rig.Ticks(1);
    EXPECT_EQ(rig.view.presented.size(), ahead == 5 ? 1u : 0u) << ahead;
  }
}

TEST(PlaybackControllerTest, HiddenChannelsAreConsumedUnseen) {
  Rig rig({fixture::MakeGop(0, 1000, 3), fixture::MakeGop(1, 1000, 3), fixture::MakeGop(2, 1000, 3)});
  rig.ctrl.SetPage(1, 1);
  rig.ctrl.Forward();
  rig.Ticks(40);
  ASSERT_EQ(rig.view.presented.size(), 3u);
  for (const auto& p : rig.view.presented) {
    EXPECT_EQ(p.ch, 1);
  }
  EXPECT_EQ(rig.ctrl.QueuedGops(), 0);
}

TEST(PlaybackControllerTest, BackwardShowsFirstFrameOfEachGopInDescendingTime) {
  Rig rig({fixture::MakeGop(0, 1000, 5), fixture::MakeGop(0, 1001, 5), fixture::MakeGop(0, 1002, 5)}, 1000, 1003);
  PlaybackController& ctrl = rig.ctrl;
  Peer::SetPositionMs(ctrl, 1003000);
  Peer::SetState(ctrl, PlayState::kPaused);
  Peer::SetPreviousState(ctrl, PlayState::kPlayingForward);
  ctrl.Backward();
  Peer::SetPositionMs(ctrl, 1003000);
  rig.Ticks(200);
  const auto& presented = rig.view.presented;
  ASSERT_EQ(presented.size(), 3u);
  EXPECT_EQ(presented[0].sec, 1002);
  EXPECT_EQ(presented[1].sec, 1001);
  EXPECT_EQ(presented[2].sec, 1000);
  for (const auto& p : presented) {
    EXPECT_EQ(p.usec, 0);
    EXPECT_TRUE(p.endsGop);  // no more of its GOP follows: a decoder gives up what it holds
  }
}

TEST(PlaybackControllerTest, TheLastFramePresentedOfEachGopEndsIt) {
  Rig rig({fixture::MakeGop(0, 1000, 3), fixture::MakeGop(0, 1001, 3)}, 1000, 1002);
  Peer::SetPositionMs(rig.ctrl, 1000000);
  rig.ctrl.Forward();
  rig.Ticks(200);
  std::vector<bool> ends;
  for (const auto& p : rig.view.presented) ends.push_back(p.endsGop);
  EXPECT_EQ(ends, (std::vector<bool>{false, false, true, false, false, true}));
}

// With B-frames a GOP's first frames show no picture yet: a step goes on to the frame that shows one,
// but not past the end of its GOP. (The pictures at the clock after a paused seek do the same: see
// BFrameVerbs.SnapshotSavesThePictureOfItsTime, which needs a source that can be read again.)
TEST(PlaybackControllerTest, AStepGoesOnToTheNextPictureButNotPastItsGop) {
  struct Case {
    const char* name;
    std::set<int32_t> held;  // usec of the frames that show nothing
    size_t presented;
  };
  const Case cases[] = {
      {"step over two held frames", {0, 100000}, 3},
      {"step over a whole GOP held", {0, 100000, 200000}, 3},
      {"step without held frames", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig({fixture::MakeGop(0, 1000, 3), fixture::MakeGop(0, 1001, 3)}, 1000, 1002);
    rig.view.heldFrames = c.held;
    Peer::SetLastPresented(rig.ctrl, DateTime(1000, 0));
    Peer::SetPositionMs(rig.ctrl, 990000);  // far from the frames: only the step makes them due
    rig.ctrl.StepForward();
    rig.Ticks(10);
    EXPECT_EQ(rig.view.presented.size(), c.presented);
  }
}

TEST(PlaybackControllerTest, StepFromStoppedPresentsExactlyOneFrame) {
  Rig rig({fixture::MakeGop(0, 1000, 5)});
  PlaybackController& ctrl = rig.ctrl;
  Peer::SetPositionMs(ctrl, 990000);  // far from the frame: only the step makes it due
  Peer::SetLastPresented(ctrl, DateTime(1000, 0));
  ctrl.StepForward();
  rig.Ticks(10);
  ASSERT_EQ(rig.view.presented.size(), 1u);
  EXPECT_EQ(ctrl.PositionMs(), 1000000);
  EXPECT_EQ(ctrl.State(), PlayState::kSteppingForward);
}

// The source runs dry first: paused, 0x4C8, and the stop its owner runs then keeps the clock.
TEST(PlaybackControllerTest, ReadEndWithEmptyQueueEndsStopped) {
  Rig rig({fixture::MakeGop(0, 1000, 3)}, 1000, 1100);
  PlaybackController& ctrl = rig.ctrl;
  std::vector<PlaybackController::Event> events;
  ctrl.SetEventObserver([&](PlaybackController::Event e) {
    if (e == PlaybackController::Event::kEndOfData) events.push_back(e);
  });
  ctrl.Forward();
  for (int i = 0; i < 40 && events.empty(); ++i) {
    rig.Ticks(1);
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(ctrl.State(), PlayState::kPaused);
  EXPECT_EQ(rig.view.presented.size(), 3u);
  const int64_t clock = ctrl.PositionMs();
  ctrl.Stop();  // what the player runs next on 0x4C8
  EXPECT_EQ(ctrl.State(), PlayState::kStopped);
  EXPECT_EQ(ctrl.PositionMs(), clock);
  rig.Ticks(1);  // the pictures at the clock, and the clock stops
  EXPECT_FALSE(ctrl.ClockRunning());
  EXPECT_EQ(rig.view.stateText, "S");
}

// The clock passes the range end first: every frame of the last second is still shown, then the
// controller ends paused with an empty queue and its timer stopped.
TEST(PlaybackControllerTest, ClockPastRangeEndShowsLastSecondThenEndsPaused) {
  std::vector<fixture::Gop> gops;
  for (int s = 0; s < 40; ++s) {
    gops.push_back(fixture::MakeGop(0, 1000 + s, 10));  // from 1003 on beyond the range: never due in time
  }
  Rig rig(gops, 1000, 1002);
  PlaybackController& ctrl = rig.ctrl;
  ctrl.Forward();
  for (int i = 0; i < 400 && ctrl.ClockRunning(); ++i) {
    rig.Ticks(1);
  }
  EXPECT_FALSE(ctrl.ClockRunning());
  EXPECT_EQ(ctrl.State(), PlayState::kPaused);
  EXPECT_EQ(ctrl.QueuedGops(), 0);
  int lastSecond = 0;
  for (const auto& p : rig.view.presented) {
    lastSecond += p.sec == 1002 ? 1 : 0;
  }
  EXPECT_EQ(lastSecond, 10);
}

TEST(PlaybackControllerTest, PausedControllerPrefetchesUpToTwentyGops) {
  std::vector<fixture::Gop> gops;
  for (int s = 0; s < 30; ++s) {
    gops.push_back(fixture::MakeGop(static_cast<uint8_t>(s % 4), 1000 + s, 2));
  }
  Rig rig(gops, 1000, 1100);
  rig.ctrl.Forward();
  rig.ctrl.Pause();
  rig.Ticks(30);
  EXPECT_EQ(rig.ctrl.QueuedGops(), 20);
  EXPECT_TRUE(rig.view.presented.empty());
}

TEST(PlaybackControllerTest, AddGopRefusesChannelsBeyondTheCount) {
  Rig rig;
  Peer::SetChannelCount(rig.ctrl, 4);
  for (uint8_t ch : {0, 3, 4, 15, 16, 200}) {
    const auto image = fixture::V4Image(fixture::MakeGop(ch, 1000, 2));
    EXPECT_EQ(rig.ctrl.AddGop(image, GopImageKind::kVersion4, {}), ch < 4 ? 0 : -1) << int{ch};
  }
  EXPECT_EQ(rig.ctrl.QueuedGops(), 2);
}

}  // namespace

}  // namespace orvanto::playback
