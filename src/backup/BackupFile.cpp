/*
 * The backup-file reader over a DescriptorFile: open reads the 512-byte header and sets the
 * current positions, whyNotBackupFile checks that header against the file's size, gopHdrList reads
 * the GOP header list behind it in batches, and readGop and readGopUpTo read one GOP image from an
 * offset. Every read goes through ReadFully, so short reads are repeated until the count or the
 * end of the file.
 */
#include "backup/BackupFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/RegularFile.h"

namespace orvanto::backup {

namespace {

// Reads until count bytes arrived or the file ends: the bytes read, -1 on error.
int64_t ReadFully(foundation::DescriptorFile& file, uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const int64_t got = file.ReadBytes(buffer + done, count - done);
    if (got < 0) {
      return -1;
    }
    // Zero bytes means the file ended: the partial count is returned, and callers compare it with
    // count to tell a short file from an error.
    if (got == 0) {
      break;
    }
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// Headers are read in batches to spare system calls; a batch never reaches past the list.
constexpr uint32_t kHeadersPerRead = 128;

}  // namespace

BackupFile::~BackupFile() {
  foundation::diag::Detail("BackupFile::~BackupFile m_curGopPos: %llu\n", static_cast<unsigned long long>(m_curGopPos));
  close();
}

int BackupFile::open(const std::string& path) {
  if (isOpen()) {
    foundation::diag::Write("BackupFile::open already opened\n");
    return -1;
  }
  m_openProblem.clear();
  if (file_.OpenRegular(path, m_openProblem) < 0) {
    foundation::diag::Write("BackupFile::open failed \n");
    return -1;
  }
  // A failed open leaves the object closed and as it was, so that it can be opened again.
  if (file_.SeekTo64(0) != 0) {
    m_openProblem = "it cannot be read from its start";
    foundation::diag::Write("BackupFile::open seek 0 failed\n");
    close();
    return -1;
  }
  BackupFileHeader hdr;
  const int64_t got = ReadFully(file_, reinterpret_cast<uint8_t*>(&hdr), sizeof hdr);
  if (got != static_cast<int64_t>(sizeof hdr)) {
    m_openProblem = got < 0 ? foundation::SystemError(errno)
                            : "it is shorter than the 512-byte header of a backup file (" + std::to_string(got) + " bytes)";
    foundation::diag::Write("BackupFile::open read failed\n");
    close();
    return -1;
  }
  m_hdr = hdr;
  // The first GOP header sits in the record after the file header, and the first image after the
  // whole list: with 3 GOPs, positions 512 and (3 + 1) × 512 = 2048.
  m_curGopHdrPos = kRecordSize;
  m_curGopPos = (uint64_t{m_hdr.m_gopCount} + 1) * kRecordSize;
  return 0;
}

std::string BackupFile::whyNotBackupFile() const {
  if (m_hdr.m_signature != BackupFileHeader::kSignature) {
    char text[80];
    std::snprintf(text, sizeof text, "its signature is 0x%04X, not 0x%04X", m_hdr.m_signature, BackupFileHeader::kSignature);
    return text;
  }
  struct stat status {};
  if (!isOpen() || ::fstat(file_.Descriptor(), &status) != 0) {
    return "it cannot be measured";
  }
  // In 64 bits, so a count near 2^32 cannot wrap.
  const uint64_t listEnd = (uint64_t{m_hdr.m_gopCount} + 1) * kRecordSize;
  // A 2048-byte file has room for 2048 / 512 − 1 = 3 headers; a header listing 4 needs 2560 bytes
  // and is refused.
  if (listEnd > static_cast<uint64_t>(status.st_size)) {
    return "its header lists " + std::to_string(m_hdr.m_gopCount) + " GOPs, but the file of " +
           std::to_string(status.st_size) + " bytes has room for " +
           std::to_string(static_cast<uint64_t>(status.st_size) / kRecordSize - 1) + " GOP headers";
  }
  if (m_hdr.m_gopCount > kMaxGopCount) {
    return "its header lists " + std::to_string(m_hdr.m_gopCount) + " GOPs, more than the " +
           std::to_string(kMaxGopCount) + " a backup file's 4 GiB of 32-bit offsets can hold";
  }
  return {};
}

int BackupFile::gopHdrList(std::vector<stream::v4::DBGopHdr>& headers) {
  // An empty list gives -1, not 0.
  if (!isOpen() || m_hdr.m_gopCount == 0) {
    return -1;
  }
  if (file_.SeekTo64(kRecordSize) != kRecordSize) {
    foundation::diag::Write("BackupFile::gopHdrList seek 0 failed\n");
    return -1;
  }
  // The count comes from the file: nothing is reserved for it; headers are appended as they arrive.
  std::vector<stream::v4::DBGopHdr> batch(std::min(m_hdr.m_gopCount, kHeadersPerRead));
  for (uint32_t left = m_hdr.m_gopCount; left > 0;) {
    const uint32_t wanted = std::min(left, kHeadersPerRead);
    const int64_t got = ReadFully(file_, reinterpret_cast<uint8_t*>(batch.data()), wanted * sizeof batch[0]);
    // A read error counts as zero headers, and a partial header at the end is dropped: 1.5
    // headers' worth of bytes gives 1.
    const auto whole = static_cast<uint32_t>(std::max<int64_t>(got, 0) / static_cast<int64_t>(sizeof batch[0]));
    headers.insert(headers.end(), batch.begin(), batch.begin() + whole);
    // Any shortfall ends the listing, with the complete headers already appended.
    if (whole < wanted) {
      foundation::diag::Write("BackupFile::gopHdrList invalid size\n");
      return -1;
    }
    left -= wanted;
  }
  return static_cast<int>(headers.size());
}

int BackupFile::readGop(uint32_t position, std::span<uint8_t> buffer, uint32_t size) {
  const int64_t got = readGopUpTo(position, buffer, size);
  if (got < 0) {
    return -1;
  }
  // A file ending inside the GOP, for example 1000 of 4096 bytes, is a failure here, unlike in
  // readGopUpTo.
  if (got != int64_t{size}) {
    foundation::diag::Write("BackupFile::readGop read failed\n");
    return -1;
  }
  return 0;
}

int64_t BackupFile::readGopUpTo(uint32_t position, std::span<uint8_t> buffer, uint32_t size) {
  // Checked before seeking, so a refused request leaves the file position as it was.
  if (size > buffer.size()) {
    foundation::diag::Write("BackupFile::readGopUpTo size too large size:%u buffer:%zu\n", size, buffer.size());
    return -1;
  }
  if (file_.SeekTo64(position) != int64_t{position}) {
    foundation::diag::Write("BackupFile::readGopUpTo seek failed\n");
    return -1;
  }
  const int64_t got = ReadFully(file_, buffer.data(), size);
  if (got < 0) {
    foundation::diag::Write("BackupFile::readGopUpTo read failed\n");
  }
  return got;
}

}  // namespace orvanto::backup
