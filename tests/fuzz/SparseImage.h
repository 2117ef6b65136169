#pragma once
// The input of the recorder-database fuzzers: a large, mostly empty file described in a few bytes, so
// that the fuzzer can reach whole block groups, indexes and disk images (hundreds of MiB) through inputs
// of a few KiB. Layout, little-endian:
//   size      u32  the file's size in 512-byte sectors
//   chunks    until the input ends, each: sector u32, length u16, then length bytes placed at
//             sector * 512 (a chunk that passes the size is cut there; a short last chunk keeps what came)
// The seed maker writes the used parts of mkdemo's files in this form.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace orvanto::fuzz {

inline constexpr uint64_t kSector = 512;

struct Chunk {
  uint64_t position = 0;
  std::span<const uint8_t> bytes;
};

struct SparseImage {
  uint64_t size = 0;
  std::vector<Chunk> chunks;
};

inline uint32_t TakeU32(std::span<const uint8_t>& in) {
  uint32_t v = 0;
  std::memcpy(&v, in.data(), 4);
  in = in.subspan(4);
  return v;
}

// Decodes an input; sizes above maxSize are cut to it, so that a file never outgrows what a run can read.
inline SparseImage DecodeSparseImage(std::span<const uint8_t> in, uint64_t maxSize) {
  SparseImage image;
  if (in.size() < 4) {
    return image;
  }
  image.size = std::min<uint64_t>(uint64_t{TakeU32(in)} * kSector, maxSize);
  while (in.size() >= 6) {
    Chunk chunk;
    chunk.position = uint64_t{TakeU32(in)} * kSector;
    const size_t length = std::min<size_t>(size_t{in[0]} | size_t{in[1]} << 8, in.size() - 2);
    chunk.bytes = in.subspan(2, length);
    in = in.subspan(2 + length);
    if (chunk.position < image.size) {
      chunk.bytes = chunk.bytes.first(std::min<uint64_t>(chunk.bytes.size(), image.size - chunk.position));
      image.chunks.push_back(chunk);
    }
  }
  return image;
}

// The encoder side, for the seed maker.
class SparseImageWriter {
 public:
  explicit SparseImageWriter(uint64_t size) { PutU32(static_cast<uint32_t>((size + kSector - 1) / kSector)); }

  // Places bytes at a sector boundary, in chunks of at most 65,535 bytes.
  void Place(uint64_t position, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      const size_t length = std::min<size_t>(bytes.size(), 65024);  // whole sectors per chunk
      PutU32(static_cast<uint32_t>(position / kSector));
      out_.push_back(static_cast<uint8_t>(length & 0xFF));
      out_.push_back(static_cast<uint8_t>(length >> 8));
      out_.insert(out_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      bytes = bytes.subspan(length);
      position += length;
    }
  }
  const std::vector<uint8_t>& Bytes() const { return out_; }

 private:
  void PutU32(uint32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out_.insert(out_.end(), p, p + 4);
  }
  std::vector<uint8_t> out_;
};

}  // namespace orvanto::fuzz
