// Disk images from the fuzzer: loading the database, the month, day and backup-list queries, then playing
// the disk from its first recorded group as the viewer's disk source reads it. The
// image is a sparse file (SparseImage.h) of up to 64 GiB, so that whole groups with their index blocks can
// be reached; it is sealed, and opening it for writing fails the run (ReadOnlyFile.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "QuietDiagnostics.h"
#include "ReadOnlyFile.h"
#include "SourceWalk.h"
#include "SparseImage.h"
#include "foundation/Diagnostics.h"
#include "sources/DiskSource.h"
#include "recdb/DB.h"
#include "recdb/DBReader.h"

namespace orvanto::fuzz {
namespace {

constexpr uint64_t kMaxImageSize = uint64_t{64} << 30;

template <class Tr>
void Query(const std::string& path) {
  recdb::BasicDB<Tr> db("/nonexistent/zones.csv", "/nonexistent/timezone");
  if (db.initialize(0, {recdb::BasicDisk<Tr>(path)}) != 0 || db.blkGrpHdrList().empty()) {
    return;  // no database, or one without recordings
  }
  const auto groups = db.blkGrpHdrList();
  if (groups.empty()) {
    return;
  }
  const foundation::DateTime newest(int32_t(groups.back().end), 0);
  recdb::BasicReader<Tr> reader(db);
  recdb::DBMonth month;
  reader.month(newest.Year(), newest.Month(), month);
  auto day = std::make_unique<recdb::DBDay>();
  reader.day(newest.Year(), newest.Month(), newest.Day(), month.cell(newest.Day()), *day, false);
  std::vector<typename Tr::BlkGrpHdr> list;
  reader.backupList(foundation::DateTime(int32_t(groups.front().start), 0), newest, list, false);

  sources::DiskSource source(path, int32_t(groups.front().blkGrpNo), 0, 16);
  WalkingSink sink;
  Walk(source, sink, 2 * Tr::kBlkCount);
}

}  // namespace
}  // namespace orvanto::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvanto;
  fuzz::QuietDiagnostics();
  const fuzz::SparseImage image = fuzz::DecodeSparseImage({data, size}, fuzz::kMaxImageSize);
  const fuzz::ReadOnlyFile file(image, 0, image.size);
  fuzz::Query<recdb::V4>(file.Path());
  fuzz::Query<recdb::V3>(file.Path());
  return 0;
}
