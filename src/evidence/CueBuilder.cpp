/*
 * Builds cues from video frames taken in time order. Add keeps one open cue and, when the text
 * changes or a gap appears, closes it and returns it before opening the next. Finish closes the
 * last one. The rate of the previous frame sets both the gap test and how long a closing cue
 * lasts.
 */
#include "evidence/CueBuilder.h"

#include <utility>

#include "display/PictureTexts.h"
#include "stream/FrameRate.h"

namespace orvanto::evidence {

std::string CueBuilder::TextOf(const stream::FrameHeader& h, bool forged, bool restrictedLabels) {
  std::string text = display::PictureTimeText(h.timeSec);
  if (const std::string_view label = display::EventLabelText(h.event, restrictedLabels); !label.empty()) {
    text.append(" ").append(label);
  }
  if (forged) {
    text += "\nForged";
  }
  return text;
}

std::optional<Cue> CueBuilder::Add(const stream::FrameHeader& h, int64_t timeUs, bool forged) {
  std::string text = TextOf(h, forged, restrictedLabels_);
  std::optional<Cue> closed;
  if (open_) {
    // The gap is judged with the previous frame's rate, since it tells how soon that frame's
    // successor was due.
    const bool gap = timeUs - lastUs_ > stream::GapThresholdUs(lastRate_);
    if (gap || text != open_->text) {
      // At a gap the cue ends one frame interval after its last frame: with a 40000 µs interval
      // and a last frame at 5000000 µs, it ends at 5040000 µs. Otherwise it ends where the new
      // frame starts.
      open_->endUs = gap ? lastUs_ + stream::FrameIntervalUs(lastRate_) : timeUs;
      closed = std::exchange(open_, std::nullopt);
    }
  }
  if (!open_) {
    // endUs stays 0 until the cue is closed.
    open_ = Cue{timeUs, 0, std::move(text)};
  }
  lastUs_ = timeUs;
  lastRate_ = h.ips;
  return closed;
}

std::optional<Cue> CueBuilder::Finish() {
  if (open_) {
    open_->endUs = lastUs_ + stream::FrameIntervalUs(lastRate_);
  }
  return std::exchange(open_, std::nullopt);
}

}  // namespace orvanto::evidence
