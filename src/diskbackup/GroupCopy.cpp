/*
 * Copies one block group of an open disk into .part files, verifies them, and renames them into
 * place. GroupCopier::Run drives a fixed order of steps: read the group header, create the .dat
 * and .idx, copy the data blocks, copy the index, flush every file, read every file back against
 * the hash taken from the disk bytes, move any old pair aside, commit, and append the sums. Each
 * step returns false after storing its Outcome through Fail, and Run stops at the first false. One
 * heap block buffer serves both the data copy and the read-back. Each file gets a Written that
 * holds its PartFile, its running hash and its byte count.
 */
#include "diskbackup/GroupCopy.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "diskbackup/Messages.h"
#include "foundation/PartFile.h"
#include "diskbackup/Sha256Sums.h"
#include "foundation/Sha256.h"
#include "recdb/BackupPair.h"

namespace orvanto::diskbackup {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string NameIn(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// One file being written, with the hash and size of what went into it.
struct Written {
  // The PartFile gets the final path. failedText is the message used for its write, flush and
  // commit failures.
  Written(std::string finalPath, std::string_view failed) : file(std::move(finalPath)), failedText(failed) {}

  foundation::PartFile file;
  std::string_view failedText;  // the message when writing it fails
  foundation::Sha256 hash;
  uint64_t bytes = 0;
  std::string sha256;  // once read back and found equal
};

template <class Tr>
class GroupCopier {
 public:
  // It keeps references to everything it is given, so it must not outlive the CopyGroup call that
  // builds it. original_'s path is computed here, but its file is created only when the index
  // turns out to be rebuilt.
  GroupCopier(recdb::BasicDisk<Tr>& disk, const Row& row, const std::string& folder, CopyControl& control,
              CopiedGroup& copied, Outcome& failure)
      : disk_(disk),
        row_(row),
        folder_(folder),
        control_(control),
        copied_(copied),
        failure_(failure),
        dat_(recdb::BackupPairPath(folder, row.diskNo, row.blkGrpNo, "dat"), text::kDataBackupFailed),
        idx_(recdb::BackupPairPath(folder, row.diskNo, row.blkGrpNo, "idx"), text::kIdxBackupFailed),
        original_(recdb::BackupPairPath(folder, row.diskNo, row.blkGrpNo, "idx.original"), text::kIdxBackupFailed) {}

  bool Run() {
    const auto start = Clock::now();
    typename Tr::BlkGrpHdr hdr;
    // hdr is not read afterwards; only the success of the read is used, before any file is made.
    if (disk_.readBlkGrpHdr(row_.blkGrpNo, hdr) < 0) {
      return Fail(text::kBackupFailed, "cannot read the header of block group " + Group() + " from '" + disk_.path() + "'");
    }
    // The order matters: the index is copied only after every data block. A failure leaves
    // whatever .part files exist so far.
    if (!Create(dat_) || !Create(idx_) || !CopyData() || !CopyIndex()) {
      return false;
    }
    // Every file is flushed before any is read back.
    for (Written* w : Files()) {
      if (!Flush(*w)) {
        return false;
      }
    }
    const auto verifyStart = Clock::now();
    for (Written* w : Files()) {
      if (!Verify(*w)) {
        return false;
      }
    }
    // verifySeconds covers only the read-back loop. Moving aside, committing and the sums count
    // only toward seconds.
    copied_.verifySeconds = SecondsSince(verifyStart);
    if (!PutInPlace() || !RecordSums()) {
      return false;
    }
    copied_.diskNo = row_.diskNo;
    copied_.blkGrpNo = row_.blkGrpNo;
    copied_.dat = dat_.file.Path();
    copied_.idx = idx_.file.Path();
    copied_.datBytes = dat_.bytes;
    copied_.idxBytes = idx_.bytes;
    copied_.datSha256 = dat_.sha256;
    copied_.idxSha256 = idx_.sha256;
    if (idxRebuilt_) {
      copied_.idxOriginal = original_.file.Path();
      copied_.note = "the index block of block group " + Group() + " on the disk is damaged: '" + NameIn(idx_.file.Path()) +
                     "' holds the index rebuilt from its blocks, and the disk's own bytes are kept as '" +
                     NameIn(original_.file.Path()) + "'";
    }
    copied_.seconds = SecondsSince(start);
    // hashSeconds_ sums hashing time whether it ran on the second thread or inline.
    copied_.hashSeconds = hashSeconds_;
    return true;
  }

 private:
  // The 8 pieces cover a block exactly only when Tr::kBlkSize divides by 8.
  static constexpr size_t kPiece = Tr::kBlkSize / 8;

  std::string Group() const { return std::to_string(row_.blkGrpNo); }

  // The files of the copy: the pair, and the disk's own index block beside a rebuilt one.
  std::vector<Written*> Files() {
    std::vector<Written*> files{&dat_, &idx_};
    // idxRebuilt_ is set only by CopyIndex. Before that step, Files returns just the pair.
    if (idxRebuilt_) {
      files.push_back(&original_);
    }
    return files;
  }

  bool Fail(std::string_view text, std::string reason) {
    // It returns false so a step can end with return Fail(...) or with x || Fail(...).
    failure_ = Outcome{std::string(text), std::move(reason), false};
    return false;
  }

  // It is checked before each block, each piece and each block read back. A stop leaves the .part
  // files and names the folder that holds them.
  bool Stopped() {
    if (!control_.StopRequested()) {
      return false;
    }
    Fail(text::kBackupStopped, "Block group " + Group() + " is incomplete; its .part files stay in '" + folder_ + "'.");
    return true;
  }

  void Hash(foundation::Sha256& hash, std::span<const uint8_t> bytes) {
    const auto start = Clock::now();
    hash.Update(bytes);
    // This runs on the hashing thread for data blocks and inline for index files.
    hashSeconds_ += SecondsSince(start);
  }

  bool Create(Written& w) { return w.file.Create() || Fail(text::CannotCreate(w.file.Path()), w.file.Error()); }

  bool Append(Written& w, std::span<const uint8_t> bytes) {
    if (!w.file.Write(bytes)) {
      return Fail(w.failedText, w.file.Error());
    }
    // Bytes are counted only after a successful write, and Verify reads back exactly this many.
    w.bytes += bytes.size();
    return true;
  }

  bool CopyData() {
    for (uint32_t b = 0; b < Tr::kBlkCount; ++b) {
      if (Stopped()) {
        return false;
      }
      // The previous block's hashing thread was joined at the end of its iteration, so the buffer
      // is never refilled while it is being hashed.
      if (disk_.readDataBlk(row_.blkGrpNo, b, *block_) < 0) {
        return Fail(text::kBackupFailed, "cannot read data block " + std::to_string(b) + " of block group " + Group() +
                                             " from '" + disk_.path() + "'");
      }
      const std::span<const uint8_t> data(block_->data(), Tr::kBlkSize);
      // Hashed on a second core while its pieces are written (both only read the block); here and now
      // when no thread can be had.
      std::jthread hashing;
      try {
        // The jthread joins when hashing leaves scope, at the end of this iteration or on any
        // early return. So dat_.hash gets the blocks in order and the buffer stays unchanged while
        // it is read.
        hashing = std::jthread([this, data] { Hash(dat_.hash, data); });
      } catch (const std::system_error&) {
        Hash(dat_.hash, data);
      }
      for (size_t piece = 0; piece < 8; ++piece) {
        if (Stopped() || !Append(dat_, data.subspan(piece * kPiece, kPiece))) {
          return false;
        }
        // Progress advances per written piece, eight times per block.
        control_.Written(kPiece);
      }
      // This is checked once per block, after all of its pieces.
      if (!dat_.file.StillInFolder()) {
        return Fail(dat_.failedText, dat_.file.Error());
      }
    }
    return true;
  }

  // The index as the queries answer it: rebuilt from the blocks when the disk's own is damaged, which is
  // then kept beside it byte for byte.
  bool CopyIndex() {
    const auto index = std::make_unique<recdb::BasicDataIdxBlk<Tr>>();
    // The read reports through idxRebuilt_ whether the index was rebuilt. That flag then decides
    // Files, the .idx.original file and the note.
    if (disk_.readDataIdxBlk(row_.blkGrpNo, *index, &idxRebuilt_) < 0) {
      return Fail(text::kBackupFailed, "cannot read the index block of block group " + Group() + " from '" +
                                           disk_.path() + "'");
    }
    if (!WriteWhole(idx_, index->bytes())) {
      return false;
    }
    if (!idxRebuilt_) {
      return true;
    }
    std::vector<uint8_t> stored;
    if (disk_.readStoredDataIdxBlk(row_.blkGrpNo, stored) < 0) {
      return Fail(text::kBackupFailed, "cannot read the index block of block group " + Group() + " from '" +
                                           disk_.path() + "'");
    }
    // original_ is created only here, so it exists only beside a rebuilt index.
    return Create(original_) && WriteWhole(original_, stored);
  }

  bool WriteWhole(Written& w, std::span<const uint8_t> bytes) {
    // Whole-buffer files are hashed inline before being written, while the .dat is hashed beside
    // its writes.
    Hash(w.hash, bytes);
    return Append(w, bytes) && (w.file.StillInFolder() || Fail(w.failedText, w.file.Error()));
  }

  bool Flush(Written& w) { return w.file.Flush() || Fail(w.failedText, w.file.Error()); }

  // Reads the file back from the medium, a block at a time into the block buffer, and compares its
  // hash with the hash of what was read from the disk.
  bool Verify(Written& w) {
    // An empty digest counts as a mismatch below, so a file never passes without one.
    const std::string expected = w.hash.HexDigest();
    foundation::Sha256 back;
    for (uint64_t at = 0; at < w.bytes; at += Tr::kBlkSize) {
      if (Stopped()) {
        return false;
      }
      // block_ is free again because every hashing thread has been joined. The last read is
      // shorter: for 2.5 blocks, the reads are one block at 0, one at kBlkSize and half a block at
      // 2 * kBlkSize.
      const std::span<uint8_t> piece(block_->data(), size_t(std::min<uint64_t>(Tr::kBlkSize, w.bytes - at)));
      if (!w.file.ReadAt(at, piece)) {
        return Fail(text::kBackupFailed, w.file.Error());
      }
      back.Update(piece);
    }
    const std::string actual = back.HexDigest();
    if (expected.empty() || actual != expected) {
      return Fail(text::kBackupFailed, "'" + w.file.PartName() + "' reads back differently from what was read from '" +
                                           disk_.path() + "'");
    }
    // Only a digest that matched is stored, and RecordSums writes these values.
    w.sha256 = actual;
    return true;
  }

  // An existing pair of these names (and its lines in SHA256SUMS) goes aside; then the index and the
  // data file are renamed into place, the data file last, so that a pair is never complete too early.
  bool PutInPlace() {
    // One time stamp serves every aside name of this group.
    const foundation::DateTime now;
    const Sha256Sums sums(folder_);
    std::string reason;
    for (Written* w : Files()) {
      const std::string ext = w == &dat_ ? "dat" : w == &idx_ ? "idx" : "idx.original";
      const std::string aside = recdb::MovedAsidePath(folder_, row_.diskNo, row_.blkGrpNo, ext, now);
      if (!foundation::MoveAside(w->file.Path(), aside, reason)) {
        return Fail(text::CannotCreate(w->file.Path()), reason);
      }
      if (!sums.Rename(NameIn(w->file.Path()), NameIn(aside), reason)) {
        return Fail(text::kBackupFailed, reason);
      }
    }
    if (idxRebuilt_ && !original_.file.Commit()) {
      return Fail(original_.failedText, original_.file.Error());
    }
    if (!idx_.file.Commit()) {
      return Fail(idx_.failedText, idx_.file.Error());
    }
    if (!dat_.file.Commit()) {
      // The .idx is uncommitted again so the final names do not show an index without its data
      // file.
      idx_.file.Uncommit();
      return Fail(dat_.failedText, dat_.file.Error());
    }
    // The files are already in place, yet a failed folder sync still fails the group.
    return foundation::SyncFolder(folder_, reason) || Fail(text::kBackupFailed, reason);
  }

  bool RecordSums() {
    std::string reason;
    const Sha256Sums sums(folder_);
    std::vector<Sha256Sums::Entry> lines;
    for (Written* w : Files()) {
      // The lines follow the Files order: .dat, .idx, then .idx.original.
      lines.push_back({w->sha256, NameIn(w->file.Path())});
    }
    return sums.Append(lines, reason) ||
           Fail(text::kBackupFailed, "the pair of block group " + Group() + " is complete, but " + reason);
  }

  recdb::BasicDisk<Tr>& disk_;
  const Row& row_;
  const std::string& folder_;
  CopyControl& control_;
  CopiedGroup& copied_;
  Outcome& failure_;
  // On the heap, and shared by CopyData and Verify, which never run at the same time.
  const std::unique_ptr<recdb::BasicDataBlk<Tr>> block_ = std::make_unique<recdb::BasicDataBlk<Tr>>();
  Written dat_;
  Written idx_;
  Written original_;  // written only when the index was rebuilt
  bool idxRebuilt_ = false;
  double hashSeconds_ = 0;
};

}  // namespace

template <class Tr>
bool CopyGroup(recdb::BasicDisk<Tr>& disk, const Row& row, const std::string& folder, CopyControl& control,
               CopiedGroup& copied, Outcome& failure) {
  // Each group gets a fresh copier, so no hash, flag or timing carries over from the previous row.
  return GroupCopier<Tr>(disk, row, folder, control, copied, failure).Run();
}

// The template body lives only in this file, so these explicit instances serve the two disk
// versions that Database can hold.
template bool CopyGroup<recdb::V4>(recdb::BasicDisk<recdb::V4>&, const Row&, const std::string&, CopyControl&,
                                   CopiedGroup&, Outcome&);
template bool CopyGroup<recdb::V3>(recdb::BasicDisk<recdb::V3>&, const Row&, const std::string&, CopyControl&,
                                   CopiedGroup&, Outcome&);

}  // namespace orvanto::diskbackup
