#pragma once
// AVI files as the tests read them: a RIFF walker that reads chunk headers from a file (without loading
// the data, so it also serves for files over 1 GiB), real H.264 and sound to put in a file, and the
// ffmpeg command line tools as independent readers.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace orvanto::avitest {

struct Chunk {
  std::string id;
  std::string listType;  // empty for a plain chunk
  uint32_t size = 0;
  uint64_t headerAt = 0;  // file offset of the 8-byte header
  int depth = 0;          // 0 for "RIFF"
  uint64_t DataAt() const { return headerAt + 8; }
};

// Every chunk in file order, the lists' contents after each list. Empty when the file cannot be read
// or a size runs past the end.
std::vector<Chunk> WalkChunks(const std::string& path);

// The chunks with that id (and list type, when given), in file order.
std::vector<Chunk> Find(const std::vector<Chunk>& chunks, const std::string& id, const std::string& listType = "");

// size bytes at offset.
std::string ReadAt(const std::string& path, uint64_t offset, size_t size);

template <class T>
T ReadRecord(const std::string& path, uint64_t offset) {
  const std::string bytes = ReadAt(path, offset, sizeof(T));
  T record{};
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(T)));
  return record;
}

struct VideoFrame {
  std::vector<uint8_t> bytes;  // a key frame carries the parameter sets in front of its slice
  bool key = false;
};

// A GOP of drawn sample pictures as H.264 that ffmpeg decodes: a key frame, then frames - 1 P frames.
std::vector<VideoFrame> MakeGop(int width, int height, int frames);

// count 16-byte IMA ADPCM blocks of a tone.
std::vector<std::vector<uint8_t>> ImaBlocks(int count);
// count chunks of 128 16-bit PCM samples of a tone (256 bytes each).
std::vector<std::vector<uint8_t>> PcmChunks(int count);

bool HaveFfprobe();

// Runs a command line; its standard output and error together, and whether it exited with 0.
struct CommandOutput {
  std::string text;
  bool ok = false;
};
CommandOutput Run(const std::string& command);

struct ProbedStream {
  std::string type;   // "video", "audio"
  std::string codec;  // ffprobe's codec_name
  int64_t frames = -1;   // nb_frames from the header
  int64_t packets = -1;  // packets counted by reading the file
  double duration = -1;  // where the last packet ends, in seconds
  int sampleRate = 0;
};
// ffprobe's view of the file's streams; nothing when ffprobe fails.
std::optional<std::vector<ProbedStream>> Probe(const std::string& path);

// The CRC-32 of each picture ffmpeg decodes from the file's video, as packed B,G,R rows of
// width x height (what `orvanto-cli decode --crc` prints); nothing when ffmpeg fails.
std::optional<std::vector<uint32_t>> DecodedPictureCrcs(const std::string& path, int width, int height);

}  // namespace orvanto::avitest
