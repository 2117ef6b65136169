#pragma once
// A periodic or one-shot timer in the manner of a multimedia timer: callbacks run on the timer's own
// thread, scheduled on the steady clock without drift (each deadline is the previous one plus the
// period). In manual mode there is no thread and Step() runs the callback on the caller's thread, so
// tests and headless playback advance as fast as they like.
//
// Threading: after KillTimer returns on a thread other than the timer thread, no callback starts any
// more; KillTimer does not wait for a callback in progress (InCallback tells), so a callback may call
// it. A callback must not destroy its own timer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orvanto::foundation {

class TickTimer {
 public:
  using Callback = std::function<void()>;
  enum class Mode { Thread, Manual };

  // The device's capabilities, in milliseconds.
  static constexpr unsigned kMinPeriodMs = 1;
  static constexpr unsigned kMaxPeriodMs = 1'000'000;

  explicit TickTimer(Mode mode = Mode::Thread);
  virtual ~TickTimer();
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;

  // Clamps ms into the capabilities and holds that one request, releasing an earlier one. 0 = success.
  unsigned SetResolution(unsigned ms);
  unsigned Resolution() const;
  // Resolution requests held by all timers of the process.
  static int HeldResolutionRequests();

  // Replaces any timer already set. 1 on success, 0 when the delay is outside the capabilities or
  // there is no callback.
  int StartTimer(unsigned delayMs, Callback callback, bool periodic);
  // 1 when an armed timer was cancelled (the id is then cleared), else 0.
  int KillTimer();
  unsigned TimerId() const;
  bool InCallback() const { return inCallback_.load(); }

  // Manual mode: runs the callback once if a timer is armed (a one-shot timer disarms); false otherwise.
  bool Step();

 private:
  using Clock = std::chrono::steady_clock;

  void ThreadLoop();
  bool RunCallback(std::unique_lock<std::mutex>& lock);
  void ReleaseResolution();

  const Mode mode_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  unsigned resolution_ = 0;
  unsigned id_ = 0;
  unsigned nextId_ = 0;
  bool armed_ = false;
  bool periodic_ = false;
  bool quit_ = false;
  uint64_t generation_ = 0;  // changes whenever the timer is set or cancelled
  Clock::duration period_{};
  Clock::time_point deadline_{};
  std::shared_ptr<const Callback> callback_;
  std::atomic<bool> inCallback_{false};
  std::thread thread_;
};

}  // namespace orvanto::foundation
