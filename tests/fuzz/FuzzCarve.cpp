// The carve over input from the fuzzer: the input's own bytes searched as a data block of either version
// (every GOP found put into the version 4 layout and converted as a recovered file's GOP is read), then
// the input as a sparse disk image (SparseImage.h) scanned as the carve scans one: its master index, its
// group headers, and the data blocks of its first two groups. The image is sealed; opening it for writing
// fails the run (ReadOnlyFile.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QuietDiagnostics.h"
#include "ReadOnlyFile.h"
#include "SparseImage.h"
#include "foundation/Diagnostics.h"
#include "recovery/DiskScanner.h"
#include "recovery/GopRecogniser.h"
#include "stream/GopConversion.h"

namespace orvanto::fuzz {
namespace {

constexpr uint64_t kMaxImageSize = uint64_t{64} << 30;

template <class Tr>
void SearchBlock(std::span<const uint8_t> bytes) {
  using Recogniser = recovery::GopRecogniser<Tr>;
  for (size_t p = Recogniser::NextCandidate(bytes, 0); p < bytes.size(); p = Recogniser::NextCandidate(bytes, p + 1)) {
    const recovery::Recognised r = Recogniser::At(bytes.subspan(p), Tr::kBlkSize);
    if (r.verdict == recovery::Verdict::kGop) {
      const auto image = bytes.subspan(p, r.size);
      const std::vector<uint8_t> v4 =
          Tr::kVersion == 3 ? stream::version3ToVersion4Image(image) : std::vector<uint8_t>(image.begin(), image.end());
      stream::fromVersion4Image(v4);
    }
  }
}

class Ignore final : public recovery::DiskScanner::Handler {
 public:
  void Found(const recovery::FoundGop&) override {}
};

}  // namespace
}  // namespace orvanto::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvanto;
  fuzz::QuietDiagnostics();
  fuzz::SearchBlock<recdb::V4>({data, size});
  fuzz::SearchBlock<recdb::V3>({data, size});
  const fuzz::SparseImage image = fuzz::DecodeSparseImage({data, size}, fuzz::kMaxImageSize);
  const fuzz::ReadOnlyFile file(image, 0, image.size);
  recovery::DiskScanner scanner;
  std::string error;
  if (scanner.Open(file.Path(), error)) {
    recovery::GroupSelection firstTwo;
    firstTwo.ranges = {{0, 1}};
    fuzz::Ignore ignore;
    scanner.Scan(firstTwo, ignore);
  }
  return 0;
}
