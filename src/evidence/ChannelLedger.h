#pragma once
// The account of one channel's video frames in a range: how many, the first and last time, the gaps,
// the frames whose watermark fails and the frames whose time does not move forward. The evidence
// manifest and the integrity report print it.

#include <cstdint>
#include <vector>

#include "evidence/RangeReader.h"

namespace orvanto::evidence {

struct Gap {
  int64_t afterUs = 0;   // the last frame before the hole
  int64_t lengthUs = 0;  // from it to the next frame
};

struct ForgedFrame {
  int64_t timeUs = 0;
  FramePlace place;
};

class ChannelLedger {
 public:
  explicit ChannelLedger(int channel) : channel_(channel) {}

  // Accounts a video frame; other frames are not counted.
  void Add(const RangeFrame& frame);

  int Channel() const { return channel_; }
  uint64_t Frames() const { return frames_; }
  uint64_t Watermarked() const { return watermarked_; }
  int64_t FirstUs() const { return firstUs_; }
  int64_t LastUs() const { return lastUs_; }
  const std::vector<Gap>& Gaps() const { return gaps_; }
  const std::vector<ForgedFrame>& Forged() const { return forged_; }
  // Frames whose time is not after the frame before them.
  const std::vector<int64_t>& OutOfOrder() const { return outOfOrder_; }

 private:
  int channel_;
  uint64_t frames_ = 0;
  uint64_t watermarked_ = 0;
  int64_t firstUs_ = 0;
  int64_t lastUs_ = 0;
  std::vector<Gap> gaps_;
  std::vector<ForgedFrame> forged_;
  std::vector<int64_t> outOfOrder_;
};

}  // namespace orvanto::evidence
