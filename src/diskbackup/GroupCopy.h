#pragma once
// The copy of one block group into its .dat/.idx pair, as copies of evidence must be made: the data
// blocks one at a time, each written in 8 pieces with a stop check before each; both files written
// as NAME.part, flushed, read back from the medium and compared with what was read from the disk; an
// existing pair of those names moved aside to its time-stamped name; then the files renamed into
// place and their sums appended to the folder's SHA256SUMS. A failure or a stop leaves the .part
// files and never a complete-looking pair.

#include <cstdint>
#include <string>

#include "diskbackup/BackupEvents.h"
#include "recdb/DBDisk.h"

namespace orvanto::diskbackup {

// What a group copy asks of whoever runs it.
class CopyControl {
 public:
  virtual ~CopyControl() = default;
  virtual bool StopRequested() const = 0;
  // Another piece of the data file was written.
  virtual void Written(uint64_t bytes) = 0;
};

// Copies group row.blkGrpNo of the open disk into "<folder>/%04d-%08d.dat" and ".idx" (numbered
// with row.diskNo). True with copied filled in, or false with the failure's text and reason.
template <class Tr>
bool CopyGroup(recdb::BasicDisk<Tr>& disk, const Row& row, const std::string& folder, CopyControl& control,
               CopiedGroup& copied, Outcome& failure);

}  // namespace orvanto::diskbackup
