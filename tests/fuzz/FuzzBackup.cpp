// Backup files and GOP images from hostile bytes: open, check, list, read each GOP, convert it both ways.
// The input is the file itself, sealed read-only (ReadOnlyFile.h).

#include <cstdint>
#include <string>
#include <vector>

#include "QuietDiagnostics.h"
#include "ReadOnlyFile.h"
#include "SparseImage.h"
#include "backup/BackupFile.h"
#include "foundation/Diagnostics.h"
#include "stream/GopConversion.h"

namespace orvanto::fuzz {
namespace {

// Visits every frame the way the playback engine does, so that the accessors are exercised too.
uint64_t Walk(const stream::Gop& gop) {
  uint64_t sum = 0;
  for (int i = 0; i < gop.hdr().frameCount() && i < 64; ++i) {
    const auto payload = gop.payload(i);
    sum += gop.frameHdr(i).size + gop.dataOffset(i) + (payload.empty() ? 0 : payload.front());
  }
  return sum;
}

void Convert(std::span<const uint8_t> image) {
  volatile uint64_t sink = Walk(*stream::fromVersion4Image(image)) + Walk(*stream::fromVersion3Image(image));
  (void)sink;
}

void Read(const std::string& path) {
  static std::vector<uint8_t> buffer(backup::BackupFile::kGopBufferSize);
  backup::BackupFile file;
  if (file.open(path) != 0) {
    return;
  }
  // The verbs and the viewer refuse what cannot be a backup file; the reader itself takes anything.
  volatile size_t why = file.whyNotBackupFile().size();
  (void)why;
  std::vector<stream::v4::DBGopHdr> headers;
  file.gopHdrList(headers);
  for (size_t i = 0; i < headers.size() && i < 64; ++i) {
    if (file.readGop(headers[i].offset, buffer, headers[i].size) == 0) {
      Convert(std::span<const uint8_t>(buffer).first(headers[i].size));
    }
  }
}

}  // namespace
}  // namespace orvanto::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvanto;
  fuzz::QuietDiagnostics();
  fuzz::Convert({data, size});
  const fuzz::SparseImage whole{size, {{0, {data, size}}}};
  const fuzz::ReadOnlyFile file(whole, 0, size);
  fuzz::Read(file.Path());
  return 0;
}
