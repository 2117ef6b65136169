#include "recdb/DBDisk.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "foundation/Diagnostics.h"
#include "recdb/DiskIO.h"
#include "recdb/DriveTable.h"

namespace orvanto::recdb {
namespace {

constexpr int kRun = 524288;  // block-group header table read per transfer (version 4)

int64_t RoundUp512(int64_t n) { return (n + 511) / 512 * 512; }

void IdxErrnoLine(int fd, int readSize, uint32_t g, int64_t pos) {
  foundation::diag::Write("errno:%d m_fd:%d readSize:%d blkGrpNo:%d pos:%lld\n", errno, fd, readSize, int(g),
              static_cast<long long>(pos));
}

enum class IdxVerdict { kUsable, kEmpty, kDamaged, kBadEntry };

// The checks of a stored (or rebuilt) index header, with their diagnostic lines.
template <class IdxHdr>
IdxVerdict CheckIdxHdr(const IdxHdr& h, int fd, uint32_t g, int64_t pos) {
  const uint64_t entryBytes = uint64_t(h.count) * sizeof(DBDataIdxBlkData);
  if (!h.isValid()) {
    foundation::diag::Write("DBDisk::readDataIdxBlk invalid hdr\n");
    h.print();
    return IdxVerdict::kDamaged;
  }
  if (h.count != 0 && entryBytes > kDataIdxBlkSize - sizeof h) {
    foundation::diag::Write("DBDisk::readDataIdxBlk invalid hdr size:%d\n", int(entryBytes));
    IdxErrnoLine(fd, int(sizeof h), g, pos);
    h.print();
    return IdxVerdict::kDamaged;
  }
  if (h.count == 0) {
    foundation::diag::Write("DBDisk::readDataIdxBlk blkGrpNo:%d empty data\n", int(g));
    return IdxVerdict::kEmpty;
  }
  return IdxVerdict::kUsable;
}

// Reads group g's stored index into idx as it is, and judges it: by its header, and by its entries (a
// channel above 16 is bad data). -1 when it cannot be read.
template <class Tr>
int ReadStoredIdx(BasicDisk<Tr>& disk, uint32_t g, BasicDataIdxBlk<Tr>& idx, IdxVerdict& verdict) {
  using DataIdxBlk = BasicDataIdxBlk<Tr>;
  const int m_fd = disk.m_fd;
  const int64_t pos = disk.base() + disk.masterIdx().dataIdxBlkPos(g);
  typename Tr::IdxHdr h;
  idx.reset();
  if (Tr::Read(m_fd, pos, &h, sizeof h) < 0) {
    foundation::diag::Write("DBDisk::readDataIdxBlk failed to read DBDataIdxBlkHdr\n");
    foundation::diag::Write("DBDisk::readDataIdxBlk m_fd:%d errno:%d\n", m_fd, errno);
    return -1;
  }
  verdict = CheckIdxHdr(h, m_fd, g, pos);
  if (verdict != IdxVerdict::kUsable) {
    return 0;
  }
  idx.setHdr(h);
  // Version 4 reads whole sectors (the buffer holds the whole block); version 3 reads what is there.
  const int64_t entryBytes = int64_t(h.count) * DataIdxBlk::kEntrySize;
  const int size = int(Tr::kVersion == 4 ? RoundUp512(entryBytes) : entryBytes);
  if (Tr::Read(m_fd, pos + int64_t(sizeof h), idx.entryArea(), size) < 0) {
    h.print();
    foundation::diag::Write("DBDisk::readDataIdxBlk failed to read dataIdxBlk\n");
    foundation::diag::Write("DBDisk::readDataIdxBlk m_fd:%d errno:%d\n", m_fd, errno);
    return -1;
  }
  idx.refresh();
  for (uint32_t i = 0; i < h.count; ++i) {
    if (idx.entry(i).ch > 16) {
      foundation::diag::Write("DBDisk::readDataIdxBlk invalid data blkGrpNo:%d dataNo:%d\n", int(g), int(i));
      idx.entry(i).print();
      verdict = IdxVerdict::kBadEntry;
      break;
    }
  }
  return 0;
}

// A damaged, empty or bad stored index is rebuilt once, in memory, and answered as a second read of
// the disk would answer after a repair: the rebuilt index when it has entries (a rebuild without
// entries is never written back), else the stored index read and judged again. Both versions alike.
template <class Tr>
int ReadIdx(BasicDisk<Tr>& disk, uint32_t g, BasicDataIdxBlk<Tr>& idx, bool& rebuilt) {
  rebuilt = false;
  IdxVerdict verdict = IdxVerdict::kUsable;
  if (ReadStoredIdx(disk, g, idx, verdict) < 0) {
    return -1;
  }
  if (verdict == IdxVerdict::kUsable) {
    return 0;
  }
  foundation::diag::Write("DBDisk::readDataIdxBlk retryCount:%d\n", 0);
  if (disk.rebuildIdxImpl(g, idx) == 0 && idx.count() != 0) {
    rebuilt = true;
    return 0;  // a rebuilt index holds channels 0 to 15 only and always fits
  }
  if (ReadStoredIdx(disk, g, idx, verdict) < 0 || verdict == IdxVerdict::kDamaged) {
    idx.reset();
    return -1;
  }
  return 0;  // empty, or left to the caller
}

template <class Tr>
int RebuildIdxV4(BasicDisk<Tr>& disk, uint32_t g, BasicDataIdxBlk<Tr>& idx) {
  std::vector<typename Tr::GopHdr> gops;
  if (disk.readBlkGrpGopHdrList(g, gops) < 0) {
    foundation::diag::Write("DBDisk::rebuildIdxImpl failed to readGopHdrList\n");
    return -1;
  }
  idx.reset();
  return idx.update(g, gops) < 0 ? -1 : 0;
}

// Block after block into a fresh index, as the recorder's rebuild adds each block to the index it
// has just reset.
template <class Tr>
int RebuildIdxV3(BasicDisk<Tr>& disk, uint32_t g, BasicDataIdxBlk<Tr>& idx) {
  typename Tr::BlkGrpHdr hdr;
  if (disk.readBlkGrpHdr(g, hdr) < 0) {
    foundation::diag::Write("DBDisk::rebuildIdxImpl failed to readBlkGrpHdr\n");
    return -1;
  }
  idx.reset();
  if (hdr.used != 1) {
    foundation::diag::Write("DBDisk::rebuildIdxImpl empty data\n");
    return 0;
  }
  const auto block = std::make_unique<BasicDataBlk<Tr>>();
  for (uint32_t b = 0; b < std::min(hdr.count, Tr::kBlkCount); ++b) {
    foundation::diag::Write("DBDisk::rebuildIdxImpl blkGrpNo:%d blkNo:%d\n", int(g), int(b));
    if (disk.readDataBlk(g, b, *block) < 0) {
      foundation::diag::Write("DBDisk::rebuildIdxImpl failed to readDataBlk\n");
      return -1;
    }
    if (idx.update(-1, g, *block) < 0) {
      foundation::diag::Write("DBDisk::rebuildIdxImpl failed to writeIdx\n");
      return -1;
    }
  }
  return 0;
}

}  // namespace

template <class Tr>
BasicDisk<Tr>& BasicDisk<Tr>::operator=(const BasicDisk& other) {
  if (this != &other) {
    closeFd();
    no = other.no;
    path_ = other.path_;
    repairIndexes_ = other.repairIndexes_;
  }
  return *this;
}

template <class Tr>
void BasicDisk<Tr>::closeFd() {
  if (m_fd != -1) {
    ::close(m_fd);
    m_fd = -1;
  }
  source_.Release();
}

template <class Tr>
int BasicDisk<Tr>::open() {
  if (isOpen()) {
    return 0;
  }
  m_fd = OpenDrive(path_, false);
  if (m_fd < 0) {
    m_fd = -1;
    foundation::diag::Write("DBDisk::open failed to open '%s'\n", path_.c_str());
    return -1;
  }
  source_ = foundation::SourceFileMark(m_fd, path_);
  base_ = BaseOffset(path_);
  const int rc = readMasterIdx();
  if (rc < 0) {
    closeFd();
    // Another version (-2) is what the probe of a disk's version expects: no error, a detail.
    (rc == -2 ? foundation::diag::Detail : foundation::diag::Write)("DBDisk::open failed to readMasterIdx n:%d\n", rc);
    return rc;
  }
  if constexpr (Tr::kVersion == 3) {
    std::vector<BlkGrpHdr> scratch;
    if (readBlkGrpHdrList(scratch) < 0) {
      closeFd();
      foundation::diag::Write("DBDisk::open failed to readBlkGrpHdrList\n");
      return -1;
    }
  }
  return 0;
}

template <class Tr>
void BasicDisk<Tr>::close() {
  if (!isOpen()) {
    return;
  }
  if constexpr (Tr::kVersion == 4) {
    foundation::diag::Write("DBDisk::close no:%d fd:%d '%s'\n", no, m_fd, path_.c_str());
  }
  closeFd();
}

template <class Tr>
int BasicDisk<Tr>::readMasterIdx() {
  if (Tr::Read(m_fd, base_, &masterIdx_, sizeof(MasterIdxRecord)) < 0) {
    foundation::diag::Write("DBDisk::readMasterIdx Failed to read MasterIndex '%s'\n", path_.c_str());
    return -1;
  }
  if (masterIdx_.signature != kSignature) {
    foundation::diag::Write("DBDisk::readMasterIdx invalid signature '%s'\n", path_.c_str());
    return -1;
  }
  if (masterIdx_.version != Tr::kVersion) {
    foundation::diag::Detail("DBDisk::readMasterIdx old database '%s' version:0x%02X\n", path_.c_str(), masterIdx_.version);
    return -2;
  }
  return 0;
}

template <class Tr>
int BasicDisk<Tr>::readBlkGrpHdr(uint32_t g, BlkGrpHdr& hdr) {
  return Tr::Read(m_fd, at(masterIdx_.blkGrpHdrPos(g)), &hdr, sizeof hdr) < 0 ? -1 : 0;
}

template <class Tr>
int BasicDisk<Tr>::readBlkGrpHdrList(std::vector<BlkGrpHdr>& list) {
  const uint32_t total = masterIdx_.totalBlkGrpCount;
  auto take = [&](BlkGrpHdr hdr) {
    if (hdr.used == 1) {
      hdr.diskNo = uint32_t(no);
      list.push_back(hdr);
    }
  };
  // A group count from a damaged master index (or a file that is no recorder disk) must not walk the whole
  // device: the group headers and index blocks all lie before the data, so they must fit on the disk. (Data
  // past the end of an image cut short is another matter: what is there is still read.)
  const int64_t size = DeviceSize(m_fd);
  if (size >= 0 && at(masterIdx_.dataAreaPos()) > size) {
    foundation::diag::Write("DBDisk::readBlkGrpHdrList totalBlkGrpCount:%lu passes the end of the disk (%lld bytes)\n",
                            static_cast<unsigned long>(total), static_cast<long long>(size));
    return -1;
  }
  if constexpr (Tr::kVersion == 4) {
    foundation::diag::Write("DBDisk::readBlkGrpHdrList totalBlkGrpCount:%ld\n", static_cast<long>(total));
  }
  // The table is read in large runs (version 4: always 512 KiB a call; version 3: what is left of it),
  // so that even a table of millions of groups takes a few hundred reads.
  constexpr uint32_t kPerRun = kRun / sizeof(BlkGrpHdr);
  const auto run = std::make_unique<BlkGrpHdr[]>(kPerRun);
  for (uint32_t first = 0; first < total; first += kPerRun) {
    const uint32_t n = std::min(kPerRun, total - first);
    const int bytes = Tr::kVersion == 4 ? kRun : int(n * sizeof(BlkGrpHdr));
    if (Tr::Read(m_fd, at(masterIdx_.blkGrpHdrPos(first)), run.get(), bytes) < 0) {
      if constexpr (Tr::kVersion == 3) {
        foundation::diag::Write("DBDisk::readBlkGrpHdrList failed to readBlkGrpHdr\n");
      }
      return -1;
    }
    std::for_each_n(run.get(), n, take);
  }
  std::stable_sort(list.begin(), list.end());
  return 0;
}

template <class Tr>
int BasicDisk<Tr>::readStartEnd(uint32_t& start, uint32_t& end) {
  start = end = 0;
  std::vector<BlkGrpHdr> list;
  if (readBlkGrpHdrList(list) < 0) {
    foundation::diag::Write("DBDisk::readStartEnd failed to readBlkGrpHdrList\n");
    return -1;
  }
  if (!list.empty()) {
    start = list.front().start;
    end = list.back().end;
  }
  return 0;
}

template <class Tr>
int BasicDisk<Tr>::openBlkGrp(const BlkGrpHdr& hdr) {
  if (readDataBlkHdr(hdr.blkGrpNo, 0, curBlkHdr_) < 0) {
    foundation::diag::Write("DBDisk::openBlkGrp failed to readDataBlkHdr\n");
    return -1;
  }
  return 0;
}

template <class Tr>
int BasicDisk<Tr>::readDataBlkHdr(uint32_t g, uint32_t b, BlkHdr& hdr) {
  return Tr::Read(m_fd, at(masterIdx_.dataBlkPos(g, b)), &hdr, sizeof hdr) < 0 ? -1 : 0;
}

template <class Tr>
int BasicDisk<Tr>::readDataBlk(uint32_t g, uint32_t b, DataBlk& block) {
  if (!inGrid(g, b) || Tr::Read(m_fd, at(masterIdx_.dataBlkPos(g, b)), block.data(), DataBlk::kSize) < 0) {
    foundation::diag::Write("DBDisk::readDataBlk failed to read dataBlk\n");
    return -1;
  }
  return 0;
}

template <class Tr>
int BasicDisk<Tr>::readGopHdrList(uint32_t g, uint32_t b, std::vector<GopHdr>& list) {
  BlkHdr hdr;
  const int64_t pos = at(masterIdx_.dataBlkPos(g, b));
  if (!inGrid(g, b) || Tr::Read(m_fd, pos, &hdr, sizeof hdr) < 0) {
    foundation::diag::Write("DBDisk::readGopHdrList failed to read DBBlkHdr\n");
    foundation::diag::Write("DBDisk::readGopHdrList blkGrpNo:%d blkNo:%d\n", int(g), int(b));
    return -1;
  }
  // The list must stay inside its block.
  const uint64_t listSize = uint64_t(hdr.count) * sizeof(GopHdr);
  std::vector<GopHdr> gops(listSize <= Tr::kBlkSize - sizeof hdr ? hdr.count : 0);
  if (listSize > Tr::kBlkSize - sizeof hdr ||
      Tr::Read(m_fd, pos + int64_t(sizeof hdr), gops.data(), int(listSize)) < 0) {
    foundation::diag::Write("DBDisk::readGopHdrList failed to read GopHdrList\n");
    foundation::diag::Write("DBDisk::readGopHdrList blkGrpNo:%d blkNo:%d\n", int(g), int(b));
    return -1;
  }
  for (GopHdr& gop : gops) {
    gop.diskNo = uint32_t(no);
    gop.blkGrpNo = g;
    gop.blkNo = b;
    list.push_back(gop);
  }
  return 0;
}

template <class Tr>
int BasicDisk<Tr>::readBlkGrpGopHdrList(uint32_t g, std::vector<GopHdr>& list) {
  BlkGrpHdr hdr;
  if (readBlkGrpHdr(g, hdr) < 0) {
    return -1;
  }
  // A count beyond the group's blocks would read the next groups' data.
  const uint32_t count = std::min(hdr.count, Tr::kBlkCount);
  for (uint32_t b = 0; b < count; ++b) {
    if (readGopHdrList(g, b, list) < 0) {
      return -1;
    }
  }
  return 0;
}



template <class Tr>
int BasicDisk<Tr>::readDataIdxBlk(uint32_t g, DataIdxBlk& idx, bool* rebuilt) {
  bool wasRebuilt = false;
  const int rc = ReadIdx(*this, g, idx, wasRebuilt);
  if (rebuilt) {
    *rebuilt = wasRebuilt;
  }
  return rc;
}

template <class Tr>
int BasicDisk<Tr>::readStoredDataIdxBlk(uint32_t g, std::vector<uint8_t>& bytes) {
  bytes.resize(kDataIdxBlkSize);
  return Tr::Read(m_fd, at(masterIdx_.dataIdxBlkPos(g)), bytes.data(), int(bytes.size())) < 0 ? -1 : 0;
}

template <class Tr>
void BasicDisk<Tr>::noteRebuild(uint32_t g, bool written) {
  const auto same = std::find_if(idxRebuilds_.begin(), idxRebuilds_.end(), [g](const IdxRebuild& r) { return r.group == g; });
  if (same == idxRebuilds_.end()) {
    idxRebuilds_.push_back({g, written});
  } else {
    same->written = same->written || written;
  }
}

template <class Tr>
int BasicDisk<Tr>::writeDataIdxBlk(uint32_t g, const DataIdxBlk& idx) {
  if (idx.count() > DataIdxBlk::kMaxCount) {
    foundation::diag::Write("DBDisk::writeDataIdxBlk failed to Disk_Write_DB2\n");
    return -1;
  }
  const int fd = OpenDrive(path_, true);
  if (fd < 0) {
    foundation::diag::Write("DBDisk::rebuildIdx failed to open '%s'\n", path_.c_str());
    return -1;
  }
  // The header and entries: version 4 in whole sectors (the buffer holds the whole block), version 3 as
  // they are (its writes keep the rest of their sectors).
  const int64_t bytes = int64_t(DataIdxBlk::kHdrSize) + int64_t(idx.count()) * DataIdxBlk::kEntrySize;
  const int64_t size = Tr::kVersion == 4 ? RoundUp512(bytes) : bytes;
  const bool written =
      Tr::Write(fd, at(masterIdx_.dataIdxBlkPos(g)), idx.bytes().data(), int(size)) >= 0 && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    foundation::diag::Write("DBDisk::writeDataIdxBlk failed to Disk_Write_DB2\n");
    return -1;
  }
  foundation::diag::Write("DBDisk::writeDataIdxBlk repaired blkGrpNo:%d on '%s'\n", int(g), path_.c_str());
  return 0;
}

template <class Tr>
int BasicDisk<Tr>::rebuildIdxImpl(uint32_t g, DataIdxBlk& idx) {
  foundation::diag::Write("DBDisk::rebuildIdxImpl blkGrpNo:%d\n", int(g));
  int rc = 0;
  if constexpr (Tr::kVersion == 4) {
    rc = RebuildIdxV4(*this, g, idx);
  } else {
    rc = RebuildIdxV3(*this, g, idx);
  }
  if (rc != 0 || idx.count() == 0) {
    return rc;
  }
  const bool written = repairIndexes_ && writeDataIdxBlk(g, idx) == 0;
  if (repairIndexes_ && !written) {
    foundation::diag::Write("DBDisk::writeIdx failed to writeDataIdxBlk blkGrpNo:%d\n", int(g));
  }
  noteRebuild(g, written);
  return rc;
}

template <class Tr>
int BasicDisk<Tr>::rebuildIdx(uint32_t g, DataIdxBlk& idx) {
  foundation::diag::Write("DBDisk::rebuildIdx blkGrpNo:%d\n", int(g));
  return rebuildIdxImpl(g, idx) < 0 ? -1 : 0;
}

template class BasicDisk<V4>;
template class BasicDisk<V3>;

}  // namespace orvanto::recdb
