#pragma once
// A RIFF writer for AVI files with OpenDML indexes, so that a file may grow past the 1 GB of one RIFF:
// the first "RIFF"/"AVI " holds the headers and a "LIST"/"movi"; past 0x3F000000 bytes the writer
// continues in "RIFF"/"AVIX" extensions. Every stream has a super index ("indx" in its header list)
// pointing at standard index chunks ("ixNN", 4,028 entries each) placed in movi ahead of the chunks
// they index. No "idx1" is written.
//
// Use: Reset, fill the main header; CreateStream for each stream, fill its header and format; Open;
// WriteChunk per chunk; Close writes every header and index. Chunk sizes are kept as records: adding
// a chunk adds its size (plus header and odd-size pad byte) to every enclosing list, so each header
// can be written once its size is final.
//
// Failed writes and seeks are detected: the writer then refuses further chunks and Close reports
// false, so that a full disk never passes for a complete file.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "export/AviRecords.h"
#include "foundation/FileStream.h"

namespace orvanto::exporting {

class AviWriter;

// How far a stream's indexes reach. Tests lower both to reach the limits with small files.
struct AviIndexLimits {
  uint32_t superIndexEntries = kSuperIndexCapacity;  // per stream; at most the 2,014 that fit in "indx"
  uint64_t stdIndexSpan = UINT32_MAX;                // largest chunk offset from a standard index's base
};

// One stream of the file: the caller fills its header and format before Open.
class AviStream {
 public:
  AviStreamHeader& Header() { return header_; }
  std::span<uint8_t> Format() { return format_; }
  int Number() const { return number_; }
  // "NNdc" for a "vids" stream, "NNwb" for an "auds" stream; set by Open.
  uint32_t ChunkId() const { return chunkId_; }

 private:
  friend class AviWriter;
  AviStream(int number, uint32_t formatBytes) : number_(number), format_(formatBytes) {}

  int number_;
  AviStreamHeader header_;
  std::vector<uint8_t> format_;
  uint32_t chunkId_ = 0;
  int strl_ = -1, strh_ = -1, strf_ = -1, indx_ = -1;
  int stdIndexChunk_ = -1;  // the current "ixNN", -1 before the first chunk
  uint64_t stdIndexBase_ = 0;
  SuperIndexHeader superHeader_;
  std::vector<SuperIndexEntry> superEntries_;
  StdIndexHeader stdHeader_;
  std::vector<StdIndexEntry> stdEntries_;
};

class AviWriter {
 public:
  static constexpr int kWriteBufferBytes = 1048576;
  static constexpr int kMaxStreams = 3;
  static constexpr uint64_t kRiffLimit = 0x3F000000;
  static constexpr uint32_t kKeyFrame = 16;
  // Largest chunk: bit 31 of a standard index entry's size is the "not a key frame" flag.
  static constexpr uint32_t kMaxChunkBytes = 0x7FFFFFFF;

  enum class ChunkResult : int {
    kWritten = 1,
    kFailed = 0,     // a write or seek failed (now or before), or the writer is not open
    kIndexFull = -2  // the stream's super index has no room for another standard index: nothing written
  };

  explicit AviWriter(AviIndexLimits limits = {});
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;
  ~AviWriter();

  // Forgets every chunk and stream; the caller fills the returned main header.
  MainAviHeader& Reset();
  // A new stream with a format of formatBytes zero bytes; null after Open or past kMaxStreams.
  AviStream* CreateStream(uint32_t formatBytes);
  // Creates the file afresh (foundation::CreateFresh: never through a link) and lays out the rest of the
  // header; false when it cannot be created, when it is already open or when there is no stream.
  bool Open(const std::string& path);
  // One chunk of stream s; flags kKeyFrame marks a key frame in the standard index.
  ChunkResult WriteChunk(AviStream& s, std::span<const uint8_t> data, uint32_t flags);
  // Writes all headers and indexes, syncs and closes the file, and forgets everything. True only when
  // every write, seek, the sync and the close succeeded and the file has the size laid out.
  bool Close();

  bool IsOpen() const { return open_; }
  bool Failed() const { return failed_; }
  // The system's error number of the first failed file operation (0: none, or not the file's).
  int Error() const { return file_.Error(); }
  // True when some stream has begun the last super index entry it may use: whatever still fits goes
  // into that entry's standard index, then the stream is full.
  bool IndexOnLastEntry() const;

 private:
  struct ChunkRecord {
    uint32_t fourcc = 0;
    uint32_t listType = 0;  // 0 for a plain chunk
    uint64_t size = 0;      // data size; a list's includes its list type
    int64_t position = 0;   // file offset of the data, just after the 8-byte header
    int parent = -1;
  };

  ChunkRecord Place(uint32_t fourcc, uint32_t listType, uint32_t size, int parent);
  int Keep(const ChunkRecord& record);
  int Add(uint32_t fourcc, uint32_t listType, uint32_t size, int parent) { return Keep(Place(fourcc, listType, size, parent)); }

  bool NeedsStdIndex(const AviStream& s) const;
  void StartStdIndex(AviStream& s);
  void Extend();
  void IndexChunk(AviStream& s, const ChunkRecord& chunk, uint32_t flags);
  void FillMainHeaderTotals();
  void WriteAllHeaders();

  void SeekTo(int64_t position);
  void Put(const void* data, size_t bytes);
  void WriteHeader(const ChunkRecord& record);
  void WriteWithContents(const ChunkRecord& record, const void* contents);
  void WriteJunk(const ChunkRecord& record);
  void WriteSuperIndex(const AviStream& s);
  void WriteStdIndex(const AviStream& s);

  const AviIndexLimits limits_;
  foundation::FileStream file_{kWriteBufferBytes};
  bool open_ = false;
  bool failed_ = false;
  int64_t at_ = 0;  // where the next write lands
  std::vector<ChunkRecord> records_;  // every chunk but the data chunks; 0 is the root
  int riff_ = -1, hdrl_ = -1, avih_ = -1, odml_ = -1, dmlh_ = -1, junk_ = -1, movi_ = -1;
  MainAviHeader mainHeader_;
  DmlhData dmlhData_{};
  std::vector<std::unique_ptr<AviStream>> streams_;
};

}  // namespace orvanto::exporting
