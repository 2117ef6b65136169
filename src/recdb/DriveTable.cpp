/*
 * Lists the drives (the given image paths, then the sorted block devices that have media) and
 * reads each drive's master boot record through ReadMbr, which opens the drive read-only and
 * closes it before returning. BaseOffset turns the first sector of partition entry 1 into a byte
 * position, and ScanDrives classifies the partition types of drives 0 upward.
 */
#include "recdb/DriveTable.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "recdb/DiskIO.h"

namespace orvanto::recdb {
namespace {

// Offset of the four 16-byte partition entries; an entry's type byte is at +4 and its first sector
// at +8.
constexpr size_t kEntries = 0x1BE;
constexpr int kMaxDrives = 50;

// Reads the 512-byte master boot record; false when the drive cannot be opened or read.
bool ReadMbr(const std::string& path, std::array<uint8_t, 512>& mbr, int64_t* sectorSize) {
  const int fd = OpenDrive(path, false);
  if (fd < 0) {
    return false;
  }
  const bool ok = ::pread(fd, mbr.data(), mbr.size(), 0) == ssize_t(mbr.size());
  if (sectorSize) {
    struct stat st {};
    int logical = 512;
    // Only block devices are asked for their logical sector size; image files, and a failed ioctl,
    // give 512.
    if (fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && ioctl(fd, BLKSSZGET, &logical) != 0) {
      logical = 512;
    }
    *sectorSize = logical;
  }
  ::close(fd);
  return ok;
}

uint32_t StartSector(std::span<const uint8_t, 512> mbr, int entry) {
  uint32_t lba = 0;
  std::memcpy(&lba, mbr.data() + kEntries + 16 * entry + 8, sizeof lba);
  return lba;
}

}  // namespace

// imageCount_ reads paths_ after the move, which works because paths_ is declared first.
DriveTable::DriveTable(std::vector<std::string> images, const std::string& sysBlock)
    : paths_(std::move(images)), imageCount_(paths_.size()) {
  std::vector<std::string> devices;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(sysBlock, error)) {
    // Devices without media (an unattached loop device, an empty card reader) are no drives.
    uint64_t sectors = 0;
    std::ifstream(entry.path() / "size") >> sectors;
    if (sectors != 0) {
      devices.push_back("/dev/" + entry.path().filename().string());
    }
  }
  std::sort(devices.begin(), devices.end());
  paths_.insert(paths_.end(), devices.begin(), devices.end());
}

int64_t BaseOffset(const std::string& path) {
  std::array<uint8_t, 512> mbr{};
  int64_t sectorSize = 512;
  if (!ReadMbr(path, mbr, &sectorSize)) {
    return 0;
  }
  // Example: a first sector of 2048 on 512-byte sectors gives 1,048,576.
  return int64_t(StartSector(mbr, 1)) * sectorSize;
}

MbrVerdict ClassifyMbr(std::span<const uint8_t, 512> mbr) {
  MbrVerdict v;
  for (int i = 0; i < 4; ++i) {
    v.types[size_t(i)] = mbr[kEntries + 16 * size_t(i) + 4];
  }
  for (const uint8_t type : v.types) {
    // Counting stops at the first entry of type 0, 5 or 15: types {12, 9, 0, 0} give k 1 and j 1,
    // a recorder, but {9, 0, 12, 9} give only j 1.
    if (type == 0 || type == 5 || type == 15) {
      break;
    }
    if (type == 12) {
      ++v.k;
    } else if (type == 2 || type == 3 || type == 8 || type == 9 || type == 10 || type > 14) {
      ++v.j;
    }
  }
  v.recorder = (v.k == 1 && v.j == 1) || (v.k == 0 && v.j == 2);
  return v;
}

std::vector<ScannedDrive> ScanDrives(const DriveTable& table) {
  std::vector<ScannedDrive> drives;
  for (size_t i = 0; i < table.size() && i < kMaxDrives; ++i) {
    std::array<uint8_t, 512> mbr{};
    ScannedDrive drive{table.path(i), ReadMbr(table.path(i), mbr, nullptr), {}};
    if (drive.opened) {
      drive.verdict = ClassifyMbr(mbr);
    }
    drives.push_back(drive);
    if (!drive.opened) {
      break;
    }
  }
  return drives;
}

}  // namespace orvanto::recdb
