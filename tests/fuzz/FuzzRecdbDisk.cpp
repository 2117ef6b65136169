// Disk images from the fuzzer: loading the database, then the month, day and backup-list queries.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Diagnostics.h"
#include "recdb/DB.h"
#include "recdb/DBReader.h"

namespace {

template <class Tr>
void Query(const std::string& path) {
  recdb::BasicDB<Tr> db("/nonexistent/zones.csv", "/nonexistent/timezone");
  if (db.initialize(0, {recdb::BasicDisk<Tr>(path)}) != 0 || db.blkGrpHdrList().empty()) {
    return;  // no database, or one without recordings
  }
  const auto groups = db.blkGrpHdrList();
  const orvanto::foundation::DateTime newest(int32_t(groups.back().end), 0);
  recdb::BasicReader<Tr> reader(db);
  recdb::DBMonth month;
  reader.month(newest.Year(), newest.Month(), month);
  auto day = std::make_unique<recdb::DBDay>();
  reader.day(newest.Year(), newest.Month(), newest.Day(), month.cell(newest.Day()), *day, false);
  std::vector<typename Tr::BlkGrpHdr> list;
  reader.backupList(orvanto::foundation::DateTime(int32_t(groups.front().start), 0), newest, list, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (orvanto::foundation::diag::SetSink([](std::string_view) {}), true);
  (void)quiet;
  const int fd = memfd_create("image", 0);
  if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) {
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Query<recdb::V4>(path);
  Query<recdb::V3>(path);
  ::close(fd);
  return 0;
}
