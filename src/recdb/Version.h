#pragma once
// What sets the two database versions apart, gathered in one traits struct per version, so that the
// database classes are written once over them.

#include <cstdint>
#include <string_view>

#include "recdb/DiskIO.h"
#include "recdb/Records.h"
#include "stream/DBGopHdr.h"

namespace orvanto::recdb {

inline constexpr uint32_t kDataIdxBlkSize = 458752;      // 0x70000, one index block per group
inline constexpr uint64_t kBlkGrpSize = 134217728;      // 128 MiB of data blocks per group
inline constexpr uint16_t kSignature = 0x1234;

struct V4 {
  static constexpr uint8_t kVersion = 4;
  using BlkGrpHdr = v4::DBBlkGrpHdr;
  using BlkHdr = v4::DBBlkHdr;
  using IdxHdr = v4::DBDataIdxBlkHdr;
  using GopHdr = stream::v4::DBGopHdr;
  static constexpr uint32_t kBlkSize = 4194304;
  static constexpr uint32_t kBlkCount = 32;
  static constexpr uint32_t kMaxGopSize = 2097152;
  // A GOP gets a second index entry for its end when it crosses a minute inside one hour (version 4)
  // or any minute boundary (version 3).
  static constexpr bool kEndEntryWithinHourOnly = true;
  static int Read(int fd, int64_t pos, void* buf, int size) { return v4::Disk_Read(fd, pos, buf, size, 0); }
  static int Write(int fd, int64_t pos, const void* buf, int size) { return v4::Disk_Write(fd, pos, buf, size, 0); }
};

struct V3 {
  static constexpr uint8_t kVersion = 3;
  using BlkGrpHdr = v3::DBBlkGrpHdr;
  using BlkHdr = v3::DBBlkHdr;
  using IdxHdr = v3::DBDataIdxBlkHdr;
  using GopHdr = stream::v3::DBGopHdr;
  static constexpr uint32_t kBlkSize = 2097152;
  static constexpr uint32_t kBlkCount = 64;
  static constexpr uint32_t kMaxGopSize = 1048576;
  static constexpr bool kEndEntryWithinHourOnly = false;
  static int Read(int fd, int64_t pos, void* buf, int size) { return v3::Disk_Read(fd, pos, buf, size, 0); }
  static int Write(int fd, int64_t pos, const void* buf, int size) { return v3::Disk_Write(fd, pos, buf, size, 0); }
};

// The master index with the arithmetic that places every record of its database. All positions are
// formed in 64 bits, so that large disks (T of 9,363 groups or more) do not wrap.
template <class Tr>
struct BasicMasterIdx : MasterIdxRecord {
  BasicMasterIdx() { version = Tr::kVersion; }

  int64_t blkGrpHdrPos(uint32_t g) const { return 512 + int64_t(g) * int64_t(sizeof(typename Tr::BlkGrpHdr)); }
  int64_t dataIdxBlkPos(uint32_t g) const { return blkGrpHdrPos(totalBlkGrpCount) + int64_t(g) * kDataIdxBlkSize; }
  int64_t dataAreaPos() const { return dataIdxBlkPos(totalBlkGrpCount); }
  int64_t dataBlkPos(uint32_t g, uint32_t b) const {
    return dataAreaPos() + int64_t(g) * int64_t(kBlkGrpSize) + int64_t(b) * Tr::kBlkSize;
  }
  int64_t databaseSize() const { return dataBlkPos(totalBlkGrpCount, 0); }
};

namespace v4 {
using DBMasterIdx = BasicMasterIdx<V4>;
}
namespace v3 {
using DBMasterIdx = BasicMasterIdx<V3>;
}

}  // namespace orvanto::recdb
