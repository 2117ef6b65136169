/*
 * Unit tests for splitting an Annex-B stream into access units and for the two payload layouts:
 * codec 5 with a 64-byte header and sound aligned to 64 bytes, and the Vendor0 layout with an
 * 8-byte prefix, a CRC watermark and sound at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sample/AccessUnits.h"
#include "sample/StreamPayload.h"

namespace orvanto::sample {

namespace {

TEST(AccessUnitsTest, SplitsAtPicturesAndKeepsParameterSetsWithTheirPicture) {
  const std::vector<uint8_t> stream = {
      0xAA, 0xBB,                                  // junk before the first start code
      0, 0, 0, 1, 0x09, 0xF0,                      // access unit delimiter
      0, 0, 0, 1, 0x67, 0x42,                      // SPS
      0, 0, 1, 0x68, 0xCE,                         // PPS, 3-byte start code
      0, 0, 1, 0x65, 0x88, 0x10,                   // IDR slice, first_mb 0
      0, 0, 1, 0x65, 0x40, 0x11,                   // second slice of the same picture (first_mb 1)
      0, 0, 0, 1, 0x41, 0x9A,                      // P slice, first_mb 0: new picture
      0, 0, 0, 1, 0x41, 0x9B, 0, 0, 3, 0, 0x80,    // P slice with an emulation-prevention byte
      0, 0, 0, 1, 0x68, 0xCE,                      // a trailing PPS without a picture is dropped
  };
  const auto units = sample::SplitAccessUnits(stream);
  // The delimiter, SPS and PPS join the IDR picture, and so does its second slice; each slice with
  // first_mb 0 opens a new unit.
  ASSERT_EQ(units.size(), 3u);
  EXPECT_TRUE(units[0].key);
  EXPECT_FALSE(units[1].key);
  EXPECT_FALSE(units[2].key);
  // Unit 0 runs from the first start code at byte 2 up to byte 31, dropping the junk bytes; unit 2
  // ends at byte 48, before the trailing PPS.
  EXPECT_EQ(units[0].bytes, std::vector<uint8_t>(stream.begin() + 2, stream.begin() + 31));
  EXPECT_EQ(units[1].bytes, std::vector<uint8_t>(stream.begin() + 31, stream.begin() + 37));
  EXPECT_EQ(units[2].bytes, std::vector<uint8_t>(stream.begin() + 37, stream.begin() + 48));
  // Input with no start code yields no units.
  EXPECT_TRUE(sample::SplitAccessUnits(std::vector<uint8_t>{1, 2, 3}).empty());
}

TEST(StreamPayloadTest, Codec5SoundStartsAfterTheNextMultipleOf64) {
  struct Case {
    uint32_t video;
    size_t soundAt;
  };
  // The sound offset is 64 plus the video length rounded up past the next multiple of 64: 63 gives
  // 128, and 64 gives 192.
  for (const Case& c : {Case{0, 128}, Case{1, 128}, Case{63, 128}, Case{64, 192}, Case{1000, 1088}, Case{1024, 1152}}) {
    EXPECT_EQ(sample::Codec5SoundOffset(c.video), c.soundAt) << c.video;
    const std::vector<uint8_t> video(c.video, 0x5A), sound(96, 0x33);
    const auto payload = sample::BuildCodec5Payload(video, sound);
    ASSERT_EQ(payload.size(), c.soundAt + 96);
    // Bytes 0 to 3 hold the video length, little-endian.
    EXPECT_EQ(payload[0] | payload[1] << 8 | payload[2] << 16 | payload[3] << 24, int(c.video));
    EXPECT_EQ(payload[c.soundAt], 0x33);
    EXPECT_EQ(sample::BuildCodec5Payload(video, {}).size(), 64 + c.video) << "no padding without sound";
  }
}

TEST(StreamPayloadTest, Vendor0PrefixWatermarkAndSound) {
  const std::vector<uint8_t> video = {0, 0, 0, 1, 0x65, 1, 2, 3}, sound(2048, 0x44);
  const auto payload = sample::BuildVendor0Payload(video, sound, false);
  ASSERT_EQ(payload.size(), 8 + video.size() + 2048);
  // Byte 0 gives the sound size in KiB: 2048 bytes give 2.
  EXPECT_EQ(payload[0], 2);  // two KiB of sound
  uint32_t mark = 0;
  std::memcpy(&mark, &payload[4], 4);
  EXPECT_EQ(mark, sample::WatermarkCrc(payload, 8 + video.size()));
  const auto forged = sample::BuildVendor0Payload(video, sound, true);
  std::memcpy(&mark, &forged[4], 4);
  EXPECT_NE(mark, sample::WatermarkCrc(forged, 8 + video.size()));
  // Forging changes only the watermark word; every byte from 8 on is identical.
  EXPECT_EQ(std::vector<uint8_t>(forged.begin() + 8, forged.end()), std::vector<uint8_t>(payload.begin() + 8, payload.end()));
}

}  // namespace

}  // namespace orvanto::sample
