#pragma once
// Stopping a worker thread where a test wants it: an Event one thread sets and another waits for, and a
// Gate a thread stops at until the test opens it. Share a gate through a shared_ptr with whatever may
// outlive the test's scope.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvanto::test {

class Event {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  bool IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }
  // False when the time passed first; the limit only turns a hang into a failure.
  bool Wait(std::chrono::seconds limit = std::chrono::minutes(2)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return set_; });
  }
  void WaitForever() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool set_ = false;
};

struct Gate {
  // Called by the thread that is to stop: tells that it arrived, then waits until the gate opens.
  void Pass() {
    arrived.Set();
    opened.WaitForever();
  }
  void Open() { opened.Set(); }

  Event arrived;
  Event opened;
};

}  // namespace orvanto::test
