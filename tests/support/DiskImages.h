#pragma once
// Recorder disk images for the dialog tests: generated recordings of either database version, and
// files holding nothing but a master boot record, for the scan.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "recdb/DBDisk.h"
#include "support/RecdbTestSupport.h"
#include "sample/RecorderDisk.h"

namespace orvanto::test {

// Two channels, 20 seconds from 2025-06-01 12:00 local in each group.
inline sample::SampleOptions TwoChannels() {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 20;
  options.start = int32_t(test::Local(2025, 6, 1, 12));
  return options;
}

inline std::string WriteImage(const std::string& path, const sample::DiskImageOptions& disk,
                              const sample::SampleOptions& options = TwoChannels()) {
  sample::SampleSummary summary;
  std::string error;
  EXPECT_TRUE(sample::WriteDiskImage(path, disk, options, summary, error)) << error;
  return path;
}

// A file of one master boot record with these partition types: enough for the scan, no database.
inline std::string WriteMbr(const std::string& path, std::array<uint8_t, 4> types) {
  std::array<uint8_t, 512> mbr{};
  for (size_t i = 0; i < 4; ++i) {
    mbr[0x1BE + 16 * i + 4] = types[i];
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(mbr.data()), std::streamsize(mbr.size()));
  return path;
}

// Where the records of a version 4 image lie: its database base offset and master index.
struct V4Layout {
  int64_t base = 0;
  recdb::v4::DBMasterIdx mi;
};

inline V4Layout LayoutOf(const std::string& path) {
  recdb::v4::DBDisk disk(path);
  EXPECT_EQ(disk.open(), 0);
  return {disk.base(), disk.masterIdx()};
}

// Overwrites the bytes of value at a position of the database (after the base offset).
template <class T>
void Poke(const std::string& path, const V4Layout& layout, int64_t pos, T value) {
  test::WriteAt(path, layout.base + pos, &value, sizeof value);
}

// What a file looks like from outside: a write would change its modification time.
struct FileStamp {
  std::filesystem::file_time_type modified;
  uintmax_t size;
  explicit FileStamp(const std::string& path)
      : modified(std::filesystem::last_write_time(path)), size(std::filesystem::file_size(path)) {}
  bool operator==(const FileStamp&) const = default;
};

}  // namespace orvanto::test
