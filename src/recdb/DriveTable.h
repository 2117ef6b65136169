#pragma once
// The drives the viewer can look at, in place of numbered physical drives: disk image files named on
// the command line first, then the machine's whole-disk block devices with media (/sys/block, sorted).
// Drive i is entry i. Also the database base offset of a drive and the scan that recognises recorder disks
// by their partition tables.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvanto::recdb {

class DriveTable {
 public:
  // images: disk image files or devices to put first. sysBlock: where the block devices are listed.
  explicit DriveTable(std::vector<std::string> images, const std::string& sysBlock = "/sys/block");

  size_t size() const { return paths_.size(); }
  const std::string& path(size_t i) const { return paths_.at(i); }
  const std::vector<std::string>& paths() const { return paths_; }
  // The disk images given (the first entries).
  size_t imageCount() const { return imageCount_; }

 private:
  std::vector<std::string> paths_;
  size_t imageCount_ = 0;
};

// Where the database starts on a drive: partition entry 1's first sector times the logical sector
// size (512 for image files), from the drive's master boot record; 0 when it cannot be read.
int64_t BaseOffset(const std::string& path);

// What the scan makes of one master boot record.
struct MbrVerdict {
  int k = 0;                    // FAT32-LBA partitions (type 12)
  int j = 0;                    // partitions of the recorder's other types
  std::array<uint8_t, 4> types{};  // the four entries' type bytes
  bool recorder = false;        // K = 1 and J = 1, or K = 0 and J = 2
};
MbrVerdict ClassifyMbr(std::span<const uint8_t, 512> mbr);

// One drive as the scan saw it.
struct ScannedDrive {
  std::string path;
  bool opened = false;
  MbrVerdict verdict;
};

// Walks the drive table from drive 0 (at most 50 drives), stopping at the first drive that cannot be
// opened or read; read-only throughout. Returns every drive looked at.
std::vector<ScannedDrive> ScanDrives(const DriveTable& table);

}  // namespace orvanto::recdb
