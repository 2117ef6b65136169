#pragma once
// A tiny backup file writer for the tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "backup/BackupFileHeader.h"
#include "stream/DBGopHdr.h"

namespace orvanto::test_backup {

// Header, then one list entry per GOP image (the image's own header with its offset and size), then
// the images in order. m_gopCount follows the images unless the header given already says otherwise.
inline std::vector<uint8_t> BackupBytes(backup::BackupFileHeader hdr, const std::vector<std::vector<uint8_t>>& images) {
  if (hdr.m_gopCount == 0) {
    hdr.m_gopCount = static_cast<uint32_t>(images.size());
  }
  std::vector<uint8_t> bytes(512 * (images.size() + 1));
  std::memcpy(bytes.data(), &hdr, sizeof hdr);
  for (size_t i = 0; i < images.size(); ++i) {
    stream::v4::DBGopHdr entry{};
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

}  // namespace orvanto::test_backup
