#pragma once
// The times a channel's pictures take in its evidence file, one GOP after another. Each picture is
// shown at the stored time the pairing rule gives it (media::PictureTimes: with B-frames the picture
// shown k-th takes the k-th smallest stored time of its GOP), in whole milliseconds from the file's first
// frame as the containers count; a time that does not move past the picture before it is moved 1 ms
// after it (retimed). Frames are decoded in stored order: their decoding times rise in that order and
// lie as many pictures back as the GOP reorders (its depth), so that no picture is shown before it is
// decoded. Without B-frames both times are the stored time.

#include <cstdint>
#include <span>
#include <vector>

#include "media/PictureTimes.h"

namespace orvanto::evidence {

class VideoTimeline {
 public:
  explicit VideoTimeline(int64_t originUs) : originUs_(originUs) {}

  struct Stamp {
    int64_t ptsMs = 0;  // shown
    int64_t dtsMs = 0;  // decoded
  };
  struct Shown {
    int64_t ptsMs = 0;
    media::PictureTimes::Frame frame;  // whose time the picture takes
    bool retimed = false;
  };
  struct Gop {
    std::vector<Stamp> stamps;  // per frame, in stored order
    std::vector<Shown> shown;   // per picture, in presentation order
  };

  // A GOP's video frames in stored order, and each one's picture order count (rising in presentation
  // order; frames of equal counts keep their stored order).
  Gop Place(std::span<const media::PictureTimes::Frame> frames, std::span<const int> order);

 private:
  int64_t Ms(int64_t us) const;

  const int64_t originUs_;
  int64_t lastPtsMs_ = INT64_MIN;
  int64_t lastDtsMs_ = INT64_MIN;
};

}  // namespace orvanto::evidence
