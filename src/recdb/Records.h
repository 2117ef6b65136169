#pragma once
// The stored records of the recorder database, versions 4 and 3, byte for byte. Both versions share
// the master index and the 20-byte index entry; the other records differ in size and field order.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace orvanto::recdb {

static_assert(std::endian::native == std::endian::little, "stored records are read in place");

// Same layout in both versions.
struct MasterIdxRecord {
  uint16_t signature = 0x1234;
  uint8_t reserved0[2] = {};
  uint8_t version = 0;
  uint8_t type = 0;
  uint8_t codec = 0;
  uint8_t maxChannel = 16;
  uint32_t totalBlkCount = 0;
  uint32_t totalBlkGrpCount = 0;
  uint8_t reserved1[496] = {};

  void print() const;
};
static_assert(sizeof(MasterIdxRecord) == 512 && offsetof(MasterIdxRecord, totalBlkGrpCount) == 12);

struct DBDataIdxBlkData {
  uint8_t ch = 0;
  uint8_t reserved0 = 0;
  uint16_t event = 0;
  uint8_t reserved1[4] = {};
  uint32_t time = 0;
  uint32_t blkNo = 0;
  uint32_t offset = 0;

  void print() const;
};
static_assert(sizeof(DBDataIdxBlkData) == 20 && offsetof(DBDataIdxBlkData, time) == 8);

// Shared behaviour of the block-group headers: order by end, day coverage.
template <class Hdr>
struct BlkGrpHdrOps {
  friend bool operator<(const Hdr& a, const Hdr& b) { return int32_t(a.end) < int32_t(b.end); }
};

// True when the local [start, end] range reaches the day (day -1: any day of the month).
bool CoversDay(uint32_t start, uint32_t end, int year, int month, int day);

namespace v4 {

struct DBBlkGrpHdr : BlkGrpHdrOps<DBBlkGrpHdr> {
  uint16_t ch = 0;
  uint16_t event = 0;
  uint32_t diskNo = 0;
  uint32_t blkGrpNo = 0;
  uint32_t count = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t used = 0;
  uint8_t reserved[487] = {};

  DBBlkGrpHdr() = default;
  explicit DBBlkGrpHdr(uint32_t disk) : diskNo(disk) {}
  bool covers(int year, int month, int day) const { return CoversDay(start, end, year, month, day); }
};
static_assert(sizeof(DBBlkGrpHdr) == 512 && offsetof(DBBlkGrpHdr, used) == 24);

struct DBBlkHdr {
  uint16_t ch = 0;
  uint16_t event = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t count = 0;
  uint8_t recorder[8] = {};
  uint8_t versionUsed = 0x40;
  uint8_t reserved[487] = {};
  DBBlkGrpHdr grp;

  int version() const { return versionUsed >> 4; }
  int used() const { return versionUsed & 0x0F; }
  void setUsed(int value) { versionUsed = uint8_t((versionUsed & 0xF0) | (value & 0x0F)); }
};
static_assert(sizeof(DBBlkHdr) == 1024 && offsetof(DBBlkHdr, versionUsed) == 24 && offsetof(DBBlkHdr, grp) == 512);

struct DBDataIdxBlkHdr {
  uint16_t ch = 0;
  uint16_t event = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t count = 0;
  uint32_t blkGrpNo = 0;
  uint32_t oldTime[16] = {};
  uint8_t used = 0;
  uint8_t reserved[427] = {};

  bool isValid() const;
  void print() const;
};
static_assert(sizeof(DBDataIdxBlkHdr) == 512 && offsetof(DBDataIdxBlkHdr, used) == 84);

}  // namespace v4

namespace v3 {

struct DBBlkGrpHdr : BlkGrpHdrOps<DBBlkGrpHdr> {
  uint8_t used = 0;
  uint8_t reserved0 = 0;
  uint16_t ch = 0;
  uint16_t event = 0;
  uint8_t reserved1[2] = {};
  uint32_t diskNo = 0;
  uint32_t blkGrpNo = 0;
  uint32_t count = 0;
  uint32_t start = 0;
  uint32_t end = 0;

  DBBlkGrpHdr() = default;
  explicit DBBlkGrpHdr(uint32_t disk) : diskNo(disk) {}
  bool covers(int year, int month, int day) const { return CoversDay(start, end, year, month, day); }
};
static_assert(sizeof(DBBlkGrpHdr) == 28 && offsetof(DBBlkGrpHdr, diskNo) == 8 && offsetof(DBBlkGrpHdr, end) == 24);

struct DBBlkHdr {
  uint8_t used = 0;
  uint8_t reserved0 = 0;
  uint16_t ch = 0;
  uint16_t event = 0;
  uint8_t reserved1[2] = {};
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t count = 0;
  uint32_t blkGrpNo = 0;
  uint32_t blkNo = 0;
  DBBlkGrpHdr grp;

  int version() const { return 0; }  // version 3 block headers carry no version
  void setUsed(int value) { used = uint8_t(value); }
};
static_assert(sizeof(DBBlkHdr) == 56 && offsetof(DBBlkHdr, count) == 16 && offsetof(DBBlkHdr, grp) == 28);

struct DBDataIdxBlkHdr {
  uint8_t used = 0;
  uint8_t reserved0 = 0;
  uint16_t ch = 0;
  uint16_t event = 0;
  uint8_t reserved1[2] = {};
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t count = 0;
  uint32_t blkGrpNo = 0;
  uint32_t oldTime[16] = {};

  bool isValid() const { return true; }  // version 3 indexes carry no validity test
  void print() const;
};
static_assert(sizeof(DBDataIdxBlkHdr) == 88 && offsetof(DBDataIdxBlkHdr, oldTime) == 24);

}  // namespace v3
}  // namespace orvanto::recdb
