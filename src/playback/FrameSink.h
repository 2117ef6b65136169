#pragma once
// What a running export is fed by the frame presenter: each presented frame of the exported channel,
// with the video as the decoder got it and the frame's sound, so nothing is decoded twice.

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
  // The sound in chunks of soundChunkBytes: codec 5 decoded to 16-bit samples (128 per G.726 block),
  // codec 0/2 as the stored 16-byte IMA ADPCM blocks. Empty when the frame has none.
  std::span<const uint8_t> sound;
  uint32_t soundChunkBytes = 0;
};

class FrameSink {
 public:
  // The sink records this channel.
  virtual bool Accepts(int channel) const = 0;
  // Called after the frame's picture was decoded (codec 5) or tried (codec 0/2).
  virtual void Write(const PresentedFrame& frame) = 0;
  // A codec 5 stream changed its picture size or rate code.
  virtual void FormatChanged() = 0;

 protected:
  ~FrameSink() = default;
};

}  // namespace orvanto::playback
