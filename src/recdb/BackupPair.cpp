#include "recdb/BackupPair.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace orvanto::recdb {
namespace {

// Replaces any file of that name after moving it aside; the descriptor, or -1 with the reason.
int CreatePairFile(const std::string& folder, uint32_t diskNo, uint32_t g, const std::string& ext, std::string& error) {
  const std::string path = BackupPairPath(folder, diskNo, g, ext);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::filesystem::rename(path, MovedAsidePath(folder, diskNo, g, ext, foundation::DateTime()), ec);
  }
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) {
    std::filesystem::remove(path, ec);
    error = "[" + path + "] Can not create the backup data file.";
  }
  return fd;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

}  // namespace

std::string BackupPairPath(const std::string& folder, uint32_t diskNo, uint32_t blkGrpNo, const std::string& ext) {
  char name[64];
  std::snprintf(name, sizeof name, "%04u-%08u.", diskNo, blkGrpNo);
  return folder + "/" + name + ext;
}

std::string MovedAsidePath(const std::string& folder, uint32_t diskNo, uint32_t blkGrpNo, const std::string& ext,
                           const foundation::DateTime& now) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d_%02d-%02d-%02d]_", now.Year(), now.Month(), now.Day(), now.Hour(),
                now.Minute(), now.Second());
  return folder + "/" + stamp + BackupPairPath("", diskNo, blkGrpNo, ext).substr(1);
}

template <class Tr>
int CopyBlkGrp(BasicDisk<Tr>& disk, uint32_t g, const std::string& folder, const CopyProgress& progress,
               std::string& error) {
  const uint32_t diskNo = uint32_t(disk.no < 0 ? 0 : disk.no);
  typename Tr::BlkGrpHdr hdr;
  if (disk.readBlkGrpHdr(g, hdr) < 0) {
    error = "Backup failed.";
    return -1;
  }
  Fd dat{CreatePairFile(folder, diskNo, g, "dat", error)};
  if (dat.fd < 0) {
    return -1;
  }
  Fd idx{CreatePairFile(folder, diskNo, g, "idx", error)};
  if (idx.fd < 0) {
    return -1;
  }
  constexpr uint64_t kTotal = uint64_t(Tr::kBlkSize) * Tr::kBlkCount;
  constexpr size_t kPiece = Tr::kBlkSize / 8;
  const auto block = std::make_unique<BasicDataBlk<Tr>>();
  uint64_t written = 0;
  for (uint32_t b = 0; b < Tr::kBlkCount; ++b) {
    if (disk.readDataBlk(g, b, *block) < 0) {
      error = "Backup failed.";
      return -1;
    }
    for (size_t piece = 0; piece < 8; ++piece) {
      if (!WriteAll(dat.fd, block->data() + piece * kPiece, kPiece)) {
        error = "Data backup failed!";
        return -1;
      }
      written += kPiece;
      if (progress) {
        progress(written, kTotal);
      }
    }
  }
  const auto index = std::make_unique<BasicDataIdxBlk<Tr>>();
  if (disk.readDataIdxBlk(g, *index) < 0) {
    error = "Backup failed.";
    return -1;
  }
  if (!WriteAll(idx.fd, index->bytes().data(), index->bytes().size())) {
    error = "Idx backup failed!";
    return -1;
  }
  return 0;
}

template int CopyBlkGrp<V4>(BasicDisk<V4>&, uint32_t, const std::string&, const CopyProgress&, std::string&);
template int CopyBlkGrp<V3>(BasicDisk<V3>&, uint32_t, const std::string&, const CopyProgress&, std::string&);

}  // namespace orvanto::recdb
