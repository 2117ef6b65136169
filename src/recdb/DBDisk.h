#pragma once
// One recorder disk seen as a database: the master index, block-group headers, data blocks and
// index blocks at their computed places. Reads go through a read-only descriptor. A damaged index is
// rebuilt in memory and answered from there; it is written back only when repairs were asked for
// (setRepairIndexes), through a descriptor opened read-write for that write alone.

#include <string>
#include <vector>

#include "foundation/SourceFiles.h"
#include "recdb/DBDataBlk.h"
#include "recdb/DBDataIdxBlk.h"
#include "recdb/Version.h"

namespace orvanto::recdb {

template <class Tr>
class BasicDisk {
 public:
  using BlkGrpHdr = typename Tr::BlkGrpHdr;
  using BlkHdr = typename Tr::BlkHdr;
  using GopHdr = typename Tr::GopHdr;
  using DataBlk = BasicDataBlk<Tr>;
  using DataIdxBlk = BasicDataIdxBlk<Tr>;

  explicit BasicDisk(std::string path = {}, int number = -1) : no(number), path_(std::move(path)) {}
  ~BasicDisk() { closeFd(); }
  // A copy carries the number, the path and the repair switch, and starts closed.
  BasicDisk(const BasicDisk& other) : no(other.no), path_(other.path_), repairIndexes_(other.repairIndexes_) {}
  BasicDisk& operator=(const BasicDisk& other);

  // Off by default: a disk is evidence and is never written unless the person asked for repairs.
  void setRepairIndexes(bool on) { repairIndexes_ = on; }
  bool repairIndexes() const { return repairIndexes_; }

  int open();
  void close();
  bool isOpen() const { return m_fd != -1; }
  int readMasterIdx();

  int readBlkGrpHdr(uint32_t g, BlkGrpHdr& hdr);
  int readBlkGrpHdrList(std::vector<BlkGrpHdr>& list);
  int readStartEnd(uint32_t& start, uint32_t& end);
  int openBlkGrp(const BlkGrpHdr& hdr);

  int readDataBlkHdr(uint32_t g, uint32_t b, BlkHdr& hdr);
  int readDataBlk(uint32_t g, uint32_t b, DataBlk& block);
  int readGopHdrList(uint32_t g, uint32_t b, std::vector<GopHdr>& list);
  // Every GOP header of group g, block after block.
  int readBlkGrpGopHdrList(uint32_t g, std::vector<GopHdr>& list);

  // A stored index that is damaged or empty is answered with one rebuilt from the group's GOP headers
  // (rebuilt, when asked, tells whether it was).
  int readDataIdxBlk(uint32_t g, DataIdxBlk& idx, bool* rebuilt = nullptr);
  // The whole stored index block of group g, byte for byte, whatever it holds.
  int readStoredDataIdxBlk(uint32_t g, std::vector<uint8_t>& bytes);
  // Writes through a descriptor opened read-write for this write alone.
  int writeDataIdxBlk(uint32_t g, const DataIdxBlk& idx);
  // Rebuilds group g's index into idx from the group's blocks; with repairs on, writes it back too
  // (a failed write is reported and leaves idx rebuilt). -1 when the index cannot be rebuilt.
  int rebuildIdxImpl(uint32_t g, DataIdxBlk& idx);
  int rebuildIdx(uint32_t g, DataIdxBlk& idx);

  // The groups whose index this disk object rebuilt (in memory; `written` back with repairs on).
  struct IdxRebuild {
    uint32_t group = 0;
    bool written = false;
  };
  const std::vector<IdxRebuild>& idxRebuilds() const { return idxRebuilds_; }

  const BasicMasterIdx<Tr>& masterIdx() const { return masterIdx_; }
  const BlkHdr& curBlkHdr() const { return curBlkHdr_; }
  const std::string& path() const { return path_; }
  int64_t base() const { return base_; }
  int fd() const { return m_fd; }

  int m_fd = -1;
  int no = -1;

 private:
  void closeFd();
  void noteRebuild(uint32_t g, bool written);
  int64_t at(int64_t pos) const { return base_ + pos; }
  // Group and block numbers from stored records are trusted only inside the database's grid.
  bool inGrid(uint32_t g, uint32_t b) const { return g < masterIdx_.totalBlkGrpCount && b < Tr::kBlkCount; }

  std::string path_;
  foundation::SourceFileMark source_;  // while open: no output may be this disk
  bool repairIndexes_ = false;
  int64_t base_ = 0;
  BasicMasterIdx<Tr> masterIdx_;
  BlkHdr curBlkHdr_;
  std::vector<IdxRebuild> idxRebuilds_;
};

namespace v4 {
using DBDisk = BasicDisk<V4>;
}
namespace v3 {
using DBDisk = BasicDisk<V3>;
}

extern template class BasicDisk<V4>;
extern template class BasicDisk<V3>;

}  // namespace orvanto::recdb
