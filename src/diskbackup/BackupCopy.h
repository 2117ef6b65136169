#pragma once
// The copy of the backup dialog on a worker thread: the checked rows one after another, each block
// group into its verified .dat/.idx pair (GroupCopy), with the progress of the data written of all
// to write. It ends with "Backup done." only when every row succeeded; the first failure (or a stop)
// ends the whole copy with its message.

#include <string>
#include <vector>

#include "diskbackup/BackupEvents.h"
#include "diskbackup/Database.h"
#include "foundation/WorkerThread.h"

namespace orvanto::diskbackup {

class BackupCopy : public foundation::WorkerThread {
 public:
  BackupCopy(Database database, BackupEvents& events) : database_(database), events_(events) {}
  ~BackupCopy() override;

  // The rows to copy, in order, and the folder (which must exist) for the next Start; not while running.
  void Prepare(std::vector<Row> rows, std::string folder);

 protected:
  void Run() override;

 private:
  class Control;
  template <class Tr>
  Outcome CopyRows(recdb::BasicDB<Tr>& db);

  Database database_;
  BackupEvents& events_;
  std::vector<Row> rows_;
  std::string folder_;
};

}  // namespace orvanto::diskbackup
