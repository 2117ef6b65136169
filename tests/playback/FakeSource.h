#pragma once
// A controller over GOPs held in memory: Read hands them out in playing order, Present records.

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/HeadlessMessageLoop.h"
#include "playback/PlaybackController.h"
#include "support/GopFixture.h"

namespace orvanto::playback {

struct Presented {
  int ch;
  int32_t sec;
  int32_t usec;
  int64_t positionMs;  // the clock while presenting
  int state;
};

class FakeSearchCtrl : public PlaybackController {
 public:
  explicit FakeSearchCtrl(platform::MessageLoop& loop) : PlaybackController(loop, foundation::TickTimer::Mode::Manual) {}
  ~FakeSearchCtrl() override { StopTimer(); }

  // GOPs in ascending time; forward reads take them from the front, backward from the back.
  void Load(const std::vector<fixture::Gop>& gops) {
    for (const auto& gop : gops) images_.push_back(fixture::V4Image(gop));
  }
  int Read(const foundation::DateTime& /*t*/, bool backward) override {
    ++reads;
    if (images_.empty()) return -1;
    for (int i = 0; i < perRead && !images_.empty(); ++i) {
      auto image = backward ? images_.back() : images_.front();
      backward ? images_.pop_back() : images_.pop_front();
      AddGop(image.data(), static_cast<uint32_t>(image.size()), kVersion4);
    }
    return 0;
  }
  void Present(const stream::FrameHeader& frame, uint8_t*) override {
    presented.push_back({frame.ch, frame.timeSec, frame.timeUsec, PositionMs(), GetState()});
  }
  void Restart(const foundation::DateTime& t, bool backward) override {
    ++restarts;
    restartAt = t;
    restartBackward = backward;
  }
  void OnSpeedChanged(int level) override { speedChanges.push_back(level); }

  // Runs n manual ticks.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) StepTimer();
  }

  using PlaybackController::ClearQueue;
  using PlaybackController::SetLastPresentedTime;
  using PlaybackController::SetPreviousState;
  using PlaybackController::SetSpeedLevel;
  using PlaybackController::SetState;

  std::vector<Presented> presented;
  int perRead = 4;  // GOPs queued by one Read
  int reads = 0;
  int restarts = 0;
  foundation::DateTime restartAt{0, 0};
  bool restartBackward = false;
  std::vector<int> speedChanges;

 private:
  std::deque<std::vector<uint8_t>> images_;
};

}  // namespace orvanto::playback
