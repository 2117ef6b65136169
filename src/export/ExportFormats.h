#pragma once
// What an export takes from the shown stream: the frame rate of its rate code and the sound format of
// its stream code (codec).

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

// Frames per second of a rate code: 0 → 30, 1 → 15, 2 → 7.5, 3 → 4.23, 4 → 2, 5 → 1.03, 20 → 25,
// 21 → 12.5, 22 → 6.25, 23 → 3.125, 24 → 2.083, 25 → 1; any other code → 30.
double FramesPerSecondForRateCode(uint8_t rateCode);

// Stream code 2: IMA ADPCM, 16-byte blocks, 7,907 samples/s, mono. Stream code 5: 16-bit PCM at
// 16,000 samples/s, mono (the decoded G.726 sound). Any other: all zero.
AudioFormat AudioFormatForStreamCode(uint16_t streamCode);

}  // namespace orvanto::exporting
