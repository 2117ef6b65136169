#include "evidence/VideoTimeline.h"

#include <algorithm>
#include <numeric>

namespace orvanto::evidence {

// Rounded down also below zero.
int64_t VideoTimeline::Ms(int64_t us) const {
  const int64_t d = us - originUs_;
  return d >= 0 ? d / 1000 : -((-d + 999) / 1000);
}

VideoTimeline::Gop VideoTimeline::Place(std::span<const media::PictureTimes::Frame> frames, std::span<const int> order) {
  const size_t n = std::min(frames.size(), order.size());
  std::vector<size_t> shownOrder(n);  // stored index of the k-th picture shown
  std::iota(shownOrder.begin(), shownOrder.end(), size_t{0});
  std::stable_sort(shownOrder.begin(), shownOrder.end(), [&](size_t a, size_t b) { return order[a] < order[b]; });

  media::PictureTimes times;
  for (size_t i = 0; i < n; ++i) {
    times.Add(frames[i].header, frames[i].forged);
  }
  Gop gop;
  gop.stamps.resize(n);
  size_t depth = 0;  // how many places the GOP moves a picture ahead of its frame
  for (size_t k = 0; k < n; ++k) {
    Shown shown{0, *times.Next(), false};
    shown.ptsMs = Ms(int64_t{shown.frame.header.timeSec} * 1000000 + shown.frame.header.timeUsec);
    if (shown.ptsMs <= lastPtsMs_) {
      shown.ptsMs = lastPtsMs_ + 1;
      shown.retimed = true;
    }
    lastPtsMs_ = shown.ptsMs;
    gop.stamps[shownOrder[k]].ptsMs = shown.ptsMs;
    gop.shown.push_back(shown);
    depth = std::max(depth, shownOrder[k] > k ? shownOrder[k] - k : 0);
  }
  // Frame i is decoded at the time of the picture shown `depth` places before it: never after its own
  // picture, since no frame's picture is shown more than `depth` places early.
  for (size_t i = 0; i < n; ++i) {
    const int64_t before = i >= depth ? gop.shown[i - depth].ptsMs : gop.shown.front().ptsMs - int64_t(depth - i);
    Stamp& stamp = gop.stamps[i];
    stamp.dtsMs = std::max(before, lastDtsMs_ + 1);
    stamp.ptsMs = std::max(stamp.ptsMs, stamp.dtsMs);
    lastDtsMs_ = stamp.dtsMs;
  }
  return gop;
}

}  // namespace orvanto::evidence
