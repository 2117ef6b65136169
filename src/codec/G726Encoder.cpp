/*
 * Encodes one block by running the 128 samples in order through the adaptive state kept between
 * calls, then packing the 3-bit codes eight to three bytes.
 */
#include "codec/G726Encoder.h"

#include <array>

#include "codec/G726Packing.h"

namespace orvanto::codec {

static_assert(g726::ByteCount(G726Encoder::kBlockSamples) == G726Encoder::kBlockBytes);

void G726Encoder::EncodeBlock(std::span<const int16_t, kBlockSamples> samples,
                              std::span<uint8_t, kBlockBytes> block) {
  std::array<uint8_t, kBlockSamples> codes{};
  for (int i = 0; i < kBlockSamples; ++i) codes[i] = adpcm_.Encode(samples[i]);
  g726::PackCodes(codes, block);
}

}  // namespace orvanto::codec
