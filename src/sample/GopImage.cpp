#include "sample/GopImage.h"

#include <cassert>
#include <cstring>

#include "stream/GopLayout.h"

namespace sample {

GopImage BuildVersion4GopImage(std::span<SampleFrame> frames, uint32_t position) {
  assert(!frames.empty() && frames.size() <= gop_layout::kSlots);
  GopImage image;
  recdb::v4::DBGopHdr& hdr = image.hdr;
  size_t payloadBytes = 0;
  for (const SampleFrame& frame : frames) {
    payloadBytes += frame.payload.size();
  }
  image.bytes.assign(gop_layout::kV4PayloadStart + payloadBytes, 0);

  uint32_t at = gop_layout::kV4PayloadStart;
  for (size_t i = 0; i < frames.size(); ++i) {
    CDataHdr& frame = frames[i].hdr;
    frame.size = static_cast<uint32_t>(frames[i].payload.size());
    frame.offset = static_cast<int32_t>(at);
    const DBDataHdr stored = frame.toStored();
    std::memcpy(&image.bytes[gop_layout::kV4HeaderSize + i * gop_layout::kV4SlotSize], &stored, sizeof stored);
    std::memcpy(&image.bytes[at], frames[i].payload.data(), frame.size);
    at += frame.size;

    if (frame.type & kFrameI) {
      ++hdr.I;
    } else if (frame.type & kFrameP) {
      ++hdr.P;
    } else if (frame.type & kFrameAudio) {
      ++hdr.A;
    }
    hdr.event |= frame.event;
    hdr.hasAudio |= (frame.type & kFrameAudio) ? 1 : 0;
  }
  const CDataHdr& first = frames.front().hdr;
  const CDataHdr& last = frames.back().hdr;
  hdr.framerate = first.ips;
  hdr.start = static_cast<uint32_t>(first.timeSec);
  hdr.end = static_cast<uint32_t>(last.timeSec);
  hdr.startTs = static_cast<uint32_t>(first.ts);
  hdr.endTs = static_cast<uint32_t>(last.ts);
  hdr.size = static_cast<uint32_t>(image.bytes.size());
  hdr.offset = position;
  hdr.interval = static_cast<uint16_t>(hdr.I + hdr.P + hdr.B);
  hdr.completed = 1;
  hdr.ch = first.ch;
  hdr.res = first.res;
  std::memcpy(image.bytes.data(), &hdr, sizeof hdr);
  return image;
}

}  // namespace sample
