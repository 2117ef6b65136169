/*
 * Exercises optional features of the sample writer end to end through WriteAndRead: forged
 * watermarks, a recording gap without audio, a lower frame-rate code, and wrapping an existing
 * Annex-B H.264 file. WatermarkHolds recomputes the zlib CRC-32 over the bytes between the 8-byte
 * prefix and the sound, and compares it with the word stored at bytes 4 to 7.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "AvcodecDecoder.h"
#include "BackupReadBack.h"
#include "support/ParameterSetBytes.h"
#include "sample/H264SliceWriter.h"
#include "sample/PictureDrawer.h"
#include "sample/SampleRecording.h"

namespace orvanto::sample {

namespace {

using sampletest::ReadBack;

constexpr int32_t kStart = 1748779200;

bool WatermarkHolds(std::span<const uint8_t> p, uint32_t type) {
  // The sound size is the low four bits of byte 0 in KiB, and it counts only when type bit 0x10 is
  // set.
  const size_t sound = (type & 0x10) ? (p[0] & 0xF) * 1024 : 0;
  uint32_t mark = 0;
  std::memcpy(&mark, &p[4], 4);
  return mark == crc32(0, p.data() + 8, uInt(p.size() - sound - 8));
}

TEST(SampleFeaturesTest, ForgeBreaksExactlyEveryNthWatermarkOfEachChannel) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 2;
  options.codec = 0;
  options.forgeEvery = 7;
  test::TempDir dir;
  const ReadBack file = sampletest::WriteAndRead(dir, options);
  int forged = 0;
  for (const auto& gop : file.gops) {
    for (int i = 0; i < gop->hdr().frameCount(); ++i) {
      const stream::FrameHeader hdr = gop->frameHdr(i);
      // With forgeEvery 7, frames whose per-channel ts is a multiple of 7 must fail, and all
      // others must hold.
      const bool shouldFail = hdr.ts % 7 == 0;
      EXPECT_EQ(WatermarkHolds(gop->payload(i), hdr.type), !shouldFail) << "ch " << int(hdr.ch) << " ts " << hdr.ts;
      forged += shouldFail;
    }
  }
  // Two seconds at 30 frames per second is 60 frames per channel; ts 7 through 56 gives 8 forged
  // frames per channel, 16 in all.
  EXPECT_EQ(forged, 2 * (60 / 7));
}

// A gap leaves a hole with no frame in it; recording resumes with a key frame, and without sound
// nothing carries the audio bit.
TEST(SampleFeaturesTest, GapLeavesAHoleAndNoAudioLeavesSilence) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 4;
  options.gapSeconds = 5;
  options.start = kStart;
  options.audio = false;
  test::TempDir dir;
  const ReadBack file = sampletest::WriteAndRead(dir, options);
  ASSERT_EQ(file.headers.size(), 8u);
  std::vector<uint32_t> starts;
  for (size_t g = 0; g < file.gops.size(); ++g) {
    EXPECT_EQ(file.headers[g].hasAudio, 0);
    EXPECT_EQ(file.gops[g]->frameHdr(0).type, 0x01) << "every GOP starts with a key frame";
    for (int i = 0; i < file.gops[g]->hdr().frameCount(); ++i) {
      const stream::FrameHeader hdr = file.gops[g]->frameHdr(i);
      EXPECT_EQ(hdr.type & 0x10, 0);
      // No frame may fall in the gap: frames exist only before kStart + 2 and from kStart + 7 on.
      EXPECT_TRUE(hdr.timeSec < kStart + 2 || hdr.timeSec >= kStart + 7) << hdr.timeSec - kStart;
    }
    if (file.headers[g].ch == 0) starts.push_back(file.headers[g].start - kStart);
  }
  // Channel 0 GOPs must start 0 and 1 s after kStart, then 7 and 8 s after it once the gap is
  // over.
  EXPECT_EQ(starts, (std::vector<uint32_t>{0, 1, 7, 8}));
}

// At rate code 3 (4.23 frames per second) a GOP of 30 frames spans about seven seconds; the rest of
// the recording makes a short last GOP.
TEST(SampleFeaturesTest, RateCodeSetsFrameSpacingAndGopLength) {
  sample::SampleOptions options;
  options.channels = 1;
  options.seconds = 8;
  options.ips = 3;
  options.start = kStart;
  test::TempDir dir;
  const ReadBack file = sampletest::WriteAndRead(dir, options);
  ASSERT_EQ(file.headers.size(), 2u);
  EXPECT_EQ(file.headers[0].interval, 30);
  EXPECT_EQ(file.headers[1].interval, 3);  // 8 s x 4.23 = 33 frames
  EXPECT_EQ(file.headers[1].framerate, 3);
  const stream::FrameHeader first = file.gops[0]->frameHdr(0), second = file.gops[0]->frameHdr(1);
  EXPECT_EQ(second.ips, 3);
  // The second frame must follow the first by 1e6 / 4.23 µs, about 236407 µs, within 1 µs.
  EXPECT_NEAR((second.timeSec - first.timeSec) * 1e6 + (second.timeUsec - first.timeUsec), 1e6 / 4.23, 1);
}

// A wrapped Annex-B stream becomes the codec 2 video of every channel: GOPs begin at its IDR pictures
// and hold at most 30 frames, the stream loops, and the pictures still decode.
TEST(SampleFeaturesTest, WrapsAnAnnexBStream) {
  test::TempDir dir;
  const int width = 352, height = 240;
  sample::H264SliceWriter writer(width, height);
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> units;
  // There are 25 pictures with key frames at n = 0, 10 and 20, each carrying the parameter sets,
  // so the input's GOPs are 10, 10 and 5 pictures long.
  for (uint32_t n = 0; n < 25; ++n) {
    sample::Picture picture(width, height);
    sample::DrawSampleFrame(picture, 3, "2025-01-01 00:00:0" + std::to_string(n / 10), n);
    std::vector<uint8_t> unit = n % 10 == 0 ? test::ParameterSetBytes(width, height) : std::vector<uint8_t>{};
    const auto slice = writer.Write(picture, n % 10 == 0);
    unit.insert(unit.end(), slice.begin(), slice.end());
    stream.insert(stream.end(), unit.begin(), unit.end());
    units.push_back(unit);
  }
  const std::string input = dir.File("input.h264");
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));

  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 2;  // 60 frames: the 25 pictures, again, and 10 more
  options.codec = 5;    // a wrapped stream is always codec 2
  options.fromH264 = input;
  const ReadBack file = sampletest::WriteAndRead(dir, options);
  EXPECT_EQ(file.codec, 2);
  std::vector<int> lengths;
  sampletest::AvcodecDecoder decoder;
  size_t unit = 0;
  for (size_t g = 0; g < file.gops.size(); ++g) {
    // Only channel 1 is compared; its frames must repeat the input units in order, wrapping after
    // 25.
    if (file.headers[g].ch != 1) continue;
    lengths.push_back(file.headers[g].interval);
    for (int i = 0; i < file.gops[g]->hdr().frameCount(); ++i) {
      const stream::FrameHeader hdr = file.gops[g]->frameHdr(i);
      const auto p = file.gops[g]->payload(i);
      const size_t sound = (hdr.type & 0x10) ? (p[0] & 0xF) * 1024 : 0;
      EXPECT_EQ(hdr.codec, 2);
      EXPECT_EQ(hdr.type & 0x03, i == 0 ? 0x01 : 0x02);
      EXPECT_TRUE(WatermarkHolds(p, hdr.type));
      // The stored video is the bytes between the 8-byte prefix and the sound, and it must equal
      // the input access unit.
      const std::vector<uint8_t> video(p.begin() + 8, p.end() - std::ptrdiff_t(sound));
      EXPECT_EQ(video, units[unit]);
      EXPECT_TRUE(decoder.Decode(video).has_value());
      unit = (unit + 1) % units.size();
    }
  }
  // The 60 frames loop as 10, 10, 5, 10, 10, 5 and then 10, because each GOP starts at an IDR
  // picture of the input.
  EXPECT_EQ(lengths, (std::vector<int>{10, 10, 5, 10, 10, 5, 10}));
}

}  // namespace

}  // namespace orvanto::sample
