// The controllers on the real timer thread, with the UI thread issuing commands meanwhile. These tests
// are for ThreadSanitizer: they assert what must hold, never how fast it happens.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "ControllerFixture.h"
#include "viewer/PlaybackHarness.h"

namespace orvanto::playback {

namespace {

using namespace std::chrono_literals;
using S = PlayState;

// A view whose PresentFrame blocks until released, so that a tick is surely running when StopTimer is
// called.
class BlockingView final : public test_controller::QuietView {
 public:
  bool PresentFrame(const stream::FrameHeader&, uint8_t*, bool) override {
    inPresent.store(true);
    while (!release.load()) std::this_thread::sleep_for(1ms);
    presentDone.store(true);
    return true;
  }
  std::atomic<bool> inPresent{false};
  std::atomic<bool> release{false};
  std::atomic<bool> presentDone{false};
};

TEST(RealTimerTest, StopTimerWaitsForTheRunningTick) {
  platform::HeadlessTaskQueue loop;
  BlockingView view;
  PlaybackController ctrl(loop, foundation::TickTimer::Mode::Thread, view);
  PlaybackControllerTestPeer::Attach(ctrl, std::make_unique<test_controller::FakeSource>(
                                               std::vector<fixture::Gop>{fixture::MakeGop(0, 1000, 3)}));
  PlaybackControllerTestPeer::SetRange(ctrl, 1000, 1010);
  ctrl.Forward();
  while (!view.inPresent.load()) std::this_thread::sleep_for(1ms);
  std::thread releaser([&] {
    std::this_thread::sleep_for(20ms);
    view.release.store(true);
  });
  ctrl.StopTimer();
  EXPECT_TRUE(view.presentDone.load());
  EXPECT_FALSE(ctrl.TimerArmed());
  releaser.join();
}

// The tick that passes the range end stops its own timer (OnEnd) without waiting for itself.
TEST(RealTimerTest, EndOfRangeInsideATickEndsPaused) {
  fixture::TempDir dir;
  const std::string path = dir.File("short.backupdb");
  auto gops = Recording(1, 1000, 30, 5);
  fixture::WriteBackupFile(path, gops, 4, 0x1);
  ViewerSession::Options options = HeadlessOptions();
  options.timerMode = foundation::TickTimer::Mode::Thread;
  PlaybackHarness h(options);
  h.main.OpenFile(path);
  h.Ctrl().StopTimer();
  PlaybackControllerTestPeer::SetRange(h.Ctrl(), 1000, 1001);  // the clock passes the end long before the data does
  PlaybackControllerTestPeer::SetState(h.Ctrl(), S::kStopped);
  for (int i = 0; i < 5; ++i) h.Ctrl().Forward();  // from stopped to x16
  ASSERT_TRUE(h.loop.RunUntil([&] { return !h.Ctrl().TimerArmed(); }, 60s));
  h.loop.DeliverPending();
  EXPECT_EQ(h.Ctrl().State(), S::kPaused);
  EXPECT_EQ(h.Ctrl().QueuedGops(), 0);
}

// Commands, seeks and layout changes from the UI thread while ticks present frames.
TEST(RealTimerTest, CommandsDuringPlaybackEndStopped) {
  fixture::TempDir dir;
  const std::string path = dir.File("busy.backupdb");
  fixture::WriteBackupFile(path, Recording(4, 1000, 8, 10), 4, 0xF);
  ViewerSession::Options options = HeadlessOptions();
  options.timerMode = foundation::TickTimer::Mode::Thread;
  PlaybackHarness h(options);
  std::atomic<int> frames{0};
  h.main.SetFrameObserver([&](const stream::FrameHeader&) { ++frames; });
  h.main.SetDecoding(true);
  h.main.OpenFile(path);
  auto& c = h.Ctrl();
  auto after = [&](int n) { ASSERT_TRUE(h.loop.RunUntil([&] { return frames.load() >= n; }, 60s)); };
  after(4);
  c.Pause();
  c.Forward();
  c.Forward();
  after(12);
  h.main.Command(ViewerSession::kLayout1Button);
  h.main.Command(ViewerSession::kLayout2Button);
  h.main.SeekTo(foundation::DateTime(1003, 0));
  after(20);
  c.Backward();
  after(22);
  c.StepForward();
  c.Forward();
  for (int i = 0; i < 4; ++i) c.Forward();  // x16 to the end
  ASSERT_TRUE(h.loop.RunUntil([&] { return !c.TimerArmed() && c.State() == S::kStopped; }, 60s));
  EXPECT_EQ(c.QueuedGops(), 0);
}

// The clock moves by ticks, never by the wall clock: the real timer shows what manual steps show.
TEST(RealTimerTest, RealTimerPresentsWhatManualStepsPresent) {
  fixture::TempDir dir;
  const std::string path = dir.File("same.backupdb");
  fixture::WriteBackupFile(path, Recording(3, 1000, 2, 10), 4, 0x7);
  PlaybackHarness manual;
  manual.main.OpenFile(path);
  manual.Run();
  ViewerSession::Options options = HeadlessOptions();
  options.timerMode = foundation::TickTimer::Mode::Thread;
  PlaybackHarness real(options);
  std::vector<Shown> shown;
  std::mutex mutex;
  real.main.SetFrameObserver([&](const stream::FrameHeader& h) {
    std::lock_guard lock(mutex);
    shown.push_back({h.ch, h.timeSec, h.timeUsec, real.main.Controller()->PositionMs(), S::kStopped});
  });
  real.main.OpenFile(path);
  ASSERT_TRUE(real.loop.RunUntil(
      [&] { return !real.Ctrl().TimerArmed() && real.Ctrl().State() == S::kStopped; }, 60s));
  std::lock_guard lock(mutex);
  ASSERT_EQ(shown.size(), manual.shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i], manual.shown[i]) << i;
    EXPECT_EQ(shown[i].positionMs, manual.shown[i].positionMs) << i;
  }
}

}  // namespace

}  // namespace orvanto::playback
