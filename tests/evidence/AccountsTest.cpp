// What the evidence files and reports say about a channel's frames: gaps, forged and out-of-order frames,
// the text cues, and where each frame's sound is placed.

#include <gtest/gtest.h>

#include <vector>

#include "evidence/ChannelLedger.h"
#include "evidence/CueBuilder.h"
#include "evidence/SoundTrack.h"
#include "support/TestSupport.h"

namespace orvanto::evidence {
namespace {

constexpr int32_t kStart = 1748779200;  // 2025-06-01 12:00:00 UTC
// The start in microseconds, the unit of timeUs and of the times the ledger returns.
constexpr int64_t kStartUs = int64_t{kStart} * 1000000;

// Builds a watermarked video P-frame at `us`, with header seconds and microseconds split from it.
// For example, kStartUs + 1033333 gives timeSec kStart + 1 and timeUsec 33333.
RangeFrame Frame(int64_t us, bool forged = false, uint8_t rate = 0, uint16_t event = 0) {
  RangeFrame f;
  f.header.timeSec = static_cast<int32_t>(us / 1000000);
  f.header.timeUsec = static_cast<int32_t>(us % 1000000);
  f.header.ips = rate;
  f.header.event = event;
  f.header.type = stream::kFrameP;
  f.timeUs = us;
  f.video = true;
  f.watermarked = true;
  f.forged = forged;
  return f;
}

TEST(ChannelLedgerTest, GapsFollowTheRateCode) {
  struct Case {
    const char* name;
    uint8_t rate;
    int64_t stepUs;
    size_t gaps;
  } cases[] = {
      {"30 fps, 1.5 s apart", 0, 1500000, 1},
      {"30 fps, 0.9 s apart", 0, 900000, 0},
      {"1 fps (code 25), 2.5 s apart", 25, 2500000, 0},
      {"1 fps (code 25), 3.5 s apart", 25, 3500000, 1},
  };
  // At rate code 0, a step of 1.5 s is a gap and 0.9 s is not; at code 25, only 3.5 s is. A gap
  // starts at the earlier frame and lasts the whole step.
  for (const Case& c : cases) {
    ChannelLedger ledger(3);
    ledger.Add(Frame(kStartUs, false, c.rate));
    ledger.Add(Frame(kStartUs + c.stepUs, false, c.rate));
    EXPECT_EQ(ledger.Gaps().size(), c.gaps) << c.name;
    if (c.gaps == 1) {
      EXPECT_EQ(ledger.Gaps()[0].afterUs, kStartUs) << c.name;
      EXPECT_EQ(ledger.Gaps()[0].lengthUs, c.stepUs) << c.name;
    }
  }
}

TEST(ChannelLedgerTest, CountsForgedAndOutOfOrderFramesAndLeavesSoundAlone) {
  ChannelLedger ledger(0);
  ledger.Add(Frame(kStartUs));
  ledger.Add(Frame(kStartUs + 33333, true));
  // Listed as out of order by its time, yet still counted as a frame.
  ledger.Add(Frame(kStartUs + 20000));  // earlier than the one before
  RangeFrame sound = Frame(kStartUs + 50000);
  sound.video = false;
  ledger.Add(sound);
  ledger.Add(Frame(kStartUs + 66666));
  // The sound frame is left out of every count and time: four video frames, the last at kStartUs +
  // 66666.
  EXPECT_EQ(ledger.Frames(), 4u);
  EXPECT_EQ(ledger.Watermarked(), 4u);
  ASSERT_EQ(ledger.Forged().size(), 1u);
  EXPECT_EQ(ledger.Forged()[0].timeUs, kStartUs + 33333);
  EXPECT_EQ(ledger.OutOfOrder(), std::vector<int64_t>{kStartUs + 20000});
  EXPECT_EQ(ledger.FirstUs(), kStartUs);
  EXPECT_EQ(ledger.LastUs(), kStartUs + 66666);
  EXPECT_TRUE(ledger.Gaps().empty());
}

TEST(CueBuilderTest, OneCuePerSecondAndEveryForgedFrameApart) {
  test::ScopedTimeZone utc("UTC");
  CueBuilder cues(false);
  std::vector<Cue> made;
  const auto add = [&](int64_t us, bool forged = false, uint16_t event = 0) {
    const RangeFrame f = Frame(us, forged, 0, event);
    // Cues are timed from kStart; here Add returns a cue only when the frame closes the one before
    // it.
    if (auto cue = cues.Add(f.header, us - kStartUs, forged)) made.push_back(*cue);
  };
  add(kStartUs + 900000);
  add(kStartUs + 966666);
  add(kStartUs + 1033333, false, 0x01);  // next second, motion
  add(kStartUs + 1066666, true, 0x01);   // forged
  add(kStartUs + 1100000, false, 0x01);
  add(kStartUs + 5000000, false, 0x01);  // after a gap
  if (auto cue = cues.Finish()) made.push_back(*cue);

  // The first cue closes when second 1 begins. The forged frame gets its own cue, up to the next
  // frame. Before the 4 s gap and at Finish, a cue ends 33333 µs after its last frame.
  const std::vector<Cue> expected{
      {900000, 1033333, "2025-06-01 12:00:00 Normal"},
      {1033333, 1066666, "2025-06-01 12:00:01 Motion"},
      {1066666, 1100000, "2025-06-01 12:00:01 Motion\nForged"},
      {1100000, 1133333, "2025-06-01 12:00:01 Motion"},
      {5000000, 5033333, "2025-06-01 12:00:05 Motion"},
  };
  ASSERT_EQ(made.size(), expected.size());
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i].startUs, expected[i].startUs) << i;
    EXPECT_EQ(made[i].endUs, expected[i].endUs) << i;
    EXPECT_EQ(made[i].text, expected[i].text) << i;
  }
}

TEST(CueBuilderTest, LabelsAreThePanesOnesAndASuppressedLabelLeavesTheTimeAlone) {
  const struct {
    uint16_t event;
    bool restricted;
    const char* text;
  } cases[] = {{0x03, false, "2025-06-01 12:00:00 Arm+Mot"},
               {0x08, true, "2025-06-01 12:00:00 R"},
               {0x1001, false, "2025-06-01 12:00:00"}};
  test::ScopedTimeZone utc("UTC");
  for (const auto& c : cases) {
    // Each expected text is the time plus the code's label; where no label is given, the text is
    // the time alone, with no trailing space.
    EXPECT_EQ(CueBuilder::TextOf(Frame(kStartUs, false, 0, c.event).header, false, c.restricted), c.text) << c.event;
  }
}

TEST(SoundClockTest, SoundFollowsOnUnlessItStraysFromTheFramesTimes) {
  // At 8000 samples a second, 800 samples last 100 ms and 8000 last 1 s.
  SoundClock clock(8000);
  EXPECT_EQ(clock.Place(1000, 800), 1000);           // first: at the frame
  // The expected next time, 101000, is 19 ms from the frame's 120000, so the sound runs on.
  EXPECT_EQ(clock.Place(120000, 800), 101000);       // 100 ms of samples later, within the slack
  EXPECT_EQ(clock.Place(5000000, 800), 5000000);     // a gap: at the frame
  EXPECT_EQ(clock.Place(5050000, 8000), 5100000);    // runs on
  // Running on would give 6100000, which is 950 ms from the frame's 5150000. The sound goes back
  // to the frame, and NextUs becomes 5150000 plus 100 ms.
  EXPECT_EQ(clock.Place(5150000, 800), 5150000);     // 1 s of sound in 0.1 s: back to the frame's time
  EXPECT_EQ(clock.NextUs(), 5250000);
}

}  // namespace
}  // namespace orvanto::evidence
