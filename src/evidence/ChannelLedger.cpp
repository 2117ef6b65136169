/*
 * Accounts one channel's video frames as they arrive: each Add updates the count, the time span,
 * and the lists of gaps, out-of-order times and forged frames.
 */
#include "evidence/ChannelLedger.h"

#include "stream/FrameRate.h"

namespace orvanto::evidence {

void ChannelLedger::Add(const RangeFrame& frame) {
  if (!frame.video) {
    return;
  }
  if (frames_ == 0) {
    // The first frame sets both ends, so it can open no gap.
    firstUs_ = lastUs_ = frame.timeUs;
  } else if (frame.timeUs <= lastUs_) {
    // The frame is still counted, but lastUs_ stays put, so the next gap is measured from the
    // latest time seen.
    outOfOrder_.push_back(frame.timeUs);
  } else {
    // The gap threshold comes from the frame rate of the arriving frame.
    if (frame.timeUs - lastUs_ > stream::GapThresholdUs(frame.header.ips)) {
      gaps_.push_back({lastUs_, frame.timeUs - lastUs_});
    }
    lastUs_ = frame.timeUs;
  }
  ++frames_;
  if (frame.watermarked) {
    ++watermarked_;
  }
  if (frame.forged) {
    forged_.push_back({frame.timeUs, frame.place});
  }
}

}  // namespace orvanto::evidence
