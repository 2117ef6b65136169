#pragma once
// Packs GOP images into the data blocks of one block group the way a recorder fills them: per block
// a block header, the list of GOP headers, then the images; a new block when the list or the block is
// full. Writes through a descriptor at the group's first byte (0 in a .dat file, the group's data
// position in a disk image) and builds the group header and the data index block on the way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recdb/DBDataIdxBlk.h"
#include "recdb/Version.h"
#include "sample/GopImage.h"
#include "sample/RecorderDisk.h"

namespace orvanto::sample {

struct GopImage3 {
  stream::v3::DBGopHdr hdr;
  std::vector<uint8_t> bytes;
};

template <class Tr>
class BlockGroupWriter {
 public:
  using GopHdr = typename Tr::GopHdr;
  static constexpr uint32_t kListRoom = 64;  // GOP headers a block's list has room for

  BlockGroupWriter(int fd, int64_t position, uint32_t blkGrpNo);

  // Adds one GOP (version 4 layout; turned into the version's layout here). False when the group is
  // full, the GOP is larger than the version allows (Oversized) or a write failed.
  bool Add(const GopImage& image);
  // Writes the first half of a GOP where the next one would go, and lists it nowhere: the GOP the
  // recorder was writing when the power went.
  bool AddTorn(const GopImage& image);
  // Adds GOP headers without images (index-only groups for scale), all in block 0.
  void AddHeaderOnly(const GopHdr& hdr);
  // Writes the block headers (each with a copy of the final group header) and builds the index.
  bool Finish();

  const typename Tr::BlkGrpHdr& GroupHeader() const { return group_; }
  const recdb::BasicDataIdxBlk<Tr>& Index() const { return *index_; }
  uint32_t GopCount() const { return gopCount_; }
  // The GOPs written, listed and torn.
  std::vector<PlacedGop> Placed() const;
  // Where the bytes written into block b end (0 for a block not written).
  uint32_t WrittenEnd(uint32_t b) const;
  bool Oversized() const { return oversized_; }
  // The system's error number of the first write that failed; 0 when none did.
  int WriteError() const { return writeError_; }

 private:
  struct Block {
    typename Tr::BlkHdr hdr;
    std::vector<GopHdr> gops;
    uint32_t dataEnd = 0;
  };
  void Note(Block& block, const GopHdr& g);
  // Where the next GOP of this many bytes goes: its header with the place, the block opened for it if
  // needed. False when the group is full.
  bool Place(GopHdr& hdr, size_t bytes);
  bool WriteAt(int64_t pos, const void* data, size_t size);

  int fd_;
  int64_t position_;
  typename Tr::BlkGrpHdr group_;
  std::vector<Block> blocks_;
  std::unique_ptr<recdb::BasicDataIdxBlk<Tr>> index_;
  uint32_t gopCount_ = 0;
  std::vector<PlacedGop> torn_;
  bool ok_ = true;
  bool oversized_ = false;
  int writeError_ = 0;
};

extern template class BlockGroupWriter<recdb::V4>;
extern template class BlockGroupWriter<recdb::V3>;

// The version 3 layout of a version 4 GOP image: 52-byte header, 40-byte frame slots, payloads
// from 1252 (frame offsets moved with them).
GopImage3 ToVersion3Image(const GopImage& image);

}  // namespace orvanto::sample
