#pragma once
// Reads a recorder disk or disk image from the first data block to the last, in large sequential reads,
// and hands over every GOP image its data blocks hold, found by structure (GopRecogniser). Whether the
// disk's own lists reach a GOP is told from the block-group headers and each block's GOP header list,
// read on the way; the index blocks are never needed. The disk is opened read-only.
//
// Only the master boot record and the master index must be readable: they give the database version and
// where the data blocks lie. A disk that ends early is scanned as far as it goes; a block that cannot be
// read is passed over and named.
//
// Threads: used by one thread; the handler is called on it, and StopRequested is asked between reads.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "recdb/Records.h"
#include "recovery/FoundGop.h"

namespace orvanto::recovery {

// Block groups to scan: all, or ranges of group numbers (both ends included).
struct GroupSelection {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // empty: every group

  bool Contains(uint32_t g) const;
  bool ContainsAnyFrom(uint32_t g) const;
};

struct UnreadableBlock {
  uint32_t group = 0;
  uint32_t block = 0;
  std::string reason;
};

struct ScanSummary {
  bool stopped = false;
  uint64_t bytesRead = 0;
  uint32_t groupsScanned = 0;
  int64_t endsAt = -1;  // where the disk ended inside its data area (-1: it holds every group it counts)
  uint32_t endsInGroup = 0;  // ... the group and block the end lies in
  uint32_t endsInBlock = 0;
  std::vector<UnreadableBlock> unreadable;

  bool Complete() const { return !stopped && endsAt < 0 && unreadable.empty(); }
};

class DiskScanner {
 public:
  class Handler {
   public:
    virtual void Found(const FoundGop& gop) = 0;
    virtual void Progress(double /*fraction*/) {}
    virtual bool StopRequested() { return false; }

   protected:
    ~Handler() = default;
  };

  DiskScanner();
  ~DiskScanner();
  DiskScanner(const DiskScanner&) = delete;
  DiskScanner& operator=(const DiskScanner&) = delete;

  // Opens the disk and reads its master index and block-group headers; false with the reason in words.
  bool Open(const std::string& path, std::string& error);
  // Every data block of the selected groups, in disk order.
  ScanSummary Scan(const GroupSelection& groups, Handler& handler);

  int Version() const { return version_; }
  int64_t Base() const { return base_; }
  const recdb::MasterIdxRecord& MasterIdx() const { return master_; }
  int64_t DiskBytes() const { return diskBytes_; }
  // Groups whose data area starts on the disk (fewer than the master index counts on a disk cut short).
  uint32_t GroupsOnDisk() const { return groupsOnDisk_; }
  // Bytes a scan of the selection reads.
  uint64_t BytesToScan(const GroupSelection& groups) const;

 private:
  template <class Tr>
  bool Prepare(std::string& error);
  template <class Tr>
  ScanSummary ScanAs(const GroupSelection& groups, Handler& handler);
  template <class Tr>
  void ScanBlock(uint32_t g, uint32_t b, std::span<const uint8_t> bytes, int64_t diskOffset, Handler& handler);

  std::string path_;
  int fd_ = -1;
  int version_ = 0;
  int64_t base_ = 0;
  int64_t diskBytes_ = 0;
  recdb::MasterIdxRecord master_;
  uint32_t groupsOnDisk_ = 0;
  int64_t dataArea_ = 0;       // of the first data block, from the base
  std::vector<uint8_t> reach_;  // per group: how many of its blocks the group headers count
  std::unique_ptr<uint8_t[]> buffer_;
};

}  // namespace orvanto::recovery
