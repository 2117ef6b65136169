#include "playback/DiskBrowserWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

#include "foundation/Diagnostics.h"

namespace orvanto::playback {

// What the UI thread and the worker's thread share; the thread holds it as long as it runs, so that a
// read may outlast the worker.
struct DiskBrowserWorker::Shared {
  struct Request {
    uint64_t number;
    Kind kind;
    Job job;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Request> waiting;
  DiskBrowserWorker* worker = nullptr;  // null once the worker is gone: nothing more is posted
  bool reading = false;       // a request runs
  std::unique_ptr<DiskBrowser> browser;
};

DiskBrowserWorker::DiskBrowserWorker(platform::TaskQueue& tasks, std::unique_ptr<DiskBrowser> browser,
                                     Listener listener)
    : listener_(std::move(listener)),
      owner_(tasks),
      shared_(std::make_shared<Shared>()) {
  shared_->worker = this;
  shared_->browser = std::move(browser);
  try {
    thread_ = std::thread([shared = shared_] { Serve(shared, true); });
  } catch (const std::system_error& error) {
    // Then the requests are served where they are asked, as they were before there was a thread.
    foundation::diag::Write("DiskBrowserWorker cannot start a thread: %s\n", error.what());
  }
}

DiskBrowserWorker::~DiskBrowserWorker() {
  bool reading = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->worker = nullptr;
    shared_->waiting.clear();
    reading = shared_->reading;
  }
  shared_->wake.notify_one();
  if (!thread_.joinable()) {
    return;
  }
  if (reading) {
    thread_.detach();  // a drive that does not answer must not hold the dialog open
  } else {
    thread_.join();  // it ends at once
  }
}

DiskBrowser& DiskBrowserWorker::Browser() { return *shared_->browser; }

void DiskBrowserWorker::Scan() {
  Ask(kScan, [](DiskBrowser& browser) -> Answer {
    std::vector<std::string> disks = browser.Scan();
    return [disks = std::move(disks)](const Listener& to) { to.scanned(disks); };
  });
}

void DiskBrowserWorker::Select(int n) {
  Ask(kSelect, [n](DiskBrowser& browser) -> Answer {
    DiskLoad load;
    load.selection = browser.Select(n, load.message);
    load.disk = browser.Disk();
    return [load = std::move(load)](const Listener& to) { to.selected(load); };
  });
}

void DiskBrowserWorker::QueryMonth(int year, int month) {
  Ask(kMonth, [year, month](DiskBrowser& browser) -> Answer {
    MonthSummary summary;
    browser.QueryMonth(year, month, summary.message);
    summary.month = browser.Month();
    return [summary = std::move(summary)](const Listener& to) { to.month(summary); };
  });
}

void DiskBrowserWorker::QueryDay(int year, int month, int day) {
  Ask(kDay, [year, month, day](DiskBrowser& browser) -> Answer {
    std::string message;
    browser.QueryDay(year, month, day, message);
    DaySummary summary{std::make_shared<const recdb::DBDay>(browser.Day()), std::move(message)};
    return [summary = std::move(summary)](const Listener& to) { to.day(summary); };
  });
}

bool DiskBrowserWorker::Supersedes(Kind newer, Kind older) {
  switch (newer) {
    case kScan: return true;
    case kSelect: return older != kScan;
    default: return older == newer;
  }
}

void DiskBrowserWorker::Ask(Kind kind, Job job) {
  const bool wasBusy = Busy();
  const uint64_t number = ++asked_;
  lastAsked_[kind] = number;
  {
    std::lock_guard lock(shared_->mutex);
    std::erase_if(shared_->waiting, [kind](const Shared::Request& older) { return Supersedes(kind, older.kind); });
    shared_->waiting.push_back({number, kind, std::move(job)});
  }
  if (!wasBusy) {
    listener_.busy(true);
  }
  if (thread_.joinable()) {
    shared_->wake.notify_one();
  } else {
    Serve(shared_, false);
  }
}

// Takes the waiting requests one at a time and posts their answers; with `wait` (on the worker's thread)
// it waits for more until the worker is gone.
void DiskBrowserWorker::Serve(const std::shared_ptr<Shared>& shared, bool wait) {
  std::unique_lock lock(shared->mutex);
  while (true) {
    if (wait) {
      shared->wake.wait(lock, [&] { return !shared->waiting.empty() || !shared->worker; });
    }
    if (!shared->worker || shared->waiting.empty()) {
      return;
    }
    Shared::Request request = std::move(shared->waiting.front());
    shared->waiting.pop_front();
    shared->reading = true;
    lock.unlock();
    Answer answer = request.job(*shared->browser);  // unlocked: the read may take long
    lock.lock();
    shared->reading = false;
    if (DiskBrowserWorker* worker = shared->worker) {
      worker->owner_.Post([worker, number = request.number, kind = request.kind, answer = std::move(answer)] {
        worker->Answered(number, kind, answer);
      });
    }
  }
}

void DiskBrowserWorker::Answered(uint64_t request, Kind kind, const Answer& answer) {
  answered_ = request;
  bool moot = false;
  for (int newer = 0; newer < kKinds; ++newer) {
    moot = moot || (lastAsked_[size_t(newer)] > request && Supersedes(Kind(newer), kind));
  }
  if (!moot) {
    answer(listener_);
  }
  if (!Busy()) {
    listener_.busy(false);
  }
}

}  // namespace orvanto::playback
