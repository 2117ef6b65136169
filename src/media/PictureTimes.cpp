/*
 * Keeps waiting_ sorted by time with a binary-search insert, so Next only takes the front. Frames
 * with equal times keep their arrival order.
 */
#include "media/PictureTimes.h"

#include <algorithm>

namespace orvanto::media {

void PictureTimes::Add(const stream::FrameHeader& header, bool forged) {
  // upper_bound places the new frame after all frames of the same time.
  const auto after = std::upper_bound(waiting_.begin(), waiting_.end(), header,
                                      [](const stream::FrameHeader& h, const Frame& f) { return h.time() < f.header.time(); });
  waiting_.insert(after, Frame{header, forged});
}

std::optional<PictureTimes::Frame> PictureTimes::Next() {
  if (waiting_.empty()) {
    return std::nullopt;
  }
  Frame first = waiting_.front();
  waiting_.erase(waiting_.begin());
  return first;
}

}  // namespace orvanto::media
