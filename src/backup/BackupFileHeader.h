#pragma once
// The 512-byte header at the start of a backup file. Its first 8 bytes have the layout of the
// recorder disk's master index.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace orvanto::backup {

struct BackupFileHeader {
  static constexpr uint16_t kSignature = 0x1234;

  uint16_t m_signature = kSignature;
  uint8_t reserved0[2] = {};
  uint8_t m_version = 4;
  uint8_t m_type = 0;
  uint8_t m_codec = 0;
  uint8_t m_maxChannel = 16;
  uint32_t m_gopCount = 0;
  uint32_t m_channel = 0;  // bit n: channel n has GOPs in the file
  uint8_t reserved[496] = {};

  void print() const;
};

static_assert(sizeof(BackupFileHeader) == 512 && std::is_trivially_copyable_v<BackupFileHeader>);
static_assert(offsetof(BackupFileHeader, m_version) == 4 && offsetof(BackupFileHeader, m_maxChannel) == 7);
static_assert(offsetof(BackupFileHeader, m_gopCount) == 8 && offsetof(BackupFileHeader, m_channel) == 12);
static_assert(offsetof(BackupFileHeader, reserved) == 16);

}  // namespace orvanto::backup
