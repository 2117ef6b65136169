/*
 * Lays out an OpenDML AVI file as a tree of ChunkRecords whose positions and sizes are known
 * before bytes are written. Placing a chunk puts it at its parent's current end and grows every
 * enclosing size. Media chunks go straight to the file; header, JUNK and index chunks only reserve
 * room until their contents are final. Calls run Reset, CreateStream per stream, Open, WriteChunk,
 * then Close. Each stream's super index points at standard indexes reserved inside movi, and a
 * RIFF past kRiffLimit continues in an AVIX. A failed seek or write sets failed_, which stops
 * later writes and fails Close.
 */
#include "export/AviWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvanto::exporting {
namespace {

// Record 0 stands for the whole file: it is never written, it sits at position 0, and its size
// grows to the file's length, which Close checks the file against.
constexpr uint32_t kRoot = FourCC("FILE");
constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kJunk = FourCC("JUNK");
constexpr int64_t kAlignment = 512;

uint32_t TwoDigits(int number) {
  return uint32_t('0' + number / 10 % 10) | uint32_t('0' + number % 10) << 8;
}

// Stream 0 as video gives "00dc" and stream 1 as audio gives "01wb": the two digits replace the
// first two characters.
uint32_t DataChunkId(int number, uint32_t streamType) {
  const uint32_t suffix = streamType == FourCC("auds") ? FourCC("00wb") : FourCC("00dc");
  return TwoDigits(number) | (suffix & 0xFFFF0000);
}

uint32_t StdIndexChunkId(int number) { return (FourCC("ix00") & 0xFFFF) | TwoDigits(number) << 16; }

// A chunk's room in its list: header, data and the pad byte after odd-sized data.
uint64_t Footprint(uint64_t size) { return 8 + size + (size & 1); }

// Header and entries at the front of an index chunk's zeroed contents.
template <class Header, class Entry>
std::vector<uint8_t> IndexBytes(const Header& header, const std::vector<Entry>& entries) {
  std::vector<uint8_t> bytes(kIndexChunkBytes);
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!entries.empty()) {
    std::memcpy(bytes.data() + sizeof header, entries.data(), entries.size() * sizeof(Entry));
  }
  return bytes;
}

}  // namespace

AviWriter::AviWriter(AviIndexLimits limits)
    : limits_{std::clamp<uint32_t>(limits.superIndexEntries, 1, kSuperIndexCapacity),
              std::min<uint64_t>(limits.stdIndexSpan, UINT32_MAX)} {
  Reset();
}

AviWriter::~AviWriter() = default;

MainAviHeader& AviWriter::Reset() {
  if (file_.IsOpen()) {
    file_.Close();
  }
  open_ = false;
  failed_ = false;
  at_ = 0;
  // Only the root record survives, and clearing streams_ destroys every AviStream that
  // CreateStream handed out.
  records_.assign(1, ChunkRecord{kRoot, 0, 0, 0, -1});
  riff_ = hdrl_ = avih_ = odml_ = dmlh_ = junk_ = movi_ = -1;
  mainHeader_ = MainAviHeader{};
  dmlhData_ = DmlhData{};
  streams_.clear();
  return mainHeader_;
}

AviWriter::ChunkRecord AviWriter::Place(uint32_t fourcc, uint32_t listType, uint32_t size, int parent) {
  ChunkRecord record{fourcc, listType, size, 0, parent};
  const ChunkRecord& enclosing = records_[parent];
  // A position is where a chunk's data starts (for a list, its type), 8 bytes after its header.
  // RIFF placed in the empty root lands at 8. RIFF's 4-byte type then puts hdrl at 8 + 4 + 8 = 20,
  // and hdrl's type puts avih at 32.
  record.position = enclosing.position + static_cast<int64_t>(enclosing.size) + 8;
  for (int up = parent; up >= 0; up = records_[up].parent) {
    // Sizes grow even when the record is not kept. WriteChunk places media chunks this way, so
    // records_ holds only chunks whose bytes are written later.
    records_[up].size += Footprint(size);
  }
  return record;
}

int AviWriter::Keep(const ChunkRecord& record) {
  records_.push_back(record);
  return static_cast<int>(records_.size()) - 1;
}

AviStream* AviWriter::CreateStream(uint32_t formatBytes) {
  if (open_ || streams_.size() >= kMaxStreams) {
    return nullptr;
  }
  // The first stream lays out RIFF, hdrl and avih, so every strl that follows lands after avih
  // inside hdrl.
  if (streams_.empty()) {
    riff_ = Add(kRiff, FourCC("AVI "), 4, 0);
    hdrl_ = Add(kList, FourCC("hdrl"), 4, riff_);
    avih_ = Add(FourCC("avih"), 0, sizeof(MainAviHeader), hdrl_);
  }
  auto stream = std::unique_ptr<AviStream>(new AviStream(static_cast<int>(streams_.size()), formatBytes));
  stream->strl_ = Add(kList, FourCC("strl"), 4, hdrl_);
  stream->strh_ = Add(FourCC("strh"), 0, sizeof(AviStreamHeader), stream->strl_);
  stream->strf_ = Add(FourCC("strf"), 0, formatBytes, stream->strl_);
  stream->indx_ = Add(FourCC("indx"), 0, kIndexChunkBytes, stream->strl_);
  streams_.push_back(std::move(stream));
  return streams_.back().get();
}

bool AviWriter::Open(const std::string& path) {
  if (open_ || streams_.empty() || !file_.Open(path, foundation::FileStream::kCreateFresh)) {
    return false;
  }
  open_ = true;
  at_ = 0;
  odml_ = Add(kList, FourCC("odml"), 4, riff_);
  dmlh_ = Add(FourCC("dmlh"), 0, sizeof(DmlhData), odml_);
  // The JUNK makes the first chunk inside movi (after its list type) start on a 512-byte boundary.
  const int64_t a = static_cast<int64_t>(records_[hdrl_].size + records_[odml_].size) + 48;
  junk_ = Add(kJunk, 0, static_cast<uint32_t>((a / kAlignment + 1) * kAlignment - a), riff_);
  movi_ = Add(kList, FourCC("movi"), 4, riff_);
  for (auto& s : streams_) {
    s->chunkId_ = DataChunkId(s->number_, s->header_.fccType);
    s->superHeader_.dwChunkId = s->chunkId_;
  }
  SeekTo(records_[movi_].position + 4);
  return true;
}

// True once any stream's last allowed super index entry is in use; when that standard index fills,
// WriteChunk answers kIndexFull.
bool AviWriter::IndexOnLastEntry() const {
  return std::any_of(streams_.begin(), streams_.end(),
                     [this](const auto& s) { return s->superEntries_.size() >= limits_.superIndexEntries; });
}

// A new standard index for the first chunk, after 4,028 chunks, and when the next chunk's offset from
// the index's base would no longer fit in the entry's 32 bits (a sound stream that pauses for hours
// while the video goes on).
bool AviWriter::NeedsStdIndex(const AviStream& s) const {
  if (s.stdIndexChunk_ < 0 || s.stdEntries_.size() >= kStdIndexCapacity) {
    return true;
  }
  const ChunkRecord& movi = records_[movi_];
  const int64_t nextData = movi.position + static_cast<int64_t>(movi.size) + 8;
  // Offsets run from stdIndexBase_, the end of the standard index chunk, so the first chunk after
  // it gets offset 8.
  return static_cast<uint64_t>(nextData) - s.stdIndexBase_ > limits_.stdIndexSpan;
}

void AviWriter::StartStdIndex(AviStream& s) {
  if (s.stdIndexChunk_ >= 0) {
    WriteStdIndex(s);
  }
  s.stdIndexChunk_ = Add(StdIndexChunkId(s.number_), 0, kIndexChunkBytes, movi_);
  const ChunkRecord& chunk = records_[s.stdIndexChunk_];
  // The super entry points at the index chunk's header, so its size counts the 8 header bytes:
  // 32,256.
  s.superEntries_.push_back({static_cast<uint64_t>(chunk.position - 8), kIndexChunkBytes + 8, 0});
  s.superHeader_.nEntriesInUse = static_cast<uint32_t>(s.superEntries_.size());
  s.stdEntries_.clear();
  s.stdHeader_ = StdIndexHeader{};
  s.stdHeader_.dwChunkId = s.chunkId_;
  s.stdIndexBase_ = static_cast<uint64_t>(chunk.position) + kIndexChunkBytes;
  s.stdHeader_.qwBaseOffset = {static_cast<uint32_t>(s.stdIndexBase_), static_cast<uint32_t>(s.stdIndexBase_ >> 32)};
  SeekTo(static_cast<int64_t>(s.stdIndexBase_));  // the index's bytes stay reserved until it is written
}

AviWriter::ChunkResult AviWriter::WriteChunk(AviStream& s, std::span<const uint8_t> data, uint32_t flags) {
  if (!open_ || failed_ || data.size() > kMaxChunkBytes) {
    return ChunkResult::kFailed;
  }
  if (NeedsStdIndex(s)) {
    // Nothing is written then, so the caller can start a new file with the same chunk.
    if (s.superEntries_.size() >= limits_.superIndexEntries) {
      return ChunkResult::kIndexFull;
    }
    StartStdIndex(s);
  }
  const auto size = static_cast<uint32_t>(data.size());
  const ChunkRecord chunk = Place(s.chunkId_, 0, size, movi_);
  SeekTo(chunk.position - 8);
  WriteWithContents(chunk, data.data());
  s.header_.dwSuggestedBufferSize = std::max(s.header_.dwSuggestedBufferSize, size);
  IndexChunk(s, chunk, flags);
  // The chunk that crosses the limit stays in the old RIFF; the next one goes into the AVIX.
  if (records_[riff_].size > kRiffLimit) {
    Extend();
  }
  return failed_ ? ChunkResult::kFailed : ChunkResult::kWritten;
}

void AviWriter::IndexChunk(AviStream& s, const ChunkRecord& chunk, uint32_t flags) {
  const auto size = static_cast<uint32_t>(chunk.size);
  const auto offset = static_cast<uint32_t>(static_cast<uint64_t>(chunk.position) - s.stdIndexBase_);
  // Only flags exactly equal to kKeyFrame mark a key frame; any other value sets kNotKeyFrame.
  s.stdEntries_.push_back({offset, flags == kKeyFrame ? size : size | kNotKeyFrame});
  s.stdHeader_.nEntriesInUse = static_cast<uint32_t>(s.stdEntries_.size());
  // Lengths are in the stream's ticks: one per chunk, or one per sample for a stream with a sample
  // size (a 256-byte chunk of 16-bit sound lasts 128 ticks, not 1).
  const uint32_t ticks = s.header_.dwSampleSize != 0 ? size / s.header_.dwSampleSize : 1;
  s.superEntries_.back().dwDuration += ticks;
  s.header_.dwLength += ticks;
  // Every chunk counts toward dwTotalFrames, audio as well as video, and toward its own stream's
  // word of dmlh.
  mainHeader_.dwTotalFrames += 1;
  dmlhData_[static_cast<size_t>(s.number_)] += 1;
}

// Closes the current RIFF and continues in a new "RIFF"/"AVIX" with its own movi.
void AviWriter::Extend() {
  // Any JUNK still unwritten, whether from Open or from the previous Extend, is written before
  // junk_ moves on.
  if (junk_ >= 0 && records_[junk_].size != 0) {
    WriteJunk(records_[junk_]);
  }
  junk_ = -1;
  const auto r = static_cast<int64_t>(records_[riff_].size);
  // The closing RIFF gets a padding JUNK sized from its length; when that comes out zero or
  // negative, no JUNK is added and junk_ stays -1.
  const int64_t j = ((r + 8) / kAlignment + 1) * kAlignment - (r + 40);
  if (j > 0) {
    junk_ = Add(kJunk, 0, static_cast<uint32_t>(j), riff_);
  }
  // The old RIFF and movi headers are written now with their final sizes, since Close writes only
  // the current ones.
  WriteHeader(records_[riff_]);
  WriteHeader(records_[movi_]);
  riff_ = Add(kRiff, FourCC("AVIX"), 4, 0);
  movi_ = Add(kList, FourCC("movi"), 4, riff_);
  SeekTo(records_[movi_].position + 4);
}

bool AviWriter::Close() {
  if (!open_) {
    Reset();
    return false;
  }
  if (!file_.Flush()) {
    failed_ = true;
  }
  FillMainHeaderTotals();
  WriteAllHeaders();
  // The write position ends at the root's size, the file's length, and the file on disk must be
  // exactly that long.
  const auto end = static_cast<int64_t>(records_[0].size);
  SeekTo(end);
  if (!file_.Sync() || file_.Size() != end) {
    failed_ = true;
  }
  const bool closed = file_.Close();
  const bool complete = closed && !failed_;
  Reset();
  return complete;
}

void AviWriter::FillMainHeaderTotals() {
  mainHeader_.dwStreams = static_cast<uint32_t>(streams_.size());
  for (const auto& s : streams_) {
    if (mainHeader_.dwSuggestedBufferSize < s->header_.dwSuggestedBufferSize) {
      mainHeader_.dwSuggestedBufferSize = s->header_.dwSuggestedBufferSize + 512;
    }
  }
  if (mainHeader_.dwMicroSecPerFrame != 0) {
    // Suggested buffer bytes times frames per second, capped at the uint32 maximum: 100,000 bytes
    // at 40,000 µs per frame gives 2,500,000.
    const double perSecond =
        double(mainHeader_.dwSuggestedBufferSize) * (1000000.0 / mainHeader_.dwMicroSecPerFrame);
    mainHeader_.dwMaxBytesPerSec = static_cast<uint32_t>(std::min(perSecond, 4294967295.0));
  }
}

void AviWriter::WriteAllHeaders() {
  WriteHeader(records_[riff_]);
  WriteHeader(records_[hdrl_]);
  WriteWithContents(records_[avih_], &mainHeader_);
  for (const auto& s : streams_) {
    WriteHeader(records_[s->strl_]);
    WriteWithContents(records_[s->strh_], &s->header_);
    WriteWithContents(records_[s->strf_], s->format_.data());
  }
  WriteHeader(records_[odml_]);
  WriteWithContents(records_[dmlh_], dmlhData_.data());
  if (junk_ >= 0) {
    WriteJunk(records_[junk_]);
  }
  WriteHeader(records_[movi_]);
  for (const auto& s : streams_) {
    WriteSuperIndex(*s);
    if (s->stdIndexChunk_ >= 0) {
      WriteStdIndex(*s);
    }
  }
}

void AviWriter::WriteSuperIndex(const AviStream& s) {
  WriteWithContents(records_[s.indx_], IndexBytes(s.superHeader_, s.superEntries_).data());
}

void AviWriter::WriteStdIndex(const AviStream& s) {
  const int64_t resume = at_;
  WriteWithContents(records_[s.stdIndexChunk_], IndexBytes(s.stdHeader_, s.stdEntries_).data());
  SeekTo(resume);
}

void AviWriter::SeekTo(int64_t position) {
  if (position == at_ || failed_) {
    return;
  }
  if (file_.Seek(position, foundation::ByteStream::kBegin) != 0) {
    failed_ = true;
    return;
  }
  at_ = position;
}

void AviWriter::Put(const void* data, size_t bytes) {
  if (failed_ || bytes == 0) {
    return;
  }
  if (file_.Write(data, static_cast<int>(bytes)) != static_cast<int>(bytes)) {
    failed_ = true;
    return;
  }
  at_ += static_cast<int64_t>(bytes);
}

void AviWriter::WriteHeader(const ChunkRecord& record) {
  SeekTo(record.position - 8);
  const std::array<uint32_t, 3> header{record.fourcc, static_cast<uint32_t>(record.size), record.listType};
  // Lists have 12 header bytes including their type, other chunks 8; sizes go out as 32 bits.
  Put(header.data(), record.listType != 0 ? 12 : 8);
}

// The header, the size bytes of contents and the pad byte of an odd size.
void AviWriter::WriteWithContents(const ChunkRecord& record, const void* contents) {
  WriteHeader(record);
  Put(contents, record.size);
  if (record.size & 1) {
    const uint8_t pad = 0;
    Put(&pad, 1);
  }
}

void AviWriter::WriteJunk(const ChunkRecord& record) {
  const std::vector<uint8_t> zeros(record.size);
  WriteWithContents(record, zeros.data());
}

}  // namespace orvanto::exporting
