#pragma once
// The stored records of an AVI file with OpenDML indexes, little-endian as on the host.

#include <array>
#include <cstdint>

namespace orvanto::exporting {

constexpr uint32_t FourCC(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

// "avih".
struct MainAviHeader {
  uint32_t dwMicroSecPerFrame = 0;
  uint32_t dwMaxBytesPerSec = 0;
  uint32_t dwPaddingGranularity = 0;
  uint32_t dwFlags = 0;
  uint32_t dwTotalFrames = 0;
  uint32_t dwInitialFrames = 0;
  uint32_t dwStreams = 0;
  uint32_t dwSuggestedBufferSize = 0;
  uint32_t dwWidth = 0;
  uint32_t dwHeight = 0;
  uint32_t dwReserved[4] = {};
};
static_assert(sizeof(MainAviHeader) == 56);

inline constexpr uint32_t kAviHasIndex = 0x10;
inline constexpr uint32_t kAviTrustChunkTypes = 0x800;

// "strh".
struct AviStreamHeader {
  uint32_t fccType = 0;
  uint32_t fccHandler = 0;
  uint32_t dwFlags = 0;
  uint16_t wPriority = 0;
  uint16_t wLanguage = 0;
  uint32_t dwInitialFrames = 0;
  uint32_t dwScale = 0;
  uint32_t dwRate = 0;
  uint32_t dwStart = 0;
  uint32_t dwLength = 0;
  uint32_t dwSuggestedBufferSize = 0;
  uint32_t dwQuality = 0;
  uint32_t dwSampleSize = 0;
  int16_t rcFrame[4] = {};  // left, top, right, bottom
};
static_assert(sizeof(AviStreamHeader) == 56);

// "strf" of an audio stream: the sound format with the samples per block of IMA ADPCM after it.
struct WaveFormat {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
  uint16_t wSamplesPerBlock = 0;
};
static_assert(sizeof(WaveFormat) == 20);

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatImaAdpcm = 17;

// "indx": the super index, whose entries point at the standard index chunks of one stream.
struct SuperIndexHeader {
  uint16_t wLongsPerEntry = 4;
  uint8_t bIndexSubType = 0;
  uint8_t bIndexType = 0;  // index of indexes
  uint32_t nEntriesInUse = 0;
  uint32_t dwChunkId = 0;
  uint32_t dwReserved[3] = {};
};
static_assert(sizeof(SuperIndexHeader) == 24);

struct SuperIndexEntry {
  uint64_t qwOffset = 0;  // file offset of the standard index chunk's header
  uint32_t dwSize = 0;    // of that chunk, header included
  uint32_t dwDuration = 0;
};
static_assert(sizeof(SuperIndexEntry) == 16);

// "ixNN": a standard index of one stream's chunks. The 64-bit base offset lies on a 4-byte boundary
// in the file, so it is kept as two words.
struct StdIndexHeader {
  uint16_t wLongsPerEntry = 2;
  uint8_t bIndexSubType = 0;
  uint8_t bIndexType = 1;  // index of chunks
  uint32_t nEntriesInUse = 0;
  uint32_t dwChunkId = 0;
  std::array<uint32_t, 2> qwBaseOffset = {};  // low word first
  uint32_t dwReserved3 = 0;
};
static_assert(sizeof(StdIndexHeader) == 24);

struct StdIndexEntry {
  uint32_t dwOffset = 0;  // of the chunk's data, from qwBaseOffset
  uint32_t dwSize = 0;    // bit 31 set: not a key frame
};
static_assert(sizeof(StdIndexEntry) == 8);

inline constexpr uint32_t kNotKeyFrame = 0x80000000;

// Both index chunks have the same fixed size: 2,014 super index or 4,028 standard index entries.
inline constexpr uint32_t kIndexChunkBytes = 32248;
inline constexpr uint32_t kSuperIndexCapacity = (kIndexChunkBytes - sizeof(SuperIndexHeader)) / sizeof(SuperIndexEntry);
inline constexpr uint32_t kStdIndexCapacity = (kIndexChunkBytes - sizeof(StdIndexHeader)) / sizeof(StdIndexEntry);
static_assert(kSuperIndexCapacity == 2014 && kStdIndexCapacity == 4028);

// "dmlh": word 0 is the total frame count of the file; the writer also counts stream n's chunks in word n.
using DmlhData = std::array<uint32_t, 62>;
static_assert(sizeof(DmlhData) == 248);

}  // namespace orvanto::exporting
