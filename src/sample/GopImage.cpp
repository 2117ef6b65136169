/*
 * Lays out a version 4 GOP image: sizes a zeroed buffer, then one pass sets each frame's size and
 * offset, copies its stored header into its slot and its payload after the previous one, and
 * counts frame types and events. The GOP header, summed from the frames and the first and last of
 * them, is copied to the front last. The frames are changed in place (size and offset), which is
 * why the span is not const.
 */
#include "sample/GopImage.h"

#include <cassert>
#include <cstring>

#include "stream/GopLayout.h"

namespace orvanto::sample {

GopImage BuildVersion4GopImage(std::span<SampleFrame> frames, uint32_t position) {
  // Precondition: at least one frame and no more than the slot count.
  assert(!frames.empty() && frames.size() <= stream::gop_layout::kSlots);
  GopImage image;
  stream::v4::DBGopHdr& hdr = image.hdr;
  size_t payloadBytes = 0;
  for (const SampleFrame& frame : frames) {
    payloadBytes += frame.payload.size();
  }
  // Zero-filled, so unused slots and the padding of each slot and of the header stay zero.
  image.bytes.assign(stream::gop_layout::kV4PayloadStart + payloadBytes, 0);

  uint32_t at = stream::gop_layout::kV4PayloadStart;
  for (size_t i = 0; i < frames.size(); ++i) {
    stream::FrameHeader& frame = frames[i].hdr;
    frame.size = static_cast<uint32_t>(frames[i].payload.size());
    // Offsets count from the image's start; the first payload sits at kV4PayloadStart.
    frame.offset = static_cast<int32_t>(at);
    const stream::DBDataHdr stored = frame.toStored();
    // Slot i starts at the header size plus i slot sizes.
    std::memcpy(&image.bytes[stream::gop_layout::kV4HeaderSize + i * stream::gop_layout::kV4SlotSize], &stored, sizeof stored);
    std::memcpy(&image.bytes[at], frames[i].payload.data(), frame.size);
    at += frame.size;

    if (frame.type & stream::kFrameI) {
      ++hdr.I;
    } else if (frame.type & stream::kFrameP) {
      ++hdr.P;
    } else if (frame.type & stream::kFrameAudio) {
      ++hdr.A;
    }
    hdr.event |= frame.event;
    hdr.hasAudio |= (frame.type & stream::kFrameAudio) ? 1 : 0;
  }
  const stream::FrameHeader& first = frames.front().hdr;
  const stream::FrameHeader& last = frames.back().hdr;
  hdr.framerate = first.ips;
  hdr.start = static_cast<uint32_t>(first.timeSec);
  hdr.end = static_cast<uint32_t>(last.timeSec);
  hdr.startTs = static_cast<uint32_t>(first.ts);
  hdr.endTs = static_cast<uint32_t>(last.ts);
  hdr.size = static_cast<uint32_t>(image.bytes.size());
  hdr.offset = position;
  // B is never counted here, so it adds whatever the header starts with.
  hdr.interval = static_cast<uint16_t>(hdr.I + hdr.P + hdr.B);
  hdr.completed = 1;
  hdr.ch = first.ch;
  hdr.res = first.res;
  // Copied last so the bytes hold every field set above.
  std::memcpy(image.bytes.data(), &hdr, sizeof hdr);
  return image;
}

}  // namespace orvanto::sample
