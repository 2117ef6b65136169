#pragma once
// Packing of 3-bit G.726 codes, eight to three bytes: the 24 bits b0 + 256*b1 + 65536*b2 hold the
// eight codes, the first in the least significant bits.

#include <cstdint>
#include <span>

namespace orvanto::codec {

namespace g726 {

// Codes held entirely by `bytes` bytes: a last group of one byte holds two codes, of two bytes five.
constexpr int CodeCount(int bytes) { return bytes / 3 * 8 + (bytes % 3) * 8 / 3; }
// Bytes needed to hold `codes` codes.
constexpr int ByteCount(int codes) { return (codes * 3 + 7) / 8; }

// Unpacks CodeCount(in.size()) codes into the front of out; returns the count, or -1 (nothing written)
// when out is too small.
int UnpackCodes(std::span<const uint8_t> in, std::span<uint8_t> out);
// Packs the low 3 bits of each code into ByteCount(codes.size()) bytes at the front of out; returns that
// byte count, or -1 (nothing written) when out is too small.
int PackCodes(std::span<const uint8_t> codes, std::span<uint8_t> out);

}  // namespace g726

}  // namespace orvanto::codec
