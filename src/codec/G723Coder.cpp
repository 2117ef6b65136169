#include "codec/G723Coder.h"

#include <algorithm>
#include <span>

#include "codec/G726Packing.h"

static_assert(g726::CodeCount(CG723Coder::kBlockBytes) == CG723Coder::kBlockSamples);

CG723Coder::CG723Coder() : codes_(std::make_unique<uint8_t[]>(kBlockSamples)) {}

CG723Coder::~CG723Coder() = default;

int CG723Coder::DecodeBuffer(const uint8_t* in, int n, int16_t* out, int capacity) {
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
