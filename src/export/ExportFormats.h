#pragma once
// What an export takes from the shown stream: the sound format of its stream code (codec). The frame
// rate of its rate code is stream::FramesPerSecond.

#include <cstdint>

namespace orvanto::exporting {

// The audio stream of an export. All zero for a stream without a sound format we can declare.
struct AudioFormat {
  uint16_t blockBytes = 0;  // bytes per block (and per sample for the stream header)
  uint32_t rate = 0;        // samples per second
  uint16_t channels = 0;
  uint16_t formatTag = 0;  // 17: IMA ADPCM, 1: PCM, 0: none

  // A format a reader can take: an export without one has no audio stream.
  bool Declared() const { return formatTag != 0 && blockBytes != 0 && rate != 0 && channels != 0; }
};

// Stream codes 0 and 2 (one family): IMA ADPCM, 16-byte blocks, 7,907 samples/s, mono. Stream code 5:
// 16-bit PCM at 16,000 samples/s, mono (the decoded G.726 sound). Any other: all zero.
AudioFormat AudioFormatForStreamCode(uint16_t streamCode);

}  // namespace orvanto::exporting
