// Which found GOPs go into which recovered file, and where a channel's clock breaks in disk order.

#include <gtest/gtest.h>

#include <vector>

#include "recovery/CarvePlan.h"
#include "recovery/ClockRule.h"
#include "support/TestSupport.h"

namespace orvanto::recovery {
namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kT = 1748779200;  // 2025-06-01 12:00:00 UTC

// Builds a GOP that lasts one second (end is start + 1); the default size of 200000 feeds the byte
// totals checked below.
FoundGop Gop(uint8_t channel, uint32_t start, GopStatus status = GopStatus::kRecovered, uint32_t size = 200000) {
  FoundGop gop;
  gop.channel = channel;
  gop.start = start;
  gop.end = start + 1;
  gop.status = status;
  gop.size = size;
  return gop;
}

// Reduces a plan to its lists of GOP indices, so that a whole plan can be compared in one
// expectation.
std::vector<std::vector<uint32_t>> Members(const std::vector<PlannedFile>& files) {
  std::vector<std::vector<uint32_t>> members;
  for (const PlannedFile& f : files) members.push_back(f.gops);
  return members;
}

TEST(ClockRule, BreaksPerChannelInDiskOrder) {
  // The expectations hold only if each step is measured from the end of the previous undamaged GOP
  // of the same channel. For channel 0, kT - 60 after kT + 2 goes backwards. Next, kT - 59 + kDay
  // + 1 follows an end of kT - 59, a step of kDay + 1, which is a jump. The damaged GOP is
  // skipped, so kT - 57 + 2 * kDay follows an end of kT - 58 + kDay, a step of exactly kDay, which
  // is no break.
  const std::vector<FoundGop> gops = {Gop(0, kT),          Gop(1, kT + 5),  Gop(0, kT + 2),
                                      Gop(1, kT + 3),      Gop(0, kT - 60), Gop(0, kT - 59 + kDay + 1),
                                      Gop(0, kT, GopStatus::kDamaged), Gop(0, kT - 57 + 2 * kDay)};
  const std::vector<ClockBreak> expected = {ClockBreak::kNone,      ClockBreak::kNone, ClockBreak::kNone,
                                            ClockBreak::kBackwards, ClockBreak::kBackwards, ClockBreak::kJump,
                                            ClockBreak::kNone,      ClockBreak::kNone};
  EXPECT_EQ(DiskOrderBreaks(gops), expected) << "a damaged GOP takes no part; a step of exactly a day is no jump";
}

TEST(CarvePlan, AFilePerChannelKindAndRunInDiskOrder) {
  test::ScopedTimeZone utc("UTC0");
  const std::vector<FoundGop> gops = {
      Gop(0, kT),       Gop(1, kT),      Gop(0, kT + 1),  Gop(0, kT + 2, GopStatus::kIndexed),
      Gop(0, kT - 600), Gop(0, kT + 3 * kDay), Gop(1, kT + 1, GopStatus::kDamaged), Gop(0, kT + 3, GopStatus::kIndexed)};
  // Without indexed GOPs, channel 0's recovered GOPs in disk order are 0, 2, 4 and 5. GOP 4 (kT -
  // 600) goes backwards and GOP 5 jumps three days, so each opens a new run. The indexed GOPs 3
  // and 7 and the damaged GOP 6 stay out of the plan.
  const std::vector<PlannedFile> recovered = PlanFiles(gops, false, 4);
  EXPECT_EQ(Members(recovered), (std::vector<std::vector<uint32_t>>{{4}, {0, 2}, {5}, {1}}))
      << "by channel, then first time; the indexed GOPs do not break the recovered run";
  EXPECT_EQ(recovered[1].name, "RECOVERED_CH-1_20250601-120000.backupdb");
  // Names count channels from 1 and use the first GOP's start time read in the scoped time zone,
  // so kT - 600 gives 11:50:00.
  EXPECT_EQ(recovered[0].name, "RECOVERED_CH-1_20250601-115000.backupdb");
  EXPECT_EQ(recovered[3].name, "RECOVERED_CH-2_20250601-120000.backupdb");
  EXPECT_EQ(recovered[1].first, kT);
  EXPECT_EQ(recovered[1].last, kT + 2);
  // One 512-byte head for the file, then 512 bytes plus the GOP's size for each of its two GOPs.
  EXPECT_EQ(recovered[1].bytes, 512u + 2 * (512u + 200000));

  // Passing true adds the indexed GOPs 3 and 7 as a file of their own. It is placed by its first
  // time, kT + 2, which also names it.
  const std::vector<PlannedFile> all = PlanFiles(gops, true, 4);
  EXPECT_EQ(Members(all), (std::vector<std::vector<uint32_t>>{{4}, {0, 2}, {3, 7}, {5}, {1}}));
  EXPECT_EQ(all[2].name, "RECOVERED_CH-1_20250601-120002.backupdb");
}

TEST(CarvePlan, FilesOfTheSameNameAreNumbered) {
  test::ScopedTimeZone utc("UTC0");
  // On channel 3, GOP 2 goes backwards to kT and starts a second run. Both runs begin at kT, so
  // the second name gets the suffix _2.
  const std::vector<FoundGop> gops = {Gop(3, kT), Gop(3, kT + 9), Gop(3, kT)};
  const std::vector<PlannedFile> files = PlanFiles(gops, false, 3);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "RECOVERED_CH-4_20250601-120000.backupdb");
  EXPECT_EQ(files[1].name, "RECOVERED_CH-4_20250601-120000_2.backupdb");
  EXPECT_EQ(files[0].bytes, 512u + 2 * (512u + 200000 + 14620)) << "version 3 images grow into the version 4 layout";
}

TEST(CarvePlan, AFileEndsBeforeItsOffsetsPass4GiB) {
  // Each GOP adds 512 + 2097152 = 2097664 bytes. 512 + 2047 × 2097664 = 4293918720 still fits
  // below 0xFFFFFFFF, but a 2048th GOP would reach 4296016384. The remaining 53 GOPs therefore
  // form the second file.
  constexpr uint32_t kGop = 2 << 20;
  std::vector<FoundGop> gops;
  for (uint32_t i = 0; i < 2100; ++i) gops.push_back(Gop(0, kT + i, GopStatus::kRecovered, kGop));
  const std::vector<PlannedFile> files = PlanFiles(gops, false, 4);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].gops.size(), 2047u);
  EXPECT_LE(files[0].bytes, 0xFFFFFFFFu);
  EXPECT_GT(files[0].bytes + 512 + kGop, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace orvanto::recovery
