#pragma once
// One GOP image a carve found on a disk: where it lies, what its header says, and whether the disk's own
// lists reach it. Kept small: a carve holds one for every GOP of the disk.

#include <cstdint>
#include <string>

#include "recovery/GopRecogniser.h"

namespace orvanto::recovery {

enum class GopStatus : uint8_t {
  kIndexed,    // a used group's header counts its block, and the block's list names it: the viewer reaches it
  kRecovered,  // intact, but no list of the disk leads to it
  kDamaged,    // its header and frame headers hold, its bytes do not: left out
};

// "indexed", "recovered", "damaged".
const char* StatusName(GopStatus status);

struct FoundGop {
  int64_t diskOffset = 0;  // of the image, from the first byte of the disk or image file
  uint32_t group = 0;
  uint32_t offset = 0;     // of the image in its data block
  uint32_t size = 0;
  uint32_t start = 0;      // stored UTC seconds of the first and last frame
  uint32_t end = 0;
  uint8_t block = 0;
  uint8_t channel = 0;     // 0..15
  uint8_t frames = 0;
  GopStatus status = GopStatus::kRecovered;
  Damage damage = Damage::kNone;
  uint8_t damagedFrame = 0;

  std::string DamageReason() const { return DamageText(damage, damagedFrame); }
};

static_assert(sizeof(FoundGop) <= 40, "a carve keeps one of these per GOP of the disk");

}  // namespace orvanto::recovery
