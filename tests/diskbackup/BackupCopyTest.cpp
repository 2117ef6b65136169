// The backup dialog's copy: verified pairs equal to the disk's groups, SHA256SUMS, the move-aside of
// an existing file, and every way a copy can fail or be stopped (never a complete-looking pair).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "diskbackup/BackupCopy.h"
#include "foundation/Sha256.h"
#include "recdb/BackupPair.h"
#include "support/WriteWatch.h"
#include "DiskBackupTestSupport.h"

namespace orvanto::diskbackup {

namespace {

namespace db = orvanto::diskbackup;

// Joins names with single spaces; Report uses this form for a folder's listing.
std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) {
    text += (text.empty() ? "" : " ") + n;
  }
  return text;
}

template <class Hdr>
db::Row RowOf(const Hdr& g) {
  return db::Row{g.diskNo, g.blkGrpNo, g.start, g.end};
}

// With an empty folder the pair path begins with its separator, so dropping the first character
// leaves the bare file name the copy gives the group.
std::string PairName(uint32_t g, const char* ext) { return recdb::BackupPairPath("", 0, g, ext).substr(1); }

class BackupCopyTest : public ::testing::Test {
 protected:
  // File names that carry a local-time stamp depend on TZ, so every test runs in UTC.
  void SetUp() override { tz_ = std::make_unique<test::ScopedTimeZone>("UTC0"); }

  // Copies rows into folder; arm may hook the events (they run on the worker thread).
  template <class Tr>
  void Copy(recdb::BasicDB<Tr>& database, std::vector<db::Row> rows, const std::string& folder,
            test::RecordedEvents& events, const std::function<void(db::BackupCopy&)>& arm = {}) {
    db::BackupCopy copy(&database, events);
    // arm runs before Prepare and Start, so hooks are in place before the worker thread can post
    // its first event; Join then makes every recorded event safe to read.
    if (arm) {
      arm(copy);
    }
    copy.Prepare(std::move(rows), folder);
    ASSERT_EQ(copy.Start(), 0);
    copy.Join();
  }

  // The outcome texts of a run, its copied groups and the folder's names, as one line for the parent
  // of a child process.
  static std::string Report(const test::RecordedEvents& events, const std::string& folder) {
    // Writes one "text|reason" line per Finished event, then the number of copied groups, the
    // sorted folder names and whether sha256sum accepts SHA256SUMS, so a parent can check a
    // child's run as plain text.
    std::string text;
    for (const auto& f : events.finished) {
      text += f.text + "|" + f.reason + "\n";
    }
    return text + "copied=" + std::to_string(events.copied.size()) + "\nnames=" + Join(test::Names(folder)) +
           "\nsums=" + (test::SumsCheck(folder) ? "ok" : "bad") + "\n";
  }

  template <class Tr>
  void TwoCheckedRowsMakeFourFilesEqualToTheDisk(int version);

  std::unique_ptr<test::ScopedTimeZone> tz_;
  test::TempDir dir_;
};

// Two of three rows checked: four files named by their groups, byte for byte the disk's data area
// and index block; progress ends at 100; SHA256SUMS checks; the disk is never opened for writing.
template <class Tr>
void BackupCopyTest::TwoCheckedRowsMakeFourFilesEqualToTheDisk(int version) {
  // The disk has three groups and rows 0 and 2 are copied, so the skipped middle group must leave
  // no files.
  const std::string image = test::MakeDiskImage(dir_, "disk-v" + std::to_string(version) + ".img", version, 3);
  auto database = test::LoadDatabase<Tr>(dir_, image);
  const auto groups = database->blkGrpHdrList();
  const std::string out = dir_.File("out-v" + std::to_string(version));
  std::filesystem::create_directories(out);
  const test::WriteWatch watch(image);
  test::RecordedEvents events;
  Copy(*database, {RowOf(groups[0]), RowOf(groups[2])}, out, events);

  ASSERT_EQ(events.finished.size(), 1u);
  EXPECT_EQ(events.finished[0].text, "Backup done.") << events.finished[0].reason;
  EXPECT_TRUE(events.finished[0].ok);
  ASSERT_EQ(events.copied.size(), 2u);
  const uint32_t a = groups[0].blkGrpNo, b = groups[2].blkGrpNo;
  std::vector<std::string> expected{PairName(a, "dat"), PairName(a, "idx"), PairName(b, "dat"), PairName(b, "idx"),
                                    "SHA256SUMS"};
  // Names returns a sorted list, so the expectation is sorted too.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::Names(out), expected);

  auto& disk = database->disk(0);
  auto index = std::make_unique<recdb::BasicDataIdxBlk<Tr>>();
  for (const auto& copied : events.copied) {
    EXPECT_EQ(copied.dat, out + "/" + PairName(copied.blkGrpNo, "dat"));
    // Each data file is the group's whole data area, 128 << 20 = 134217728 bytes. It is compared
    // with the image at the disk's base plus the offset of the group's data block 0.
    EXPECT_EQ(copied.datBytes, 128u << 20);
    EXPECT_TRUE(test::SameBytes(copied.dat, 0, image, disk.base() + disk.masterIdx().dataBlkPos(copied.blkGrpNo, 0),
                                128 << 20));
    // The .idx file must hold exactly the bytes of the group's data index block as the database
    // reads it.
    ASSERT_EQ(disk.readDataIdxBlk(copied.blkGrpNo, *index), 0);
    const auto bytes = index->bytes();
    EXPECT_EQ(test::ReadAll(copied.idx), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(copied.idxBytes, bytes.size());
  }
  EXPECT_TRUE(std::is_sorted(events.progress.begin(), events.progress.end()));
  ASSERT_FALSE(events.progress.empty());
  EXPECT_EQ(events.progress.back(), 100);
  EXPECT_TRUE(test::SumsCheck(out));
  // This is sha256sum's line form: the hex digest, two spaces, the file name and a newline.
  EXPECT_NE(test::ReadAll(out + "/SHA256SUMS").find(events.copied[1].datSha256 + "  " + PairName(b, "dat") + "\n"),
            std::string::npos);
  EXPECT_FALSE(watch.Written());
}

TEST_F(BackupCopyTest, TwoCheckedRowsMakeFourFilesEqualToTheDiskInBothVersions) {
  TwoCheckedRowsMakeFourFilesEqualToTheDisk<recdb::V4>(4);
  TwoCheckedRowsMakeFourFilesEqualToTheDisk<recdb::V3>(3);
}

TEST(MovedAsidePath, StampsTheLocalTimeBeforeTheName) {
  test::ScopedTimeZone utc("UTC0");
  // The stamp is in brackets with - and _ separators, followed by the second argument padded to 4
  // digits and the group number padded to 8.
  EXPECT_EQ(recdb::MovedAsidePath("/f", 3, 17, "idx", foundation::DateTime(2025, 6, 1, 12, 3, 4, 0, false)),
            "/f/[2025-06-01_12-03-04]_0003-00000017.idx");
}

// The person's file of that name goes aside to its time-stamped name and takes its SHA256SUMS line
// along, so that the folder still checks.
TEST_F(BackupCopyTest, AnExistingFileIsMovedAsideWithItsSum) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 1);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  const auto group = database->blkGrpHdrList()[0];
  const std::string out = dir_.File("out");
  std::filesystem::create_directories(out);
  const std::string old = "an earlier copy";
  test::WriteFile(out + "/" + PairName(group.blkGrpNo, "dat"), old);
  foundation::Sha256 sum;
  sum.Update(std::span(reinterpret_cast<const uint8_t*>(old.data()), old.size()));
  // The folder's sums list the earlier file, so after the copy SumsCheck passes only if that line
  // moved with the file and the new file was listed.
  std::ofstream(out + "/SHA256SUMS") << sum.HexDigest() << "  " << PairName(group.blkGrpNo, "dat") << "\n";

  const foundation::DateTime before;
  test::RecordedEvents events;
  Copy(*database, {RowOf(group)}, out, events);
  const foundation::DateTime after;
  ASSERT_EQ(events.finished.size(), 1u);
  EXPECT_EQ(events.finished[0].text, "Backup done.") << events.finished[0].reason;
  std::string aside;
  // The stamp has one-second resolution and the copy's moment lies between before and after, so
  // every second in that span is tried.
  for (int32_t t = before.Seconds(); t <= after.Seconds(); ++t) {
    const std::string path = recdb::MovedAsidePath(out, 0, group.blkGrpNo, "dat", foundation::DateTime(t, 0));
    if (std::filesystem::exists(path)) {
      aside = path;
    }
  }
  ASSERT_FALSE(aside.empty()) << Join(test::Names(out));
  EXPECT_EQ(test::ReadAll(aside), old);
  // The original name now holds the new 128 MiB data area.
  EXPECT_EQ(std::filesystem::file_size(out + "/" + PairName(group.blkGrpNo, "dat")), 128u << 20);
  EXPECT_TRUE(test::SumsCheck(out)) << test::ReadAll(out + "/SHA256SUMS");
}

// A stop during the second row: the first pair stays complete and listed, the second is left as its
// .part files, and the copy says "Backup failed.".
TEST_F(BackupCopyTest, AStopLeavesThePartFilesOfTheRowAndNoPair) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 2);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  const auto groups = database->blkGrpHdrList();
  const std::string out = dir_.File("out");
  std::filesystem::create_directories(out);
  test::RecordedEvents events;
  // With two rows, 75 per cent falls during the second row's copy, so the stop comes after the
  // first pair is finished.
  Copy(*database, {RowOf(groups[0]), RowOf(groups[1])}, out, events, [&events](db::BackupCopy& copy) {
    events.onProgress = [&copy](int percent) {
      if (percent == 75) {
        copy.Stop();
      }
    };
  });
  ASSERT_EQ(events.finished.size(), 1u);
  EXPECT_EQ(events.finished[0].text, "Backup stopped.");
  EXPECT_NE(events.finished[0].reason.find("incomplete"), std::string::npos) << events.finished[0].reason;
  EXPECT_EQ(events.copied.size(), 1u);
  const uint32_t a = groups[0].blkGrpNo, b = groups[1].blkGrpNo;
  std::vector<std::string> expected{PairName(a, "dat"), PairName(a, "idx"), PairName(b, "dat") + ".part",
                                    PairName(b, "idx") + ".part", "SHA256SUMS"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::Names(out), expected);
  EXPECT_TRUE(test::SumsCheck(out));
  // Progress never reaches 100 after the stop.
  EXPECT_LT(events.progress.back(), 100);
}

// A file-size limit (in a child process) fails the first data write: "Data backup failed!", the
// backup stops there, nothing else is written and no "Backup done." follows.
TEST_F(BackupCopyTest, AFailedDataWriteEndsTheWholeBackup) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 2);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  const auto groups = database->blkGrpHdrList();
  const std::string out = dir_.File("out");
  std::filesystem::create_directories(out);
  const std::string report = test::InChild([&] {
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write fails with EFBIG ("File too large") instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 MiB is half of one group's 128 MiB data area, so the first .dat write fails partway.
    const rlimit limit{64 << 20, 64 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    test::RecordedEvents events;
    Copy(*database, {RowOf(groups[0]), RowOf(groups[1])}, out, events);
    return Report(events, out);
  });
  const uint32_t a = groups[0].blkGrpNo;
  // Nothing is copied and no SHA256SUMS is written, so sums reports bad and both .part files
  // remain.
  EXPECT_EQ(report, "Data backup failed!|cannot write '" + out + "/" + PairName(a, "dat") +
                        ".part': File too large; the partial file stays\ncopied=0\nnames=" + PairName(a, "dat") + ".part " + PairName(a, "idx") +
                        ".part\nsums=bad\n");
  // The partial data file stops exactly at the limit.
  EXPECT_EQ(std::filesystem::file_size(out + "/" + PairName(a, "dat") + ".part"), 64u << 20);
}

// In a mount namespace of its own, a child copies into small or read-only tmpfs folders.
struct TmpfsCase {
  const char* options;
  unsigned long flags;
  size_t rows;
  const char* text;
  const char* reason;
  size_t copied;
  bool sums;
};

TEST_F(BackupCopyTest, AFullDiskOrAReadOnlyFolderEndsTheBackupWithFinishedPairsVerified) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 2);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  const auto groups = database->blkGrpHdrList();
  // 192m holds the first pair but not the second .dat, and 128m is filled by one data area so the
  // .idx cannot follow. A read-only 16m mount refuses even to create the data file.
  const TmpfsCase cases[] = {
      {"size=192m", 0, 2, "Data backup failed!", "No space left on device", 1, true},
      {"size=128m", 0, 1, "Idx backup failed!", "No space left on device", 0, false},
      {"size=16m", MS_RDONLY, 1, "Can not create the backup data file.", "Read-only file system", 0, false},
  };
  for (const TmpfsCase& c : cases) {
    const std::string out = dir_.File(std::string("tmpfs-") + c.options + (c.flags ? "-ro" : ""));
    std::filesystem::create_directories(out);
    const std::string report = test::InChild([&]() -> std::string {
      // Creates a new mount namespace and makes / recursively private, so the tmpfs mount stays
      // inside the child and does not propagate back.
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", out.c_str(), "tmpfs", c.flags, c.options) != 0) {
        return "SKIP " + std::string(std::strerror(errno));
      }
      std::vector<db::Row> rows{RowOf(groups[0]), RowOf(groups[1])};
      rows.resize(c.rows);
      test::RecordedEvents events;
      Copy(*database, rows, out, events);
      return Report(events, out);
    });
    // The child reports SKIP when it lacks the rights to unshare or mount.
    if (report.rfind("SKIP", 0) == 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << report;
    }
    EXPECT_NE(report.find(c.text), std::string::npos) << report;
    EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    EXPECT_NE(report.find("copied=" + std::to_string(c.copied) + "\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Backup done."), std::string::npos) << report;
    EXPECT_NE(report.find(c.sums ? "sums=ok" : "sums=bad"), std::string::npos) << report;
    // Never a complete-looking pair of the failed row.
    const uint32_t failed = groups[c.rows - 1].blkGrpNo;
    // With spaces on both sides, the pattern matches a finished .dat in the names line but not its
    // .part name.
    EXPECT_EQ(report.find(" " + PairName(failed, "dat") + " "), std::string::npos) << report;
  }
}

TEST_F(BackupCopyTest, AFolderThatVanishesMidCopyFailsTheDataWrite) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 1);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  const std::string out = dir_.File("out");
  std::filesystem::create_directories(out);
  test::RecordedEvents events;
  // At 50 per cent, the destination folder is deleted with its .part files while the copy is still
  // running.
  events.onProgress = [&out](int percent) {
    if (percent == 50) {
      std::filesystem::remove_all(out);
    }
  };
  Copy(*database, {RowOf(database->blkGrpHdrList()[0])}, out, events);
  ASSERT_EQ(events.finished.size(), 1u);
  EXPECT_EQ(events.finished[0].text, "Data backup failed!");
  EXPECT_NE(events.finished[0].reason.find("was removed"), std::string::npos) << events.finished[0].reason;
  EXPECT_TRUE(events.copied.empty());
  // The copy does not recreate the folder.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Bytes changed on their way to the medium (here by another writer) are caught by the read-back.
TEST_F(BackupCopyTest, AReadBackThatDiffersIsBackupFailed) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 1);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  const auto group = database->blkGrpHdrList()[0];
  const std::string out = dir_.File("out");
  std::filesystem::create_directories(out);
  const std::string part = out + "/" + PairName(group.blkGrpNo, "dat") + ".part";
  test::RecordedEvents events;
  // At 100 per cent all data has been written but not yet read back, so one byte overwritten at
  // offset 1000 makes the .part file differ from the disk.
  events.onProgress = [&part](int percent) {
    if (percent == 100) {
      test::PatchFile(part, 1000, "X");
    }
  };
  Copy(*database, {RowOf(group)}, out, events);
  ASSERT_EQ(events.finished.size(), 1u);
  EXPECT_EQ(events.finished[0].text, "Backup failed.");
  EXPECT_NE(events.finished[0].reason.find("reads back differently"), std::string::npos) << events.finished[0].reason;
  // No pair and no SHA256SUMS: only the two .part files remain.
  EXPECT_EQ(Join(test::Names(out)), PairName(group.blkGrpNo, "dat") + ".part " + PairName(group.blkGrpNo, "idx") + ".part");
}

TEST_F(BackupCopyTest, AnUnreadableSourceOrAFolderThatTakesNoFilesFails) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 2);
  auto database = test::LoadDatabase<recdb::V4>(dir_, image);
  const auto groups = database->blkGrpHdrList();
  auto& disk = database->disk(0);
  // A regular file stands where the folder should be, so creating the data file inside it fails.
  const std::string notAFolder = test::WriteFile(dir_.File("file"), "x");
  test::RecordedEvents cannotCreate;
  Copy(*database, {RowOf(groups[0])}, notAFolder, cannotCreate);
  ASSERT_EQ(cannotCreate.finished.size(), 1u);
  // The message is prefixed with the path the copy tried to create, in brackets.
  EXPECT_EQ(cannotCreate.finished[0].text,
            "[" + notAFolder + "/" + PairName(groups[0].blkGrpNo, "dat") + "] Can not create the backup data file.");

  // The image ends inside the newest group's data.
  ASSERT_EQ(::truncate(image.c_str(), disk.base() + disk.masterIdx().dataBlkPos(groups[1].blkGrpNo, 20)), 0);
  const std::string out = dir_.File("out");
  std::filesystem::create_directories(out);
  test::RecordedEvents unreadable;
  // The first pair is copied and listed before the second row fails on block 20, so the folder's
  // sums still check.
  Copy(*database, {RowOf(groups[0]), RowOf(groups[1])}, out, unreadable);
  ASSERT_EQ(unreadable.finished.size(), 1u);
  EXPECT_EQ(unreadable.finished[0].text, "Backup failed.");
  EXPECT_NE(unreadable.finished[0].reason.find("cannot read data block 20 of block group"), std::string::npos)
      << unreadable.finished[0].reason;
  EXPECT_EQ(unreadable.copied.size(), 1u);
  EXPECT_TRUE(test::SumsCheck(out));
}

}  // namespace

}  // namespace orvanto::diskbackup
