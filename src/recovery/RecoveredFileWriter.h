#pragma once
// Writes the planned recovered backup files (CarvePlan). Every GOP is read back from the disk and must
// still be the GOP the scan found (same structure, size, channel and times: the disk has not changed
// under the carve); the SHA-256 of its bytes on the disk is taken, and the image goes into its file in the
// version 4 layout (a version 3 image converted, a version 4 one byte for byte). Each file is written as
// NAME.part and takes its name when complete (BackupFileWriter). Up to kOpenFiles files are filled in one
// pass over the disk, in disk order.
//
// Threads: used by one thread; the callbacks are called on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "recdb/Records.h"
#include "recovery/CarvePlan.h"
#include "recovery/FoundGop.h"

namespace orvanto::backup {
class BackupFileWriter;
}

namespace orvanto::recovery {

class RecoveredFileWriter {
 public:
  static constexpr size_t kOpenFiles = 64;

  struct Callbacks {
    std::function<void(double fraction)> progress;
    std::function<bool()> stopRequested;
    // Each GOP once it is in its file, with the hex SHA-256 of its bytes on the disk; false (with the reason
    // in error) ends the write.
    std::function<bool(uint32_t gop, const PlannedFile& file, const std::string& sha256, std::string& error)> written;
  };
  enum class Outcome { kDone, kFailed, kStopped };

  RecoveredFileWriter(std::string diskPath, int version, const recdb::MasterIdxRecord& master, std::string outDir);

  Outcome Write(std::span<const FoundGop> gops, std::span<const PlannedFile> files, const Callbacks& callbacks);
  // Why the write failed, in words.
  const std::string& Error() const { return error_; }
  // The NAME.part files a failed or stopped write left.
  const std::vector<std::string>& PartFiles() const { return partFiles_; }

 private:
  struct Job {
    std::span<const FoundGop> gops;
    std::span<const PlannedFile> files;
    const Callbacks& callbacks;
    size_t total = 0;  // GOPs to write
    size_t done = 0;
  };

  Outcome WriteBatch(int fd, Job& job, size_t first, size_t last);
  // Reads the GOP back, hashes it and adds it to its file.
  bool WriteGop(int fd, const FoundGop& gop, backup::BackupFileWriter& writer, std::string& sha256);
  // Reads the GOP back into buffer and checks it is still what the scan found.
  bool ReadBack(int fd, const FoundGop& gop, std::span<uint8_t> buffer);
  std::string PathOf(const PlannedFile& file) const;

  std::string diskPath_;
  int version_;
  recdb::MasterIdxRecord master_;
  std::string outDir_;
  std::string error_;
  std::vector<std::string> partFiles_;
  std::unique_ptr<uint8_t[]> buffer_;  // one GOP
};

}  // namespace orvanto::recovery
