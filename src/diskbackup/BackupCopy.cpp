/*
 * Runs the backup copy on the worker thread. Run picks the loaded database version. CopyRows takes
 * the folder lock and copies each prepared row's block group through CopyGroup, in order. Run ends
 * every copy with one Finished event. Control connects each group copy back to this object for
 * stop checks and progress over the whole copy.
 */
#include "diskbackup/BackupCopy.h"

#include <filesystem>

#include "diskbackup/GroupCopy.h"
#include "diskbackup/Messages.h"
#include "foundation/Diagnostics.h"
#include "foundation/FolderLock.h"

namespace orvanto::diskbackup {

// Stop requests of the thread, and the progress of all rows' data.
class BackupCopy::Control final : public CopyControl {
 public:
  // total is rows * 128 MiB. Written is called only from a row's copy, so total is never 0 when it
  // divides.
  Control(const BackupCopy& copy, uint64_t total) : copy_(copy), total_(total) {}

  bool StopRequested() const override { return copy_.IsStopRequested(); }

  void Written(uint64_t bytes) override {
    written_ += bytes;
    // For two rows, total is 268435456. After 134217728 bytes the percent is 50. Progress is sent
    // only when the whole percent changes.
    const int percent = int(written_ * 100 / total_);
    if (percent != shown_) {
      shown_ = percent;
      copy_.events_.Progress(percent);
    }
  }

 private:
  const BackupCopy& copy_;
  uint64_t total_;
  uint64_t written_ = 0;
  int shown_ = -1;
};

BackupCopy::~BackupCopy() {
  // The thread must end before the rows, folder and events reference it reads are destroyed.
  Stop();
  Join();
}

void BackupCopy::Prepare(std::vector<Row> rows, std::string folder) {
  rows_ = std::move(rows);
  folder_ = std::move(folder);
}

void BackupCopy::Run() {
  const Outcome outcome = std::visit(
      [this](auto* db) {
        // A null pointer of either version becomes a failure Outcome instead of a dereference.
        return db ? CopyRows(*db) : Outcome{std::string(text::kBackupFailed), "no recorder database is loaded", false};
      },
      database_);
  if (!outcome.ok) {
    foundation::diag::Write("BackupCopy::Run %s %s\n", outcome.text.c_str(), outcome.reason.c_str());
  }
  events_.Finished(outcome);
}

template <class Tr>
Outcome BackupCopy::CopyRows(recdb::BasicDB<Tr>& db) {
  // A folder typed that does not exist yet is made.
  std::error_code error;
  // create_directories returns false without an error when another caller made the folder first,
  // so only a set error fails here.
  if (!std::filesystem::exists(folder_, error) && !std::filesystem::create_directories(folder_, error) && error) {
    return Outcome{std::string(text::kBackupFailed), "cannot make the folder '" + folder_ + "': " + error.message(), false};
  }
  // The lock is held until CopyRows returns, which covers every row.
  foundation::FolderLock lock;
  std::string busy;
  if (!lock.Take(folder_, busy)) {
    return Outcome{std::string(text::kBackupFailed), busy, false};
  }
  Control control(*this, rows_.size() * kBytesPerRow);
  std::string notes;
  for (const Row& row : rows_) {
    // The first bad row ends the whole copy, and rows after it are not attempted.
    if (row.diskNo >= db.diskCount()) {
      return Outcome{std::string(text::kBackupFailed), "the database has no disk " + std::to_string(row.diskNo), false};
    }
    // A descriptor of its own, read-only: a copy never writes to its source, repairs or not.
    recdb::BasicDisk<Tr> disk(db.disk(row.diskNo));
    disk.setRepairIndexes(false);
    if (disk.open() < 0) {
      return Outcome{std::string(text::kBackupFailed), "cannot open '" + disk.path() + "'", false};
    }
    CopiedGroup copied;
    Outcome failure;
    // CopyGroup has already filled failure with its text and reason, including a stop.
    if (!CopyGroup(disk, row, folder_, control, copied, failure)) {
      return failure;
    }
    events_.GroupCopied(copied);
    if (!copied.note.empty()) {
      // Notes from several groups are joined with "; " into the success reason.
      notes += (notes.empty() ? "" : "; ") + copied.note;
    }
  }
  return Outcome{std::string(text::kBackupDone), notes, true};
}

}  // namespace orvanto::diskbackup
