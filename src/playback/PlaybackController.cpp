#include "playback/PlaybackController.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "settings/StringTable.h"
#include "stream/GopConversion.h"

namespace orvanto::playback {

using foundation::DateTime;

PlaybackController::PlaybackController(platform::TaskQueue& tasks, foundation::TickTimer::Mode timerMode,
                                       PlaybackView& view)
    : owner_(tasks), view_(view), timer_(timerMode) {
  ResetKeeping(kKeepNothing);
}

PlaybackController::~PlaybackController() {
  StopTimer();
  ClearQueue();
}

void PlaybackController::Send(Event event) {
  if (event == Event::kEndOfData) {
    owner_.Post([this] { Stop(); });
  } else {
    view_.PositionChanged();
  }
  if (eventObserver_) {
    eventObserver_(event);
  }
}

void PlaybackController::Close() {
  StopTimer();
  Stop();
}

// ---- timer ----

void PlaybackController::StartTimer() {
  if (TimerArmed()) {
    return;
  }
  endReached_.store(false);
  timer_.SetResolution(kTickMs);
  timer_.StartTimer(
      kTickMs,
      [this] {
        tickThread_.store(std::this_thread::get_id());
        inTick_.store(true);
        ++tickCount_;
        Tick();
        inTick_.store(false);
      },
      true);
}

// Also waits when the timer was already cancelled: a tick that cancelled it (OnEnd) may still run.
void PlaybackController::StopTimer() {
  timer_.KillTimer();
  if (inTick_.load() && tickThread_.load() == std::this_thread::get_id()) {
    return;  // called from inside the tick: the caller is the running tick
  }
  while (timer_.InCallback() || inTick_.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---- state ----

// Back to the state of a controller that has just been made, keeping what `keep` names.
void PlaybackController::ResetKeeping(unsigned keep) {
  const PlayState state = state_.load();
  const int speed = speed_.load();
  const int64_t position = position_.load();
  const DateTime lastPresented = lastPresented_;
  inTick_.store(false);
  state_.store(PlayState::kStopped);
  previousState_.store(PlayState::kStopped);
  speed_.store(0);
  position_.store(0);
  endReached_.store(false);
  stepPending_.store(false);
  showFramesPending_.store(false);
  endsEarly_.store(false);
  ClearQueue();
  lastPresented_ = DateTime(0, 0);
  jumpPending_ = false;
  if (keep & kKeepPlayState) {
    state_.store(state);
    speed_.store(speed);
  }
  if (keep & kKeepPosition) {
    position_.store(position);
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
}

void PlaybackController::SetPage(int firstVisibleChannel, int layoutSize) {
  firstVisible_.store(firstVisibleChannel);
  layoutSize_.store(layoutSize);
}

void PlaybackController::SetRangeStart(const DateTime& t) {
  rangeStart_ = t;
  position_.store(int64_t{t.Seconds()} * 1000);
}

// The state text in every pane, and sound only for one pane playing forward at x1.
void PlaybackController::ShowState() {
  const PlayState state = state_.load();
  const int speed = speed_.load();
  view_.ShowPlayState(StateText(state, speed));
  view_.SetAudio(state == PlayState::kPlayingForward && speed == 0 && view_.ShowsSinglePane());
}

// ---- opening ----

void PlaybackController::Open(std::unique_ptr<RecordingSource> source, const OpenedRecording& opened) {
  Stop();
  source_ = std::move(source);
  SetUpChannels(opened.gridSize);
  SetRangeStart(opened.first);
  rangeEnd_ = opened.last;
  if (opened.lastPresented) {
    lastPresented_ = *opened.lastPresented;
  }
  source_->SetEndOfData(false);
  view_.SetRange(opened.first, opened.last);
  Forward();
}

// 4, 8 or 16 channels for a grid of 2, 3 or 4.
void PlaybackController::SetUpChannels(int gridSize) {
  const int grid = std::clamp(gridSize, 2, 4);
  channelCount_ = ChannelsOfGrid(grid);
  view_.SetUpChannels({channelCount_, grid});
}

// ---- transport commands ----

// The source's end-of-data guard: after the end was met in one direction, commands that way do nothing
// until one in the other direction clears it.
bool PlaybackController::PassesEndOfData(bool backward) {
  if (source_->EndOfData()) {
    const PlayState previous = previousState_.load();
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
    switch (source_->Gate(command, state_.load(), queue_.Total())) {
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
    const int64_t position = position_.load();
    if (command == TransportCommand::kForward && position != 0 && position / 1000 >= rangeEnd_.Seconds()) {
      // Playback had reached the end: start again from the first recording.
      view_.ResetChannelPanes(channelCount_);
      Seek(rangeStart_, false);
      state_.store(PlayState::kStopped);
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

void PlaybackController::Stop() {
  if (IsOpen()) {
    previousState_.store(state_.load());
    StopTimer();
    ResetKeeping(kKeepPosition | kKeepLastPresented);
  }
  ShowState();
}

void PlaybackController::Pause() {
  if (IsOpen() && state_.load() != PlayState::kPaused) {
    previousState_.store(state_.load());
    state_.store(PlayState::kPaused);
  }
  if (!source_ || source_->PauseResetsSpeed()) {
    speed_.store(0);
  }
  ShowState();
}

// Forward, and mirrored for Backward: again in the same direction is faster, up to x16, then x1 anew.
void PlaybackController::PlayCommand(bool backward) {
  const PlayState same = backward ? PlayState::kPlayingBackward : PlayState::kPlayingForward;
  const PlayState opposite = backward ? PlayState::kPlayingForward : PlayState::kPlayingBackward;
  const PlayState oppositeStep = backward ? PlayState::kSteppingForward : PlayState::kSteppingBackward;
  const PlayState state = state_.load();
  bool reposition = false;
  if (state == same) {
    const int level = speed_.load() + 1;
    if (level > kMaxSpeedLevel) {
      speed_.store(0);
      reposition = true;
    } else {
      speed_.store(level);
    }
  } else if (state == PlayState::kStopped || state == opposite || state == oppositeStep) {
    reposition = true;
  } else if (state == PlayState::kPaused) {
    const PlayState previous = previousState_.load();
    reposition = previous == opposite || previous == PlayState::kStopped;
  }
  if (reposition) {
    Reposition(backward);
  }
  previousState_.store(state_.load());
  state_.store(same);
}

void PlaybackController::StepCommand(bool backward) {
  const PlayState opposite = backward ? PlayState::kPlayingForward : PlayState::kPlayingBackward;
  const PlayState oppositeStep = backward ? PlayState::kSteppingForward : PlayState::kSteppingBackward;
  const PlayState state = state_.load();
  if (state == PlayState::kStopped || state == opposite || state == oppositeStep ||
      (state == PlayState::kPaused && previousState_.load() == opposite)) {
    Reposition(backward);
  }
  previousState_.store(state_.load());
  state_.store(backward ? PlayState::kSteppingBackward : PlayState::kSteppingForward);
  stepPending_.store(true);
}

// Reading starts afresh from the last presented time in the new direction.
void PlaybackController::Reposition(bool backward) {
  StopTimer();
  const DateTime restart = lastPresented_;
  ResetKeeping(kKeepPlayState | kKeepPosition);
  Seek(restart, backward);
  StartTimer();
}

// ---- seeking ----

bool PlaybackController::Seek(const DateTime& t, bool backward) {
  if (!IsOpen()) {
    return false;
  }
  StopTimer();
  view_.InitDecoders(352, 240);
  const PlayState state = state_.load();
  ResetKeeping(kKeepPlayState);
  source_->SetEndOfData(false);
  position_.store(int64_t{t.Seconds()} * 1000);
  const SeekTarget target = source_->Locate(t, backward);
  if (!target.found) {
    state_.store(source_->StateAfterFailedSeek());
    ShowState();
    return false;
  }
  if (target.lastPresented) {
    lastPresented_ = *target.lastPresented;
  }
  jumpPending_ = target.firstFrameJumps;
  position_.store(target.clockFromFirstFrame ? 0 : int64_t{target.time.Seconds()} * 1000);
  Read(target.time, backward);
  StartTimer();
  if (state == PlayState::kStopped) {
    state_.store(PlayState::kPlayingForward);
    ShowState();
  }
  return true;
}

DateTime PlaybackController::EndSeekTime() {
  if (!IsOpen()) {
    return rangeEnd_;
  }
  StopTimer();
  return source_->LastGopStart().value_or(rangeEnd_);
}

// ---- reading ----

int PlaybackController::Read(const DateTime& t, bool backward) {
  const ReadRequest request{t, backward, state_.load(), speed_.load(), layoutSize_.load()};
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
      endsEarly_.store(true);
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
  return queue_.Push(std::move(gop));
}

// ---- the tick ----

void PlaybackController::OnEnd() {
  Pause();
  ClearQueue();
  StopTimer();
}

// Playback ends where the readable part of the recording ends: the person is told why.
void PlaybackController::ReportEndsEarly() {
  if (!endsEarly_.exchange(false)) {
    return;
  }
  if (const std::optional<UserMessage> message = source_->ReadFailureMessage()) {
    view_.ShowMessage(*message);
  }
}

void PlaybackController::Tick() {
  const bool backward = IsBackward(state_.load());
  const int64_t s = position_.load() / 1000;
  if (s != 0) {
    // The end lies one second past the range, so that the frames of its last second are shown.
    if ((backward && s < rangeStart_.Seconds() - int64_t{1}) || (!backward && s > rangeEnd_.Seconds() + int64_t{1})) {
      endReached_.store(true);
    }
  }
  const DateTime now(static_cast<int32_t>(s), 0);
  if (queue_.Total() < kMaxQueuedGops) {
    if (endReached_.load() && state_.load() != PlayState::kPaused) {
      OnEnd();
    } else if (Read(now, backward) == -1 && queue_.Total() == 0) {
      Pause();
      ReportEndsEarly();
      Send(Event::kEndOfData);
      return;
    }
  }
  const PlayState state = state_.load();
  // Asked for while paused; a command that has since set playback going shows the frames its own way.
  const bool showFrames = showFramesPending_.exchange(false);
  if (state == PlayState::kPaused || (IsStepping(state) && !stepPending_.load())) {
    if (showFrames) {
      PresentFramesAtPosition();
    }
    return;
  }
  if (!PresentDueFrames(backward)) {
    return;
  }
  if (!frameList_.empty()) {
    const int64_t step = int64_t{kTickMs} << speed_.load();
    position_.fetch_add(backward ? -step : step);
  }
  if (!endReached_.load()) {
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
  const bool backward = IsBackward(state_.load());
  const int level = speed_.load();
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

// Frames in time order until every shown channel with something queued has shown a picture (a channel
// whose queue runs out before is no longer waited for; with B-frames a GOP's first picture needs a few
// of its frames). The frames of a channel on the way are presented too, so that its decoder sees each of
// them; the clock follows.
void PlaybackController::PresentFramesAtPosition() {
  const int first = std::max(firstVisible_.load(), 0);
  const int last = std::min({first + layoutSize_.load() * layoutSize_.load(), channelCount_, kChannels});
  std::array<bool, kChannels> waiting{};
  for (int c = first; c < last; ++c) {
    waiting[static_cast<size_t>(c)] = true;
  }
  bool presented = false;
  for (;;) {
    FillFrameList();
    for (int c = first; c < last; ++c) {
      waiting[static_cast<size_t>(c)] = waiting[static_cast<size_t>(c)] && queue_.Front(c) != nullptr;
    }
    if (frameList_.empty() || std::find(waiting.begin(), waiting.end(), true) == waiting.end()) {
      break;
    }
    const stream::FrameHeader f = frameList_.front();
    const int c = f.ch;
    stream::Gop* g = queue_.Front(c);
    if (!g) {
      break;
    }
    const std::span<const uint8_t> payload = g->payload(frameIndex_[static_cast<size_t>(c)]);
    if (c < first || c >= last || payload.size() != f.size || payload.empty()) {
      TakeListedFrame(c);
      continue;
    }
    lastPresented_ = f.time();
    jumpPending_ = false;
    position_.store(f.timeMs());
    const bool endsGop = endsGop_[static_cast<size_t>(c)];
    const bool shown = view_.PresentFrame(f, g->bytes().data() + (payload.data() - g->bytes().data()), endsGop);
    presented = true;
    TakeListedFrame(c);
    waiting[static_cast<size_t>(c)] = waiting[static_cast<size_t>(c)] && !shown && !endsGop;
  }
  if (presented) {
    Send(Event::kPositionChanged);
  }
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
    const int first = firstVisible_.load();
    const int last = std::min(first + layoutSize_.load() * layoutSize_.load(), channelCount_);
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
    if (position_.load() == 0) {
      position_.store(t);
    }
    const bool jump =
        !presentedThisTick && (jumpPending_ || std::llabs(int64_t{lastPresented_.Seconds()} - f.timeSec) >= 2);
    const int threshold = resyncThreshold_.load();
    if (threshold > 0 || jump) {
      const int64_t position = position_.load();
      const int64_t d = backward ? position / 1000 - t / 1000 : t / 1000 - position / 1000;
      if (d >= threshold || jump) {
        position_.store(t);
      }
    }
    const bool stepping = stepPending_.load();
    const bool due = stepping || (backward ? t >= position_.load() : t <= position_.load());
    if (!due) {
      return true;
    }
    lastPresented_ = f.time();
    jumpPending_ = false;
    uint8_t* bytes = g->bytes().data() + (payload.data() - g->bytes().data());
    const bool endsGop = endsGop_[static_cast<size_t>(c)];
    const bool shown = view_.PresentFrame(f, bytes, endsGop);
    presentedThisTick = true;
    TakeListedFrame(c);
    // A step moves to the next picture: with B-frames the frames before a GOP's first picture go too.
    if (stepping && (shown || endsGop)) {
      stepPending_.store(false);
      position_.store(t);
      if (!endReached_.load()) {
        Send(Event::kPositionChanged);
      }
      return false;
    }
  }
}

}  // namespace orvanto::playback
