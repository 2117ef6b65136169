#pragma once
// The buffer of one whole data block and the list of GOP headers it carries.

#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "foundation/Diagnostics.h"
#include "recdb/Version.h"

namespace orvanto::recdb {

template <class Tr>
class BasicDataBlk {
 public:
  using BlkHdr = typename Tr::BlkHdr;
  using GopHdr = typename Tr::GopHdr;
  static constexpr uint32_t kSize = Tr::kBlkSize;

  BasicDataBlk() : buffer_(new uint8_t[kSize]()) {
    const BlkHdr fresh{};
    std::memcpy(buffer_.get(), &fresh, sizeof fresh);
  }

  uint8_t* data() { return buffer_.get(); }
  const uint8_t* data() const { return buffer_.get(); }
  BlkHdr hdr() const {
    BlkHdr h;
    std::memcpy(&h, buffer_.get(), sizeof h);
    return h;
  }

  // The block's GOP headers up to the first that does not fit: one whose image is larger than the
  // version allows or lies outside the block, or a header list that passes the block's end.
  std::vector<GopHdr> gopHdrList() const { return gopHdrList({buffer_.get(), kSize}); }

  // The same for the bytes of a block held elsewhere; a block cut short lists what lies within it.
  static std::vector<GopHdr> gopHdrList(std::span<const uint8_t> block) {
    std::vector<GopHdr> list;
    if (block.size() < sizeof(BlkHdr)) {
      return list;
    }
    BlkHdr h;
    std::memcpy(&h, block.data(), sizeof h);
    for (uint32_t i = 0; i < h.count; ++i) {
      const uint64_t at = sizeof(BlkHdr) + uint64_t(i) * sizeof(GopHdr);
      if (at + sizeof(GopHdr) > block.size()) {
        foundation::diag::Write("DBGopHdr:gopHdrList invalid gopHdr\n");
        break;
      }
      GopHdr g;
      std::memcpy(&g, block.data() + at, sizeof g);
      if (!Fits(g)) {
        foundation::diag::Write("DBGopHdr:gopHdrList invalid gopHdr\n");
        g.print();
        break;
      }
      list.push_back(g);
    }
    return list;
  }

  // A GOP header is usable while its image is no larger than the version allows and lies in the block.
  static bool Fits(const GopHdr& g) { return g.size <= Tr::kMaxGopSize && uint64_t(g.offset) + g.size <= kSize; }

  // The GOP image a listed header points at.
  std::span<const uint8_t> gopImage(const GopHdr& g) const { return {buffer_.get() + g.offset, g.size}; }

 private:
  std::unique_ptr<uint8_t[]> buffer_;
};

namespace v4 {
using DBDataBlk = BasicDataBlk<V4>;
}
namespace v3 {
using DBDataBlk = BasicDataBlk<V3>;
}

}  // namespace orvanto::recdb
