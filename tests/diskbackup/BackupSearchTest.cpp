// The backup dialog's search: rows, size text, listing progress and its closing message.

#include <gtest/gtest.h>

#include <mutex>

#include "diskbackup/BackupSearch.h"
#include "diskbackup/Messages.h"
#include "diskbackup/PostedEvents.h"
#include "DiskBackupTestSupport.h"

namespace orvanto::diskbackup {

namespace {

namespace db = orvanto::diskbackup;

class BackupSearchTest : public ::testing::Test {
 protected:
  // The disk images are laid out from a wall-clock time read in UTC, so TZ is pinned for every
  // test.
  void SetUp() override { tz_ = std::make_unique<test::ScopedTimeZone>("UTC0"); }

  // Searches [from, to] of a database loaded from image; the events as the owner saw them.
  template <class Tr>
  test::RecordedEvents Search(recdb::BasicDB<Tr>& database, uint32_t from, uint32_t to,
                              const std::function<void(db::BackupSearch&, test::RecordedEvents&)>& arm = {}) {
    // arm may set hooks on events or keep the search so it can stop it; both happen before Start,
    // so the worker never sees a hook change. Join makes the returned events complete.
    test::RecordedEvents events;
    db::BackupSearch search(&database, events);
    if (arm) {
      arm(search, events);
    }
    // Both bounds are built from the disk's own second counts, cast to int32_t.
    search.Prepare(foundation::DateTime(int32_t(from), 0), foundation::DateTime(int32_t(to), 0), false);
    EXPECT_EQ(search.Start(), 0);
    search.Join();
    return events;
  }

  // "Search All": every group between the disk's first and last recorded times, in end order, each
  // checked and counted as 128 in the size text.
  template <class Tr>
  void SearchAllListsEveryGroup(int version) {
    const std::string image = test::MakeDiskImage(dir_, "disk-v" + std::to_string(version) + ".img", version, 3);
    auto database = test::LoadDatabase<Tr>(dir_, image);
    uint32_t first = 0, last = 0;
    ASSERT_EQ(database->disk(0).readStartEnd(first, last), 0);
    const test::RecordedEvents events = Search(*database, first, last);
    ASSERT_EQ(events.rows.size(), 3u) << version;
    const auto groups = database->blkGrpHdrList();
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(events.rows[i].blkGrpNo, groups[i].blkGrpNo);
      EXPECT_EQ(events.rows[i].start, groups[i].start);
      EXPECT_EQ(events.rows[i].end, groups[i].end);
    }
    // The size text adds 128 per listed group: 1, 2 and 3 groups give 128, 256 and 384.
    EXPECT_EQ(events.sizes, (std::vector<uint32_t>{128, 256, 384}));
    // These are ListingProgress for rows 0, 1 and 2 of 3.
    EXPECT_EQ(events.progress, (std::vector<int>{0, 50, 100}));
    ASSERT_EQ(events.finished.size(), 1u);
    EXPECT_EQ(events.finished[0].text, "Done.");
    EXPECT_TRUE(events.finished[0].ok);
  }

  std::unique_ptr<test::ScopedTimeZone> tz_;
  test::TempDir dir_;
};

TEST(ListingProgress, RunsToAHundredAlsoForASingleRow) {
  struct Case {
    size_t i, n;
    int percent;
  } cases[] = {{0, 1, 100}, {0, 2, 0}, {1, 2, 100}, {0, 3, 0}, {1, 3, 50}, {2, 3, 100}, {1, 4, 33}};
  for (const Case& c : cases) {
    EXPECT_EQ(db::ListingProgress(c.i, c.n), c.percent) << c.i << " of " << c.n;
  }
}

TEST_F(BackupSearchTest, SearchAllListsEveryGroupOfBothVersions) {
  SearchAllListsEveryGroup<recdb::V4>(4);
  SearchAllListsEveryGroup<recdb::V3>(3);
}

TEST_F(BackupSearchTest, ARangeOfOneGroupShowsAHundredAndOneOfNoneSaysNoData) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 3);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  const auto first = database->blkGrpHdrList()[0];
  // A group's own start and end find just that group, so progress is a lone 100.
  const auto one = Search(*database, first.start, first.end);
  ASSERT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(one.progress, std::vector<int>{100});
  EXPECT_EQ(one.sizes, std::vector<uint32_t>{128});

  // The range runs from an hour to a minute before the first group starts, so no group falls in
  // it.
  const auto none = Search(*database, first.start - 3600, first.start - 60);
  EXPECT_TRUE(none.rows.empty());
  ASSERT_EQ(none.finished.size(), 1u);
  EXPECT_EQ(none.finished[0].text, "No Data!");
  EXPECT_FALSE(none.finished[0].ok);
}

// A stop ends the listing early; "Done." still follows because groups were found.
TEST_F(BackupSearchTest, AStopEndsTheListingButStillSaysDone) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 3);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  uint32_t first = 0, last = 0;
  ASSERT_EQ(database->disk(0).readStartEnd(first, last), 0);
  const auto events = Search(*database, first, last, [](db::BackupSearch& search, test::RecordedEvents& e) {
    // The search stops as the first row arrives, so no second row is listed.
    e.onRow = [&search](size_t) { search.Stop(); };
  });
  EXPECT_EQ(events.rows.size(), 1u);
  ASSERT_EQ(events.finished.size(), 1u);
  EXPECT_EQ(events.finished[0].text, "Done.");
}

// An owner with a user interface sees the events only when its UI thread runs the posted tasks, in
// the order they were posted.
TEST_F(BackupSearchTest, PostedEventsReachTheOwnerOnlyThroughItsQueue) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 2);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  std::mutex mutex;
  std::vector<std::function<void()>> queue;
  test::RecordedEvents owner;
  // The poster runs on the worker thread, so the queue is guarded; the owner sees events only when
  // the test runs the queued tasks.
  db::PostedEvents posted(owner, [&](std::function<void()> task) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(task));
  });
  db::BackupSearch search(database.get(), posted);
  uint32_t first = 0, last = 0;
  ASSERT_EQ(database->disk(0).readStartEnd(first, last), 0);
  search.Prepare(foundation::DateTime(int32_t(first), 0), foundation::DateTime(int32_t(last), 0), false);
  ASSERT_EQ(search.Start(), 0);
  search.Join();
  // After Join, nothing has reached the owner yet.
  EXPECT_TRUE(owner.rows.empty());
  EXPECT_EQ(queue.size(), 5u);  // two rows, two progress steps, the message
  // Running the tasks in posting order replays the rows, sizes, progress and message as they were
  // posted.
  for (const auto& task : queue) {
    task();
  }
  EXPECT_EQ(owner.rows.size(), 2u);
  EXPECT_EQ(owner.sizes, (std::vector<uint32_t>{128, 256}));
  EXPECT_EQ(owner.progress, (std::vector<int>{0, 100}));
  ASSERT_EQ(owner.finished.size(), 1u);
  EXPECT_EQ(owner.finished[0].text, "Done.");
}

TEST_F(BackupSearchTest, WithoutADatabaseItEndsWithoutAMessage) {
  test::RecordedEvents events;
  // Start still returns 0 with a null database; the worker ends without posting any row or
  // Finished message.
  db::BackupSearch search(static_cast<recdb::v4::DB*>(nullptr), events);
  ASSERT_EQ(search.Start(), 0);
  search.Join();
  EXPECT_TRUE(events.rows.empty());
  EXPECT_TRUE(events.finished.empty());
}

}  // namespace

}  // namespace orvanto::diskbackup
