#pragma once
// Where the parts of a GOP image lie, in memory (Gop) and in the two stored versions.

#include <cstdint>

namespace orvanto::stream {

namespace gop_layout {

inline constexpr uint32_t kSlots = 30;       // frame header slots of every GOP image
inline constexpr uint32_t kMaxVideo = 30;    // video frames a GOP may hold

// Gop in memory, and the version 3 stored image (same places).
inline constexpr uint32_t kHeaderSize = 52;
inline constexpr uint32_t kSlotSize = 40;
inline constexpr uint32_t kPayloadStart = kHeaderSize + kSlots * kSlotSize;  // 1252

// Version 4 stored image.
inline constexpr uint32_t kV4HeaderSize = 512;
inline constexpr uint32_t kV4SlotSize = 512;
inline constexpr uint32_t kV4PayloadStart = kV4HeaderSize + kSlots * kV4SlotSize;  // 15872

static_assert(kPayloadStart == 1252 && kV4PayloadStart == 15872);

}  // namespace gop_layout

}  // namespace orvanto::stream
