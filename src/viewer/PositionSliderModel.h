#pragma once
// The model of the position slider: range, position, the base time of position 0, and whether the user
// is dragging the thumb (then the clock does not move it). UI thread only.

#include <cstdint>

#include "foundation/DateTime.h"

namespace orvanto::viewer {

class PositionSliderModel {
 public:
  void SetRange(int min, int max) {
    min_ = min;
    max_ = max;
    if (pos_ < min_) pos_ = min_;
    if (pos_ > max_) pos_ = max_;
  }
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetPos(int pos) { pos_ = pos < min_ ? min_ : (pos > max_ ? max_ : pos); }
  // Moves the thumb unless the user holds it.
  void SetPosIfIdle(int pos) {
    if (!dragging_) SetPos(pos);
  }
  int Pos() const { return pos_; }
  void SetBaseTime(int32_t seconds) { baseTime_ = seconds; }
  int32_t BaseTime() const { return baseTime_; }
  // The range does not lie within one local day: its times are shown with their dates.
  bool SpansDays() const {
    return !foundation::DateTime(baseTime_, 0).SameDay(foundation::DateTime(baseTime_ + max_, 0), false);
  }
  void SetDragging(bool on) { dragging_ = on; }
  bool Dragging() const { return dragging_; }

 private:
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int32_t baseTime_ = 0;
  bool dragging_ = false;
};

}  // namespace orvanto::viewer
