// A recorder disk image as a source, without a player: what opening it finds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Diagnostics.h"
#include "recdb/DBDisk.h"
#include "sources/DiskSource.h"
#include "support/DiskImages.h"

namespace orvanto::sources {

namespace {

// A channel that records only in a later group still counts (version 3 took block (0, 0) alone).
TEST(DiskSourceTest, ChannelsOfEveryUsedGroupCount) {
  test::ScopedTimeZone zone("UTC0");
  foundation::diag::Capture quiet;
  test::TempDir dir;
  sample::SampleOptions options = test::TwoChannels();
  options.channels = 6;
  options.seconds = 6;
  sample::DiskImageOptions disk;
  disk.version = 3;
  disk.groups = 4;
  const std::string image = test::WriteImage(dir.File("v3.img"), disk, options);
  recdb::v3::DBDisk db(image);
  std::vector<recdb::v3::DBBlkGrpHdr> groups;
  ASSERT_GE(db.open(), 0);
  ASSERT_GE(db.readBlkGrpHdrList(groups), 0);
  recdb::v3::DBBlkGrpHdr first = groups.front();
  first.ch = 0x000F;  // the oldest group knew channels 0..3 only
  const int64_t at = db.base() + db.masterIdx().blkGrpHdrPos(first.blkGrpNo);
  db.close();
  test::WriteAt(image, at, &first, sizeof first);
  DiskSource source(image, static_cast<int32_t>(first.blkGrpNo), 0, 4);
  OpenFailure failure;
  const auto opened = source.Open(failure);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->channelCount, 8);
  EXPECT_EQ(source.ChannelCount(), 8);
}

}  // namespace

}  // namespace orvanto::sources
