#pragma once
// The playback controller: the clock, the play states and the merge of the channels' GOPs into one
// time-ordered run of frames. A concrete controller supplies the data (Read, Seek) and the
// presentation (Present). Ticks run on the controller's timer: its own thread, or the caller of
// StepTimer in manual mode.
//
// Threads: commands, Seek and destruction on the UI thread; Tick (with Read, Present,
// OnPositionChanged, OnEnd) on the timer thread. Whatever rebuilds state stops the timer first, and
// StopTimer waits until no tick runs. The play state, speed, clock and page are atomics written by
// the UI thread and read by the next tick.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/TickTimer.h"
#include "platform/Window.h"
#include "stream/FrameHeader.h"
#include "stream/GopQueue.h"

namespace orvanto::playback {

class PlaybackController : public platform::Window {
 public:
  enum State : int {
    kStopped = 0,
    kSteppingBackward = 1,
    kPlayingBackward = 2,
    kPlayingForward = 3,
    kPaused = 5,
    kSteppingForward = 6,
  };
  // Kinds of stored GOP image given to AddGop.
  enum GopKind : int { kVersion3 = 0, kVersion4 = 1, kBackupFile = 2 };

  static constexpr int kChannels = stream::GopQueue::kChannels;
  static constexpr int kMaxQueuedGops = 20;
  static constexpr unsigned kTickMs = 25;

  // Told of every message the controller posts (after posting), on the posting thread.
  using PostObserver = std::function<void(uint32_t msg)>;

  PlaybackController(platform::MessageLoop& loop, foundation::TickTimer::Mode timerMode);
  ~PlaybackController() override;

  virtual void StepBackward();
  virtual void Backward();
  virtual void Forward();
  virtual void Stop();
  virtual void Pause();
  virtual void StepForward();
  virtual bool Seek(foundation::DateTime& t, bool backward);
  virtual void Reset();
  virtual int Read(const foundation::DateTime& t, bool backward);
  virtual void Tick();
  virtual void OnPositionChanged() {}
  virtual void Restart(const foundation::DateTime& /*t*/, bool /*backward*/) {}
  virtual void OnSpeedChanged(int /*level*/) {}
  virtual void OnEnd(const foundation::DateTime& t, bool backward);
  virtual void Present(const stream::FrameHeader& frame, uint8_t* payload) = 0;

  void StartTimer();
  void StopTimer();
  void Reposition(bool backward);
  void SetPositionMs(int64_t ms) { position_.store(ms); }
  void SetRangeStart(const foundation::DateTime& t);
  void SetRangeEnd(const foundation::DateTime& t) { rangeEnd_ = t; }
  // Converts and queues a stored GOP image: 0, or -1 (nothing queued) for an unknown kind or a
  // channel not below the channel count.
  int AddGop(const uint8_t* image, uint32_t size, int kind);
  void FillFrameList();

  int ChannelCount() const { return channelCount_.load(); }
  void SetChannelCount(int count) { channelCount_.store(count); }
  int GetState() const { return state_.load(); }
  int PreviousState() const { return previousState_.load(); }
  int SpeedLevel() const { return speed_.load(); }
  int64_t PositionMs() const { return position_.load(); }
  foundation::DateTime RangeStart() const { return rangeStart_; }
  foundation::DateTime RangeEnd() const { return rangeEnd_; }
  foundation::DateTime LastPresentedTime() const { return lastPresented_; }
  int FirstVisibleChannel() const { return firstVisible_.load(); }
  void SetFirstVisibleChannel(int ch) { firstVisible_.store(ch); }
  int LayoutSize() const { return layoutSize_.load(); }
  void SetLayoutSize(int n) { layoutSize_.store(n); }
  int ResyncThreshold() const { return resyncThreshold_.load(); }
  void SetResyncThreshold(int seconds) { resyncThreshold_.store(seconds); }
  bool EndReached() const { return endReached_.load(); }
  int QueuedGops() { return queue_.Total(); }

  // Timer access for the headless runner and tests.
  bool TimerArmed() const { return timer_.TimerId() != 0; }
  bool StepTimer() { return timer_.Step(); }  // manual mode: one tick if armed
  uint64_t TickCount() const { return tickCount_.load(); }
  void SetPostObserver(PostObserver observer) { postObserver_ = std::move(observer); }

 protected:
  intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  // Posts msg to target and tells the post observer.
  void Post(platform::Window& target, uint32_t msg);

  void SetState(int state) { state_.store(state); }
  void SetPreviousState(int state) { previousState_.store(state); }
  void SetSpeedLevel(int level) { speed_.store(level); }
  void SetLastPresentedTime(const foundation::DateTime& t) { lastPresented_ = t; }
  bool IsBackwardState() const { return IsBackward(state_.load()); }
  static bool IsBackward(int state) { return state == kSteppingBackward || state == kPlayingBackward; }
  stream::GopQueue& Queue() { return queue_; }
  void ClearQueue();  // the queue with its GOPs and the frames listed from them

 private:
  void PlayCommand(bool backward);
  void StepCommand(bool backward);
  bool PresentDueFrames(bool backward);  // step 4 of a tick; false when the tick ends there
  void TakeListedFrame(int ch);
  void SpaceFrameTime(int ch, stream::FrameHeader& frame, bool backward);

  std::atomic<int> channelCount_{4};
  std::atomic<int> state_{kStopped};
  std::atomic<int> previousState_{kStopped};
  foundation::TickTimer timer_;
  std::atomic<bool> inTick_{false};
  std::atomic<std::thread::id> tickThread_{};
  std::atomic<uint64_t> tickCount_{0};
  std::array<foundation::DateTime, kChannels> lastFrameTime_;
  foundation::DateTime lastPresented_{0, 0};
  int maxSpeed_ = 4;
  std::atomic<int> speed_{0};
  std::atomic<int64_t> position_{0};
  std::atomic<bool> stepPending_{false};
  foundation::DateTime rangeStart_{0, 0};
  foundation::DateTime rangeEnd_{0, 0};
  stream::GopQueue queue_;
  std::array<int, kChannels> frameIndex_{};
  std::array<bool, kChannels> listed_{};
  std::vector<stream::FrameHeader> frameList_;
  std::atomic<bool> endReached_{false};
  std::atomic<int> resyncThreshold_{0};
  std::atomic<int> firstVisible_{0};
  std::atomic<int> layoutSize_{4};
  PostObserver postObserver_;
};

}  // namespace orvanto::playback
