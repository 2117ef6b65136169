/*
 * Plays a backup file by walking its GOP header list with a cursor. Open loads the list and puts
 * the cursor on the first header, and Locate moves it to a time. Each Read then loads GOPs at the
 * cursor into a lazily made 2 MiB buffer, hands them to the sink and moves the cursor one header
 * per GOP in the playing direction. Two flags record that an end of the list was read, so later
 * reads that way report nothing left. Gate uses the cursor and the queue size to decide how
 * transport commands behave at the start.
 */
#include "playback/BackupFileSource.h"

#include <span>

#include "playback/SeekTrace.h"

namespace orvanto::playback {

std::optional<OpenedRecording> BackupFileSource::Open(UserMessage& /*failure*/) {
  file_.close();
  if (file_.open(path_) != 0) {
    return std::nullopt;
  }
  headers_.clear();
  // The file is rejected when it gives a reason it is not a backup file, its header list fails to
  // load, or the list is empty; closing keeps IsOpen false afterwards.
  if (!file_.whyNotBackupFile().empty() || file_.gopHdrList(headers_) < 0 || headers_.empty()) {
    file_.close();
    return std::nullopt;
  }
  SetCursor(0);
  const backup::BackupFileHeader& hdr = file_.hdr();
  hdr.print();
  channelMask_ = static_cast<uint16_t>(hdr.m_channel);
  OpenedRecording opened;
  // Grid side from the recorder's channel count: 8 channels give 3, 16 give 4, and any other count
  // gives 2.
  opened.gridSize = FileGridSize(channelMask_, hdr.m_maxChannel == 8 ? 3 : hdr.m_maxChannel == 16 ? 4 : 2);
  opened.first = foundation::DateTime(static_cast<int32_t>(headers_.front().start), 0);
  opened.last = foundation::DateTime(static_cast<int32_t>(headers_.back().end), 0);
  return opened;
}

void BackupFileSource::SetCursor(size_t index) {
  cursor_.store(index);
  readPastLast_ = false;
  readPastFirst_ = false;
}

// GOP by GOP from the cursor, until 2^speed x layout size GOPs are queued or the list ends this way.
ReadResult BackupFileSource::Read(const ReadRequest& request, GopSink& sink) {
  if (headers_.empty() || cursor_.load() >= headers_.size()) {
    return ReadResult::kNothingLeft;
  }
  if (CursorAtFirst() && request.state == PlayState::kSteppingBackward) {
    return ReadResult::kNothingLeft;
  }
  if (request.backward ? readPastFirst_ : readPastLast_) {
    return ReadResult::kNothingLeft;
  }
  if (!readBuffer_) {
    readBuffer_ = std::make_unique<uint8_t[]>(kReadBufferSize);
  }
  const std::span<uint8_t> buffer(readBuffer_.get(), kReadBufferSize);
  // Example: speed level 2 on a 4-pane layout wants (1<<2)*4 = 16 GOPs. GOPs outside the time
  // window are read and passed over without counting.
  const int wanted = (1 << request.speedLevel) * request.layoutSize;
  for (int queued = 0; queued < wanted;) {
    const size_t cursor = cursor_.load();
    const stream::v4::DBGopHdr& hdr = headers_[cursor];
    if (file_.readGop(hdr.offset, buffer, hdr.size) != 0) {
      return ReadResult::kFailed;
    }
    const foundation::DateTime start(static_cast<int32_t>(hdr.start), 0);
    if ((request.backward ? start <= request.position : start >= request.position) &&
        sink.AddGop(buffer.first(hdr.size), GopImageKind::kBackupFile) == 0) {
      ++queued;
    }
    if (!request.backward) {
      readPastFirst_ = false;
      // The cursor stays on the last header, so a later backward read starts from it and clears
      // this flag.
      if (cursor + 1 >= headers_.size()) {
        readPastLast_ = true;
        break;
      }
      cursor_.store(cursor + 1);
    } else {
      readPastLast_ = false;
      if (cursor == 0) {
        readPastFirst_ = true;
        break;
      }
      cursor_.store(cursor - 1);
    }
  }
  return ReadResult::kRead;
}

// The first GOP that starts at or after t.
SeekTarget BackupFileSource::Locate(const foundation::DateTime& t, bool backward) {
  // Linear scan in list order. With no GOP at or after t, the default target is returned and the
  // cursor is not moved.
  for (size_t i = 0; i < headers_.size(); ++i) {
    const foundation::DateTime start(static_cast<int32_t>(headers_[i].start), 0);
    if (start >= t) {
      SetCursor(i);
      TraceSeek(t);
      headers_[i].print();
      return {true, t, start, !backward};
    }
  }
  return {};
}

// At the first GOP with nothing queued: Forward starts over, Step Forward too unless stopped, and
// nothing is left to go back to.
CommandGate BackupFileSource::Gate(TransportCommand command, PlayState state, int queuedGops) const {
  if (!IsOpen()) {
    return CommandGate::kGo;
  }
  // The start counts only when the cursor is on header 0 and nothing is queued; a cursor on 0 with
  // GOPs still queued behaves like mid-file.
  const bool atStart = CursorAtFirst() && queuedGops == 0;
  switch (command) {
    case TransportCommand::kForward:
      return atStart && state != PlayState::kStopped ? CommandGate::kRepositionFirst : CommandGate::kGo;
    case TransportCommand::kStepForward:
      if (atStart && state != PlayState::kStopped) return CommandGate::kRepositionFirst;
      return queuedGops == 0 ? CommandGate::kIgnore : CommandGate::kGo;
    case TransportCommand::kBackward:
    case TransportCommand::kStepBackward:
      // At the start both backward commands are ignored, whatever the state.
      return atStart ? CommandGate::kIgnore : CommandGate::kGo;
  }
  return CommandGate::kGo;
}

}  // namespace orvanto::playback
