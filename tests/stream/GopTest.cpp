/*
 * Tests Gop, a buffer of fixed capacity whose first 1252 bytes are a header area and whose frame
 * payloads follow one after another. Each add writes a frame header into the next slot, copies the
 * payload after the previous ones, and updates the GOP header's counts, times, res and size. An
 * add is refused with -1 and a diagnostic when capacity, the 30 slots or the 30-video-frame
 * interval would be exceeded, or when the payload is shorter than the frame's size. frameHdr,
 * payload and dataOffset locate frames from the stored sizes alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/Diagnostics.h"
#include "stream/Gop.h"

namespace orvanto::stream {

namespace {

// Every frame built here carries time 1000 s and ts 7, which is why the GOP header's end and endTs
// later read 1000 and 7.
FrameHeader Frame(uint8_t type, uint32_t size, uint8_t ch = 3) {
  FrameHeader hdr;
  hdr.ch = ch;
  hdr.type = type;
  hdr.size = size;
  hdr.timeSec = 1000;
  hdr.ts = 7;
  return hdr;
}

TEST(Gop, EmptyGop) {
  // The capacity is 5000, but used() and size start at the header area, 1252, so the first payload
  // will begin at offset 1252.
  const Gop gop(5000);
  EXPECT_EQ(gop.capacity(), 5000u);
  EXPECT_EQ(gop.used(), 1252u);
  EXPECT_EQ(gop.hdr().size, 1252u);
  EXPECT_EQ(gop.hdr().frameCount(), 0);
  EXPECT_EQ(gop.dataOffset(0), 1252u);
}

TEST(Gop, CapacityOfTheHeaderAreaTakesOnlyEmptyPayloads) {
  Gop gop(1252);
  foundation::diag::Capture capture;
  // A zero-size frame fits even though the capacity leaves no room for data; it takes a slot but
  // no bytes.
  EXPECT_EQ(gop.add(Frame(kFrameI, 0), nullptr), 0);
  EXPECT_EQ(capture.Text(), "");
  const std::vector<uint8_t> one(1, 0x42);
  // A 1-byte payload would need 1253 bytes, so it is refused, and used, size and the frame count
  // stay as the first add left them.
  EXPECT_EQ(gop.add(Frame(kFrameP, 1), one), -1);
  EXPECT_EQ(capture.Text(), "Gop::update gop buffer full ch:3 dataPos:1252 addLen:1\n");
  EXPECT_EQ(gop.used(), 1252u);
  EXPECT_EQ(gop.hdr().frameCount(), 1);
  EXPECT_EQ(gop.hdr().size, 1252u);
}

TEST(Gop, ThirtyFirstVideoFrameIsRefused) {
  Gop gop(1252);
  foundation::diag::Capture capture;
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(gop.add(Frame(i == 0 ? kFrameI : kFrameP, 0), nullptr), 0) << i;
  }
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(gop.add(Frame(kFrameP, 0), nullptr), -1);
  const std::string text = capture.Text();
  // The refused frame's header is dumped first, ahead of the overflow message and the GOP summary.
  EXPECT_EQ(text.find("FrameHeader::print "), 0u);  // the refused frame first
  EXPECT_NE(text.find("Gop::update gop interval overflow videoCount:30 interval:30\n"), std::string::npos);
  EXPECT_NE(text.find("Gop::print count:30 used:1252\n"), std::string::npos);
  EXPECT_EQ(gop.hdr().interval, 30);
  EXPECT_EQ(gop.hdr().P, 29);
}

TEST(Gop, AFrameWithoutAFreeSlotIsRefused) {
  Gop gop(1252);
  // Twenty-nine video frames plus one audio frame fill all 30 slots while staying under the video
  // limit, so the next refusal comes from the slot count instead.
  for (int i = 0; i < 29; ++i) {
    ASSERT_EQ(gop.add(Frame(kFrameP, 0), nullptr), 0);
  }
  ASSERT_EQ(gop.add(Frame(kFrameAudio, 0), nullptr), 0);
  foundation::diag::Capture capture;
  // 30 video frames are allowed, but the 30 slots are taken.
  EXPECT_EQ(gop.add(Frame(kFrameP, 0), nullptr), -1);
  EXPECT_EQ(capture.Text(), "Gop::update gop header area full ch:3 frames:30\n");
  EXPECT_EQ(gop.hdr().frameCount(), 30);
}

TEST(Gop, TypeBitsAreCountedInTheOrderIPAudio) {
  Gop gop(2000);
  ASSERT_EQ(gop.add(Frame(kFrameI | kFrameAudio, 0), nullptr), 0);
  ASSERT_EQ(gop.add(Frame(0x04, 0), nullptr), 0);
  ASSERT_EQ(gop.add(Frame(kFrameAudio, 0), nullptr), 0);
  EXPECT_EQ(gop.hdr().I, 1);
  EXPECT_EQ(gop.hdr().P, 0);
  EXPECT_EQ(gop.hdr().A, 1);
  EXPECT_EQ(gop.hdr().interval, 1);
}

TEST(Gop, FramesAndPayloadsAreFoundByArithmetic) {
  // Payloads of 10, 20 and 5 bytes: the third starts at 1252 + 10 + 20 = 1282, and used and size
  // reach 1252 + 35 = 1287.
  Gop gop(4000);
  const std::vector<uint8_t> a(10, 0xA1), b(20, 0xB2), c(5, 0xC3);
  FrameHeader first = Frame(kFrameI, 10);
  first.timeSec = 500;
  first.ts = 70;
  FrameHeader later = Frame(kFrameP, 20);
  later.timeSec = 501;
  later.ts = 71;
  later.res = 10;
  later.ips = 4;
  ASSERT_EQ(gop.add(first, a), 0);
  ASSERT_EQ(gop.add(later, b.data()), 0);
  ASSERT_EQ(gop.add(Frame(kFrameAudio, 5), c), 0);

  EXPECT_EQ(gop.dataOffset(0), 1252u);
  EXPECT_EQ(gop.dataOffset(2), 1252u + 10 + 20);
  EXPECT_EQ(gop.used(), 1252u + 35);
  EXPECT_EQ(gop.frameHdr(1).size, 20u);
  EXPECT_EQ(gop.frameHdr(1).timeSec, 501);
  const auto payload = gop.payload(1);
  EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.end()), b);
  EXPECT_EQ(gop.payload(2).size(), 5u);

  const GopHeader& hdr = gop.hdr();
  EXPECT_EQ(hdr.ch, 3);
  EXPECT_EQ(hdr.start, 500u);
  // start and startTs come from the first frame (500, 70), while end and endTs come from the last
  // frame (1000, 7).
  EXPECT_EQ(hdr.end, 1000u);
  EXPECT_EQ(hdr.startTs, 70u);
  EXPECT_EQ(hdr.endTs, 7u);
  EXPECT_EQ(hdr.size, 1252u + 35);
  // The middle frame's res of 10 does not survive, because the last frame's res, left at 0,
  // overwrites it.
  EXPECT_EQ(hdr.res, 0);  // from the last frame
  EXPECT_EQ(hdr.frameCount(), 3);
}

TEST(Gop, SlotsOutsideTheHeaderAreaReadAsEmpty) {
  const Gop gop(2000);
  // Indexes 30 and -1 lie outside the 30 slots and read as an empty header and payload; an index
  // past the frames gives the start of the data area.
  EXPECT_EQ(gop.frameHdr(30).size, 0u);
  EXPECT_EQ(gop.frameHdr(-1).size, 0u);
  EXPECT_TRUE(gop.payload(30).empty());
  EXPECT_EQ(gop.dataOffset(1000), 1252u);
}

TEST(Gop, PayloadShorterThanItsSizeIsRefused) {
  Gop gop(4000);
  foundation::diag::Capture capture;
  const std::vector<uint8_t> short_payload(3);
  // A 3-byte span and a null pointer are both refused for a 10-byte frame before anything is
  // written, so the frame count stays 0.
  EXPECT_EQ(gop.add(Frame(kFrameI, 10), short_payload), -1);
  EXPECT_EQ(gop.add(Frame(kFrameI, 10), nullptr), -1);
  EXPECT_EQ(gop.hdr().frameCount(), 0);
  EXPECT_TRUE(capture.Contains("Gop::add payload shorter than size ch:3 size:10 given:3\n"));
}

}  // namespace

}  // namespace orvanto::stream
