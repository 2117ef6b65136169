#include "foundation/WorkerThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace orvanto::foundation {
namespace {

// Below normal priority: one nice step lower for the calling thread only (Linux nice is per thread).
void LowerPriorityOfThisThread() {
  const auto tid = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0) {
    ::setpriority(PRIO_PROCESS, tid, nice + 1);
  }
}

}  // namespace

WorkerThread::~WorkerThread() {
  Stop();
  Join();
}

void WorkerThread::Stop() {
  std::lock_guard lock(stopMutex_);
  stopRequested_ = true;
}

bool WorkerThread::IsStopRequested() const {
  std::lock_guard lock(stopMutex_);
  return stopRequested_;
}

int WorkerThread::Start() {
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    return -1;  // a run cannot restart itself
  }
  Join();
  {
    std::lock_guard lock(stopMutex_);
    stopRequested_ = false;
  }
  // Set before the thread exists, so that a caller asking right after Start sees it running.
  running_ = true;
  try {
    thread_ = std::thread(&WorkerThread::Entry, this);
  } catch (const std::system_error&) {
    running_ = false;
    Stop();
    return -1;
  }
  return 0;
}

int WorkerThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
  return 0;
}

void WorkerThread::Entry() {
  LowerPriorityOfThisThread();
  running_ = true;
  Run();
  running_ = false;
}

}  // namespace orvanto::foundation
