#pragma once
// A steady sine tone as signed 16-bit samples, continuous in phase from one call to the next.

#include <cstdint>
#include <span>

namespace orvanto::sample {

// The pitch a channel's sound is given: 400 Hz for channel 0, 100 Hz higher for each next channel.
double ToneFrequency(int channel);

class ToneGenerator {
 public:
  static constexpr int16_t kAmplitude = 8000;

  ToneGenerator(double frequency, int sampleRate) : frequency_(frequency), sampleRate_(sampleRate) {}
  void Fill(std::span<int16_t> samples);

 private:
  double frequency_;
  int sampleRate_;
  uint64_t position_ = 0;  // samples produced so far
};

}  // namespace orvanto::sample
