#pragma once
// Builds stored GOP images in the version 4 layout: the 512-byte GOP header, 30 frame slots of 512
// bytes whose first 40 bytes are the frame header, and the payloads from 15872, one after another.
// The header is filled as a recorder fills it.

#include <cstdint>
#include <span>
#include <vector>

#include "stream/FrameHeader.h"
#include "stream/DBGopHdr.h"

namespace orvanto::sample {

struct SampleFrame {
  stream::FrameHeader hdr;  // size is set from the payload by the builder
  std::vector<uint8_t> payload;
};

struct GopImage {
  stream::v4::DBGopHdr hdr;
  std::vector<uint8_t> bytes;
};

// frames: at most 30, all of one channel, in time order. Each frame's `offset` becomes its payload's
// place in the image. position: the image's place in its file (the header's offset field).
GopImage BuildVersion4GopImage(std::span<SampleFrame> frames, uint32_t position);

}  // namespace orvanto::sample
