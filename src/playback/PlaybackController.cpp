#include "playback/PlaybackController.h"

#include <algorithm>
#include <utility>
#include <cstdlib>

#include "settings/StringTable.h"
#include "stream/ChannelCount.h"
#include "stream/GopConversion.h"

namespace orvanto::playback {

using foundation::DateTime;

PlaybackController::PlaybackController(PlaybackView& view) : view_(view) { ResetKeeping(kKeepNothing); }

PlaybackController::~PlaybackController() { ClearQueue(); }

void PlaybackController::Send(Event event) {
  if (event == Event::kPositionChanged) {
    view_.PositionChanged();
  }
  if (eventObserver_) {
    eventObserver_(event);
  }
}

void PlaybackController::Close() {
  StopClock();
  Halt();
  ShowState();
}

// ---- the clock ----

bool PlaybackController::RunTick() {
  if (!clockRunning_) {
    return false;
  }
  ++tickCount_;
  Tick();
  return true;
}

void PlaybackController::StartClock() {
  if (!clockRunning_) {
    endReached_ = false;
    clockRunning_ = true;
  }
}

void PlaybackController::StopClock() {
  clockRunning_ = false;
  clockForPicturesOnly_ = false;
}

// ---- state ----

// Back to the state of a controller that has just been made, keeping what `keep` names.
void PlaybackController::ResetKeeping(unsigned keep) {
  const PlayState state = state_;
  const int speed = speed_;
  const int64_t position = position_;
  const DateTime lastPresented = lastPresented_;
  state_ = PlayState::kStopped;
  previousState_ = PlayState::kStopped;
  speed_ = 0;
  position_ = 0;
  endReached_ = false;
  stepPending_ = false;
  picturesPending_ = false;
  picturesLandingMs_ = 0;
  endsEarly_ = false;
  ClearQueue();
  lastPresented_ = DateTime(0, 0);
  jumpPending_ = false;
  readForPictures_ = false;
  if (keep & kKeepPlayState) {
    state_ = state;
    speed_ = speed;
  }
  if (keep & kKeepPosition) {
    position_ = position;
  }
  if (keep & kKeepLastPresented) {
    lastPresented_ = lastPresented;
  }
}

void PlaybackController::ClearQueue() {
  queue_.Clear();
  frameList_.clear();
  frameIndex_.fill(0);
  listed_.fill(false);
  endsGop_.fill(false);
  lastFrameTime_.fill(DateTime(0, 0));
  latestQueuedStartMs_ = 0;
  longestQueuedSpanMs_ = 0;
}

void PlaybackController::SetPage(int firstVisibleChannel, int layoutSize) {
  const bool samePage = std::exchange(firstVisible_, firstVisibleChannel) == firstVisibleChannel;
  if (std::exchange(layoutSize_, layoutSize) != layoutSize || !samePage) {
    ForgetPaneFrames();  // the panes that came into view show what they showed long ago
  }
}

void PlaybackController::ForgetPaneFrames() {
  paneFrameMs_.fill(0);
}

void PlaybackController::SetRangeStart(const DateTime& t) {
  rangeStart_ = t;
  position_ = int64_t{t.Seconds()} * 1000;
}

// The state text in every pane, and sound only for one pane playing forward at x1.
void PlaybackController::ShowState() {
  const PlayState state = state_;
  const int speed = speed_;
  view_.ShowPlayState(StateText(state, speed));
  view_.SetAudio(state == PlayState::kPlayingForward && speed == 0 && view_.ShowsSinglePane());
}

// ---- opening ----

void PlaybackController::Open(std::unique_ptr<RecordingSource> source, const OpenedRecording& opened) {
  Stop();
  source_ = std::move(source);
  SetUpChannels(opened.channelCount);
  SetRangeStart(opened.first);
  rangeEnd_ = opened.last;
  if (opened.lastPresented) {
    lastPresented_ = *opened.lastPresented;
  }
  source_->SetEndOfData(false);
  view_.SetRange(opened.first, opened.last);
  Forward();
}

// A grid of 2, 3 or 4 panes a row for 4, 8 or 16 channels, from its first page.
void PlaybackController::SetUpChannels(int channelCount) {
  channelCount_ = stream::RecorderChannelCount(channelCount);
  const int grid = channelCount_ == 16 ? 4 : channelCount_ == 8 ? 3 : 2;
  view_.SetUpChannels({channelCount_, grid});
  SetPage(0, grid);
}

// ---- transport commands ----

// The source's end-of-data guard: after the end was met in one direction, commands that way do nothing
// until one in the other direction clears it.
bool PlaybackController::PassesEndOfData(bool backward) {
  if (source_->EndOfData()) {
    const PlayState previous = previousState_;
    if (backward ? IsBackward(previous) : IsForward(previous)) {
      return false;
    }
    source_->SetEndOfData(false);
  }
  return true;
}

void PlaybackController::PlayOrStep(TransportCommand command) {
  const bool backward = command == TransportCommand::kBackward || command == TransportCommand::kStepBackward;
  if (source_) {
    switch (source_->Gate(command, state_, queue_.Total())) {
      case CommandGate::kIgnore:
        return;
      case CommandGate::kRepositionFirst:
        Reposition(backward);
        break;
      case CommandGate::kGo:
        break;
    }
  }
  if (IsOpen() && PassesEndOfData(backward)) {
    const int64_t position = position_;
    if (command == TransportCommand::kForward && position != 0 && position / 1000 >= rangeEnd_.Seconds()) {
      // Playback had reached the end: start again from the first recording.
      view_.ResetChannelPanes(channelCount_);
      ForgetPaneFrames();
      SeekAndRead(rangeStart_, false);
      state_ = PlayState::kStopped;
    }
    const bool step = command == TransportCommand::kStepForward || command == TransportCommand::kStepBackward;
    step ? StepCommand(backward) : PlayCommand(backward);
  }
  ShowState();
}

void PlaybackController::Forward() { PlayOrStep(TransportCommand::kForward); }
void PlaybackController::Backward() { PlayOrStep(TransportCommand::kBackward); }
void PlaybackController::StepForward() { PlayOrStep(TransportCommand::kStepForward); }
void PlaybackController::StepBackward() { PlayOrStep(TransportCommand::kStepBackward); }

void PlaybackController::Halt() {
  if (IsOpen()) {
    previousState_ = state_;
    StopClock();
    ResetKeeping(kKeepPosition | kKeepLastPresented);
  }
}

void PlaybackController::Stop() {
  Halt();
  ShowState();
  RequestPictures(0);
}

void PlaybackController::Pause() {
  if (IsOpen() && state_ != PlayState::kPaused) {
    previousState_ = state_;
    state_ = PlayState::kPaused;
    RequestPictures(0);
  }
  if (!source_ || source_->PauseResetsSpeed()) {
    speed_ = 0;
  }
  ShowState();
}

// Forward, and mirrored for Backward: again in the same direction is faster, up to x16, then x1 anew.
void PlaybackController::PlayCommand(bool backward) {
  const PlayState same = backward ? PlayState::kPlayingBackward : PlayState::kPlayingForward;
  const PlayState opposite = backward ? PlayState::kPlayingForward : PlayState::kPlayingBackward;
  const PlayState oppositeStep = backward ? PlayState::kSteppingForward : PlayState::kSteppingBackward;
  const PlayState state = state_;
  bool reposition = false;
  if (state == same) {
    const int level = speed_ + 1;
    if (level > kMaxSpeedLevel) {
      speed_ = 0;
      reposition = true;
    } else {
      speed_ = level;
    }
  } else if (state == PlayState::kStopped || state == opposite || state == oppositeStep) {
    reposition = true;
  } else if (state == PlayState::kPaused) {
    const PlayState previous = previousState_;
    reposition = previous == opposite || previous == PlayState::kStopped;
  }
  if (reposition || (backward && readForPictures_)) {
    Reposition(backward);
  }
  previousState_ = state_;
  state_ = same;
}

void PlaybackController::StepCommand(bool backward) {
  const PlayState opposite = backward ? PlayState::kPlayingForward : PlayState::kPlayingBackward;
  const PlayState oppositeStep = backward ? PlayState::kSteppingForward : PlayState::kSteppingBackward;
  const PlayState state = state_;
  if (state == PlayState::kStopped || state == opposite || state == oppositeStep ||
      (state == PlayState::kPaused && previousState_ == opposite) || (backward && readForPictures_)) {
    Reposition(backward);
  }
  previousState_ = state_;
  state_ = backward ? PlayState::kSteppingBackward : PlayState::kSteppingForward;
  stepPending_ = true;
}

// Reading starts afresh from the last presented time in the new direction.
void PlaybackController::Reposition(bool backward) {
  StopClock();
  const DateTime restart = lastPresented_;
  ResetKeeping(kKeepPlayState | kKeepPosition);
  SeekAndRead(restart, backward);
  StartClock();
}

// ---- seeking ----

bool PlaybackController::Seek(const DateTime& t, bool backward) {
  const bool found = SeekAndRead(t, backward);
  if (IsOpen() && !IsPlaying(state_)) {
    RequestPictures(found ? int64_t{t.Seconds()} * 1000 + t.Milliseconds() : 0);
  }
  return found;
}

bool PlaybackController::SeekAndRead(const DateTime& t, bool backward) {
  if (!IsOpen()) {
    return false;
  }
  StopClock();
  view_.InitDecoders(352, 240);
  ForgetPaneFrames();  // a pane's picture is kept, but its decoder no longer knows it
  const PlayState state = state_;
  ResetKeeping(kKeepPlayState);
  source_->SetEndOfData(false);
  position_ = int64_t{t.Seconds()} * 1000;
  const SeekTarget target = source_->Locate(t, backward);
  if (!target.found) {
    state_ = source_->StateAfterFailedSeek();
    ShowState();
    return false;
  }
  if (target.lastPresented) {
    lastPresented_ = *target.lastPresented;
  }
  jumpPending_ = target.firstFrameJumps;
  position_ = target.clockFromFirstFrame ? 0 : int64_t{target.time.Seconds()} * 1000;
  Read(target.time, backward);
  StartClock();
  if (state == PlayState::kStopped) {
    state_ = PlayState::kPlayingForward;
    ShowState();
  }
  return true;
}

DateTime PlaybackController::EndSeekTime() {
  if (!IsOpen()) {
    return rangeEnd_;
  }
  StopClock();
  return source_->LastGopStart().value_or(rangeEnd_);
}

// ---- reading ----

int PlaybackController::Read(const DateTime& t, bool backward) {
  const ReadRequest request{t, backward, state_, speed_, layoutSize_};
  switch (source_->Read(request, *this)) {
    case ReadResult::kRead:
      return 0;
    case ReadResult::kNothingLeft:
      return -1;
    case ReadResult::kFailed:
      ++readFailures_;
      Pause();
      source_->SetEndOfData(true);
      if (const std::optional<UserMessage> message = source_->ReadFailureMessage()) {
        view_.ShowMessage(*message);
      }
      return -1;
    case ReadResult::kEndsEarly:
      ++readFailures_;
      endsEarly_ = true;
      return -1;
  }
  return -1;
}

// A GOP of a channel the source does not have would never be shown nor taken: it is refused.
int PlaybackController::AddGop(std::span<const uint8_t> image, GopImageKind kind, const GopOrigin& /*origin*/) {
  std::unique_ptr<stream::Gop> gop;
  switch (kind) {
    case GopImageKind::kVersion3:
      gop = stream::fromVersion3Image(image);
      break;
    case GopImageKind::kVersion4:
    case GopImageKind::kBackupFile:
      gop = stream::fromVersion4Image(image);
      break;
  }
  if (!gop || gop->hdr().ch >= channelCount_) {
    return -1;
  }
  if (const int frames = gop->hdr().frameCount(); frames > 0) {
    const int64_t start = gop->frameHdr(0).timeMs();
    latestQueuedStartMs_ = std::max(latestQueuedStartMs_, start);
    longestQueuedSpanMs_ = std::max(longestQueuedSpanMs_, gop->frameHdr(frames - 1).timeMs() - start);
  }
  return queue_.Push(std::move(gop));
}

// ---- the pictures at the clock ----

namespace {

constexpr int64_t kPictureLookbackMs = 4000;        // a GOP of up to two seconds before the tolerance
constexpr int64_t kLongestPictureLookbackMs = 34000;  // 30 frames at the slowest rate, and the tolerance
constexpr int kMaxPictureReads = 64;

DateTime FromMs(int64_t ms) { return DateTime(static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000) * 1000); }

}  // namespace

void PlaybackController::RequestPictures(int64_t landingMs) {
  if (!IsOpen()) {
    return;
  }
  if (landingMs != 0) {
    picturesLandingMs_ = landingMs;
  }
  picturesPending_ = true;
  if (!clockRunning_) {
    clockForPicturesOnly_ = true;
    StartClock();
  }
}

std::pair<int, int> PlaybackController::ShownChannels() const {
  const int first = std::max(firstVisible_, 0);
  const int n = layoutSize_;
  return {first, std::min({first + n * n, channelCount_, kChannels})};
}

// Reads from the clock's past until every GOP that can hold a frame up to clockMs is queued: the
// queue is read afresh, from further back when its GOPs are longer than the first look took in.
void PlaybackController::PresentPicturesAt(int64_t clockMs, bool landing) {
  if (clockMs == 0 || !IsOpen()) {
    return;
  }
  const bool endOfData = source_->EndOfData();
  const int64_t seekMs = clockMs;
  int64_t lookback = kPictureLookbackMs;
  for (;;) {
    ClearQueue();
    source_->SetEndOfData(false);
    const DateTime from = FromMs(std::max<int64_t>(seekMs - lookback, 1000));
    if (source_->Locate(from, false).found) {
      ReadForPictures(from, seekMs);
      if (landing) {
        clockMs = LandingClock(seekMs);
        ReadForPictures(from, clockMs);
      }
    }
    const int64_t needed = longestQueuedSpanMs_ + kPictureToleranceMs;
    if (needed <= lookback || lookback >= kLongestPictureLookbackMs) {
      break;
    }
    lookback = std::min(needed, kLongestPictureLookbackMs);
  }
  PresentChannelsAt(clockMs);
  source_->SetEndOfData(endOfData);
}

// Forward from `from` until a GOP that starts past untilMs by more than the longest GOP read is queued:
// a recorder writes a GOP when it is complete, so a long one may come after shorter, later ones.
void PlaybackController::ReadForPictures(const DateTime& from, int64_t untilMs) {
  const ReadRequest request{from, false, PlayState::kPlayingForward, 2, 4};  // 16 GOPs a read of a file
  for (int reads = 0; reads < kMaxPictureReads; ++reads) {
    if (latestQueuedStartMs_ > untilMs + longestQueuedSpanMs_ + 1000 ||
        source_->Read(request, *this) != ReadResult::kRead) {
      return;
    }
  }
}

// Where a seek lands: the first frame at or after it that a shown channel has, then on to the latest
// of the shown channels' first frames within a second of that. The seek's own time when none has one.
int64_t PlaybackController::LandingClock(int64_t seekMs) {
  std::vector<int64_t> firsts;
  const auto [first, last] = ShownChannels();
  for (int c = first; c < last; ++c) {
    bool found = false;
    for (size_t i = 0; !found; ++i) {
      const stream::Gop* gop = queue_.At(c, i);
      if (!gop) {
        break;
      }
      for (int f = 0; f < gop->hdr().frameCount() && !found; ++f) {
        if (const int64_t t = gop->frameHdr(f).timeMs(); t >= seekMs) {
          firsts.push_back(t);
          found = true;
        }
      }
    }
  }
  if (firsts.empty()) {
    return seekMs;
  }
  const int64_t earliest = *std::min_element(firsts.begin(), firsts.end());
  int64_t clock = earliest;
  for (const int64_t t : firsts) {
    if (t < earliest + 1000) {
      clock = std::max(clock, t);
    }
  }
  return clock;
}

// Every channel's queue is left just after the clock; each shown channel's picture at the clock is
// presented, its GOP decoded from the first frame, all in time order (a pane never lags another).
void PlaybackController::PresentChannelsAt(int64_t clockMs) {
  struct Due {
    stream::FrameHeader frame;
    stream::Gop* gop;
    int index;
  };
  std::vector<Due> due;
  const auto [first, last] = ShownChannels();
  for (int c = 0; c < std::min(channelCount_, kChannels); ++c) {
    const auto ci = static_cast<size_t>(c);
    // A GOP whose successor starts at or before the clock holds nothing that is shown.
    for (stream::Gop* next = queue_.At(c, 1); next && next->frameHdr(0).timeMs() <= clockMs; next = queue_.At(c, 1)) {
      queue_.PopFront(c);
    }
    stream::Gop* gop = queue_.Front(c);
    int shown = -1;
    for (int i = 0; gop && i < gop->hdr().frameCount() && gop->frameHdr(i).timeMs() <= clockMs; ++i) {
      shown = i;
    }
    frameIndex_[ci] = shown + 1;
    if (c < first || c >= last) {
      continue;
    }
    if (shown < 0 || clockMs - gop->frameHdr(shown).timeMs() > kPictureToleranceMs) {
      if (std::exchange(paneFrameMs_[ci], -1) != -1) {
        view_.ShowNoVideo(c);
      }
      continue;
    }
    lastFrameTime_[ci] = gop->frameHdr(shown).time();
    if (paneFrameMs_[ci] == gop->frameHdr(shown).timeMs()) {
      continue;  // the pane shows it already, its decoder just past it
    }
    for (int i = 0; i <= shown; ++i) {
      stream::FrameHeader frame = gop->frameHdr(i);
      frame.event = gop->hdr().event;
      frame.ch = static_cast<uint8_t>(c);
      due.push_back({frame, gop, i});
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.frame < b.frame; });
  const bool moved = !due.empty() || position_ != clockMs;
  std::array<bool, kChannels> awaitingPicture{};
  for (const Due& d : due) {
    awaitingPicture[d.frame.ch] = !PresentGopFrame(*d.gop, d.frame.ch, d.index);
  }
  // With B-frames the picture of the last frame fed comes some frames later: its GOP goes on until it
  // does (or ends), and playing goes on after what was fed.
  for (int c = first; c < last; ++c) {
    const auto ci = static_cast<size_t>(c);
    for (stream::Gop* gop = queue_.Front(c); awaitingPicture[ci] && frameIndex_[ci] < gop->hdr().frameCount();) {
      awaitingPicture[ci] = !PresentGopFrame(*gop, c, frameIndex_[ci]++);
    }
  }
  if (state_ == PlayState::kStopped) {
    ClearQueue();  // every command from Stopped reads afresh
  }
  position_ = clockMs;
  lastPresented_ = FromMs(clockMs);
  jumpPending_ = false;
  readForPictures_ = true;
  if (moved) {
    Send(Event::kPositionChanged);
  }
}

// Presents frame `index` of a queued GOP of channel ch to its pane; true when a picture was shown. A GOP's
// held-back pictures (B-frames) come out at its end only: a drain before would cut its remaining frames
// off their references when playback goes on from there.
bool PlaybackController::PresentGopFrame(stream::Gop& gop, int ch, int index) {
  stream::FrameHeader frame = gop.frameHdr(index);
  frame.event = gop.hdr().event;
  frame.ch = static_cast<uint8_t>(ch);
  const std::span<const uint8_t> payload = gop.payload(index);
  if (payload.size() != frame.size || payload.empty()) {
    return false;
  }
  const bool endsGop = index == gop.hdr().frameCount() - 1;
  const bool shown = view_.PresentFrame(frame, gop.bytes().data() + (payload.data() - gop.bytes().data()), endsGop,
                                         PresentingStatus());
  paneFrameMs_[static_cast<size_t>(ch)] = frame.timeMs();
  return shown || endsGop;
}

PlaybackStatus PlaybackController::PresentingStatus() const {
  return {true, state_, speed_, channelCount_, position_};
}

// ---- the tick ----

// Paused where the last picture was, the panes showing the pictures there (at the range end Forward
// then starts over); the queue emptied and the clock stopped.
void PlaybackController::OnEnd() {
  Pause();
  picturesPending_ = false;
  if (lastPresented_ != DateTime(0, 0)) {
    PresentPicturesAt(int64_t{lastPresented_.Seconds()} * 1000 + lastPresented_.Milliseconds(), false);
  }
  ClearQueue();
  StopClock();
}

// Playback ends where the readable part of the recording ends: the person is told why.
void PlaybackController::ReportEndsEarly() {
  if (!std::exchange(endsEarly_, false)) {
    return;
  }
  if (const std::optional<UserMessage> message = source_->ReadFailureMessage()) {
    view_.ShowMessage(*message);
  }
}

void PlaybackController::Tick() {
  if (std::exchange(picturesPending_, false)) {
    const int64_t landing = std::exchange(picturesLandingMs_, 0);
    if (!IsPlaying(state_)) {
      PresentPicturesAt(landing != 0 ? landing : position_, landing != 0);
    }
  }
  if (std::exchange(clockForPicturesOnly_, false)) {
    clockRunning_ = false;
    return;
  }
  const bool backward = IsBackward(state_);
  const int64_t s = position_ / 1000;
  if (s != 0) {
    // The end lies one second past the range, so that the frames of its last second are shown.
    if ((backward && s < rangeStart_.Seconds() - int64_t{1}) || (!backward && s > rangeEnd_.Seconds() + int64_t{1})) {
      endReached_ = true;
    }
  }
  const DateTime now(static_cast<int32_t>(s), 0);
  if (queue_.Total() < kMaxQueuedGops) {
    if (endReached_ && state_ != PlayState::kPaused) {
      OnEnd();
    } else if (Read(now, backward) == -1 && queue_.Total() == 0) {
      // The clock stops where the last picture is, not a tick past it.
      if (lastPresented_ != DateTime(0, 0)) {
        position_ = int64_t{lastPresented_.Seconds()} * 1000 + lastPresented_.Milliseconds();
      }
      Pause();
      ReportEndsEarly();
      Send(Event::kEndOfData);
      return;
    }
  }
  const PlayState state = state_;
  if (state == PlayState::kPaused || (IsStepping(state) && !stepPending_)) {
    return;
  }
  if (!PresentDueFrames(backward)) {
    return;
  }
  if (!frameList_.empty()) {
    const int64_t step = int64_t{kTickMs} << speed_;
    position_ += backward ? -step : step;
  }
  if (!endReached_) {
    Send(Event::kPositionChanged);
  }
}

void PlaybackController::SpaceFrameTime(int ch, stream::FrameHeader& frame, bool backward) {
  DateTime& last = lastFrameTime_[static_cast<size_t>(ch)];
  if (last == DateTime(0, 0)) {
    last = frame.time();
    return;
  }
  if (!backward && last >= frame.time()) {
    const int interval = frame.res >= 10 ? 40 : 33;
    int32_t seconds = last.Seconds();
    int32_t ms = last.Milliseconds() + interval;
    if (ms >= 1000) {
      seconds += 1;
      ms -= 1000;
    }
    frame.timeSec = seconds;
    frame.timeUsec = ms * 1000;
  }
  last = frame.time();
}

void PlaybackController::FillFrameList() {
  const bool backward = IsBackward(state_);
  const int level = speed_;
  const int channels = std::clamp(channelCount_, 0, kChannels);
  bool appended = false;
  for (int c = 0; c < channels; ++c) {
    const auto ci = static_cast<size_t>(c);
    if (listed_[ci]) {
      continue;
    }
    stream::Gop* gop = queue_.Front(c);
    if (!gop) {
      continue;
    }
    int n = gop->hdr().frameCount();
    if (level > 1) {
      n = std::max(n / (level + 1), 1);
    }
    if (backward) {
      n = 1;
    }
    if (frameIndex_[ci] > n - 1) {
      queue_.PopFront(c);
      frameIndex_[ci] = 0;
      continue;
    }
    stream::FrameHeader frame = gop->frameHdr(frameIndex_[ci]);
    frame.event = gop->hdr().event;
    frame.ch = static_cast<uint8_t>(c);  // the frame belongs to the GOP it was taken from
    SpaceFrameTime(c, frame, backward);
    frameList_.push_back(frame);
    listed_[ci] = true;
    endsGop_[ci] = frameIndex_[ci] == n - 1;
    appended = true;
  }
  if (appended) {
    std::stable_sort(frameList_.begin(), frameList_.end());
    if (backward) {
      std::reverse(frameList_.begin(), frameList_.end());
    }
  }
}

void PlaybackController::TakeListedFrame(int ch) {
  frameList_.erase(frameList_.begin());
  listed_[static_cast<size_t>(ch)] = false;
  ++frameIndex_[static_cast<size_t>(ch)];
}

bool PlaybackController::PresentDueFrames(bool backward) {
  bool presentedThisTick = false;
  for (;;) {
    FillFrameList();
    if (frameList_.empty()) {
      return true;
    }
    const stream::FrameHeader f = frameList_.front();
    const int c = f.ch;
    stream::Gop* g = queue_.Front(c);
    if (!g) {
      return false;
    }
    const int first = firstVisible_;
    const int last = std::min(first + layoutSize_ * layoutSize_, channelCount_);
    const int index = frameIndex_[static_cast<size_t>(c)];
    const std::span<const uint8_t> payload = g->payload(index);
    // A frame outside the page, or one whose bytes do not lie in its GOP, is consumed unseen.
    if (c < first || c >= last || payload.size() != f.size || payload.empty()) {
      TakeListedFrame(c);
      continue;
    }
    if (lastPresented_ == DateTime(0, 0)) {
      lastPresented_ = f.time();
    }
    const int64_t t = f.timeMs();
    if (position_ == 0) {
      position_ = t;
    }
    const bool jump =
        !presentedThisTick && (jumpPending_ || std::llabs(int64_t{lastPresented_.Seconds()} - f.timeSec) >= 2);
    const int threshold = resyncThreshold_;
    if (threshold > 0 || jump) {
      const int64_t position = position_;
      const int64_t d = backward ? position / 1000 - t / 1000 : t / 1000 - position / 1000;
      if (d >= threshold || jump) {
        position_ = t;
      }
    }
    const bool stepping = stepPending_;
    const bool due = stepping || (backward ? t >= position_ : t <= position_);
    if (!due) {
      return true;
    }
    lastPresented_ = f.time();
    jumpPending_ = false;
    uint8_t* bytes = g->bytes().data() + (payload.data() - g->bytes().data());
    const bool endsGop = endsGop_[static_cast<size_t>(c)];
    const bool shown = view_.PresentFrame(f, bytes, endsGop, PresentingStatus());
    paneFrameMs_[static_cast<size_t>(c)] = f.timeMs();
    presentedThisTick = true;
    TakeListedFrame(c);
    // A step moves to the next picture: with B-frames the frames before a GOP's first picture go too.
    if (stepping && (shown || endsGop)) {
      stepPending_ = false;
      position_ = t;
      if (!endReached_) {
        Send(Event::kPositionChanged);
      }
      return false;
    }
  }
}

}  // namespace orvanto::playback
