/*
 * Keeps a GOP header's running totals as frames are added one at a time. The counts, time bounds
 * and size grow with each frame, while the channel, resolution and rate take the latest frame's
 * values.
 */
#include "stream/GopHeader.h"

#include "stream/GopHeaderPrint.h"

namespace orvanto::stream {

void GopHeader::update(const FrameHeader& hdr) {
  ch = hdr.ch;
  // A type with no I, P or audio bit is counted in no tally, but its size and times still count.
  if (hdr.type & kFrameI) {
    ++I;
  } else if (hdr.type & kFrameP) {
    ++P;
  } else if (hdr.type & kFrameAudio) {
    ++A;
  }
  // A zero start means it is not set yet, so the first frame with a nonzero time fills it. end
  // always follows the latest frame.
  if (start == 0) {
    start = static_cast<uint32_t>(hdr.timeSec);
  }
  end = static_cast<uint32_t>(hdr.timeSec);
  if (startTs == 0) {
    startTs = static_cast<uint32_t>(hdr.ts);
  }
  endTs = static_cast<uint32_t>(hdr.ts);
  size += hdr.size;
  res = hdr.res;
  framerate = hdr.ips;
  // interval is set again after every frame from the current counts.
  interval = static_cast<uint16_t>(videoCount());
}

int GopHeader::videoCount() const { return gop_hdr::VideoCount(*this); }
int GopHeader::frameCount() const { return gop_hdr::FrameCount(*this); }
void GopHeader::print() const { gop_hdr::Print("GopHeader::print", *this); }

}  // namespace orvanto::stream
