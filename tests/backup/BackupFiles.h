#pragma once
// A tiny backup file writer for the tests, and a temporary directory that removes itself.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backup/DBBackupHdr.h"
#include "stream/DBGopHdr.h"

namespace test_backup {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("orvanto-backup-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const auto path = path_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::filesystem::path Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Header, then one list entry per GOP image (the image's own header with its offset and size), then
// the images in order. m_gopCount follows the images unless the header given already says otherwise.
inline std::vector<uint8_t> BackupBytes(DBBackupHdr hdr, const std::vector<std::vector<uint8_t>>& images) {
  if (hdr.m_gopCount == 0) {
    hdr.m_gopCount = static_cast<uint32_t>(images.size());
  }
  std::vector<uint8_t> bytes(512 * (images.size() + 1));
  std::memcpy(bytes.data(), &hdr, sizeof hdr);
  for (size_t i = 0; i < images.size(); ++i) {
    recdb::v4::DBGopHdr entry{};
    std::memcpy(&entry, images[i].data(), std::min(images[i].size(), sizeof entry));
    entry.offset = static_cast<uint32_t>(bytes.size());
    entry.size = static_cast<uint32_t>(images[i].size());
    hdr.m_channel |= 1u << entry.ch;
    std::memcpy(bytes.data() + 512 * (i + 1), &entry, sizeof entry);
    bytes.insert(bytes.end(), images[i].begin(), images[i].end());
  }
  std::memcpy(bytes.data() + 12, &hdr.m_channel, sizeof hdr.m_channel);
  return bytes;
}

}  // namespace test_backup
