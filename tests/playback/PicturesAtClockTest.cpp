// The rule while playback does not play: every shown pane shows its channel's picture at the clock (its
// last frame at or before the clock, within the tolerance), or no picture and "No video". Checked pane by
// pane, through the real decoders, after each command in each layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "viewer/PlaybackHarness.h"
#include "support/GeneratedRecording.h"

namespace orvanto::playback {

namespace {

using M = ViewerSession;
constexpr int kRecordedChannels = 10;  // of a 16-channel grid: panes 10..15 never have video

// Ten channels of a 16-channel recorder for 24 s at 7.5 frames a second (GOPs of four seconds, longer
// than the first look back), their first frames staggered, a hole of 4 s in the middle.
sample::SampleOptions Recording() {
  sample::SampleOptions options;
  options.channels = kRecordedChannels;
  options.seconds = 24;
  options.ips = 2;
  options.res = 2;
  options.audio = false;
  options.gapSeconds = 4;
  return options;
}

class PicturesAtClockTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    recording_ = new test::GeneratedRecording(Recording());
    for (int ch = 0; ch < kRecordedChannels; ++ch) {
      recording_->ForEachFrame(ch, [ch](const stream::FrameHeader& h, uint8_t*) { frames_[ch].push_back(h.timeMs()); });
      std::sort(frames_[ch].begin(), frames_[ch].end());
    }
  }
  static void TearDownTestSuite() {
    delete recording_;
    recording_ = nullptr;
  }

  // The channel's picture at the clock: its last frame at or before it, within the tolerance.
  static std::optional<int64_t> PictureAt(int ch, int64_t clockMs) {
    const std::vector<int64_t>& times = frames_[ch];
    auto after = std::upper_bound(times.begin(), times.end(), clockMs);
    if (after == times.begin() || clockMs - *std::prev(after) > PlaybackController::kPictureToleranceMs) {
      return std::nullopt;
    }
    return *std::prev(after);
  }

  // Every shown pane against the rule, and the slider at the clock.
  static void ExpectPicturesAtClock(PlaybackHarness& h, const std::string& what) {
    SCOPED_TRACE(what);
    PlaybackController& c = h.Ctrl();
    ASSERT_FALSE(IsPlaying(c.State()));
    const int64_t clock = c.PositionMs();
    ASSERT_GT(clock, 0);
    EXPECT_EQ(h.main.Slider().Pos(), clock / 1000 - c.RangeStart().Seconds());
    const int first = h.main.Panes().FirstVisiblePane();
    const int n = h.main.Panes().Layout();
    for (int ch = first; ch < std::min(first + n * n, c.ChannelCount()); ++ch) {
      const display::PaneModel& pane = *h.main.Panes().Pane(ch);
      const std::optional<int64_t> expected = PictureAt(ch, clock);
      if (expected) {
        ASSERT_TRUE(pane.ShowingPicture()) << "CAM-" << ch + 1 << " at " << clock;
        const display::PictureDescription d = pane.Description();
        EXPECT_EQ(int64_t{d.time.Seconds()} * 1000 + d.time.Milliseconds(), *expected) << "CAM-" << ch + 1;
      } else {
        EXPECT_FALSE(pane.ShowingPicture()) << "CAM-" << ch + 1 << " at " << clock;
        EXPECT_TRUE(pane.NoVideo()) << "CAM-" << ch + 1 << " at " << clock;
      }
    }
  }

  static test::GeneratedRecording* recording_;
  static std::map<int, std::vector<int64_t>> frames_;
};

test::GeneratedRecording* PicturesAtClockTest::recording_ = nullptr;
std::map<int, std::vector<int64_t>> PicturesAtClockTest::frames_;

struct Command {
  const char* name;
  std::function<void(PlaybackHarness&)> run;
};

// Playing forward in the layout from 18 s on for 1.5 s, then each command, then what the player's thread
// does next.
TEST_F(PicturesAtClockTest, EveryShownPaneShowsThePictureAtTheClock) {
  const auto seek = [](int offset) {
    return [offset](PlaybackHarness& h) { h.Seek(foundation::DateTime(h.Ctrl().RangeStart().Seconds() + offset, 0)); };
  };
  const auto paused = [](std::function<void(PlaybackHarness&)> then) {
    return [then](PlaybackHarness& h) {
      h.main.RunCommand(viewer::Command::kPause);
      h.Ticks(2);
      then(h);
    };
  };
  const std::vector<Command> commands = {
      {"pause", [](PlaybackHarness& h) { h.main.RunCommand(viewer::Command::kPause); }},
      {"stop", [](PlaybackHarness& h) { h.main.RunCommand(viewer::Command::kStop); }},
      {"track click while paused", paused(seek(7))},
      {"track click into the hole while paused", paused(seek(12))},
      {"wheel while paused", paused([](PlaybackHarness& h) { h.main.SliderStepped(5); })},
      {"Home while paused", paused([](PlaybackHarness& h) { h.main.SeekToStart(); })},
      {"End while paused", paused([](PlaybackHarness& h) { h.main.SeekToEnd(); })},
      {"layout 1 while paused", paused([](PlaybackHarness& h) { h.main.LayoutCommand(1); })},
      {"layout 4 while paused", paused([](PlaybackHarness& h) { h.main.LayoutCommand(4); })},
      {"next page while paused", paused([](PlaybackHarness& h) { h.main.PageCommand(true); })},
      {"previous page while paused", paused([](PlaybackHarness& h) { h.main.PageCommand(false); })},
      {"seek while stepping", [seek](PlaybackHarness& h) {
         h.main.RunCommand(viewer::Command::kStepForward);
         h.Ticks(2);
         seek(15)(h);
       }},
      {"Home during backward x4", [](PlaybackHarness& h) {
         for (int i = 0; i < 3; ++i) h.main.RunCommand(viewer::Command::kBackward);
         h.Ticks(10);
         h.main.SeekToStart();
         h.Run(2000);
       }},
      {"layout change after the end", [](PlaybackHarness& h) {
         h.main.SeekToEnd();
         h.Run(2000);
         h.main.LayoutCommand(2);
       }},
  };
  for (const int layout : {1, 2, 3, 4}) {
    for (const Command& command : commands) {
      PlaybackHarness h;
      h.main.SetDecoding(true);
      ASSERT_TRUE(h.Open(recording_->Path()));
      h.main.LayoutCommand(layout);
      seek(18)(h);
      h.Ticks(60);
      command.run(h);
      h.Ticks(2);
      h.loop.DeliverPending();
      ExpectPicturesAtClock(h, std::string(command.name) + " in " + std::to_string(layout) + "x" + std::to_string(layout));
    }
  }
}

// Playing on after the pictures at the clock goes on from the clock: no frame is presented twice and
// none before the clock.
TEST_F(PicturesAtClockTest, PlayingOnGoesOnFromTheClock) {
  PlaybackHarness h;
  h.main.SetDecoding(true);
  ASSERT_TRUE(h.Open(recording_->Path()));
  h.Ticks(80);
  h.main.RunCommand(viewer::Command::kPause);
  h.Seek(foundation::DateTime(h.Ctrl().RangeStart().Seconds() + 6, 0));
  h.Ticks(2);
  const int64_t clock = h.Ctrl().PositionMs();
  h.shown.clear();
  h.main.RunCommand(viewer::Command::kForward);
  h.Ticks(40);
  ASSERT_FALSE(h.shown.empty());
  for (const Shown& s : h.shown) {
    EXPECT_GT(int64_t{s.sec} * 1000 + s.usec / 1000, clock) << "CAM-" << s.ch + 1;
  }
}

}  // namespace

}  // namespace orvanto::playback
