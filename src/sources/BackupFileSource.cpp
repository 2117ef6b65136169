#include "sources/BackupFileSource.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <span>
#include <utility>

#include "sources/GopListCheck.h"
#include "sources/SeekTrace.h"
#include "sources/SourceProblem.h"
#include "stream/ChannelCount.h"
#include "stream/GopLayout.h"

namespace orvanto::sources {

namespace {

std::string GopOf(size_t index, size_t count) {
  return "GOP " + std::to_string(index + 1) + " of " + std::to_string(count);
}

}  // namespace

std::string BackupFileSource::Name() const { return std::filesystem::path(path_).filename().string(); }

std::optional<OpenedRecording> BackupFileSource::Open(OpenFailure& failure) {
  if (const std::optional<std::string> detail = OpenAndList()) {
    file_.close();
    headers_.clear();
    failure.detail = *detail;
    return std::nullopt;
  }
  SetCursor(0);
  endsEarly_.reset();
  uncounted_ = UncountedEntries();
  const backup::BackupFileHeader& hdr = file_.hdr();
  hdr.print();
  channelMask_ = static_cast<uint16_t>(hdr.m_channel);
  OpenedRecording opened;
  opened.channelCount = stream::ChannelCountOf(channelMask_, stream::StatedChannelCount(hdr.m_maxChannel).value_or(4));
  opened.first = foundation::DateTime(static_cast<int32_t>(headers_.front().start), 0);
  opened.last = foundation::DateTime(static_cast<int32_t>(headers_.back().end), 0);
  return opened;
}

std::optional<std::string> BackupFileSource::OpenAndList() {
  file_.close();
  headers_.clear();
  if (const std::string reason = problem::UnreadableReason(path_); !reason.empty()) {
    return problem::CannotRead(path_, reason);
  }
  if (file_.open(path_) != 0 || file_.hdr().m_signature != backup::BackupFileHeader::kSignature) {
    return problem::NotARecording(path_);
  }
  if (file_.hdr().m_gopCount == 0) {
    return problem::HeaderDamaged(path_, "it lists no GOPs");
  }
  // Before anything is read into memory: a count no backup file can hold (a sparse file may be long enough).
  if (file_.hdr().m_gopCount > backup::BackupFile::kMaxGopCount) {
    return problem::HeaderDamaged(path_, "it lists " + std::to_string(file_.hdr().m_gopCount) + " GOPs, more than the " +
                                             std::to_string(backup::BackupFile::kMaxGopCount) + " a backup file holds");
  }
  if (file_.gopHdrList(headers_) < 0 || headers_.empty()) {
    return problem::HeaderDamaged(path_, "the file ends inside its list of " +
                                             std::to_string(file_.hdr().m_gopCount) + " GOPs");
  }
  if (const std::string damage = DamageInList(); !damage.empty()) {
    return problem::HeaderDamaged(path_, damage);
  }
  return std::nullopt;
}

// A GOP that lies inside the list, or is too small to hold a frame or too large to be read, plays as
// nothing at all: such a list is reported, not shown as black panes. A GOP past the end of the file is
// no damage of the list: the file ends early, and Read says so when it gets there.
std::string BackupFileSource::DamageInList() const {
  const uint64_t listEnd = (uint64_t{file_.hdr().m_gopCount} + 1) * backup::BackupFile::kRecordSize;
  for (size_t i = 0; i < headers_.size(); ++i) {
    const stream::v4::DBGopHdr& hdr = headers_[i];
    if (hdr.offset < listEnd) {
      return GopOf(i, headers_.size()) + " lies inside the list of GOPs";
    }
    if (hdr.size < stream::gop_layout::kV4PayloadStart || hdr.size > kReadBufferSize) {
      return GopOf(i, headers_.size()) + " has an impossible size (" + std::to_string(hdr.size) + " bytes)";
    }
  }
  return {};
}

// Entries past the header's count, between the list and the first GOP image, that name GOP images the
// list does not: a count lowered by damage hides GOPs that are still in the file. (Room a writer kept
// free there is zeros.)
std::optional<SourceDamage> BackupFileSource::UncountedEntries() {
  const uint64_t listEnd = (uint64_t{file_.hdr().m_gopCount} + 1) * backup::BackupFile::kRecordSize;
  std::set<uint32_t> listed;
  uint64_t firstImage = UINT32_MAX;
  for (const stream::v4::DBGopHdr& hdr : headers_) {
    listed.insert(hdr.offset);
    firstImage = std::min<uint64_t>(firstImage, hdr.offset);
  }
  const uint64_t bytes = std::min<uint64_t>(firstImage > listEnd ? firstImage - listEnd : 0, kReadBufferSize);
  std::vector<stream::v4::DBGopHdr> entries(bytes / sizeof(stream::v4::DBGopHdr));
  const std::span<uint8_t> area(reinterpret_cast<uint8_t*>(entries.data()), entries.size() * sizeof entries[0]);
  if (entries.empty() || file_.readGopUpTo(static_cast<uint32_t>(listEnd), area, static_cast<uint32_t>(area.size())) < 0) {
    return std::nullopt;
  }
  SourceDamage damage{{static_cast<int64_t>(listEnd), -1, -1}, -1, {}, {}};
  for (const stream::v4::DBGopHdr& entry : entries) {
    if (entry.offset >= listEnd && entry.size >= stream::gop_layout::kV4PayloadStart && !listed.count(entry.offset)) {
      damage.times.emplace_back(entry.start, entry.end);
    }
  }
  if (damage.times.empty()) {
    return std::nullopt;
  }
  damage.reason = "the header lists " + std::to_string(headers_.size()) + " GOPs, but " +
                  std::to_string(damage.times.size()) + " more entries follow its list and name GOPs it leaves out";
  return damage;
}

void BackupFileSource::SetCursor(size_t index) {
  cursor_.store(index);
  readPastLast_ = false;
  readPastFirst_ = false;
}

int BackupFileSource::QueueCursorGop(const ReadRequest& request, GopSink& sink) {
  const size_t cursor = cursor_.load();
  const stream::v4::DBGopHdr& hdr = headers_[cursor];
  const std::span<uint8_t> buffer(readBuffer_.get(), kReadBufferSize);
  const int64_t got = file_.readGopUpTo(hdr.offset, buffer, hdr.size);
  const GopOrigin origin{hdr.offset, -1, -1};
  if (got > 0) {
    if (const std::optional<SourceDamage> damage = ListEntryDamage(hdr, buffer.first(static_cast<size_t>(got)), origin)) {
      sink.Damaged(*damage);
    }
  }
  const foundation::DateTime start(static_cast<int32_t>(hdr.start), 0);
  const bool wanted = request.backward ? start <= request.position : start >= request.position;
  const bool queued = got > 0 && wanted &&
                      sink.AddGop(buffer.first(static_cast<size_t>(got)), GopImageKind::kBackupFile, origin) == 0;
  if (got != int64_t{hdr.size}) {
    return -1;
  }
  return queued ? 1 : 0;
}

// GOP by GOP from the cursor, until 2^speed x layout size GOPs are queued or the list ends this way.
// Forward, a GOP the file ends in is the last: what could be read of it is queued and the read says
// that the recording ends early. Backward, the GOPs past the end are passed over.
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
  if (uncounted_) {
    sink.Damaged(*std::exchange(uncounted_, std::nullopt));
  }
  const int wanted = (1 << request.speedLevel) * request.layoutSize;
  for (int queued = 0; queued < wanted;) {
    const int result = QueueCursorGop(request, sink);
    if (result < 0 && !request.backward) {
      // Nothing further lies this way: the next read finds nothing left.
      readPastLast_ = true;
      endsEarly_ = UserMessage{0, "Failed to read", problem::EndsEarly(path_, GopOf(cursor_.load(), headers_.size()))};
      return ReadResult::kEndsEarly;
    }
    queued += std::max(result, 0);  // backward, the GOPs before the end of the file are whole
    const size_t cursor = cursor_.load();
    if (!request.backward) {
      readPastFirst_ = false;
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

std::optional<GopOrigin> BackupFileSource::SkipUnreadable(bool backward) {
  const size_t cursor = cursor_.load();
  if (cursor >= headers_.size()) {
    return std::nullopt;
  }
  const GopOrigin failed{headers_[cursor].offset, -1, -1};
  if (backward ? cursor == 0 : cursor + 1 >= headers_.size()) {
    (backward ? readPastFirst_ : readPastLast_) = true;
  } else {
    // GOPs past it may still be readable (the read that failed took them for lost).
    (backward ? readPastFirst_ : readPastLast_) = false;
    cursor_.store(backward ? cursor - 1 : cursor + 1);
  }
  return failed;
}

// Whether GOP `index` says by its own header that it starts at or after t while its entry in the list
// says otherwise.
bool BackupFileSource::HiddenByItsEntry(size_t index, const foundation::DateTime& t) {
  const stream::v4::DBGopHdr& entry = headers_[index];
  stream::v4::DBGopHdr own;
  const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(&own), sizeof own);
  return file_.readGopUpTo(entry.offset, bytes, sizeof own) == int64_t{sizeof own} && own.start != entry.start &&
         foundation::DateTime(static_cast<int32_t>(own.start), 0) >= t;
}

// The first GOP that starts at or after t, and the GOPs right before it that start there by their own
// header: an altered entry must not hide a GOP from a reader (which then hears of the damage).
SeekTarget BackupFileSource::Locate(const foundation::DateTime& t, bool backward) {
  for (size_t i = 0; i < headers_.size(); ++i) {
    const foundation::DateTime start(static_cast<int32_t>(headers_[i].start), 0);
    if (start >= t) {
      while (i > 0 && HiddenByItsEntry(i - 1, t)) {
        --i;
      }
      SetCursor(i);
      TraceSeek(t);
      headers_[i].print();
      return {true, t, start, !backward};
    }
  }
  return {};
}

// The latest start: the list is in file order, which need not be time order across channels.
std::optional<foundation::DateTime> BackupFileSource::LastGopStart() {
  if (headers_.empty()) {
    return std::nullopt;
  }
  uint32_t last = headers_.front().start;
  for (const stream::v4::DBGopHdr& hdr : headers_) last = std::max(last, hdr.start);
  return foundation::DateTime(static_cast<int32_t>(last), 0);
}

// At the first GOP with nothing queued: Forward starts over, Step Forward too unless stopped, and
// nothing is left to go back to.
CommandGate BackupFileSource::Gate(TransportCommand command, PlayState state, int queuedGops) const {
  if (!IsOpen()) {
    return CommandGate::kGo;
  }
  const bool atStart = CursorAtFirst() && queuedGops == 0;
  switch (command) {
    case TransportCommand::kForward:
      return atStart && state != PlayState::kStopped ? CommandGate::kRepositionFirst : CommandGate::kGo;
    case TransportCommand::kStepForward:
      if (atStart && state != PlayState::kStopped) return CommandGate::kRepositionFirst;
      return queuedGops == 0 ? CommandGate::kIgnore : CommandGate::kGo;
    case TransportCommand::kBackward:
    case TransportCommand::kStepBackward:
      return atStart ? CommandGate::kIgnore : CommandGate::kGo;
  }
  return CommandGate::kGo;
}

}  // namespace orvanto::sources
