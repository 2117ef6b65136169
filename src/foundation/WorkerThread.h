#pragma once
// A worker thread with a cooperative stop flag. Derived classes implement Run and poll
// IsStopRequested between steps. The thread runs one nice step below the starting thread.
//
// The destructor stops and joins, but by then the derived part is already gone: a derived class
// whose Run uses its own members calls Stop() and Join() in its own destructor.

#include <atomic>
#include <mutex>
#include <thread>

namespace orvanto::foundation {

class WorkerThread {
 public:
  WorkerThread() = default;
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  virtual void Stop();
  // 0 on success, -1 when no thread can be created. A finished earlier run is joined first.
  virtual int Start();
  virtual int Join();

  bool IsStopRequested() const;
  bool IsRunning() const { return running_.load(); }

 protected:
  virtual void Run() = 0;

 private:
  void Entry();

  mutable std::mutex stopMutex_;
  bool stopRequested_ = true;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace orvanto::foundation
