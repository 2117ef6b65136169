// Backup files and GOP images from hostile bytes: open, list, read each GOP, convert it both ways.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/BackupFile.h"
#include "foundation/Diagnostics.h"
#include "stream/GopConversion.h"

namespace {

// Visits every frame the way the playback engine does, so that the accessors are exercised too.
uint64_t Walk(const orvanto::stream::Gop& gop) {
  uint64_t sum = 0;
  for (int i = 0; i < gop.hdr().frameCount() && i < 64; ++i) {
    const auto payload = gop.payload(i);
    sum += gop.frameHdr(i).size + gop.dataOffset(i) + (payload.empty() ? 0 : payload.front());
  }
  return sum;
}

void Convert(std::span<const uint8_t> image) {
  volatile uint64_t sink = Walk(*orvanto::stream::fromVersion4Image(image)) + Walk(*orvanto::stream::fromVersion3Image(image));
  (void)sink;
}

std::string TempPath() {
  return (std::filesystem::temp_directory_path() / ("orvanto-fuzz-backup-" + std::to_string(::getpid()))).string();
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    return false;
  }
  const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    orvanto::foundation::diag::SetSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  static const std::string path = TempPath();
  static std::vector<uint8_t> buffer(orvanto::backup::BackupFile::kGopBufferSize);

  Convert({data, size});
  if (!WriteFile(path, data, size)) {
    return 0;
  }
  orvanto::backup::BackupFile file;
  if (file.open(path) == 0) {
    std::vector<stream::v4::DBGopHdr> headers;
    file.gopHdrList(headers);
    for (size_t i = 0; i < headers.size() && i < 64; ++i) {
      if (file.readGop(headers[i].offset, buffer, headers[i].size) == 0) {
        Convert(std::span<const uint8_t>(buffer).first(headers[i].size));
      }
    }
  }
  ::unlink(path.c_str());
  return 0;
}
