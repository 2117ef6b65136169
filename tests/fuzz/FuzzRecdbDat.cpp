// .dat data blocks from the fuzzer: the block header, its GOP header list and the GOP images it points at.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/Diagnostics.h"
#include "recdb/DBFile.h"
#include "stream/GopConversion.h"

namespace {

template <class Tr>
void ReadBlock(const uint8_t* data, size_t size, const std::string& path) {
  // One block buffer for all runs: large allocations per run would dominate the time.
  static const auto block = std::make_unique<recdb::BasicDataBlk<Tr>>();
  const size_t used = std::min<size_t>(size, Tr::kBlkSize);
  std::memcpy(block->data(), data, used);
  std::memset(block->data() + used, 0, Tr::kBlkSize - used);
  for (const auto& h : block->gopHdrList()) {
    const auto gop = Tr::kVersion == 4 ? orvanto::stream::fromVersion4Image(block->gopImage(h)) : orvanto::stream::fromVersion3Image(block->gopImage(h));
    (void)gop;
  }
  recdb::BasicDBFile<Tr> file;
  typename Tr::BlkHdr hdr;
  if (file.open(path, path, true) == 0 && file.readDataBlkHdr(0, hdr) == 0) {
    file.readDataBlk(int(hdr.count), *block);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (orvanto::foundation::diag::SetSink([](std::string_view) {}), true);
  (void)quiet;
  const int fd = memfd_create("dat", 0);
  if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) {
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  ReadBlock<recdb::V4>(data, size, path);
  ReadBlock<recdb::V3>(data, size, path);
  ::close(fd);
  return 0;
}
