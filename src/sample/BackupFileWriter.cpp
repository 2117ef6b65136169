/*
 * Writes a backup file in one pass with a back-patch: Open reserves one 512-byte record for the
 * file header plus one per announced GOP, Add appends images at the running position, and Finish
 * seeks back to write the file header and the GOP header list into the reserved room. The calls
 * must come as Open, Add exactly m_gopCount times, then Finish.
 */
#include "sample/BackupFileWriter.h"

#include <limits>

namespace orvanto::sample {
namespace {

constexpr uint64_t kRecord = 512;

}  // namespace

bool BackupFileWriter::Open(const std::string& path, const backup::BackupFileHeader& hdr) {
  hdr_ = hdr;
  headers_.clear();
  // Three GOPs reserve 512 × 4 = 2048 bytes, so the first image starts at 2048; positions must
  // stay within 32 bits.
  position_ = kRecord * (uint64_t{hdr.m_gopCount} + 1);
  if (position_ > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  file_.open(path, std::ios::binary | std::ios::trunc);
  // The header list is written at the end; until then its room holds zeros.
  const std::vector<char> reserved(position_, 0);
  file_.write(reserved.data(), std::streamsize(reserved.size()));
  return bool(file_);
}

bool BackupFileWriter::Add(const GopImage& image) {
  const uint64_t end = position_ + image.bytes.size();
  // The caller must set the header's offset to the current position; a GOP beyond the announced
  // count is refused.
  if (!file_ || headers_.size() >= hdr_.m_gopCount || image.hdr.offset != position_ ||
      end > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  file_.write(reinterpret_cast<const char*>(image.bytes.data()), std::streamsize(image.bytes.size()));
  headers_.push_back(image.hdr);
  position_ = end;
  return bool(file_);
}

bool BackupFileWriter::Finish() {
  // Fewer GOPs than announced fails Finish, and the file is closed regardless.
  if (!file_ || headers_.size() != hdr_.m_gopCount) {
    file_.close();
    return false;
  }
  file_.seekp(0);
  file_.write(reinterpret_cast<const char*>(&hdr_), sizeof hdr_);
  file_.write(reinterpret_cast<const char*>(headers_.data()), std::streamsize(headers_.size() * sizeof headers_[0]));
  const bool ok = bool(file_);
  file_.close();
  // A failure while closing, which flushes the stream, also fails Finish.
  return ok && !file_.fail();
}

}  // namespace orvanto::sample
