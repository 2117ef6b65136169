// Backed-up block groups from the fuzzer: a `.dat` of data blocks (block headers, GOP header lists, GOP
// images) and its `.idx`, played as the viewer plays them (open, read every block forward, find a time,
// read backward) and indexed as a disk's index is rebuilt. The input is a sparse image (SparseImage.h):
// its first 128 MiB are the `.dat`, the rest the `.idx`; both files are sealed read-only
// (ReadOnlyFile.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "QuietDiagnostics.h"
#include "ReadOnlyFile.h"
#include "SourceWalk.h"
#include "SparseImage.h"
#include "foundation/Diagnostics.h"
#include "sources/DatPairSource.h"
#include "recdb/DBDataIdxBlk.h"
#include "recdb/DBFile.h"

namespace orvanto::fuzz {
namespace {

constexpr uint64_t kDatSize = recdb::kBlkGrpSize;
constexpr uint64_t kMaxImageSize = kDatSize + recdb::kDataIdxBlkSize;

// The index a disk rebuilds for the group, from the blocks its header counts.
template <class Tr>
void Index(const std::string& dat, const std::string& idx) {
  recdb::BasicDBFile<Tr> file;
  typename Tr::BlkHdr first;
  if (file.open(dat, idx, true) != 0 || file.readDataBlkHdr(0, first) != 0) {
    return;
  }
  static const auto block = std::make_unique<recdb::BasicDataBlk<Tr>>();  // one 4 MiB buffer for all runs
  auto index = std::make_unique<recdb::BasicDataIdxBlk<Tr>>();
  std::vector<typename Tr::GopHdr> all;
  for (uint32_t b = 0; b < std::min(first.grp.count, Tr::kBlkCount); ++b) {
    if (file.readDataBlk(int(b), *block) != 0) {
      return;
    }
    if constexpr (Tr::kVersion == 3) {
      index->update(-1, first.grp.blkGrpNo, *block);
    } else {
      const auto gops = block->gopHdrList();
      all.insert(all.end(), gops.begin(), gops.end());
    }
  }
  if constexpr (Tr::kVersion == 4) {
    index->update(first.grp.blkGrpNo, all);
  }
}

}  // namespace
}  // namespace orvanto::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvanto;
  fuzz::QuietDiagnostics();
  const fuzz::SparseImage image = fuzz::DecodeSparseImage({data, size}, fuzz::kMaxImageSize);
  const fuzz::ReadOnlyFile dat(image, 0, std::min(image.size, fuzz::kDatSize));
  const fuzz::ReadOnlyFile idx(image, std::min(image.size, fuzz::kDatSize), image.size);
  fuzz::WalkingSink sink;
  sources::DatPairSource source(dat.Path(), idx.Path());
  fuzz::Walk(source, sink, 2 * recdb::V3::kBlkCount);  // every block of either version, with room
  fuzz::Index<recdb::V4>(dat.Path(), idx.Path());
  fuzz::Index<recdb::V3>(dat.Path(), idx.Path());
  volatile uint64_t keep = sink.Sum();
  (void)keep;
  return 0;
}
