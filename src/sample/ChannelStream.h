#pragma once
// One channel of a sample recording: turns the channel's planned GOPs, in order, into frames with
// payloads of the chosen stream family: drawn pictures (or a wrapped stream's access units) and the
// channel's tone.

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/G726Encoder.h"
#include "codec/ImaAdpcm.h"
#include "sample/AccessUnits.h"
#include "sample/GopImage.h"
#include "sample/GopPlan.h"
#include "sample/H264SliceWriter.h"
#include "sample/Picture.h"
#include "sample/SampleOptions.h"
#include "sample/ToneGenerator.h"

namespace orvanto::sample {

class ChannelStream {
 public:
  // wrapped: the access units every channel shows instead of drawn pictures, or null. The options
  // and the access units must outlive the stream.
  ChannelStream(int channel, const SampleOptions& options, const std::vector<AccessUnit>* wrapped);

  std::vector<SampleFrame> MakeGop(const PlannedGop& gop);

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::vector<uint8_t> Video(const PlannedFrame& frame);
  std::vector<uint8_t> Sound(int64_t segmentStartUs, int64_t frameEndUs);
  std::vector<uint8_t> Payload(const PlannedFrame& frame, std::vector<uint8_t> sound);

  int channel_;
  const SampleOptions& options_;
  const std::vector<AccessUnit>* wrapped_;
  int width_ = 0;
  int height_ = 0;
  int32_t tz_ = 0;
  std::optional<H264SliceWriter> writer_;
  Picture picture_;
  ToneGenerator tone_;
  codec::G726Encoder g726_;
  codec::ImaAdpcm::Encoder ima_;
  int64_t soundSegment_ = -1;  // segment whose sound has been sent so far
  int64_t soundUnitsSent_ = 0;
  uint32_t framesWritten_ = 0;
};

}  // namespace orvanto::sample
