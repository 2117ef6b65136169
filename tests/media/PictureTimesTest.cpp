#include "media/PictureTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanto::media {

namespace {

stream::FrameHeader At(int32_t ms) {
  stream::FrameHeader h;
  h.timeSec = 1000 + ms / 1000;
  h.timeUsec = (ms % 1000) * 1000;
  h.frameIdx = static_cast<uint16_t>(ms);  // tells equal times apart
  return h;
}

// How a decoder meets the times: frames go in, pictures come out after `delay` more frames, and the
// rest when the GOP is drained.
struct Case {
  const char* name;
  std::vector<int32_t> stored;  // each frame's stored time (ms), in stored order
  size_t delay;
  std::vector<int32_t> shown;   // the time each picture takes, in the order they come out
};

class PictureTimesTest : public ::testing::TestWithParam<Case> {};

TEST_P(PictureTimesTest, EachPictureTakesTheNextSmallestStoredTime) {
  const Case& c = GetParam();
  PictureTimes times;
  std::vector<int32_t> shown;
  const auto take = [&] {
    const std::optional<PictureTimes::Frame> frame = times.Next();
    ASSERT_TRUE(frame.has_value());
    shown.push_back((frame->header.timeSec - 1000) * 1000 + frame->header.timeUsec / 1000);
  };
  for (size_t i = 0; i < c.stored.size(); ++i) {
    times.Add(At(c.stored[i]));
    if (i >= c.delay) take();
  }
  while (times.Waiting() > 0) take();
  EXPECT_EQ(shown, c.shown);
  EXPECT_FALSE(times.Next().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Gops, PictureTimesTest,
    ::testing::Values(
        // Without B-frames every picture comes with its own frame.
        Case{"NoReordering", {0, 33, 66, 100}, 0, {0, 33, 66, 100}},
        // With B-frames the pictures come later and in another order than their frames, but the
        // recorder stamped the frames in stored order: the k-th picture takes the k-th time.
        Case{"TwoFramesLate", {0, 33, 66, 100, 133, 166}, 2, {0, 33, 66, 100, 133, 166}},
        // A GOP whose times do not rise in stored order, all known before the first picture.
        Case{"TimesOutOfOrderKnownFirst", {66, 0, 33}, 3, {0, 33, 66}},
        Case{"EqualTimesInStoredOrder", {0, 0, 33}, 1, {0, 0, 33}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PictureTimesTest, EqualTimesKeepTheirFramesInStoredOrder) {
  PictureTimes times;
  stream::FrameHeader first = At(0);
  stream::FrameHeader second = At(0);
  second.frameIdx = 7;
  times.Add(first, true);
  times.Add(second, false);
  EXPECT_TRUE(times.Next()->forged);  // the verdict comes with the frame whose time it is
  EXPECT_EQ(times.Next()->header.frameIdx, 7);
}

TEST(PictureTimesTest, RestartForgetsWhatTheLastGopLeftUntaken) {
  PictureTimes times;
  times.Add(At(0));
  times.Add(At(33));
  times.Restart();
  EXPECT_EQ(times.Waiting(), 0u);
  times.Add(At(500));
  EXPECT_EQ(times.Next()->header.timeUsec, 500000);
}

}  // namespace

}  // namespace orvanto::media
