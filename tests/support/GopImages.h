#pragma once
// Small stored GOP images built by hand for the tests: a list of frames with payloads, laid out in
// the version 4 or version 3 layout.

#include <cstdint>
#include <cstring>
#include <vector>

#include "stream/FrameHeader.h"
#include "stream/DBGopHdr.h"
#include "stream/GopLayout.h"

namespace orvanto::test_gop {

struct Frame {
  stream::DBDataHdr hdr;
  std::vector<uint8_t> payload;
};

// A frame of channel ch whose payload is size bytes of the value fill; hdr.size follows the payload.
inline Frame MakeFrame(uint8_t ch, uint8_t type, uint32_t size, uint8_t fill, int32_t seconds = 1000,
                       int32_t ts = 100) {
  Frame frame;
  frame.hdr.ch = ch;
  frame.hdr.type = type;
  frame.hdr.size = size;
  frame.hdr.timeSec = seconds;
  frame.hdr.ts = ts;
  frame.hdr.codec = 2;
  frame.payload.assign(size, fill);
  return frame;
}

// The stored header of the frames: counts, times and size as the recorder writes them.
template <typename Hdr>
Hdr HeaderFor(const std::vector<Frame>& frames, uint32_t payloadStart) {
  Hdr hdr{};
  hdr.size = payloadStart;
  for (const Frame& f : frames) {
    hdr.ch = f.hdr.ch;
    (f.hdr.type & stream::kFrameI ? hdr.I : f.hdr.type & stream::kFrameP ? hdr.P : hdr.A)++;
    hdr.start = hdr.start ? hdr.start : static_cast<uint32_t>(f.hdr.timeSec);
    hdr.end = static_cast<uint32_t>(f.hdr.timeSec);
    hdr.startTs = hdr.startTs ? hdr.startTs : static_cast<uint32_t>(f.hdr.ts);
    hdr.endTs = static_cast<uint32_t>(f.hdr.ts);
    hdr.size += f.hdr.size;
  }
  hdr.interval = static_cast<uint16_t>(hdr.I + hdr.P + hdr.B);
  return hdr;
}

// Lays out header, frame slots (slotSize apart from headerSize) and payloads from payloadStart.
template <typename Hdr>
std::vector<uint8_t> Layout(const Hdr& hdr, const std::vector<Frame>& frames, uint32_t headerSize, uint32_t slotSize,
                            uint32_t payloadStart) {
  std::vector<uint8_t> image(payloadStart);
  std::memcpy(image.data(), &hdr, sizeof hdr);
  for (size_t i = 0; i < frames.size() && i < stream::gop_layout::kSlots; ++i) {
    std::memcpy(image.data() + headerSize + slotSize * i, &frames[i].hdr, sizeof(stream::DBDataHdr));
  }
  for (const Frame& f : frames) {
    image.insert(image.end(), f.payload.begin(), f.payload.end());
  }
  return image;
}

inline std::vector<uint8_t> Version4Image(const stream::v4::DBGopHdr& hdr, const std::vector<Frame>& frames) {
  using namespace stream::gop_layout;
  return Layout(hdr, frames, kV4HeaderSize, kV4SlotSize, kV4PayloadStart);
}

inline std::vector<uint8_t> Version4Image(const std::vector<Frame>& frames) {
  return Version4Image(HeaderFor<stream::v4::DBGopHdr>(frames, stream::gop_layout::kV4PayloadStart), frames);
}

inline std::vector<uint8_t> Version3Image(const stream::v3::DBGopHdr& hdr, const std::vector<Frame>& frames) {
  using namespace stream::gop_layout;
  return Layout(hdr, frames, kHeaderSize, kSlotSize, kPayloadStart);
}

inline std::vector<uint8_t> Version3Image(const std::vector<Frame>& frames) {
  return Version3Image(HeaderFor<stream::v3::DBGopHdr>(frames, stream::gop_layout::kPayloadStart), frames);
}

}  // namespace orvanto::test_gop
