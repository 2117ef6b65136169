#include "foundation/TickTimer.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace orvanto::foundation {

namespace {

// Like the system's timer resolution requests: counted for the whole process.
std::atomic<int> heldResolutionRequests{0};

}  // namespace

TickTimer::TickTimer(Mode mode) : mode_(mode) {}

// Joining here also waits for a callback in progress, so none runs after destruction.
TickTimer::~TickTimer() {
  KillTimer();
  std::unique_lock lock(mutex_);
  ReleaseResolution();
  quit_ = true;
  lock.unlock();
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

unsigned TickTimer::SetResolution(unsigned ms) {
  const unsigned clamped = std::clamp(ms, kMinPeriodMs, kMaxPeriodMs);
  std::lock_guard lock(mutex_);
  ReleaseResolution();
  resolution_ = clamped;
  ++heldResolutionRequests;
  return 0;
}

unsigned TickTimer::Resolution() const {
  std::lock_guard lock(mutex_);
  return resolution_;
}

int TickTimer::HeldResolutionRequests() { return heldResolutionRequests.load(); }

void TickTimer::ReleaseResolution() {
  if (resolution_ != 0) {
    --heldResolutionRequests;
    resolution_ = 0;
  }
}

int TickTimer::StartTimer(unsigned delayMs, Callback callback, bool periodic) {
  KillTimer();
  if (delayMs < kMinPeriodMs || delayMs > kMaxPeriodMs || !callback) {
    return 0;
  }
  std::unique_lock lock(mutex_);
  if (mode_ == Mode::Thread && !thread_.joinable()) {
    try {
      thread_ = std::thread(&TickTimer::ThreadLoop, this);
    } catch (const std::system_error&) {
      return 0;
    }
  }
  callback_ = std::make_shared<const Callback>(std::move(callback));
  periodic_ = periodic;
  period_ = std::chrono::milliseconds(delayMs);
  deadline_ = Clock::now() + period_;
  armed_ = true;
  ++generation_;
  if (++nextId_ == 0) {
    ++nextId_;  // 0 means no timer
  }
  id_ = nextId_;
  lock.unlock();
  wake_.notify_all();
  return 1;
}

int TickTimer::KillTimer() {
  std::unique_lock lock(mutex_);
  // A one-shot timer that has fired keeps its id but can no longer be cancelled.
  if (id_ == 0 || !armed_) {
    return 0;
  }
  armed_ = false;
  id_ = 0;
  ++generation_;
  lock.unlock();
  wake_.notify_all();
  return 1;
}

unsigned TickTimer::TimerId() const {
  std::lock_guard lock(mutex_);
  return id_;
}

bool TickTimer::Step() {
  if (mode_ != Mode::Manual) {
    return false;
  }
  std::unique_lock lock(mutex_);
  return RunCallback(lock);
}

void TickTimer::ThreadLoop() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!armed_) {
      wake_.wait(lock);
      continue;
    }
    const uint64_t generation = generation_;
    const Clock::time_point deadline = deadline_;
    const bool changed = wake_.wait_until(lock, deadline, [&] { return quit_ || generation_ != generation; });
    if (!changed) {
      RunCallback(lock);
    }
  }
}

// The armed check and marking the callback as running happen under the one lock, so a KillTimer
// that returns first is never followed by a callback.
bool TickTimer::RunCallback(std::unique_lock<std::mutex>& lock) {
  if (!armed_) {
    return false;
  }
  if (periodic_) {
    deadline_ += period_;  // from the previous deadline, not from now: no drift
  } else {
    armed_ = false;
  }
  inCallback_ = true;
  const std::shared_ptr<const Callback> callback = callback_;
  lock.unlock();
  (*callback)();
  lock.lock();
  inCallback_ = false;
  return true;
}

}  // namespace orvanto::foundation
