#pragma once
// The disk dialog's reads on a thread of their own: the scan for disks, the load of the chosen disk, its
// month and day summaries. A drive behind a slow dock can take seconds to answer; the dialog stays usable.
//
// Threads: made, asked and destroyed on the UI thread. The browser is used on the worker's thread, and on
// the UI thread only while the worker is not Busy() (the backup dialog reads its database then).
//
// Requests run one at a time, in the order asked. A request makes older ones moot: a scan every other, a
// selection the selections and the summaries, a month the months, a day the days. Moot requests still
// waiting are dropped; a moot request already running is not answered. So the listener hears only about
// what the dialog still shows. Answers reach the listener as posted tasks.
//
// Destroying the worker never waits for a read: a thread between requests is joined, one inside a read
// is left to finish it on its own; it then delivers nothing and frees the browser.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/TaskQueue.h"
#include "playback/DiskBrowser.h"

namespace orvanto::playback {

struct DiskLoad {
  DiskBrowser::Selection selection = DiskBrowser::Selection::kNone;
  std::string message;  // why it failed
  LoadedDisk disk;      // what was loaded
};

// A summary with the words of what could not be read of it (empty: all of it was read).
struct MonthSummary {
  recdb::DBMonth month;
  std::string message;
};
struct DaySummary {
  std::shared_ptr<const recdb::DBDay> day;
  std::string message;
};

class DiskBrowserWorker {
 public:
  // Called on the UI thread; every one must be set.
  struct Listener {
    std::function<void(const std::vector<std::string>& disks)> scanned;
    std::function<void(const DiskLoad&)> selected;
    std::function<void(const MonthSummary&)> month;
    std::function<void(const DaySummary&)> day;
    std::function<void(bool busy)> busy;  // when a request comes to an idle worker, and when all are answered
  };

  DiskBrowserWorker(platform::TaskQueue& tasks, std::unique_ptr<DiskBrowser> browser, Listener listener);
  ~DiskBrowserWorker();
  DiskBrowserWorker(const DiskBrowserWorker&) = delete;
  DiskBrowserWorker& operator=(const DiskBrowserWorker&) = delete;

  void Scan();
  void Select(int n);  // as DiskBrowser::Select
  void QueryMonth(int year, int month);
  // The day of the month last asked for.
  void QueryDay(int year, int month, int day);

  // Whether a request is not answered yet.
  bool Busy() const { return answered_ != asked_; }
  // Only while not Busy().
  DiskBrowser& Browser();

 private:
  enum Kind { kScan, kSelect, kMonth, kDay, kKinds };
  struct Shared;
  // Runs on the worker's thread; what it returns tells the listener on the UI thread.
  using Answer = std::function<void(const Listener&)>;
  using Job = std::function<Answer(DiskBrowser&)>;

  static bool Supersedes(Kind newer, Kind older);
  static void Serve(const std::shared_ptr<Shared>& shared, bool wait);
  void Ask(Kind kind, Job job);
  void Answered(uint64_t request, Kind kind, const Answer& answer);

  Listener listener_;
  uint64_t asked_ = 0;
  uint64_t answered_ = 0;
  std::array<uint64_t, kKinds> lastAsked_{};
  platform::TaskOwner owner_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace orvanto::playback
