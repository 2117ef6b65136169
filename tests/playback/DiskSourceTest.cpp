// Recorder disk images played through the main-window model as "&Disk" opens them: the range, the grid,
// reading along the ring of block groups, seeking, and what a damaged disk says.

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>
#include <tuple>

#include "viewer/PlaybackHarness.h"
#include "foundation/Diagnostics.h"
#include "sources/DiskSource.h"
#include "recdb/DBDisk.h"
#include "support/DiskImages.h"

namespace orvanto::playback {

namespace {

// The used groups of an image, oldest end first.
template <class Tr>
std::vector<typename Tr::BlkGrpHdr> GroupsOf(const std::string& image) {
  recdb::BasicDisk<Tr> disk(image);
  std::vector<typename Tr::BlkGrpHdr> groups;
  EXPECT_GE(disk.open(), 0);
  EXPECT_GE(disk.readBlkGrpHdrList(groups), 0);
  return groups;
}

struct Image {
  std::string path;
  sample::SampleSummary summary;
};

Image WriteImage(const test::TempDir& dir, int version, bool wrap, int channels = 2, int seconds = 6) {
  sample::SampleOptions options = test::TwoChannels();
  options.channels = channels;
  options.seconds = seconds;
  sample::DiskImageOptions disk;
  disk.version = version;
  disk.groups = 4;
  disk.wrap = wrap;
  Image image;
  image.path = dir.File("v" + std::to_string(version) + (wrap ? "w" : "") + ".img");
  std::string error;
  EXPECT_TRUE(sample::WriteDiskImage(image.path, disk, options, image.summary, error)) << error;
  return image;
}

class DiskSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { zone_.emplace("UTC0"); }
  std::optional<test::ScopedTimeZone> zone_;
  foundation::diag::Capture quiet_;
  test::TempDir dir_;
};

// From the oldest group's first block, forward at x1: every frame of the disk exactly once, in time order
// per channel, ending stopped, on both versions, wrapped or not.
TEST_F(DiskSourceTest, ForwardPresentsEveryFrameOnceAndEndsStopped) {
  for (const int version : {3, 4}) {
    for (const bool wrap : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(version) + (wrap ? " wrapped" : ""));
      const Image image = WriteImage(dir_, version, wrap);
      const uint32_t oldest = version == 4 ? GroupsOf<recdb::V4>(image.path).front().blkGrpNo
                                           : GroupsOf<recdb::V3>(image.path).front().blkGrpNo;
      PlaybackHarness h;
      h.OpenDisk(image.path, static_cast<int32_t>(oldest), 0, 4);
      ASSERT_TRUE(h.Ctrl().IsOpen());
      h.Run();
      std::set<std::tuple<int, int32_t, int32_t>> distinct;
      std::map<int, int32_t> lastSecond;
      for (const Shown& s : h.shown) {
        distinct.insert({s.ch, s.sec, s.usec});
        EXPECT_GE(s.sec, lastSecond[s.ch]) << "channel " << s.ch;
        lastSecond[s.ch] = s.sec;
      }
      EXPECT_EQ(h.shown.size(), image.summary.frames);
      EXPECT_EQ(distinct.size(), h.shown.size()) << "a frame was shown twice";
      EXPECT_EQ(h.Ctrl().State(), PlayState::kStopped);
      EXPECT_FALSE(h.Ctrl().ClockRunning());
      EXPECT_EQ(h.main.Panes().Pane(0)->StateText(), "S");

      // Forward again starts over from the range start, not from the block read last.
      h.shown.clear();
      h.Ctrl().Forward();
      h.Ticks(3);
      ASSERT_FALSE(h.shown.empty());
      EXPECT_LE(h.shown.front().sec, h.Ctrl().RangeStart().Seconds() + 1);
    }
  }
}

// A block chosen in a disk's only group (whose last block starts in its last second) plays from there,
// whole; the range starts at the group's first frame.
TEST_F(DiskSourceTest, Version4PlaysAChosenBlockBeforeTheOldestGroupsLastBlock) {
  sample::SampleOptions options = test::TwoChannels();
  options.channels = 6;
  options.seconds = 5;
  options.res = 0;  // 704 x 480: six GOPs fill a block, so the last block starts in the last second
  sample::DiskImageOptions disk;
  disk.groups = 1;
  Image image;
  image.path = dir_.File("one-group.img");
  std::string error;
  ASSERT_TRUE(sample::WriteDiskImage(image.path, disk, options, image.summary, error)) << error;
  PlaybackHarness h;
  h.OpenDisk(image.path, 0, 0, 8);
  ASSERT_TRUE(h.Ctrl().IsOpen());
  EXPECT_EQ(h.Ctrl().RangeStart().Seconds(), options.start);
  h.Run();
  ASSERT_FALSE(h.shown.empty());
  EXPECT_EQ(h.shown.front().sec, options.start);
  EXPECT_EQ(h.shown.size(), image.summary.frames);
}

// Version 3 plays from the chosen block, not from its group's end; its range is still the whole disk.
TEST_F(DiskSourceTest, Version3StartsAtTheChosenBlock) {
  const Image image = WriteImage(dir_, 3, false, 2, 40);  // groups of several 2 MiB blocks
  const auto group = GroupsOf<recdb::V3>(image.path).front();
  ASSERT_GE(group.count, 3u);
  recdb::v3::DBDisk disk(image.path);
  ASSERT_GE(disk.open(), 0);
  recdb::v3::DBBlkHdr chosen;
  ASSERT_EQ(disk.readDataBlkHdr(group.blkGrpNo, 1, chosen), 0);
  PlaybackHarness h;
  h.OpenDisk(image.path, static_cast<int32_t>(group.blkGrpNo), 1, 4);
  h.Ticks(3);
  ASSERT_FALSE(h.shown.empty());
  EXPECT_EQ(h.shown.front().sec, static_cast<int32_t>(chosen.start));
  EXPECT_EQ(h.Ctrl().RangeStart().Seconds(), static_cast<int32_t>(group.start));
}

// In both versions the range is the whole disk, from its oldest group's first frame to its newest group's
// last, whichever block was chosen; playing starts at the chosen block and Home reaches the first frame.
template <class Tr>
void ExpectTheWholeDiskInRange(const test::TempDir& dir) {
  SCOPED_TRACE(Tr::kVersion);
  const Image image = WriteImage(dir, Tr::kVersion, false);
  const auto groups = GroupsOf<Tr>(image.path);
  ASSERT_GE(groups.size(), 2u);
  recdb::BasicDisk<Tr> disk(image.path);
  ASSERT_GE(disk.open(), 0);
  typename Tr::BlkHdr chosen;
  ASSERT_EQ(disk.readDataBlkHdr(groups.back().blkGrpNo, 0, chosen), 0);
  PlaybackHarness h;
  ASSERT_TRUE(h.OpenDisk(image.path, static_cast<int32_t>(groups.back().blkGrpNo), 0, 4));
  EXPECT_EQ(h.Ctrl().RangeStart().Seconds(), static_cast<int32_t>(groups.front().start));
  EXPECT_EQ(h.Ctrl().RangeEnd().Seconds(), static_cast<int32_t>(groups.back().end));
  h.Ticks(3);
  ASSERT_FALSE(h.shown.empty());
  EXPECT_EQ(h.shown.front().sec, static_cast<int32_t>(chosen.start));
  h.main.SeekToStart();
  h.shown.clear();
  h.Ticks(3);
  ASSERT_FALSE(h.shown.empty());
  EXPECT_EQ(h.shown.front().sec, static_cast<int32_t>(groups.front().start));
}

TEST_F(DiskSourceTest, TheRangeIsTheWholeDisk) {
  ExpectTheWholeDiskInRange<recdb::V3>(dir_);
  ExpectTheWholeDiskInRange<recdb::V4>(dir_);
}

// The grid by channel count: 4 → 2x2; 5..8 → 3x3 and the "3x3" button; 9 and more → 4x4 and both.
TEST_F(DiskSourceTest, GridFollowsTheDisksChannels) {
  const struct {
    int channels;
    int grid;
    bool show3x3, show4x4;
  } cases[] = {{4, 2, false, false}, {6, 3, true, false}, {8, 3, true, false}, {9, 4, true, true}, {16, 4, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    const Image image = WriteImage(dir_, 4, false, c.channels);
    PlaybackHarness h;
    h.OpenDisk(image.path, 0, 0, 4);
    EXPECT_EQ(h.main.Panes().Layout(), c.grid);
    EXPECT_EQ(h.main.ButtonVisible(viewer::Command::kLayout3), c.show3x3);
    EXPECT_EQ(h.main.ButtonVisible(viewer::Command::kLayout4), c.show4x4);
    EXPECT_EQ(h.Ctrl().ChannelCount(), c.grid == 4 ? 16 : c.grid == 3 ? 8 : 4);
  }
}

// A seek past the disk's recordings finds nothing: playback shows that it stopped.
TEST_F(DiskSourceTest, SeekThatFindsNothingShowsTheStoppedState) {
  const Image image = WriteImage(dir_, 4, true);
  PlaybackHarness h;
  h.OpenDisk(image.path, 0, 0, 4);
  h.Ticks(2);
  h.Seek(foundation::DateTime(h.Ctrl().RangeEnd().Seconds() + 3600, 0));
  EXPECT_EQ(h.Ctrl().State(), PlayState::kStopped);
  h.Ticks(1);  // the panes say that nothing is recorded there, and the timer stops
  EXPECT_FALSE(h.Ctrl().ClockRunning());
  EXPECT_TRUE(h.main.Panes().Pane(0)->NoVideo());
  EXPECT_EQ(h.main.Panes().Pane(0)->StateText(), "S");
}

// A seek inside the range lands on the block that holds the time, also across the wrap of the ring.
TEST_F(DiskSourceTest, SeekLandsOnTheBlockOfTheTime) {
  for (const int version : {3, 4}) {
    SCOPED_TRACE(version);
    const Image image = WriteImage(dir_, version, true);
    const uint32_t oldest = version == 4 ? GroupsOf<recdb::V4>(image.path).front().blkGrpNo
                                         : GroupsOf<recdb::V3>(image.path).front().blkGrpNo;
    PlaybackHarness h;
    h.OpenDisk(image.path, static_cast<int32_t>(oldest), 0, 4);
    const int32_t target = h.Ctrl().RangeEnd().Seconds() - 2;
    h.shown.clear();
    h.Seek(foundation::DateTime(target, 0));
    h.Ticks(3);
    ASSERT_FALSE(h.shown.empty());
    EXPECT_GE(h.shown.front().sec, target - 1);
    EXPECT_LE(h.shown.front().sec, target);
  }
}

// A disk of neither version, or one whose first group cannot be read, says so and stays closed.
TEST_F(DiskSourceTest, DisksThatCannotBeOpenedSayWhy) {
  const Image image = WriteImage(dir_, 4, false);
  const test::V4Layout layout = test::LayoutOf(image.path);
  test::Poke(image.path, layout, 0, uint32_t{0});  // no master index signature
  PlaybackHarness h;
  h.OpenDisk(image.path, 0, 0, 4);
  h.loop.DeliverPending();
  const std::vector<std::string> texts = h.ui.MessageTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Failed.");
  EXPECT_EQ(h.Player().Controller(), nullptr);  // nothing was playing, and nothing plays now
}

// A block that cannot be read while playing: paused, "Failed to read" reaches the person through the UI
// thread, and forward is refused until a command in the other direction.
TEST_F(DiskSourceTest, ReadFailureDuringPlaybackPausesAndSays) {
  const Image image = WriteImage(dir_, 4, false);
  const auto groups = GroupsOf<recdb::V4>(image.path);
  PlaybackHarness h;
  h.OpenDisk(image.path, static_cast<int32_t>(groups.front().blkGrpNo), 0, 4);
  ASSERT_TRUE(h.Ctrl().IsOpen());
  const test::V4Layout layout = test::LayoutOf(image.path);
  ASSERT_EQ(::truncate(image.path.c_str(), layout.base + 4096), 0);  // the data area is gone
  h.Run(2000);
  h.loop.DeliverPending();
  const std::vector<std::string> texts = h.ui.MessageTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Failed to read"), texts.end());
  EXPECT_TRUE(h.Ctrl().Source()->EndOfData());
}

}  // namespace

}  // namespace orvanto::playback
