#pragma once
// A controller over GOPs held in memory: the fake source hands them out in playing order and counts the
// seeks, the view records what was presented; the peer sets states the tests start from.

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "playback/PlaybackController.h"
#include "support/GopFixture.h"

namespace orvanto::playback {

struct PlaybackControllerTestPeer {
  static void Attach(PlaybackController& c, std::unique_ptr<RecordingSource> source) { c.source_ = std::move(source); }
  static void SetState(PlaybackController& c, PlayState state) { c.state_ = state; }
  static void SetPreviousState(PlaybackController& c, PlayState state) { c.previousState_ = state; }
  static void SetSpeedLevel(PlaybackController& c, int level) { c.speed_ = level; }
  static void SetPositionMs(PlaybackController& c, int64_t ms) { c.position_ = ms; }
  static void SetLastPresented(PlaybackController& c, const foundation::DateTime& t) { c.lastPresented_ = t; }
  static void SetChannelCount(PlaybackController& c, int count) { c.channelCount_ = count; }
  static void SetRange(PlaybackController& c, int32_t start, int32_t end) {
    c.SetRangeStart(foundation::DateTime(start, 0));
    c.rangeEnd_ = foundation::DateTime(end, 0);
  }
};

namespace test_controller {

struct Presented {
  int ch;
  int32_t sec;
  int32_t usec;
  int64_t positionMs;  // the clock while presenting
  PlayState state;
  bool endsGop = false;  // the last frame presented of its GOP
};

// GOPs in ascending time; forward reads take them from the front, backward from the back.
class FakeSource final : public RecordingSource {
 public:
  explicit FakeSource(const std::vector<fixture::Gop>& gops) {
    for (const auto& gop : gops) images_.push_back(fixture::V4Image(gop));
  }
  std::optional<OpenedRecording> Open(OpenFailure&) override { return OpenedRecording{}; }
  bool IsOpen() const override { return true; }
  GopImageKind Kind() const override { return GopImageKind::kVersion4; }
  ReadResult Read(const ReadRequest& request, GopSink& sink) override {
    ++reads;
    if (images_.empty()) return ReadResult::kNothingLeft;
    for (int i = 0; i < perRead && !images_.empty(); ++i) {
      auto image = request.backward ? images_.back() : images_.front();
      request.backward ? images_.pop_back() : images_.pop_front();
      sink.AddGop(image, GopImageKind::kVersion4, {});
    }
    return ReadResult::kRead;
  }
  // Finds any time where it is: reading goes on from the GOPs left.
  SeekTarget Locate(const foundation::DateTime& t, bool backward) override {
    ++seeks;
    seekAt = t;
    seekBackward = backward;
    return {true, t, std::nullopt, false};
  }
  bool PauseResetsSpeed() const override { return false; }

  int perRead = 4;  // GOPs queued by one Read
  int reads = 0;
  int seeks = 0;
  foundation::DateTime seekAt{0, 0};
  bool seekBackward = false;

 private:
  std::deque<std::vector<uint8_t>> images_;
};

// A view that shows nothing.
class QuietView : public PlaybackView {
 public:
  virtual ~QuietView() = default;
  void ShowMessage(const UserMessage&) override {}
  void ShowPlayState(const std::string&) override {}
  void SetAudio(bool) override {}
  bool ShowsSinglePane() const override { return false; }
  void RecordingOpened(const std::string&) override {}
  void SetUpChannels(const ChannelGrid&) override {}
  void ResetChannelPanes(int) override {}
  void SetRange(const foundation::DateTime&, const foundation::DateTime&) override {}
  void PositionChanged() override {}
  void InitDecoders(int, int) override {}
  bool PresentFrame(const stream::FrameHeader&, uint8_t*, bool, const PlaybackStatus&) override { return true; }
  void ShowNoVideo(int) override {}
};

// Records the frames presented and the state texts shown.
class RecordingView final : public QuietView {
 public:
  void ShowMessage(const UserMessage& message) override { messages.push_back(message.text); }
  void ShowPlayState(const std::string& text) override { stateText = text; }
  bool PresentFrame(const stream::FrameHeader& h, uint8_t*, bool endsGop, const PlaybackStatus& at) override {
    presented.push_back({h.ch, h.timeSec, h.timeUsec, at.positionMs, at.state, endsGop});
    return !heldFrames.contains(h.timeUsec);
  }

  std::vector<Presented> presented;
  std::set<int32_t> heldFrames;  // by microseconds: frames that show no picture (held back, as B-frames are)
  std::vector<std::string> messages;
  std::string stateText;
};

// A controller on the manual timer over a fake source, set up as a source opened with that range would
// leave it, but not playing yet.
class Rig {
 public:
  explicit Rig(const std::vector<fixture::Gop>& gops = {}, int32_t start = 1000, int32_t end = 1010)
      : ctrl(view) {
    auto fake = std::make_unique<FakeSource>(gops);
    source = fake.get();
    PlaybackControllerTestPeer::Attach(ctrl, std::move(fake));
    PlaybackControllerTestPeer::SetRange(ctrl, start, end);
  }

  // Runs n manual ticks.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) ctrl.RunTick();
  }

  RecordingView view;
  PlaybackController ctrl;
  FakeSource* source = nullptr;
};

}  // namespace test_controller

}  // namespace orvanto::playback
