#pragma once
// The playback controller: the clock, the play states and speeds, and the merge of the channels' GOPs into
// one time-ordered run of frames, over a recording source that fills its queue. Each transport command is
// written once here; the source adds its own gates and the view shows the outcome.
//
// A tick (every 25 ms of playback clock) asks the source for more GOPs while fewer than 20 are queued,
// then presents every frame whose time has come and advances the clock by 25 * 2^speed ms.
//
// Threads: one. Every command and every tick runs on the thread of its owner (the player's thread, or a
// test's); the controller says whether its clock runs, and its owner runs a tick every 25 ms while it does.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/DateTime.h"
#include "playback/PlaybackView.h"
#include "playback/SourceNames.h"
#include "stream/FrameHeader.h"
#include "stream/GopQueue.h"

namespace orvanto::playback {

class PlaybackController final : public GopSink {
 public:
  static constexpr int kChannels = stream::GopQueue::kChannels;
  static constexpr int kMaxQueuedGops = 20;
  static constexpr unsigned kTickMs = 25;

  // Events the controller sends to another thread, named by the recorder software's message numbers.
  enum class Event {
    kEndOfData,        // 0x4C8: the tick found nothing more to read; the owner stops playback next
    kPositionChanged,  // 0x52C: the clock moved; the view's slider follows
  };
  // Told of every event as it is sent.
  using EventObserver = std::function<void(Event)>;

  explicit PlaybackController(PlaybackView& view);
  ~PlaybackController();
  PlaybackController(const PlaybackController&) = delete;
  PlaybackController& operator=(const PlaybackController&) = delete;

  // Starts playing forward from the beginning of a source that its owner has opened already.
  void Open(std::unique_ptr<RecordingSource> source, const OpenedRecording& opened);
  bool IsOpen() const { return source_ && source_->IsOpen(); }
  const RecordingSource* Source() const { return source_.get(); }

  // The transport commands (Pause also from the tick).
  void Forward();
  void Backward();
  void StepForward();
  void StepBackward();
  void Pause();
  void Stop();
  // Playback from time t: the source finds the place, the clock goes there. False when nothing is there.
  // While not playing, the panes then show the pictures where the seek landed (ShowPicturesAtClock): the
  // clock goes to the first frame at or after t that a shown channel has, and on to the other shown
  // channels' first frames within a second of it.
  bool Seek(const foundation::DateTime& t, bool backward);
  // The rule while not playing (paused, stepping, stopped): every shown pane shows its channel's picture
  // at the clock (its last frame at or before it, decoded from its GOP's first), or no picture and "No
  // video" where the channel has none within kPictureToleranceMs before it. Pause, Stop, the end and a
  // seek ask for it themselves; the owner asks after a layout or page change. The next tick does it (the
  // clock runs for it alone when it was stopped); the state stays as it is and the queue is left just
  // after the clock, so that playing forward goes on from there.
  void ShowPicturesAtClock() { RequestPictures(0); }
  static constexpr int64_t kPictureToleranceMs = 2000;  // the lag a pane may have at x1 before it is blanked
  // Where the end of the recording can be shown: the start of its last GOP where the source can tell,
  // else the range end (the source may read).
  foundation::DateTime EndSeekTime();
  // The window closes, or another controller takes over: stopped, and the clock stopped.
  void Close();

  // The grid's page, so that the channels outside it are consumed unseen.
  void SetPage(int firstVisibleChannel, int layoutSize);
  int FirstVisibleChannel() const { return firstVisible_; }
  int LayoutSize() const { return layoutSize_; }
  // With one pane shown, a frame this many seconds away from the clock moves the clock to it (0: off).
  void SetResyncThreshold(int seconds) { resyncThreshold_ = seconds; }
  int ResyncThreshold() const { return resyncThreshold_; }

  PlayState State() const { return state_; }
  PlayState PreviousState() const { return previousState_; }
  int SpeedLevel() const { return speed_; }
  int64_t PositionMs() const { return position_; }
  int ChannelCount() const { return channelCount_; }
  foundation::DateTime RangeStart() const { return rangeStart_; }
  foundation::DateTime RangeEnd() const { return rangeEnd_; }
  bool EndReached() const { return endReached_; }
  // Reads the source could not do since the controller was made (each paused playback).
  int ReadFailures() const { return readFailures_; }
  int QueuedGops() { return queue_.Total(); }

  // Converts and queues a stored GOP image: 0, or -1 (nothing queued) for a channel not below the channel
  // count.
  int AddGop(std::span<const uint8_t> image, GopImageKind kind, const GopOrigin& origin) override;

  // The clock: whether ticks are due, and one tick when they are (false when not).
  bool ClockRunning() const { return clockRunning_; }
  bool RunTick();
  uint64_t TickCount() const { return tickCount_; }
  void SetEventObserver(EventObserver observer) { eventObserver_ = std::move(observer); }

 private:
  friend struct PlaybackControllerTestPeer;  // tests start from states that commands would take long to reach

  // What ResetKeeping carries over.
  enum Keep : unsigned { kKeepNothing = 0, kKeepPlayState = 1, kKeepPosition = 2, kKeepLastPresented = 4 };

  void StartClock();
  void StopClock();
  void Tick();
  int Read(const foundation::DateTime& t, bool backward);
  void Reposition(bool backward);
  void ResetKeeping(unsigned keep);
  void ClearQueue();  // the queue with its GOPs and the frames listed from them
  void SetUpChannels(int channelCount);
  void SetRangeStart(const foundation::DateTime& t);
  void ShowState();
  void OnEnd();
  void ReportEndsEarly();
  // Stop without the pictures (Close).
  void Halt();
  bool SeekAndRead(const foundation::DateTime& t, bool backward);
  // The pictures at the clock: landingMs, when not 0, is a seek's time, from which the clock lands.
  void RequestPictures(int64_t landingMs);
  void PresentPicturesAt(int64_t clockMs, bool landing);
  void ReadForPictures(const foundation::DateTime& from, int64_t untilMs);
  int64_t LandingClock(int64_t seekMs);
  void PresentChannelsAt(int64_t clockMs);
  bool PresentGopFrame(stream::Gop& gop, int ch, int index);
  PlaybackStatus PresentingStatus() const;
  // The channels of the grid's page: first .. last - 1.
  std::pair<int, int> ShownChannels() const;
  void ForgetPaneFrames();
  void Send(Event event);

  // The commands without the source's gates and the state text.
  bool PassesEndOfData(bool backward);
  void PlayCommand(bool backward);
  void StepCommand(bool backward);
  void PlayOrStep(TransportCommand command);

  // The merge.
  bool PresentDueFrames(bool backward);  // false when the tick ends there
  void FillFrameList();
  void TakeListedFrame(int ch);
  void SpaceFrameTime(int ch, stream::FrameHeader& frame, bool backward);

  PlaybackView& view_;
  EventObserver eventObserver_;

  std::unique_ptr<RecordingSource> source_;
  int channelCount_ = 4;
  foundation::DateTime rangeStart_{0, 0};
  foundation::DateTime rangeEnd_{0, 0};

  PlayState state_ = PlayState::kStopped;
  PlayState previousState_ = PlayState::kStopped;
  int speed_ = 0;
  int readFailures_ = 0;
  int64_t position_ = 0;  // the clock, in ms since 1970
  bool clockRunning_ = false;
  bool stepPending_ = false;
  bool picturesPending_ = false;
  int64_t picturesLandingMs_ = 0;
  bool clockForPicturesOnly_ = false;  // the clock was started for the pictures alone
  bool readForPictures_ = false;  // the queue was read forward for the pictures: backward repositions
  bool endsEarly_ = false;  // a read met the end of what can be read; told when playback ends
  bool endReached_ = false;
  int resyncThreshold_ = 0;
  // The time of the frame each channel's pane was last given (0: not known, -1: "No video"), so that the
  // pictures at the clock are decoded again only where the pane shows another.
  std::array<int64_t, kChannels> paneFrameMs_{};
  int firstVisible_ = 0;
  int layoutSize_ = 4;
  uint64_t tickCount_ = 0;

  // The merge.
  stream::GopQueue queue_;
  std::array<int, kChannels> frameIndex_{};
  std::array<bool, kChannels> listed_{};
  std::array<bool, kChannels> endsGop_{};  // the listed frame is the last one presented of its GOP
  std::vector<stream::FrameHeader> frameList_;
  std::array<foundation::DateTime, kChannels> lastFrameTime_;
  foundation::DateTime lastPresented_{0, 0};
  bool jumpPending_ = false;  // the next frame presented moves the clock to its time
  int64_t latestQueuedStartMs_ = 0;  // of the GOPs queued since the queue was cleared
  int64_t longestQueuedSpanMs_ = 0;
};

}  // namespace orvanto::playback
