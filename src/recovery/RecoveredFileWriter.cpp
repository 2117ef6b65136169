/*
 * Carves the planned files by reopening the disk, reading each found GOP back into one shared
 * buffer, judging it again with the version's recogniser, hashing it and appending it to its
 * file's BackupFileWriter. Write opens the disk and allocates the buffer, then hands the files to
 * WriteBatch in groups of at most kOpenFiles. Each batch opens all its writers, walks its (GOP,
 * file) pairs sorted by GOP index, and only then finishes the writers. partFiles_ gains each
 * file's part path when it is opened and loses it once Finish succeeds, so after a failure or stop
 * it holds exactly the files left unfinished. error_ keeps the reason for the failure that ended
 * the write.
 */
#include "recovery/RecoveredFileWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "backup/BackupFileWriter.h"
#include "foundation/RegularFile.h"
#include "foundation/Sha256.h"
#include "recdb/DiskIO.h"
#include "recovery/GopRecogniser.h"
#include "stream/ChannelCount.h"
#include "stream/GopConversion.h"

namespace orvanto::recovery {
namespace {

// The descriptor of the disk, closed when the write ends.
struct Descriptor {
  // Negative when the open failed; the destructor then closes nothing.
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

backup::BackupFileHeader FileHeader(const recdb::MasterIdxRecord& master, const PlannedFile& file) {
  backup::BackupFileHeader hdr;
  hdr.m_type = master.type;
  hdr.m_codec = master.codec;
  // A master index that states no recorder size keeps the header's default of 16.
  hdr.m_maxChannel = uint8_t(stream::StatedChannelCount(master.maxChannel).value_or(16));
  hdr.m_gopCount = uint32_t(file.gops.size());
  // One bit for the file's channel, taken from its low four bits: channel 18 gives 18 & 15 = 2, so
  // the mask is 4.
  hdr.m_channel = 1u << (file.channel & 15);
  return hdr;
}

template <class Tr>
bool StillTheSame(std::span<const uint8_t> bytes, const FoundGop& gop) {
  // The block is taken to reach Tr::kBlkSize - gop.offset from the GOP, so gop.offset must be the
  // GOP's place inside its data block. Only a clean kGop verdict passes, so a GOP that now reads
  // as damaged fails even if its size still matches.
  const Recognised r = GopRecogniser<Tr>::At(bytes, Tr::kBlkSize - uint64_t(gop.offset));
  return r.verdict == Verdict::kGop && r.size == gop.size && r.channel == gop.channel && r.start == gop.start &&
         r.end == gop.end;
}

}  // namespace

RecoveredFileWriter::RecoveredFileWriter(std::string diskPath, int version, const recdb::MasterIdxRecord& master,
                                         std::string outDir)
    : diskPath_(std::move(diskPath)), version_(version), master_(master), outDir_(std::move(outDir)) {}

bool RecoveredFileWriter::ReadBack(int fd, const FoundGop& gop, std::span<uint8_t> buffer) {
  const std::string where = "the GOP at byte " + std::to_string(gop.diskOffset) + " of '" + diskPath_ + "'";
  const int64_t got = gop.size > buffer.size() ? -1 : recdb::ReadAt(fd, gop.diskOffset, buffer.data(), gop.size);
  // A negative count takes its reason from errno; any shorter count means the disk ended inside
  // the GOP.
  if (got != int64_t(gop.size)) {
    error_ = where + " cannot be read again: " + (got < 0 ? foundation::SystemError(errno) : "the disk ends before it");
    return false;
  }
  const auto bytes = buffer.first(gop.size);
  // Any version other than 4 is judged with the version 3 rules.
  if (!(version_ == 4 ? StillTheSame<recdb::V4>(bytes, gop) : StillTheSame<recdb::V3>(bytes, gop))) {
    error_ = where + " no longer reads as it did during the scan: the disk changed, or does not read the same twice";
    return false;
  }
  return true;
}

bool RecoveredFileWriter::WriteGop(int fd, const FoundGop& gop, backup::BackupFileWriter& writer, std::string& sha256) {
  // buffer_ is allocated by Write, so WriteGop is only valid during a Write.
  if (!ReadBack(fd, gop, {buffer_.get(), recdb::V4::kMaxGopSize})) {
    return false;
  }
  const std::span<const uint8_t> stored(buffer_.get(), gop.size);
  // The hash covers the bytes as they stand on the disk, before any conversion, so a version 3
  // GOP's hash is of its version 3 image.
  foundation::Sha256 digest;
  digest.Update(stored);
  sha256 = digest.HexDigest();
  const std::vector<uint8_t> converted = version_ == 3 ? stream::version3ToVersion4Image(stored) : std::vector<uint8_t>();
  const std::span<const uint8_t> image = version_ == 3 ? std::span<const uint8_t>(converted) : stored;
  stream::v4::DBGopHdr hdr;
  // The header is copied from the image's first bytes and its offset is replaced with the GOP's
  // place in the backup file, which Add requires to match the writer's position.
  std::memcpy(&hdr, image.data(), sizeof hdr);
  hdr.offset = uint32_t(writer.NextPosition());
  if (!writer.Add(hdr, image)) {
    error_ = writer.Error();
    return false;
  }
  return true;
}

// Files [first, last) filled in one pass over their GOPs in disk order.
RecoveredFileWriter::Outcome RecoveredFileWriter::WriteBatch(int fd, Job& job, size_t first, size_t last) {
  std::vector<std::unique_ptr<backup::BackupFileWriter>> writers;
  std::vector<std::pair<uint32_t, size_t>> order;  // (GOP, file)
  for (size_t f = first; f < last; ++f) {
    writers.push_back(std::make_unique<backup::BackupFileWriter>());
    const std::string path = PathOf(job.files[f]);
    partFiles_.push_back(foundation::PartPath(path));
    if (!writers.back()->Open(path, FileHeader(master_, job.files[f]))) {
      error_ = writers.back()->Error();
      return Outcome::kFailed;
    }
    for (uint32_t g : job.files[f].gops) {
      order.emplace_back(g, f);
    }
  }
  // Pairs sort by GOP index first, so every file of the batch is filled in one ascending pass over
  // the job's GOP list.
  std::sort(order.begin(), order.end());
  for (const auto& [g, f] : order) {
    // Checked before each GOP; a stopped batch leaves all its opened files in partFiles_.
    if (job.callbacks.stopRequested && job.callbacks.stopRequested()) {
      return Outcome::kStopped;
    }
    std::string sha256;
    if (!WriteGop(fd, job.gops[g], *writers[f - first], sha256) ||
        (job.callbacks.written && !job.callbacks.written(g, job.files[f], sha256, error_))) {
      return Outcome::kFailed;
    }
    if (job.callbacks.progress) {
      // job.done counts across batches, so the fraction runs once from 0 to 1: with 30 GOPs in
      // all, the 15th gives 0.5.
      job.callbacks.progress(double(++job.done) / double(job.total));
    }
  }
  for (size_t f = first; f < last; ++f) {
    if (!writers[f - first]->Finish()) {
      error_ = writers[f - first]->Error();
      return Outcome::kFailed;
    }
    // Only a finished file is removed from the list of leftovers.
    std::erase(partFiles_, foundation::PartPath(PathOf(job.files[f])));
  }
  return Outcome::kDone;
}

RecoveredFileWriter::Outcome RecoveredFileWriter::Write(std::span<const FoundGop> gops, std::span<const PlannedFile> files,
                                                        const Callbacks& callbacks) {
  // Descriptor closes the disk on every return path below.
  const Descriptor disk{recdb::OpenDrive(diskPath_, false)};
  if (disk.fd < 0) {
    error_ = "'" + diskPath_ + "' cannot be opened again: " + foundation::SystemError(errno);
    return Outcome::kFailed;
  }
  // Sized for the largest version 4 GOP and reused for every GOP.
  buffer_ = std::make_unique<uint8_t[]>(recdb::V4::kMaxGopSize);
  Job job{gops, files, callbacks};
  for (const PlannedFile& f : files) {
    job.total += f.gops.size();
  }
  // With 150 files the batches are [0,64), [64,128) and [128,150), each one its own pass over its
  // GOPs; the first batch not done ends the write.
  for (size_t first = 0; first < files.size(); first += kOpenFiles) {
    if (const Outcome outcome = WriteBatch(disk.fd, job, first, std::min(files.size(), first + kOpenFiles));
        outcome != Outcome::kDone) {
      return outcome;
    }
  }
  return Outcome::kDone;
}

std::string RecoveredFileWriter::PathOf(const PlannedFile& file) const {
  // The final name; the part file's path is derived from it by PartPath.
  return (std::filesystem::path(outDir_) / file.name).string();
}

}  // namespace orvanto::recovery
