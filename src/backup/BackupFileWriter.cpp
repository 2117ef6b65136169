/*
 * Writes a backup file in one pass: Open reserves room for the header and m_gopCount GOP headers,
 * Add places each image directly after the previous one and keeps its header, and Finish writes
 * the file header and the header list at the front, then commits. The order is Open, one Add per
 * reserved GOP, then Finish; a refusal stores its reason in error_ and returns false.
 */
#include "backup/BackupFileWriter.h"

#include <limits>
#include <utility>

namespace orvanto::backup {
namespace {

constexpr uint64_t kRecord = 512;
// GOP header offsets are 32 bits, so no position may pass this value.
constexpr uint64_t kLastOffset = std::numeric_limits<uint32_t>::max();

}  // namespace

bool BackupFileWriter::Refuse(std::string why) {
  error_ = std::move(why);
  return false;
}

bool BackupFileWriter::Open(const std::string& path, const BackupFileHeader& hdr) {
  hdr_ = hdr;
  headers_.clear();
  error_.clear();
  // The first image starts after the list: 10 GOPs put it at 512 × 11 = 5632.
  position_ = kRecord * (uint64_t{hdr.m_gopCount} + 1);
  file_ = std::make_unique<foundation::PartFile>(path);
  if (position_ > kLastOffset) {
    return Refuse("the header list of " + std::to_string(hdr.m_gopCount) + " GOPs passes 4 GiB");
  }
  // The header list is written at the end; until then its room holds zeros.
  if (!file_->Create() || !file_->Resize(static_cast<int64_t>(position_))) {
    return Refuse(file_->Error());
  }
  return true;
}

bool BackupFileWriter::Add(const stream::v4::DBGopHdr& hdr, std::span<const uint8_t> image) {
  const uint64_t end = position_ + image.size();
  if (!file_ || !file_->Ok()) {
    return false;
  }
  if (headers_.size() >= hdr_.m_gopCount) {
    return Refuse("more GOPs than the header list has room for");
  }
  // The caller's header must already name the current position and the image's length.
  if (hdr.offset != position_ || hdr.size != image.size()) {
    return Refuse("a GOP header that does not name its image's place and length");
  }
  if (end > kLastOffset) {
    return Refuse("a backup file ends at 4 GiB");
  }
  if (!file_->WriteAt(static_cast<int64_t>(position_), image.data(), image.size())) {
    return Refuse(file_->Error());
  }
  headers_.push_back(hdr);
  position_ = end;
  return true;
}

bool BackupFileWriter::Finish() {
  if (!file_ || !file_->Ok()) {
    return false;
  }
  if (headers_.size() != hdr_.m_gopCount) {
    return Refuse(std::to_string(headers_.size()) + " of the " + std::to_string(hdr_.m_gopCount) +
                  " reserved GOPs were written");
  }
  const bool written = file_->WriteAt(0, &hdr_, sizeof hdr_) &&
                       file_->WriteAt(kRecord, headers_.data(), headers_.size() * sizeof headers_[0]) &&
                       file_->Commit();
  // Each failure, including a failed commit, is stored through Refuse.
  return written || Refuse(file_->Error());
}

}  // namespace orvanto::backup
