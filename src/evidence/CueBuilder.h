#pragma once
// The subtitle cues that carry the recorder's data beside the pictures: the local date-time as the
// panes show it, the frame's event label, and "Forged" under every frame whose watermark fails.
// Consecutive frames with the same text share one cue, so there is a cue per second at least. A cue
// ends where the next one begins, or one frame time after its last frame at a gap and at the end.

#include <cstdint>
#include <optional>
#include <string>

#include "stream/FrameHeader.h"

namespace orvanto::evidence {

struct Cue {
  int64_t startUs = 0;
  int64_t endUs = 0;
  std::string text;  // lines joined by '\n'
};

class CueBuilder {
 public:
  explicit CueBuilder(bool restrictedLabels) : restrictedLabels_(restrictedLabels) {}

  // A video frame shown from timeUs on (after every earlier one); returns the cue it closes, if any.
  std::optional<Cue> Add(const stream::FrameHeader& h, int64_t timeUs, bool forged);
  // The last cue, closed.
  std::optional<Cue> Finish();

  // "YYYY-MM-DD HH:MM:SS Label", and "Forged" on a second line.
  static std::string TextOf(const stream::FrameHeader& h, bool forged, bool restrictedLabels);

 private:
  const bool restrictedLabels_;
  std::optional<Cue> open_;
  int64_t lastUs_ = 0;
  uint8_t lastRate_ = 0;
};

}  // namespace orvanto::evidence
