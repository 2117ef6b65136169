// The times the evidence files give their pictures: shown at the stored times by the pairing rule,
// decoded in stored order never after they are shown.

#include "evidence/VideoTimeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanto::evidence {

namespace {

constexpr int64_t kOriginUs = int64_t{1000} * 1000000;

std::vector<media::PictureTimes::Frame> Frames(const std::vector<int64_t>& storedMs) {
  std::vector<media::PictureTimes::Frame> frames;
  for (const int64_t ms : storedMs) {
    stream::FrameHeader h;
    h.timeSec = static_cast<int32_t>((kOriginUs / 1000 + ms) / 1000);
    h.timeUsec = static_cast<int32_t>((kOriginUs / 1000 + ms) % 1000 * 1000);
    frames.push_back({h, false});
  }
  return frames;
}

struct Case {
  const char* name;
  std::vector<int64_t> stored;  // ms from the origin, stored order
  std::vector<int> order;       // picture order counts
  std::vector<int64_t> pts;     // per frame, stored order
  std::vector<int64_t> dts;
  size_t retimed;
};

class VideoTimelineTest : public ::testing::TestWithParam<Case> {};

TEST_P(VideoTimelineTest, PresentationAndDecodingTimes) {
  const Case& c = GetParam();
  VideoTimeline timeline(kOriginUs);
  const VideoTimeline::Gop gop = timeline.Place(Frames(c.stored), c.order);
  std::vector<int64_t> pts;
  std::vector<int64_t> dts;
  for (const VideoTimeline::Stamp& s : gop.stamps) {
    pts.push_back(s.ptsMs);
    dts.push_back(s.dtsMs);
  }
  EXPECT_EQ(pts, c.pts);
  EXPECT_EQ(dts, c.dts);
  size_t retimed = 0;
  for (size_t k = 0; k < gop.shown.size(); ++k) {
    retimed += gop.shown[k].retimed;
    if (k > 0) {
      EXPECT_GT(gop.shown[k].ptsMs, gop.shown[k - 1].ptsMs);
    }
  }
  EXPECT_EQ(retimed, c.retimed);
}

INSTANTIATE_TEST_SUITE_P(
    Gops, VideoTimelineTest,
    ::testing::Values(
        // Shown as stored: both times are the stored time.
        Case{"NoBFrames", {0, 33, 66}, {0, 2, 4}, {0, 33, 66}, {0, 33, 66}, 0},
        // I P B B: the B pictures take the 2nd and 3rd times, the P picture the 4th; decoding runs one
        // picture ahead, so the first frame is decoded 1 ms before the file's first picture.
        Case{"OneBehind", {0, 33, 66, 100}, {0, 6, 2, 4}, {0, 100, 33, 66}, {-1, 0, 33, 66}, 0},
        // A pyramid: a picture shown two places before its frame.
        Case{"Pyramid", {0, 33, 66, 100, 133}, {0, 8, 4, 2, 6}, {0, 133, 66, 33, 100}, {-2, -1, 0, 33, 66}, 0},
        // Equal stored times: each picture 1 ms after the one before.
        Case{"EqualTimes", {0, 0, 33}, {0, 2, 4}, {0, 1, 33}, {0, 1, 33}, 1}),
    [](const auto& param) { return std::string(param.param.name); });

// The next GOP's decoding times rise on from the last one's, also where it starts reordered.
TEST(VideoTimelineTest, DecodingTimesRiseAcrossGops) {
  VideoTimeline timeline(kOriginUs);
  const VideoTimeline::Gop first = timeline.Place(Frames({0, 33}), std::vector<int>{0, 2});
  const VideoTimeline::Gop second = timeline.Place(Frames({34, 66, 100}), std::vector<int>{0, 4, 2});
  EXPECT_EQ(first.stamps.back().dtsMs, 33);
  EXPECT_EQ(second.stamps[0].dtsMs, 34);  // would be 33 one picture back
  EXPECT_LT(second.stamps[0].dtsMs, second.stamps[1].dtsMs);
  for (const VideoTimeline::Stamp& s : second.stamps) EXPECT_LE(s.dtsMs, s.ptsMs);
}

}  // namespace

}  // namespace orvanto::evidence
