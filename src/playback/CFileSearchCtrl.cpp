#include "playback/CFileSearchCtrl.h"

#include <span>

CFileSearchCtrl::~CFileSearchCtrl() { StopTimer(); }

bool CFileSearchCtrl::IsOpen() const {
  // The `.dat` readers arrive with the recorder database; until then no such file is ever open.
  return kind_ == kBackupFile && backup_.isOpen();
}

void CFileSearchCtrl::CloseAll() { backup_.close(); }

int CFileSearchCtrl::OpenDatPair(const std::string& /*dataPath*/, const std::string& /*indexPath*/) {
  return -1;  // no `.dat` reader in this build
}

int CFileSearchCtrl::OpenBackupFile(const std::string& path) {
  if (backup_.open(path) != 0) {
    return -1;
  }
  if (backup_.hdr().m_signature == DBBackupHdr::kSignature) {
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

void CFileSearchCtrl::Restart(const DateTime& t, bool backward) {
  DateTime at = t;
  Seek(at, backward);
}

// ---- reading ----

int CFileSearchCtrl::Read(const DateTime& t, bool backward) {
  if (kind_ == kBackupFile) {
    return ReadBackup(t, backward);
  }
  return -1;  // `.dat` blocks: read by the recorder database's block readers
}

int CFileSearchCtrl::ReadBackup(const DateTime& t, bool backward) {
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
  const int wanted = (1 << SpeedLevel()) * LayoutSize();
  int queued = 0;
  int result = 0;
  while (queued < wanted) {
    size_t cursor = cursor_.load();
    const recdb::v4::DBGopHdr& hdr = gopHdrs_[cursor];
    if (backup_.readGop(hdr.offset, std::span<uint8_t>(readBuffer_.get(), kReadBufferSize), hdr.size) != 0) {
      result = -1;
      break;
    }
    const DateTime start(static_cast<int32_t>(hdr.start), 0);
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
  if (position != 0 && position / 1000 >= RangeEnd().Seconds()) {
    // Playback had reached the end: start again from the first recording.
    SetChannelNames();
    DateTime start = RangeStart();
    Seek(start, false);
    SetState(kStopped);
  }
  CSearchCtrl::Forward();
}

void CFileSearchCtrl::StepForward() {
  if (PlayGuard(false)) {
    CSearchCtrl::StepForward();
  }
}

void CFileSearchCtrl::Backward() {
  if (PlayGuard(true)) {
    CSearchCtrl::Backward();
  }
}

void CFileSearchCtrl::StepBackward() {
  if (PlayGuard(true)) {
    CSearchCtrl::StepBackward();
  }
}

void CFileSearchCtrl::Stop() {
  if (IsOpen()) {
    CSearchCtrl::Stop();
  }
}

void CFileSearchCtrl::Pause() {
  if (IsOpen()) {
    CSearchCtrl::Pause();
  }
}
