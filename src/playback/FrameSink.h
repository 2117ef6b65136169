#pragma once
// What a running export is fed by the frame presenter: each presented frame of the exported channel,
// with the video as the decoder got it and the frame's stored sound, so nothing is decoded twice.

#include <cstdint>
#include <span>

#include "stream/FrameHeader.h"

namespace orvanto::playback {

struct PresentedFrame {
  const stream::FrameHeader& header;
  bool keyFrame = false;
  // The H.264 access unit: codec 5 key frames with their parameter sets, codec 0/2 without the prefix
  // word and the watermark.
  std::span<const uint8_t> video;
  // The stored sound: codec 5 48-byte G.726 blocks (only while playing forward at x1), codec 0/2 16-byte
  // IMA ADPCM blocks. Empty when the frame has none.
  std::span<const uint8_t> sound;
};

// Called on the tick thread; Start and stop of the export come from another thread, so an
// implementation guards itself.
class FrameSink {
 public:
  // The sink records this channel.
  virtual bool Accepts(int channel) const = 0;
  // Called after the frame's picture was decoded (codec 5) or tried (codec 0/2).
  virtual void Write(const PresentedFrame& frame) = 0;
  // A codec 5 stream changed its picture size or rate code (before the frame of the new format).
  virtual void FormatChanged() = 0;

 protected:
  ~FrameSink() = default;
};

}  // namespace orvanto::playback
