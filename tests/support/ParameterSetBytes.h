#pragma once
// The fixed parameter-set pair for a picture size, as the decode path puts it in front of key frames.

#include <array>
#include <cstdint>
#include <vector>

#include "codec/H264BitStream.h"
#include "codec/ParameterSets.h"

namespace orvanto::test {

inline std::vector<uint8_t> ParameterSetBytes(int width, int height) {
  std::array<uint8_t, codec::H264BitStream::kBufferBytes> sets{};
  int length = 0;
  codec::ParameterSets().MakeHeaders(width, height, sets.data(), length);
  return {sets.begin(), sets.begin() + length};
}

}  // namespace orvanto::test
