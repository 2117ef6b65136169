#pragma once
// Recognises the stored GOP images of a data block by their structure alone, never by a list that names
// them: a GOP header whose fields are in range, frame headers that agree with it, payload sizes that add
// up to the image, and the H.264 start code where each video frame's picture begins. A place whose header
// and frame headers hold but whose payloads do not (a GOP the recorder was writing when the power went,
// half new and half old bytes) is a damaged GOP; anything else is no GOP at all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "recdb/Version.h"

namespace orvanto::recovery {

enum class Verdict : uint8_t { kNone, kGop, kDamaged };

// What is wrong with a damaged GOP.
enum class Damage : uint8_t {
  kNone,
  kPastBlockEnd,  // its image runs past the end of its data block
  kCutOff,        // the disk ends inside it
  kNoLayout,      // a frame's codec has no known payload layout
  kNoStartCode,   // a video frame's picture does not begin with an H.264 start code
};

// What lies at a place: the verdict, and for a GOP (damaged or not) what its header says.
struct Recognised {
  Verdict verdict = Verdict::kNone;
  Damage damage = Damage::kNone;
  uint8_t damagedFrame = 0;  // the frame the damage was found in
  uint8_t channel = 0;
  uint8_t frames = 0;
  uint32_t size = 0;
  uint32_t start = 0;
  uint32_t end = 0;
};

// Words for a damage; those found in a frame name it ("frame 3 holds no H.264 start code ...").
std::string DamageText(Damage damage, int frame);

template <class Tr>
class GopRecogniser {
 public:
  // The first place at or after `from` where a GOP header could begin (its size field is in range), or
  // block.size() when there is none. Runs over zero bytes quickly.
  static size_t NextCandidate(std::span<const uint8_t> block, size_t from);

  // Judges the bytes at a place. `at` holds what was read from the place on; `toBlockEnd` is how far the
  // block reaches from there (more than at.size() where the disk ends inside the block).
  static Recognised At(std::span<const uint8_t> at, uint64_t toBlockEnd);
};

extern template class GopRecogniser<recdb::V4>;
extern template class GopRecogniser<recdb::V3>;

}  // namespace orvanto::recovery
