#pragma once
// The search of the backup dialog on a worker thread: the block groups that hold a time range, one
// row each in the order of their end times, then "Done." (or "No Data!" when none does). A stop
// ends the listing early; "Done." still follows when groups were found.

#include <cstddef>

#include "diskbackup/BackupEvents.h"
#include "diskbackup/Database.h"
#include "foundation/DateTime.h"
#include "foundation/WorkerThread.h"

namespace orvanto::diskbackup {

// Listing progress after row i of n: i * 100 / (n - 1), and 100 for a single row.
int ListingProgress(size_t i, size_t n);

class BackupSearch : public foundation::WorkerThread {
 public:
  BackupSearch(Database database, BackupEvents& events) : database_(database), events_(events) {}
  ~BackupSearch() override;

  // The range and the state of "Daylight" (the repeated hour at the end of daylight-saving time) for
  // the next Start; not while running.
  void Prepare(const foundation::DateTime& from, const foundation::DateTime& to, bool daylight);

 protected:
  void Run() override;

 private:
  Database database_;
  BackupEvents& events_;
  foundation::DateTime from_{0, 0};
  foundation::DateTime to_{0, 0};
  bool daylight_ = false;
};

}  // namespace orvanto::diskbackup
