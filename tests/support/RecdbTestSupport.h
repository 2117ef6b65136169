/*
 * Image must be built first: its constructor creates the sparse file, writes the MBR and the
 * master index, and only then can put, group, block, index and recordedGroup write records at
 * positions the master index computes, shifted by the partition's base. Every write goes through
 * WriteAt, which aborts the process on any failure, and Entry and Gop fill only the fields the
 * tests vary.
 */
#pragma once
// Disk images and .dat pairs for the database tests, written record by record into sparse files.

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "support/TestSupport.h"
#include "recdb/Version.h"

namespace orvanto::test {

// UTC seconds of a calendar time in the process's zone.
inline uint32_t Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return uint32_t(foundation::DateTime(y, mo, d, h, mi, s, 0, false).Seconds());
}

// The first bytes of a (large, sparse) file.
inline std::string Head(const std::string& path, size_t size) {
  std::string bytes(size, '\0');
  // A missing or shorter file leaves the rest of the string as zero bytes, so the result always
  // has exactly size bytes.
  std::ifstream(path, std::ios::binary).read(bytes.data(), std::streamsize(size));
  return bytes;
}

inline void WriteAt(const std::string& path, int64_t pos, const void* data, size_t size) {
  // Opens without O_CREAT or O_TRUNC, so the file must already exist and every byte outside
  // pos..pos+size is kept; a failed open or short write aborts rather than letting a test run
  // against a half-written image.
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0 || ::pwrite(fd, data, size, pos) != ssize_t(size)) {
    std::abort();
  }
  ::close(fd);
}

// A recorder disk image: an MBR whose partition entry 1 starts at baseSector, the master index there,
// and the whole database extent as a sparse file.
template <class Tr>
class Image {
 public:
  using BlkGrpHdr = typename Tr::BlkGrpHdr;
  using BlkHdr = typename Tr::BlkHdr;
  using IdxHdr = typename Tr::IdxHdr;
  using GopHdr = typename Tr::GopHdr;

  // With the defaults the database starts at sector 64, byte 32768, and the four partition types
  // are 12, 131, 0 and 0.
  Image(std::string path, uint32_t groups, uint32_t baseSector = 64, std::array<uint8_t, 4> types = {12, 131, 0, 0})
      : path_(std::move(path)), base_(int64_t(baseSector) * 512) {
    mi_.totalBlkGrpCount = groups;
    mi_.totalBlkCount = groups * Tr::kBlkCount;
    const int fd = ::open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    // Extending with ftruncate allocates nothing, so a large extent costs no disk space and any
    // record never written reads back as zeros.
    if (fd < 0 || ::ftruncate(fd, base_ + mi_.databaseSize()) != 0) {
      std::abort();
    }
    ::close(fd);
    std::array<uint8_t, 512> mbr{};
    for (size_t i = 0; i < 4; ++i) {
      // Byte 4 of each 16-byte entry of the table at 0x1BE is the partition type.
      mbr[0x1BE + 16 * i + 4] = types[i];
    }
    // Entry 1 is the second one, at 0x1CE; its starting-sector field, 8 bytes in, gets baseSector
    // in host byte order.
    std::memcpy(&mbr[0x1BE + 16 + 8], &baseSector, 4);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    WriteAt(path_, 0, mbr.data(), mbr.size());
    put(0, &mi_, sizeof(recdb::MasterIdxRecord));
  }

  // Positions are relative to the partition, not to the file.
  void put(int64_t pos, const void* data, size_t size) const { WriteAt(path_, base_ + pos, data, size); }
  void masterIdx(const recdb::MasterIdxRecord& m) const { put(0, &m, sizeof m); }
  void group(uint32_t g, const BlkGrpHdr& h) const { put(mi_.blkGrpHdrPos(g), &h, sizeof h); }
  void block(uint32_t g, uint32_t b, const BlkHdr& h, const std::vector<GopHdr>& gops = {}) const {
    // The GOP headers follow the block header directly.
    put(mi_.dataBlkPos(g, b), &h, sizeof h);
    if (!gops.empty()) {
      put(mi_.dataBlkPos(g, b) + int64_t(sizeof h), gops.data(), gops.size() * sizeof(GopHdr));
    }
  }
  void index(uint32_t g, const IdxHdr& h, const std::vector<recdb::DBDataIdxBlkData>& entries = {}) const {
    put(mi_.dataIdxBlkPos(g), &h, sizeof h);
    if (!entries.empty()) {
      put(mi_.dataIdxBlkPos(g) + int64_t(sizeof h), entries.data(), entries.size() * sizeof entries[0]);
    }
  }
  // A used group with a valid index holding the given entries (channels and times taken from them).
  void recordedGroup(uint32_t g, uint32_t start, uint32_t end, const std::vector<recdb::DBDataIdxBlkData>& entries,
                     uint16_t ch = 1, uint16_t event = 0) const {
    BlkGrpHdr h;
    h.used = 1;
    h.blkGrpNo = g;
    h.count = 1;
    h.start = start;
    h.end = end;
    h.ch = ch;
    h.event = event;
    group(g, h);
    IdxHdr idx;
    idx.used = 1;
    idx.blkGrpNo = g;
    idx.start = start;
    idx.end = end;
    idx.count = uint32_t(entries.size());
    idx.ch = ch;
    idx.event = event;
    for (const auto& e : entries) {
      // The mask keeps the bits of ch and adds one per entry channel below 16; with ch 1 and
      // entries on channel 3 it becomes 0x9.
      idx.ch = uint16_t(idx.ch | (e.ch < 16 ? 1u << e.ch : 0u));
      if (e.ch < 16) {
        // A later entry on the same channel overwrites an earlier one, so the last entry's time
        // wins.
        idx.oldTime[e.ch] = e.time;
      }
    }
    for (int c = 0; c < 16; ++c) {
      // Channels in the mask with no entry time (or a time of 0), such as channel 0 from the
      // default ch, get the group's start.
      if ((idx.ch >> c) & 1 && idx.oldTime[c] == 0) {
        idx.oldTime[c] = start;
      }
    }
    index(g, idx, entries);
  }

  const std::string& path() const { return path_; }
  int64_t base() const { return base_; }
  const recdb::BasicMasterIdx<Tr>& mi() const { return mi_; }

 private:
  std::string path_;
  int64_t base_;
  recdb::BasicMasterIdx<Tr> mi_;
};

inline recdb::DBDataIdxBlkData Entry(uint8_t ch, uint32_t time, uint32_t blkNo = 0, uint16_t event = 0) {
  recdb::DBDataIdxBlkData e;
  e.ch = ch;
  e.time = time;
  e.blkNo = blkNo;
  e.event = event;
  return e;
}

template <class GopHdr>
GopHdr Gop(uint8_t ch, uint32_t start, uint32_t end, uint32_t offset = 0, uint32_t size = 0) {
  GopHdr g;
  g.ch = ch;
  g.start = start;
  g.end = end;
  g.offset = offset;
  g.size = size;
  return g;
}

}  // namespace orvanto::test
