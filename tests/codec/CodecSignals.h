#pragma once
// Test signals for the audio codecs: a sine tone and reproducible white noise.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace orvanto::codec {

namespace codec_test {

inline std::vector<int16_t> Tone(int samples, double frequency, double rate, double amplitude) {
  std::vector<int16_t> out(samples);
  for (int i = 0; i < samples; ++i)
    out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
  return out;
}

inline std::vector<int16_t> Noise(int samples, int amplitude, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> distribution(-amplitude, amplitude);
  std::vector<int16_t> out(samples);
  for (int16_t& s : out) s = static_cast<int16_t>(distribution(generator));
  return out;
}

// Signal-to-noise ratio of decoded against original, in dB.
inline double SnrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
  double signal = 0;
  double noise = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    signal += static_cast<double>(original[i]) * original[i];
    const double e = static_cast<double>(original[i]) - decoded[i];
    noise += e * e;
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

}  // namespace codec_test

}  // namespace orvanto::codec
