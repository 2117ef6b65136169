#include "sample/ToneGenerator.h"

#include <cmath>
#include <numbers>

namespace orvanto::sample {

double ToneFrequency(int channel) { return 400.0 + 100.0 * channel; }

void ToneGenerator::Fill(std::span<int16_t> samples) {
  for (int16_t& sample : samples) {
    // The phase is taken modulo one period so that long streams keep full precision.
    const double cycles = std::fmod(double(position_++) * frequency_ / sampleRate_, 1.0);
    sample = static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * std::numbers::pi * cycles)));
  }
}

}  // namespace orvanto::sample
