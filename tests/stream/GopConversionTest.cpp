/*
 * Checks how version 3 and version 4 GOP images become Gop objects and move between the two
 * layouts. The test_gop helpers build stored headers and images from frame lists, and each test
 * reads the result back through hdr, frameHdr, payload and dataOffset. The hostile cases cut
 * images short or give frame sizes far past the end, then check that no payload extends beyond the
 * image and that offsets are computed without wrapping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/Diagnostics.h"
#include "stream/GopConversion.h"
#include "support/GopImages.h"

namespace orvanto::stream {

namespace {

using test_gop::Frame;
using test_gop::MakeFrame;

// Copies a span into a vector so payloads can be compared with EXPECT_EQ.
std::vector<uint8_t> Bytes(std::span<const uint8_t> span) { return {span.begin(), span.end()}; }

// Payload sizes 100, 40 and 48, on channel 5, with time stamps above 16 bits.
std::vector<Frame> ThreeFrames() {
  return {MakeFrame(5, kFrameI, 100, 0x11, 1000, 70000), MakeFrame(5, kFrameP, 40, 0x22, 1001, 70001),
          MakeFrame(5, kFrameAudio, 48, 0x33, 1001, 70002)};
}

// Compares type, size, second and payload bytes for each expected frame, in slot order.
void ExpectFrames(const Gop& gop, const std::vector<Frame>& frames) {
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameHeader hdr = gop.frameHdr(static_cast<int>(i));
    EXPECT_EQ(hdr.type, frames[i].hdr.type) << i;
    EXPECT_EQ(hdr.size, frames[i].hdr.size) << i;
    EXPECT_EQ(hdr.timeSec, frames[i].hdr.timeSec) << i;
    EXPECT_EQ(Bytes(gop.payload(static_cast<int>(i))), frames[i].payload) << i;
  }
}

TEST(GopConversion, Version4ImageBecomesAGop) {
  const auto frames = ThreeFrames();
  auto stored = test_gop::HeaderFor<stream::v4::DBGopHdr>(frames, gop_layout::kV4PayloadStart);
  stored.event = 0x0002;
  stored.diskNo = 1;
  stored.blkGrpNo = 2;
  stored.blkNo = 3;
  stored.offset = 4096;
  stored.completed = 1;
  stored.hasAudio = 1;
  stored.res = 10;
  stored.framerate = 6;
  stored.B = 2;  // carried from the stored header, never counted
  const auto image = test_gop::Version4Image(stored, frames);

  const auto gop = fromVersion4Image(image);
  ASSERT_TRUE(gop);
  EXPECT_EQ(gop->capacity(), image.size());
  // Payloads start at 1252 in the Gop, and 188 is 100 + 40 + 48.
  EXPECT_EQ(gop->used(), 1252u + 188);
  ExpectFrames(*gop, frames);
  // Frame 2 starts after the first two payloads, at 1252 + 100 + 40.
  EXPECT_EQ(gop->dataOffset(2), 1252u + 140);

  const GopHeader& hdr = gop->hdr();
  EXPECT_EQ(hdr.ch, 5);
  EXPECT_EQ(hdr.event, 0x0002);
  EXPECT_EQ(hdr.start, 1000u);
  EXPECT_EQ(hdr.end, 1001u);
  EXPECT_EQ(hdr.startTs, 4464u);  // 70000, low 16 bits
  // The audio frame's time stamp, 70002, keeps its low 16 bits: 70002 - 65536 = 4466.
  EXPECT_EQ(hdr.endTs, 4466u);
  EXPECT_EQ(hdr.I, 1);
  EXPECT_EQ(hdr.P, 1);
  EXPECT_EQ(hdr.B, 2);
  EXPECT_EQ(hdr.A, 1);
  EXPECT_EQ(hdr.size, stored.size);
  EXPECT_EQ(hdr.diskNo, 1u);
  EXPECT_EQ(hdr.blkGrpNo, 2u);
  EXPECT_EQ(hdr.blkNo, 3u);
  EXPECT_EQ(hdr.offset, 4096u);
  EXPECT_EQ(hdr.interval, 2);
  EXPECT_EQ(hdr.completed, 1);
  EXPECT_EQ(hdr.hasAudio, 1);
  EXPECT_EQ(hdr.res, 10);
  EXPECT_EQ(hdr.framerate, 6);
}

TEST(GopConversion, Version3ImageKeepsItsPlaces) {
  const auto frames = ThreeFrames();
  auto stored = test_gop::HeaderFor<stream::v3::DBGopHdr>(frames, gop_layout::kPayloadStart);
  stored.event = 0x0008;
  stored.blkNo = 9;
  stored.offset = 777;
  stored.completed = 1;
  stored.hasAudio = 1;
  stored.res = 2;
  stored.framerate = 3;
  const auto image = test_gop::Version3Image(stored, frames);

  const auto gop = fromVersion3Image(image);
  EXPECT_EQ(gop->capacity(), image.size());
  EXPECT_EQ(gop->used(), 1252u);  // positions keep their initial values
  ExpectFrames(*gop, frames);
  // Every byte from offset 52 on is the image unchanged.
  EXPECT_EQ(Bytes(gop->bytes().subspan(52)), std::vector<uint8_t>(image.begin() + 52, image.end()));

  const GopHeader& hdr = gop->hdr();
  EXPECT_EQ(hdr.ch, 5);
  EXPECT_EQ(hdr.res, 2);
  EXPECT_EQ(hdr.event, 0x0008);
  EXPECT_EQ(hdr.framerate, 3);
  EXPECT_EQ(hdr.start, 1000u);
  EXPECT_EQ(hdr.startTs, 4464u);
  EXPECT_EQ(hdr.frameCount(), 3);
  EXPECT_EQ(hdr.size, stored.size);
  EXPECT_EQ(hdr.blkNo, 9u);
  EXPECT_EQ(hdr.offset, 777u);
  EXPECT_EQ(hdr.interval, 2);
  EXPECT_EQ(hdr.completed, 1);
  EXPECT_EQ(hdr.hasAudio, 1);
  EXPECT_EQ(hdr.reserved[0], 0);
}

// A stored image moved into the other layout reads as the same GOP, keeps the recorder's full time
// stamps, and comes back byte for byte.
TEST(GopConversion, StoredImagesChangeLayoutBothWays) {
  auto frames = ThreeFrames();
  // Each frame's offset is set to kPayloadStart plus the sizes before it, as a recorder would
  // write it.
  for (size_t i = 0, at = gop_layout::kPayloadStart; i < frames.size(); at += frames[i].hdr.size, ++i) {
    frames[i].hdr.offset = static_cast<int32_t>(at);  // each payload's place, as a recorder writes it
  }
  auto stored = test_gop::HeaderFor<stream::v3::DBGopHdr>(frames, gop_layout::kPayloadStart);
  stored.event = 0x0008;
  stored.blkGrpNo = 4;
  stored.offset = 777;
  stored.res = 2;
  const auto v3 = test_gop::Version3Image(stored, frames);

  const std::vector<uint8_t> v4 = version3ToVersion4Image(v3);
  // The image grows by exactly the difference between the two payload starts.
  ASSERT_EQ(v4.size(), v3.size() + gop_layout::kV4PayloadStart - gop_layout::kPayloadStart);
  stream::v4::DBGopHdr hdr;
  std::memcpy(&hdr, v4.data(), sizeof hdr);
  EXPECT_EQ(hdr.size, v4.size());
  EXPECT_EQ(hdr.startTs, 70000u) << "the stored time stamp whole";
  EXPECT_EQ(hdr.blkGrpNo, 4u);
  EXPECT_EQ(hdr.offset, 777u);
  const auto gop = fromVersion4Image(v4);
  ExpectFrames(*gop, frames);
  // Frame 1's offset moves to the version 4 payload start plus the 100 bytes of frame 0.
  EXPECT_EQ(gop->frameHdr(1).offset, static_cast<int32_t>(gop_layout::kV4PayloadStart + 100));
  EXPECT_EQ(gop->hdr().event, 0x0008);
  EXPECT_EQ(gop->hdr().res, 2);

  // Converting back gives the original version 3 image, so nothing is lost in either direction.
  EXPECT_EQ(version4ToVersion3Image(v4), v3);
}

TEST(GopConversion, FramesPastTheImageAreLeftOut) {
  const std::vector<Frame> frames = ThreeFrames();
  auto image = test_gop::Version4Image(frames);
  // Frame 1 claims more payload than the image holds; frame 2 then starts past the end as well.
  DBDataHdr slot1 = frames[1].hdr;
  slot1.size = 1'000'000;
  // Offset 1024 holds the second frame slot of the version 4 image, and only that slot is
  // overwritten.
  std::memcpy(image.data() + 1024, &slot1, sizeof slot1);

  foundation::diag::Capture capture;
  const auto gop = fromVersion4Image(image);
  // Only frame 0's 100 bytes are taken. Frame 1 is left out and its slot reads as type 0.
  EXPECT_EQ(gop->used(), 1252u + 100);
  EXPECT_EQ(gop->frameHdr(0).type, kFrameI);
  EXPECT_EQ(gop->frameHdr(1).type, 0);
  EXPECT_EQ(gop->hdr().frameCount(), 3);  // the stored header is what the GOP carries
  // Leaving out the frames writes no diagnostic.
  EXPECT_EQ(capture.Text(), "");
}

// Hostile images: nothing may be read outside them (the sanitizer build watches the reads).
TEST(GopConversion, HostileVersion4ImagesAreNotOverRead) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    uint32_t frames;  // frames the Gop ends up holding
  };
  const std::vector<Case> cases = {
      {"empty", [] { return std::vector<uint8_t>(); }, 0},
      {"part of the header",
       [] {
         auto image = test_gop::Version4Image(ThreeFrames());
         image.resize(40);
         return image;
       },
       0},
      {"cut inside the slots",
       [] {
         auto image = test_gop::Version4Image(ThreeFrames());
         // The image ends 20 bytes into the second 512-byte block, so no frame slot is complete
         // and no frame is held.
         image.resize(512 + 512 + 20);
         return image;
       },
       0},
      {"cut before the payloads",
       [] {
         auto image = test_gop::Version4Image(ThreeFrames());
         // Just enough bytes for frame 0's 100-byte payload, so one frame is held.
         image.resize(gop_layout::kV4PayloadStart + 100);
         return image;
       },
       1},
      {"frame count past the 30 slots",
       [] {
         std::vector<Frame> frames(30, MakeFrame(1, kFrameP, 0, 0));
         auto stored = test_gop::HeaderFor<stream::v4::DBGopHdr>(frames, gop_layout::kV4PayloadStart);
         // The stored counts claim 255 frames, but only the 30 slots are read.
         stored.P = 200;
         stored.A = 55;
         return test_gop::Version4Image(stored, frames);
       },
       30},
      {"sizes that wrap 32 bits",
       [] {
         auto frames = ThreeFrames();
         // 1252 + 0xFFFFFFF0 would wrap to 1236 in 32 bits, which lies inside the image, so frame
         // 0 is refused and later frames start past the end.
         frames[0].hdr.size = 0xFFFFFFF0u;
         return test_gop::Version4Image(frames);
       },
       0},  // in 32 bits the payload position would wrap back into the image
  };
  for (const Case& c : cases) {
    foundation::diag::Capture capture;
    const auto image = c.make();
    const auto gop = fromVersion4Image(image);
    ASSERT_TRUE(gop) << c.name;
    EXPECT_EQ(gop->capacity(), image.size()) << c.name;
    int held = 0;
    for (int i = 0; i < 30; ++i) {
      held += gop->frameHdr(i).type != 0;
      // When the image is shorter than 1252 bytes, empty payloads may still sit at 1252, so the
      // limit is the larger of the two.
      EXPECT_LE(gop->dataOffset(i) + gop->payload(i).size(), std::max<uint64_t>(image.size(), 1252)) << c.name;
    }
    EXPECT_EQ(held, static_cast<int>(c.frames)) << c.name;
  }
}

TEST(GopConversion, HostileVersion3ImagesAreNotOverRead) {
  // Each size ends at or before 1252, where payloads begin, so every payload must be empty.
  for (const size_t size : {0, 20, 52, 600, 1252}) {
    auto image = test_gop::Version3Image(ThreeFrames());
    image.resize(size);
    const auto gop = fromVersion3Image(image);
    EXPECT_EQ(gop->capacity(), size);
    for (int i = 0; i < 30; ++i) {
      EXPECT_TRUE(gop->payload(i).empty()) << size << " frame " << i;
    }
  }
  // Frame sizes claiming more than the image: payloads are refused, offsets do not wrap.
  auto frames = ThreeFrames();
  frames[0].hdr.size = 0xFFFFFFFFu;
  frames[1].hdr.size = 0xFFFFFFFFu;
  const auto gop = fromVersion3Image(test_gop::Version3Image(frames));
  EXPECT_TRUE(gop->payload(0).empty());
  EXPECT_TRUE(gop->payload(2).empty());
  // 1252 + 2 × 0xFFFFFFFF is computed in 64 bits, so frame 2's offset lies far past the image and
  // never wraps back into it.
  EXPECT_EQ(gop->dataOffset(2), 1252u + 2 * uint64_t{0xFFFFFFFFu});
}

}  // namespace

}  // namespace orvanto::stream
