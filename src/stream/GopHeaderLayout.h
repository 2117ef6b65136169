/*
 * Lays out the 52-byte GOP header byte by byte, and checks the offsets at compile time. Both the
 * in-memory header and the first 52 bytes of the stored version 4 header use this layout, so
 * either one can be copied straight to or from bytes.
 */
#pragma once
// The 52-byte GOP header layout shared by the in-memory header and the first 52 bytes of the stored
// version 4 header.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace orvanto::stream {

// The fields hold no padding: each one sits at the offset checked below, and the little-endian
// check in FrameHeader.h applies to them as well.
struct GopHeaderLayout {
  uint16_t event = 0;
  uint16_t framerate = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t startTs = 0;
  uint32_t endTs = 0;
  // These are per-type frame tallies. GopHeader::update adds to I, P and A, and leaves B as it is.
  uint8_t I = 0;
  uint8_t P = 0;
  uint8_t B = 0;
  uint8_t A = 0;
  // The image's byte size, header area included. A new GopHeader starts it at kPayloadStart.
  uint32_t size = 0;
  uint32_t diskNo = 0;
  uint32_t blkGrpNo = 0;
  uint32_t blkNo = 0;
  uint32_t offset = 0;
  // The video count so far, which GopHeader::update refreshes after each frame.
  uint16_t interval = 0;
  uint8_t completed = 0;
  uint8_t hasAudio = 0;
  // ch and res come after the 16-bit fields here, while the version 3 record puts them first. For
  // that reason the two versions are converted field by field, never copied as a block.
  uint8_t ch = 0;
  uint8_t res = 0;
  uint8_t reserved[2] = {};
};

// The version 4 record is built on this layout and the 460 unread bytes follow it, so a change in
// size here breaks the 512-byte check in DBGopHdr.h.
static_assert(sizeof(GopHeaderLayout) == 52 && std::is_trivially_copyable_v<GopHeaderLayout>);
static_assert(offsetof(GopHeaderLayout, start) == 4 && offsetof(GopHeaderLayout, startTs) == 12);
static_assert(offsetof(GopHeaderLayout, endTs) == 16 && offsetof(GopHeaderLayout, I) == 20);
static_assert(offsetof(GopHeaderLayout, A) == 23 && offsetof(GopHeaderLayout, size) == 24);
static_assert(offsetof(GopHeaderLayout, diskNo) == 28 && offsetof(GopHeaderLayout, offset) == 40);
static_assert(offsetof(GopHeaderLayout, interval) == 44 && offsetof(GopHeaderLayout, completed) == 46);
static_assert(offsetof(GopHeaderLayout, ch) == 48 && offsetof(GopHeaderLayout, res) == 49);
static_assert(offsetof(GopHeaderLayout, reserved) == 50);

}  // namespace orvanto::stream
