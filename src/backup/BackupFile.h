#pragma once
// Reads a backup file: the 512-byte header, the list of version 4 GOP headers behind it, and one GOP
// image at a time, found through its header's offset and size. Failures return -1 with one line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "backup/BackupFileHeader.h"
#include "foundation/DescriptorFile.h"
#include "stream/DBGopHdr.h"
#include "stream/GopLayout.h"

namespace orvanto::backup {

class BackupFile {
 public:
  static constexpr uint32_t kRecordSize = 512;
  static constexpr size_t kGopBufferSize = 2 * 1024 * 1024;  // the GOP buffer callers read into
  // Every GOP takes an entry in the list and at least the header area of its image, and every image
  // starts below 4 GiB (offsets are 32 bits): no backup file lists more GOPs than this (262,144).
  static constexpr uint32_t kMaxGopCount =
      uint32_t((uint64_t{1} << 32) / (kRecordSize + stream::gop_layout::kV4PayloadStart));

  BackupFile() = default;
  ~BackupFile();
  BackupFile(const BackupFile&) = delete;
  BackupFile& operator=(const BackupFile&) = delete;

  // Opens read-only and reads the header; the signature and version are not checked. Only a regular
  // file is opened (a FIFO or a device is refused without waiting). 0 or -1, with openProblem() saying why.
  int open(const std::string& path);
  const std::string& openProblem() const { return m_openProblem; }
  // Why the open file cannot be a backup file, in words: a wrong signature, a GOP header list that passes
  // the end of the file, or one longer than any backup file holds (kMaxGopCount). Empty when it can be one. The reader itself takes any header; callers
  // ask this before listing, so that nothing else is read as GOP headers.
  std::string whyNotBackupFile() const;
  bool isOpen() const { return file_.IsOpen(); }
  // Appends the m_gopCount headers in file order: the vector's size, or -1 (the headers read
  // before a short read stay appended).
  int gopHdrList(std::vector<stream::v4::DBGopHdr>& headers);
  // Reads size bytes from position into the front of buffer; a size larger than the buffer is
  // refused before anything is read. 0 or -1.
  int readGop(uint32_t position, std::span<uint8_t> buffer, uint32_t size);
  // As readGop, but a file that ends inside the GOP gives the bytes up to its end: the bytes read
  // (fewer than size only where the file ends), or -1.
  int64_t readGopUpTo(uint32_t position, std::span<uint8_t> buffer, uint32_t size);
  void close() { file_.Close(); }

  const BackupFileHeader& hdr() const { return m_hdr; }
  uint32_t curGopHdrPos() const { return m_curGopHdrPos; }
  uint64_t curGopPos() const { return m_curGopPos; }  // end of the header list; 64-bit, never wraps

 private:
  BackupFileHeader m_hdr;
  foundation::DescriptorFile file_;
  uint32_t m_curGopHdrPos = 0;
  uint64_t m_curGopPos = 0;
  std::string m_openProblem;
};

}  // namespace orvanto::backup
