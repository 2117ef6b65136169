// The player on its own thread, with the test's thread posting commands and reading the status
// meanwhile. These tests are for ThreadSanitizer: they assert what must hold, never how fast it happens.

#include "player/Player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HeadlessTaskQueue.h"
#include "playback/ControllerFixture.h"
#include "viewer/PlaybackHarness.h"

namespace orvanto::player {

namespace {

using namespace std::chrono_literals;
using playback::PlaybackHarness;
using sources::PlayState;
using playback::test_controller::FakeSource;
using playback::test_controller::QuietView;

// A latch the test opens: whoever waits at it blocks until then.
class Latch {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitUntilReached() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

// A view whose PresentFrame waits at a latch, so that a tick is surely running.
class BlockingView final : public QuietView {
 public:
  bool PresentFrame(const stream::FrameHeader&, uint8_t*, bool, const playback::PlaybackStatus&) override {
    gate.Wait();
    presentDone.store(true);
    return true;
  }
  Latch gate;
  std::atomic<bool> presentDone{false};
};

// A source whose reads wait at a gate: a disk behind a dock whose head seeks for seconds.
class StuckSource final : public sources::RecordingSource {
 public:
  explicit StuckSource(Latch& gate) : gate_(gate) {}
  std::optional<sources::OpenedRecording> Open(sources::OpenFailure&) override {
    sources::OpenedRecording opened;
    opened.first = foundation::DateTime(1000, 0);
    opened.last = foundation::DateTime(1010, 0);
    return opened;
  }
  bool IsOpen() const override { return true; }
  sources::GopImageKind Kind() const override { return sources::GopImageKind::kVersion4; }
  sources::ReadResult Read(const sources::ReadRequest&, sources::GopSink&) override {
    gate_.Wait();
    return sources::ReadResult::kNothingLeft;
  }
  sources::SeekTarget Locate(const foundation::DateTime& t, bool) override { return {true, t, std::nullopt, false}; }
  bool PauseResetsSpeed() const override { return false; }

 private:
  Latch& gate_;
};

// Opens what `make` makes, as the factory opens a file.
command::Open OpenOf(std::function<std::unique_ptr<sources::RecordingSource>()> make) {
  return {[make] {
            sources::Opening opening;
            opening.source = make();
            sources::OpenFailure failure;
            opening.recording = *opening.source->Open(failure);
            opening.path = "test";
            return opening;
          },
          "test"};
}

TEST(PlayerTest, ShutdownWaitsForTheRunningTick) {
  platform::HeadlessTaskQueue loop;
  BlockingView view;
  Player player(loop, ClockMode::kThread, view);
  player.Post(OpenOf([] {
    return std::make_unique<FakeSource>(std::vector<fixture::Gop>{fixture::MakeGop(0, 1000, 3)});
  }));
  view.gate.WaitUntilReached();
  std::thread opener([&] {
    std::this_thread::sleep_for(20ms);
    view.gate.Open();
  });
  player.Shutdown();
  EXPECT_TRUE(view.presentDone.load());
  opener.join();
}

// While a read hangs the player's thread, whoever posts commands and reads the status does not wait;
// once the read returns, the commands run in order.
TEST(PlayerTest, ASourceThatHangsInAReadBlocksNeitherCommandsNorTheStatus) {
  platform::HeadlessTaskQueue loop;
  QuietView view;
  Latch gate;
  Player player(loop, ClockMode::kThread, view);
  player.Post(OpenOf([&] { return std::make_unique<StuckSource>(gate); }));
  gate.WaitUntilReached();
  player.Post(command::Pause{});
  player.Post(command::Seek{command::Seek::To::kTime, foundation::DateTime(1005, 0)});
  EXPECT_FALSE(player.Status().open);  // the open is still under way
  EXPECT_TRUE(player.HasWork());
  gate.Open();
  ASSERT_TRUE(loop.RunUntil([&] { return player.Status().seeksRun == 1; }, 60s));
  EXPECT_TRUE(player.Status().open);
  player.Shutdown();
}

// Commands, seeks and layout changes from the test's thread while ticks present frames; the status
// the observer renders on the UI thread ends where the player ends.
TEST(PlayerTest, CommandsDuringPlaybackEndStopped) {
  fixture::TempDir dir;
  const std::string path = dir.File("busy.backupdb");
  fixture::WriteBackupFile(path, playback::Recording(4, 1000, 8, 10), 4, 0xF);
  viewer::ViewerSession::Options options = playback::HeadlessOptions();
  options.clockMode = ClockMode::kThread;
  PlaybackHarness h(options);
  std::atomic<int> frames{0};
  h.main.SetFrameObserver([&](const stream::FrameHeader&, const playback::PlaybackStatus&) { ++frames; });
  PlayerStatus rendered;
  h.main.SetChangeObserver([&] { rendered = h.main.Status(); });
  h.main.SetDecoding(true);
  h.main.OpenFile(path);
  auto after = [&](int n) { ASSERT_TRUE(h.loop.RunUntil([&] { return frames.load() >= n; }, 60s)); };
  after(4);
  h.main.RunCommand(viewer::Command::kPause);
  h.main.RunCommand(viewer::Command::kForward);
  h.main.RunCommand(viewer::Command::kForward);
  after(12);
  h.main.RunCommand(viewer::Command::kLayout1);
  h.main.RunCommand(viewer::Command::kLayout2);
  h.main.SeekTo(foundation::DateTime(1003, 0));
  after(20);
  h.main.RunCommand(viewer::Command::kBackward);
  after(22);
  h.main.RunCommand(viewer::Command::kStepForward);
  for (int i = 0; i < 5; ++i) h.main.RunCommand(viewer::Command::kForward);  // x16 to the end
  ASSERT_TRUE(h.loop.RunUntil([&] { return !rendered.clockRunning && rendered.state == PlayState::kStopped; }, 60s));
  EXPECT_EQ(h.main.Status().queuedGops, 0);
}

// The clock moves by ticks, never by the wall clock: the player's thread shows what manual steps show.
TEST(PlayerTest, ThePlayersThreadPresentsWhatManualStepsPresent) {
  fixture::TempDir dir;
  const std::string path = dir.File("same.backupdb");
  fixture::WriteBackupFile(path, playback::Recording(3, 1000, 2, 10), 4, 0x7);
  PlaybackHarness manual;
  manual.Open(path);
  manual.Run();
  viewer::ViewerSession::Options options = playback::HeadlessOptions();
  options.clockMode = ClockMode::kThread;
  PlaybackHarness real(options);
  std::vector<playback::Shown> shown;
  std::mutex mutex;
  real.main.SetFrameObserver([&](const stream::FrameHeader& h, const playback::PlaybackStatus& at) {
    std::lock_guard lock(mutex);
    shown.push_back({h.ch, h.timeSec, h.timeUsec, at.positionMs, PlayState::kStopped});
  });
  real.main.OpenFile(path);
  ASSERT_TRUE(real.loop.RunUntil([&] {
    const PlayerStatus s = real.main.Status();
    return s.recordingsOpened == 1 && !real.Player().HasWork() && s.state == PlayState::kStopped;
  }, 60s));
  real.Player().Shutdown();
  std::lock_guard lock(mutex);
  ASSERT_EQ(shown.size(), manual.shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i], manual.shown[i]) << i;
    EXPECT_EQ(shown[i].positionMs, manual.shown[i].positionMs) << i;
  }
}

}  // namespace

}  // namespace orvanto::player
