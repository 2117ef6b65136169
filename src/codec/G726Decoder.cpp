#include "codec/G726Decoder.h"

#include <algorithm>
#include <span>

#include "codec/G726Packing.h"

namespace orvanto::codec {

static_assert(g726::CodeCount(G726Decoder::kBlockBytes) == G726Decoder::kBlockSamples);

G726Decoder::G726Decoder() : codes_(std::make_unique<uint8_t[]>(kBlockSamples)) {}

G726Decoder::~G726Decoder() = default;

int G726Decoder::DecodeBuffer(const uint8_t* in, int n, int16_t* out, int capacity) {
  if (n < 0) return -1;
  const int count = g726::CodeCount(n);
  if (out == nullptr) return count;
  if (capacity < count || (in == nullptr && n > 0)) return -1;

  // A block is a whole number of 3-byte groups, so block-wise unpacking yields the same codes as one pass.
  const std::span<uint8_t> codeBuffer(codes_.get(), kBlockSamples);
  int done = 0;
  for (int offset = 0; offset < n; offset += kBlockBytes) {
    const int bytes = std::min(kBlockBytes, n - offset);
    const int codes = g726::UnpackCodes(std::span(in + offset, bytes), codeBuffer);
    for (int i = 0; i < codes; ++i) out[done++] = adpcm_.Decode(codeBuffer[i]);
  }
  return count;
}

}  // namespace orvanto::codec
