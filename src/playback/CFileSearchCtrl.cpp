/*
 * Extends the playback controller to read recorder files: a backup file, read GOP by GOP through
 * its header list, or a version 3 or 4 `.dat` pair, read one data block per call. kind_ selects
 * which file object each open, read and header query uses. Read queues GOPs through AddGop. A read
 * failure pauses playback and sets endOfData_, which PlayGuard then uses to refuse commands in the
 * same direction until one in the other direction clears it.
 */
#include "playback/CFileSearchCtrl.h"

#include <algorithm>
#include <span>

namespace orvanto::playback {

CFileSearchCtrl::~CFileSearchCtrl() { StopTimer(); }

bool CFileSearchCtrl::IsOpen() const {
  switch (kind_) {
    case kVersion3:
      return dat3_.isOpen();
    case kVersion4:
      return dat4_.isOpen();
    case kBackupFile:
      return backup_.isOpen();
    default:
      return false;
  }
}

void CFileSearchCtrl::CloseAll() {
  backup_.close();
  dat3_.close();
  dat4_.close();
}

// Version 4 block headers carry a version nibble; version 3 headers have none there.
int CFileSearchCtrl::OpenDatPair(const std::string& dataPath, const std::string& indexPath) {
  recdb::v4::DBBlkHdr hdr;
  // If the pair cannot be opened as version 4, or block 0's header cannot be read, this returns -1
  // without trying version 3. Version 3 is used only when block 0 reads but has no version nibble.
  if (dat4_.open(dataPath, indexPath, true) != 0 || dat4_.readDataBlkHdr(0, hdr) != 0) {
    return -1;
  }
  if (hdr.version() != 0) {
    kind_ = kVersion4;
    return 0;
  }
  dat4_.close();
  if (dat3_.open(dataPath, indexPath, true) != 0) {
    return -1;
  }
  kind_ = kVersion3;
  return 0;
}

namespace {

template <class Tr>
int GroupOf(recdb::BasicDBFile<Tr>& file, uint16_t& channelMask, uint32_t& first, uint32_t& last, int& blocks) {
  typename Tr::BlkHdr hdr;
  if (file.readDataBlkHdr(0, hdr) != 0) {
    return -1;
  }
  // Joins block 0's channels with the group's: block 0 with 0x0003 and group 0x0007 gives 0x0007.
  channelMask = static_cast<uint16_t>(hdr.ch | hdr.grp.ch);
  first = hdr.grp.start;
  last = hdr.grp.end;
  // A count from the file never reaches past the group's blocks.
  blocks = static_cast<int>(std::min(hdr.grp.count, Tr::kBlkCount));
  return 0;
}

template <class Tr>
int BlockHeaderOf(recdb::BasicDBFile<Tr>& file, int blkNo, uint32_t& count, uint32_t& end) {
  typename Tr::BlkHdr hdr;
  if (file.readDataBlkHdr(blkNo, hdr) != 0) {
    return -1;
  }
  count = hdr.count;
  end = hdr.end;
  return 0;
}

}  // namespace

int CFileSearchCtrl::ReadDatGroup(uint16_t& channelMask, uint32_t& first, uint32_t& last, int& blocks) {
  return kind_ == kVersion3 ? GroupOf(dat3_, channelMask, first, last, blocks)
                            : GroupOf(dat4_, channelMask, first, last, blocks);
}

int CFileSearchCtrl::ReadDatBlockHeader(int blkNo, uint32_t& count, uint32_t& end) {
  return kind_ == kVersion3 ? BlockHeaderOf(dat3_, blkNo, count, end) : BlockHeaderOf(dat4_, blkNo, count, end);
}

int CFileSearchCtrl::OpenBackupFile(const std::string& path) {
  if (backup_.open(path) != 0) {
    return -1;
  }
  // A header with the backup signature and at least one GOP header is accepted. Anything else
  // closes the file and returns -1, and kind_ is left unchanged when the signature does not match.
  if (backup_.hdr().m_signature == backup::BackupFileHeader::kSignature) {
    kind_ = kBackupFile;
    gopHdrs_.clear();
    if (backup_.gopHdrList(gopHdrs_) >= 0 && !gopHdrs_.empty()) {
      SetGopCursor(0);
      return 0;
    }
  }
  backup_.close();
  return -1;
}

void CFileSearchCtrl::SetGopCursor(size_t index) {
  cursor_.store(index);
  readPastLast_.store(false);
  readPastFirst_.store(false);
}

void CFileSearchCtrl::Restart(const foundation::DateTime& t, bool backward) {
  // Seek is given a local copy, so the caller's t stays as passed.
  foundation::DateTime at = t;
  Seek(at, backward);
}

// ---- reading ----

int CFileSearchCtrl::Read(const foundation::DateTime& t, bool backward) {
  if (kind_ == kBackupFile) {
    return ReadBackup(t, backward);
  }
  // An index outside 0..blockCount_-1 returns -1 without pausing or setting endOfData_.
  if (currentBlock_ >= blockCount_ || currentBlock_ < 0) {
    return -1;
  }
  const int result = kind_ == kVersion3 ? ReadDatBlock(dat3_, block3_, t, backward) : ReadDatBlock(dat4_, block4_, t, backward);
  // The index moves whatever the result, so an empty block (result 1) is passed over and the next
  // call reads its neighbour; only -1 pauses.
  currentBlock_ += backward ? -1 : 1;
  if (result == -1) {
    Pause();
    endOfData_.store(true);
    return -1;
  }
  return 0;
}

// One whole data block per call: its GOPs from t on (forward) or up to t (backward). 1 when the block
// holds nothing to read.
template <class Tr>
int CFileSearchCtrl::ReadDatBlock(recdb::BasicDBFile<Tr>& file, std::unique_ptr<recdb::BasicDataBlk<Tr>>& block,
                                  const foundation::DateTime& t, bool backward) {
  // A backward read at second zero returns 1 without reading a block.
  if (backward && t.Seconds() == 0) {
    return 1;
  }
  if (!block) {
    block = std::make_unique<recdb::BasicDataBlk<Tr>>();
  }
  if (file.readDataBlk(currentBlock_, *block) != 0) {
    return -1;
  }
  if (block->hdr().count == 0) {
    return 1;
  }
  auto gops = block->gopHdrList();
  if (backward) {
    std::reverse(gops.begin(), gops.end());
  }
  for (const auto& hdr : gops) {
    const foundation::DateTime start(static_cast<int32_t>(hdr.start), 0);
    if (backward ? start <= t : start >= t) {
      const auto image = block->gopImage(hdr);
      AddGop(image.data(), static_cast<uint32_t>(image.size()), kind_);
    }
  }
  return 0;
}

int CFileSearchCtrl::ReadBackup(const foundation::DateTime& t, bool backward) {
  if (gopHdrs_.empty() || cursor_.load() >= gopHdrs_.size()) {
    return -1;
  }
  if (CursorAtFirst() && GetState() == kSteppingBackward) {
    return -1;
  }
  // Once the end of the list has been read in this direction, nothing is left to queue.
  if (backward ? readPastFirst_.load() : readPastLast_.load()) {
    return -1;
  }
  if (!readBuffer_) {
    readBuffer_ = std::make_unique<uint8_t[]>(kReadBufferSize);
  }
  // Example: speed level 1 on a 9-pane layout wants 2*9 = 18 GOPs; GOPs outside the time window
  // are read but not counted.
  const int wanted = (1 << SpeedLevel()) * LayoutSize();
  int queued = 0;
  int result = 0;
  while (queued < wanted) {
    size_t cursor = cursor_.load();
    const stream::v4::DBGopHdr& hdr = gopHdrs_[cursor];
    // A failed GOP read stops the loop; GOPs already queued in this call stay queued.
    if (backup_.readGop(hdr.offset, std::span<uint8_t>(readBuffer_.get(), kReadBufferSize), hdr.size) != 0) {
      result = -1;
      break;
    }
    const foundation::DateTime start(static_cast<int32_t>(hdr.start), 0);
    if ((backward ? start <= t : start >= t) && AddGop(readBuffer_.get(), hdr.size, kBackupFile) == 0) {
      ++queued;
    }
    if (!backward) {
      readPastFirst_.store(false);
      if (cursor + 1 >= gopHdrs_.size()) {
        readPastLast_.store(true);
        break;
      }
      cursor_.store(cursor + 1);
    } else {
      readPastLast_.store(false);
      if (cursor == 0) {
        readPastFirst_.store(true);
        break;
      }
      cursor_.store(cursor - 1);
    }
  }
  // Running off an end of the list just sets its flag and returns 0; only a failed read pauses.
  if (result == -1) {
    Pause();
    endOfData_.store(true);
  }
  return result;
}

// ---- play commands ----

bool CFileSearchCtrl::PlayGuard(bool backward) {
  if (!IsOpen()) {
    return false;
  }
  // With endOfData_ set, a command in the previous state's direction is refused, for example
  // Forward after playing forward. The opposite direction clears the flag and goes ahead.
  if (endOfData_.load()) {
    const int previous = PreviousState();
    const bool sameDirection = backward ? IsBackward(previous)
                                        : previous == kPlayingForward || previous == kSteppingForward;
    if (sameDirection) {
      return false;
    }
    endOfData_.store(false);
  }
  return true;
}

void CFileSearchCtrl::Forward() {
  if (!PlayGuard(false)) {
    return;
  }
  const int64_t position = PositionMs();
  // Example: position 3,600,500 ms is 3600 s, so with RangeEnd at 3600 s this seeks to RangeStart
  // and stops before playing forward. A position of 0 never triggers it.
  if (position != 0 && position / 1000 >= RangeEnd().Seconds()) {
    // Playback had reached the end: start again from the first recording.
    SetChannelNames();
    foundation::DateTime start = RangeStart();
    Seek(start, false);
    SetState(kStopped);
  }
  PlaybackController::Forward();
}

void CFileSearchCtrl::StepForward() {
  if (PlayGuard(false)) {
    PlaybackController::StepForward();
  }
}

void CFileSearchCtrl::Backward() {
  if (PlayGuard(true)) {
    PlaybackController::Backward();
  }
}

void CFileSearchCtrl::StepBackward() {
  if (PlayGuard(true)) {
    PlaybackController::StepBackward();
  }
}

// Stop and Pause do nothing while no file is open.
void CFileSearchCtrl::Stop() {
  if (IsOpen()) {
    PlaybackController::Stop();
  }
}

void CFileSearchCtrl::Pause() {
  if (IsOpen()) {
    PlaybackController::Pause();
  }
}

}  // namespace orvanto::playback
