#pragma once
// Where a frame's video and sound lie in its payload, for both stream families, and what the decoder
// is given for the video. The frame path and the decode verbs share this so that they read the
// same bytes.
//
// codec 5: a 64-byte prefix (first word: video length V in bits 0-19), the slice at 64, 48-byte G.726
// blocks from 64 + A, A the smallest multiple of 64 above V. Key frames get the parameter sets written
// over the end of the prefix, right before the slice.
// codec 0 and 2: the prefix word's bits 0-3 give the sound in KiB when the frame has the audio bit; the
// sound is the payload's last bytes (16-byte IMA blocks) and the decoder gets everything before it.

#include <cstdint>
#include <span>

#include "media/H264Codec.h"
#include "stream/FrameHeader.h"

namespace orvanto::media {

struct FramePayload {
  H264Codec::VENDOR vendor = H264Codec::VENDOR_PLAIN;
  uint8_t* video = nullptr;  // what Decode gets; codec 5 key frames: the parameter sets, then the slice
  uint32_t videoBytes = 0;
  uint8_t* sound = nullptr;  // only with the audio bit; codec 5: G.726 blocks, codec 0/2: IMA blocks
  uint32_t soundBytes = 0;
};

// The stream families, by a frame's codec code.
enum class StreamFamily {
  kNone,         // a code without a known payload layout
  kWatermarked,  // codec 0 and 2 (vendor 0): watermarked Annex-B H.264, IMA ADPCM sound at 8,000 samples/s
  kPlain,        // codec 5 (vendor 1): bare slices, parameter sets added, G.726-24 sound at 16,000 samples/s
};
StreamFamily FamilyOf(uint16_t codec);

// Splits the h.size bytes at p. A codec 5 key frame of a known picture size gets its parameter sets
// written into p's prefix (p changes in place). False, with out untouched, for a codec without a
// layout, a null p, or a codec 5 payload whose prefix or video runs past h.size.
bool SplitFramePayload(const stream::FrameHeader& h, uint8_t* p, FramePayload& out);

// The H.264 bytes a frame stores, read without changing the payload: codec 5 its slice, codec 0/2 the
// Annex-B bytes behind the prefix word and the watermark (the sound left out). Empty for a codec without a
// layout or a payload too short for its layout.
std::span<const uint8_t> StoredH264(const stream::FrameHeader& h, std::span<const uint8_t> payload);

// The H.264 access unit libavcodec is given for a split frame: codec 5 as split (key frames with their
// parameter sets), codec 0/2 behind the prefix word and the watermark (empty when too short for them).
std::span<const uint8_t> AccessUnit(const FramePayload& split);

}  // namespace orvanto::media
