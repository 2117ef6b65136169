// The watermark check without decoding: parts too short to carry one, and a changed byte anywhere.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <zlib.h>

#include "media/Watermark.h"

namespace orvanto::media {
namespace {

std::vector<uint8_t> Marked(std::vector<uint8_t> h264) {
  std::vector<uint8_t> part(8, 0);
  const auto crc = static_cast<uint32_t>(crc32(0L, h264.data(), static_cast<uInt>(h264.size())));
  std::memcpy(part.data() + 4, &crc, sizeof crc);
  part.insert(part.end(), h264.begin(), h264.end());
  return part;
}

TEST(WatermarkTest, HoldsOnlyOverTheUnchangedBytes) {
  const std::vector<uint8_t> part = Marked({0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21});
  EXPECT_TRUE(WatermarkHolds(part));
  EXPECT_EQ(WatermarkedH264(part).size(), 8u);
  for (size_t i = 4; i < part.size(); ++i) {
    std::vector<uint8_t> changed = part;
    changed[i] ^= 0x10;
    EXPECT_FALSE(WatermarkHolds(changed)) << "byte " << i;
  }
  // The prefix word is not covered.
  std::vector<uint8_t> prefix = part;
  prefix[0] ^= 0xFF;
  EXPECT_TRUE(WatermarkHolds(prefix));
}

TEST(WatermarkTest, APartWithoutRoomForTheWatermarkNeverHolds) {
  EXPECT_TRUE(WatermarkHolds(Marked({})));  // a watermark over no bytes at all
  for (size_t size = 0; size < kWatermarkedPrefixBytes; ++size) {
    const std::vector<uint8_t> part(size, 0);
    EXPECT_FALSE(WatermarkHolds(part)) << size;
    EXPECT_TRUE(WatermarkedH264(part).empty()) << size;
  }
}

}  // namespace
}  // namespace orvanto::media
