#include "sample/H264SliceWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AvcodecDecoder.h"
#include "sample/PictureDrawer.h"
#include "support/TestSupport.h"
#include "support/ParameterSetBytes.h"

namespace orvanto::sample {

namespace {

using sample::Picture;

Picture DrawFrame(int width, int height, int channel, uint32_t frameNumber) {
  Picture picture(width, height);
  const std::string time = "2025-06-01 12:00:" + std::to_string(10 + frameNumber / 30) + "." +
                           std::to_string(100 + frameNumber * 33 % 900);
  sample::DrawSampleFrame(picture, channel, time, frameNumber);
  return picture;
}

struct Size {
  int width;
  int height;
};

class H264SliceWriterTest : public ::testing::TestWithParam<Size> {};

// Both stream families carry the same slices: one with the parameter sets in front of each key frame
// (as the decode path prepends them), one with them in-band in the same packet. Either way every
// picture must come back sample for sample.
TEST_P(H264SliceWriterTest, KeyAndDeltaFramesDecodeExactly) {
  const auto [width, height] = GetParam();
  sample::H264SliceWriter writer(width, height);
  sampletest::AvcodecDecoder decoder;
  const std::vector<uint8_t> sets = test::ParameterSetBytes(width, height);
  for (uint32_t frame = 0; frame < 40; ++frame) {
    const bool key = frame % 30 == 0;
    const Picture picture = DrawFrame(width, height, 1, frame);
    std::vector<uint8_t> packet = key ? sets : std::vector<uint8_t>{};
    const std::vector<uint8_t> slice = writer.Write(picture, key);
    packet.insert(packet.end(), slice.begin(), slice.end());
    const auto decoded = decoder.Decode(packet);
    ASSERT_TRUE(decoded.has_value()) << "frame " << frame;
    ASSERT_TRUE(*decoded == picture) << "frame " << frame;
    const int macroblocks = width * height / 256;
    if (key) {
      EXPECT_EQ(writer.LastCodedMacroblocks(), macroblocks);
    } else {
      EXPECT_GT(writer.LastCodedMacroblocks(), 0);
      EXPECT_LT(writer.LastCodedMacroblocks(), macroblocks / 4) << "only the changed parts are sent";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, H264SliceWriterTest,
                         ::testing::Values(Size{352, 240}, Size{704, 480}, Size{704, 240}, Size{704, 576},
                                           Size{704, 288}, Size{352, 288}),
                         [](const auto& param) {
                           return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

// A repeated picture is one skip run; a wholly new one is all I_PCM; zero samples need
// emulation-prevention bytes inside the slice data.
TEST(H264SliceWriterEdgeTest, UnchangedWhollyChangedAndZeroSamples) {
  const int width = 352, height = 240;
  sample::H264SliceWriter writer(width, height);
  sampletest::AvcodecDecoder decoder;
  Picture zeros(width, height);  // all samples 0: long runs of 00 bytes in the PCM data
  Picture grey(width, height);
  sample::FillRect(grey, 0, 0, width, height, 128, 128, 128);
  Picture half = zeros;
  sample::FillRect(half, 0, 0, 16, 16, 200, 90, 60);  // exactly one macroblock differs

  struct Step {
    const Picture* picture;
    bool key;
    int coded;
  };
  const Step steps[] = {
      {&zeros, true, 330}, {&zeros, false, 0}, {&grey, false, 330}, {&zeros, false, 330},
      {&half, false, 1},   {&half, true, 330}, {&zeros, false, 1},
  };
  std::vector<uint8_t> sets = test::ParameterSetBytes(width, height);
  for (const Step& step : steps) {
    std::vector<uint8_t> packet = step.key ? sets : std::vector<uint8_t>{};
    const std::vector<uint8_t> slice = writer.Write(*step.picture, step.key);
    packet.insert(packet.end(), slice.begin(), slice.end());
    EXPECT_EQ(writer.LastCodedMacroblocks(), step.coded);
    const auto decoded = decoder.Decode(packet);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(*decoded == *step.picture);
  }
}

TEST(H264SliceWriterEdgeTest, FirstPictureIsAlwaysAKeyFrame) {
  sample::H264SliceWriter writer(352, 240);
  const std::vector<uint8_t> slice = writer.Write(Picture(352, 240), false);
  ASSERT_GT(slice.size(), 5u);
  EXPECT_EQ(slice[4], 0x65);
  EXPECT_EQ(writer.Write(Picture(352, 240), false)[4], 0x41);
}

}  // namespace

}  // namespace orvanto::sample
