#include "foundation/Thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace KO {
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

Thread::~Thread() {
  Stop();
  Join();
}

void Thread::Stop() {
  std::lock_guard lock(stopMutex_);
  stopRequested_ = true;
}

bool Thread::IsStopRequested() const {
  std::lock_guard lock(stopMutex_);
  return stopRequested_;
}

int Thread::Start() {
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
    thread_ = std::thread(&Thread::Entry, this);
  } catch (const std::system_error&) {
    running_ = false;
    Stop();
    return -1;
  }
  return 0;
}

int Thread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
  return 0;
}

void Thread::Entry() {
  LowerPriorityOfThisThread();
  running_ = true;
  Run();
  running_ = false;
}

}  // namespace KO
