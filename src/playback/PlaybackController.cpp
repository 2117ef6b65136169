#include "playback/PlaybackController.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <span>

#include "platform/Messages.h"
#include "stream/GopConversion.h"

namespace orvanto::playback {

PlaybackController::PlaybackController(platform::MessageLoop& loop, foundation::TickTimer::Mode timerMode)
    : platform::Window(loop), timer_(timerMode) {
  Reset();
}

PlaybackController::~PlaybackController() {
  StopTimer();
  ClearQueue();
}

intptr_t PlaybackController::OnMessage(uint32_t msg, uintptr_t /*wParam*/, intptr_t /*lParam*/) {
  switch (msg) {
    case platform::msg::kEndOfData:
      Stop();
      return 0;
    case platform::msg::kClose:
      StopTimer();
      Stop();
      return 0;
    default:
      return 0;
  }
}

void PlaybackController::Post(platform::Window& target, uint32_t msg) {
  target.PostMessage(msg, 0, 0);
  if (postObserver_) {
    postObserver_(msg);
  }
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
      [this](uintptr_t) {
        tickThread_.store(std::this_thread::get_id());
        inTick_.store(true);
        ++tickCount_;
        Tick();
        inTick_.store(false);
      },
      0, true);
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

void PlaybackController::Reset() {
  inTick_.store(false);
  state_.store(kStopped);
  previousState_.store(kStopped);
  speed_.store(0);
  position_.store(0);
  endReached_.store(false);
  stepPending_.store(false);
  ClearQueue();
  lastPresented_ = foundation::DateTime(0, 0);
}

void PlaybackController::ClearQueue() {
  queue_.Clear();
  frameList_.clear();
  frameIndex_.fill(0);
  listed_.fill(false);
  lastFrameTime_.fill(foundation::DateTime(0, 0));
}

void PlaybackController::Stop() {
  previousState_.store(state_.load());
  StopTimer();
  const int64_t position = position_.load();
  const foundation::DateTime lastPresented = lastPresented_;
  Reset();
  position_.store(position);
  lastPresented_ = lastPresented;
}

void PlaybackController::Pause() {
  if (state_.load() != kPaused) {
    previousState_.store(state_.load());
    state_.store(kPaused);
  }
}

void PlaybackController::Reposition(bool backward) {
  StopTimer();
  const int64_t position = position_.load();
  const int speed = speed_.load();
  const int state = state_.load();
  const foundation::DateTime restart = lastPresented_;
  Reset();
  speed_.store(speed);
  state_.store(state);
  position_.store(position);
  Restart(restart, backward);
  StartTimer();
}

void PlaybackController::SetRangeStart(const foundation::DateTime& t) {
  rangeStart_ = t;
  position_.store(int64_t{t.Seconds()} * 1000);
}

// Forward, and mirrored for Backward.
void PlaybackController::PlayCommand(bool backward) {
  const int same = backward ? kPlayingBackward : kPlayingForward;
  const int opposite = backward ? kPlayingForward : kPlayingBackward;
  const int oppositeStep = backward ? kSteppingForward : kSteppingBackward;
  const int state = state_.load();
  bool reposition = false;
  if (state == same) {
    const int level = speed_.load() + 1;
    if (level > maxSpeed_) {
      speed_.store(0);
      reposition = true;
    } else {
      speed_.store(level);
      OnSpeedChanged(level);
    }
  } else if (state == kStopped || state == opposite || state == oppositeStep) {
    reposition = true;
  } else if (state == kPaused) {
    const int previous = previousState_.load();
    reposition = previous == opposite || previous == kStopped;
  }
  if (reposition) {
    Reposition(backward);
  }
  previousState_.store(state_.load());
  state_.store(same);
}

void PlaybackController::StepCommand(bool backward) {
  const int opposite = backward ? kPlayingForward : kPlayingBackward;
  const int oppositeStep = backward ? kSteppingForward : kSteppingBackward;
  const int state = state_.load();
  if (state == kStopped || state == opposite || state == oppositeStep ||
      (state == kPaused && previousState_.load() == opposite)) {
    Reposition(backward);
  }
  previousState_.store(state_.load());
  state_.store(backward ? kSteppingBackward : kSteppingForward);
  stepPending_.store(true);
}

void PlaybackController::Forward() { PlayCommand(false); }
void PlaybackController::Backward() { PlayCommand(true); }
void PlaybackController::StepForward() { StepCommand(false); }
void PlaybackController::StepBackward() { StepCommand(true); }

bool PlaybackController::Seek(foundation::DateTime& /*t*/, bool /*backward*/) { return true; }

int PlaybackController::Read(const foundation::DateTime& /*t*/, bool /*backward*/) { return 0; }

void PlaybackController::OnEnd(const foundation::DateTime& /*t*/, bool /*backward*/) {
  Pause();
  ClearQueue();
  StopTimer();
}

// A GOP of a channel the source does not have would never be shown nor taken: it is refused.
int PlaybackController::AddGop(const uint8_t* image, uint32_t size, int kind) {
  const std::span<const uint8_t> bytes(image, size);
  std::unique_ptr<stream::Gop> gop;
  switch (kind) {
    case kVersion3:
      gop = stream::fromVersion3Image(bytes);
      break;
    case kVersion4:
    case kBackupFile:
      gop = stream::fromVersion4Image(bytes);
      break;
    default:
      return -1;
  }
  if (!gop || gop->hdr().ch >= channelCount_.load()) {
    return -1;
  }
  return queue_.Push(std::move(gop));
}

// ---- frames ----

void PlaybackController::SpaceFrameTime(int ch, stream::FrameHeader& frame, bool backward) {
  foundation::DateTime& last = lastFrameTime_[static_cast<size_t>(ch)];
  if (last == foundation::DateTime(0, 0)) {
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
  const bool backward = IsBackwardState();
  const int level = speed_.load();
  const int channels = std::clamp(channelCount_.load(), 0, kChannels);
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

void PlaybackController::Tick() {
  const bool backward = IsBackwardState();
  const int64_t s = position_.load() / 1000;
  if (s != 0) {
    // The end lies one second past the range, so that the frames of its last second are shown.
    if ((backward && s < rangeStart_.Seconds() - int64_t{1}) || (!backward && s > rangeEnd_.Seconds() + int64_t{1})) {
      endReached_.store(true);
    }
  }
  const foundation::DateTime now(static_cast<int32_t>(s), 0);
  if (queue_.Total() < kMaxQueuedGops) {
    if (endReached_.load() && state_.load() != kPaused) {
      OnEnd(now, backward);
    } else if (Read(now, backward) == -1 && queue_.Total() == 0) {
      Pause();
      Post(*this, platform::msg::kEndOfData);
      return;
    }
  }
  const int state = state_.load();
  if (state == kPaused) {
    return;
  }
  if ((state == kSteppingBackward || state == kSteppingForward) && !stepPending_.load()) {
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
    OnPositionChanged();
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
    const int last = std::min(first + layoutSize_.load() * layoutSize_.load(), channelCount_.load());
    const int index = frameIndex_[static_cast<size_t>(c)];
    const std::span<const uint8_t> payload = g->payload(index);
    // A frame outside the page, or one whose bytes do not lie in its GOP, is consumed unseen.
    if (c < first || c >= last || payload.size() != f.size || payload.empty()) {
      TakeListedFrame(c);
      continue;
    }
    if (lastPresented_ == foundation::DateTime(0, 0)) {
      lastPresented_ = f.time();
    }
    const int64_t t = f.timeMs();
    if (position_.load() == 0) {
      position_.store(t);
    }
    const bool jump = !presentedThisTick && std::llabs(int64_t{lastPresented_.Seconds()} - f.timeSec) >= 2;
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
    uint8_t* bytes = g->bytes().data() + (payload.data() - g->bytes().data());
    Present(f, bytes);
    presentedThisTick = true;
    TakeListedFrame(c);
    if (stepping) {
      stepPending_.store(false);
      position_.store(t);
      if (!endReached_.load()) {
        OnPositionChanged();
      }
      return false;
    }
  }
}

}  // namespace orvanto::playback
