// One door for every recording: the kind a path names, the files "&File" opens for it, and for every kind
// of input what opens and, where nothing does, the boxes the viewer shows and the line the verbs print.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Diagnostics.h"
#include "sample/RecorderDisk.h"
#include "sample/SampleRecording.h"
#include "sources/OpenRecording.h"
#include "support/TestSupport.h"

namespace orvanto::sources {

namespace {

// The kind comes from the name alone. A .backupdb name, even with a numeric suffix, is a backup
// file, and .dat or .idx is a pair even when the stem is "backupdb". Anything else is a disk, and
// a dot in a folder name does not count as an extension.
TEST(OpenRecordingTest, ThePathNamesTheKind) {
  struct Case {
    const char* path;
    RecordingKind kind;
  };
  const Case cases[] = {
      {"/d/x.backupdb", RecordingKind::kBackupFile}, {"/d/x.backupdb.1", RecordingKind::kBackupFile},
      {"/d/x.dat", RecordingKind::kDatPair},         {"/d/x.idx", RecordingKind::kDatPair},
      {"/d/backupdb.dat", RecordingKind::kDatPair},  {"/dev/sdb", RecordingKind::kDisk},
      {"/d/disk-v4.img", RecordingKind::kDisk},      {"/d.dat/rec", RecordingKind::kDisk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOfPath(c.path), c.kind) << c.path;
  }
}

// Choosing either half of a pair opens the same .dat and .idx. Only the last extension is
// replaced, so "a.b.dat" pairs with "a.b.idx", and a name with no extension gets both added.
TEST(OpenRecordingTest, ChosenFileNamesOpenTheRightFiles) {
  struct Case {
    const char* chosen;
    const char* path;
    const char* index;  // null: a backup file
  };
  const Case cases[] = {
      {"/d/x.backupdb", "/d/x.backupdb", nullptr},
      {"/d/x.dat", "/d/x.dat", "/d/x.idx"},
      {"/d/x.idx", "/d/x.dat", "/d/x.idx"},
      {"/d/a.b.dat", "/d/a.b.dat", "/d/a.b.idx"},
      {"/d/backupdb.dat", "/d/backupdb.dat", "/d/backupdb.idx"},
      {"/d/backupdb_1.dat", "/d/backupdb_1.dat", "/d/backupdb_1.idx"},
      {"/d.x/rec", "/d.x/rec.dat", "/d.x/rec.idx"},  // a dot of the folder is no extension
      {"rec", "rec.dat", "rec.idx"},
  };
  for (const Case& c : cases) {
    const RecordingPaths paths = PathsOf(c.chosen);
    EXPECT_EQ(paths.path, c.path) << c.chosen;
    EXPECT_EQ(paths.indexPath.has_value(), c.index != nullptr) << c.chosen;
    if (c.index) {
      EXPECT_EQ(*paths.indexPath, c.index) << c.chosen;
    }
  }
}

// Builds one temporary folder per test with every kind of input: a sound backup file, version 3
// and 4 pairs in v3/ and v4/, two-group disk images of both versions, and broken inputs that must
// each be refused.
class OpenRecordingInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    sample::SampleOptions options;
    options.channels = 2;
    options.seconds = 4;
    sample::SampleSummary summary;
    std::string error;
    ASSERT_TRUE(sample::WriteBackupFile(File("good.backupdb"), options, summary, error)) << error;
    for (const int version : {3, 4}) {
      const std::string folder = File("v" + std::to_string(version));
      std::filesystem::create_directories(folder);
      ASSERT_TRUE(sample::WriteDatPair(folder, version, options, summary, error)) << error;
      sample::DiskImageOptions disk;
      disk.version = version;
      disk.groups = 2;
      ASSERT_TRUE(sample::WriteDiskImage(File("disk-v" + std::to_string(version) + ".img"), disk, options, summary, error))
          << error;
    }
    // The version 4 data file is copied alone, so its pair has no .idx beside it.
    std::filesystem::copy_file(File("v4/0000-00000000.dat"), File("lone.dat"));
    std::filesystem::create_directories(File("folder.backupdb"));
    // A named pipe with a backup-file name, which must be refused as something other than a
    // regular file.
    ASSERT_EQ(::mkfifo(File("pipe.backupdb").c_str(), 0600), 0);
    Write("garbage.backupdb", std::string(1024, 'x'));
    // Ten zero bytes, shorter than the 512-byte header the expected reason names.
    Write("short.backupdb", std::string(10, '\0'));
    // A sound header that lists no GOPs.
    std::string empty(1024, '\0');
    // The first 512 bytes come from the sound file. Bytes 8 to 11 are then zeroed, and the
    // expected detail shows that this leaves a header listing no GOPs.
    std::ifstream(File("good.backupdb"), std::ios::binary).read(empty.data(), 512);
    empty[8] = empty[9] = empty[10] = empty[11] = 0;
    Write("empty.backupdb", empty);
  }

  std::string File(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream writes the bytes and closes at the end of the statement, so the file is
    // complete before any test opens it.
    std::ofstream(File(name), std::ios::binary) << bytes;
  }

  // Diagnostics written while opening the broken inputs are collected here for the fixture's
  // lifetime.
  foundation::diag::Capture quiet_;
  test::TempDir dir_;
};

// What each input gave before there was one door: the viewer's "&File" and "&Disk" (the detail of their
// "Failed." box) and `play` (its line), here from one call.
TEST_F(OpenRecordingInputs, EveryKindOfInputOpensOrSaysWhyAsBefore) {
  // image matters only for inputs that open, and detail is compared only as a prefix. An empty
  // notice means no box may appear before "Failed.".
  struct Case {
    std::string chosen;
    int group = -1;  // -1: a chosen file, else a disk from block `block` of this group
    int block = 0;
    bool opens;
    RecordingKind kind;
    GopImageKind image = GopImageKind::kBackupFile;
    std::string detail;  // of a refusal (its start)
    std::string reason;
    std::string notice = {};  // the text of a box shown before "Failed."
  };
  const std::string good = File("good.backupdb");
  const std::string v3 = File("v3/0000-00000000.dat");
  const std::string v4 = File("v4/0000-00000000.dat");
  const std::string disk3 = File("disk-v3.img");
  const std::string disk4 = File("disk-v4.img");
  const std::string lone = File("lone.dat");
  const std::string folder = File("folder.backupdb");
  const std::string pipe = File("pipe.backupdb");
  const std::string missing = File("missing.backupdb");
  const std::string garbage = File("garbage.backupdb");
  const std::string shortFile = File("short.backupdb");
  const std::string empty = File("empty.backupdb");
  const std::string image = File("disk-v4.img");
  const std::string imageAsPair = File("disk-v4.dat");
  // The disks were written with two groups, so group 1 opens and group 99 is refused. The expected
  // range text stops before its upper bound. The last row opens a backup file as a disk, which
  // fails with a notice box and an empty detail.
  const std::vector<Case> cases = {
      {good, -1, 0, true, RecordingKind::kBackupFile, GopImageKind::kBackupFile, {}, {}},
      {v3, -1, 0, true, RecordingKind::kDatPair, GopImageKind::kVersion3, {}, {}},
      {v4, -1, 0, true, RecordingKind::kDatPair, GopImageKind::kVersion4, {}, {}},
      {File("v4/0000-00000000.idx"), -1, 0, true, RecordingKind::kDatPair, GopImageKind::kVersion4, {}, {}},
      {disk3, 0, 0, true, RecordingKind::kDisk, GopImageKind::kVersion3, {}, {}},
      {disk4, 1, 0, true, RecordingKind::kDisk, GopImageKind::kVersion4, {}, {}},
      {lone, -1, 0, false, RecordingKind::kDatPair, {},
       "The index file lone.idx is missing beside this file.\n" + lone,
       "cannot play '" + lone + "': '" + File("lone.idx") + "': No such file or directory"},
      {folder, -1, 0, false, RecordingKind::kBackupFile, {}, "This file cannot be read: Is a directory.\n" + folder,
       "cannot play '" + folder + "': a folder, not a regular file"},
      {pipe, -1, 0, false, RecordingKind::kBackupFile, {}, "This file cannot be read: it is not a file.\n" + pipe,
       "cannot play '" + pipe + "': a FIFO, not a regular file"},
      {missing, -1, 0, false, RecordingKind::kBackupFile, {},
       "This file cannot be read: No such file or directory.\n" + missing,
       "cannot play '" + missing + "': No such file or directory"},
      {garbage, -1, 0, false, RecordingKind::kBackupFile, {}, "This file is not a recording.\n" + garbage,
       "'" + garbage + "' is not a backup file: its signature is 0x7878, not 0x1234"},
      {shortFile, -1, 0, false, RecordingKind::kBackupFile, {}, "This file is not a recording.\n" + shortFile,
       "cannot read '" + shortFile + "': it is shorter than the 512-byte header of a backup file (10 bytes)"},
      {empty, -1, 0, false, RecordingKind::kBackupFile, {},
       "The header of this file is damaged: it lists no GOPs.\n" + empty, "cannot play '" + empty + "'"},
      // "&File" knows no disks: an image chosen there is the stem of a pair.
      {image, -1, 0, false, RecordingKind::kDatPair, {},
       "This file cannot be read: No such file or directory.\n" + imageAsPair,
       "cannot play '" + image + "': '" + imageAsPair + "': No such file or directory"},
      {disk4, 99, 0, false, RecordingKind::kDisk, {},
       "Block 0 of block group 99 is not on this disk: its block groups are 0 to ", "cannot play '" + disk4 + "'"},
      {disk3, 0, 100000, false, RecordingKind::kDisk, {},
       "Block 100000 of block group 0 is not on this disk: its block groups are 0 to ", "cannot play '" + disk3 + "'"},
      {good, 0, 0, false, RecordingKind::kDisk, {}, "", "cannot play '" + good + "'",
       "CDBSearchCtrl::DBDiskOpen() Failed to open '" + good + "'\n"},
  };
  for (const Case& c : cases) {
    // Each failure is labelled with the path, plus the group and block when a disk is opened.
    SCOPED_TRACE(c.chosen + (c.group < 0 ? "" : " at " + std::to_string(c.group) + "," + std::to_string(c.block)));
    // The one-argument form opens a chosen file. In it a .img name is the stem of a pair, as the
    // image row shows, so that form never gives kDisk here. The three-argument form opens a disk
    // from a given group and block.
    const Opening opening = c.group < 0 ? OpenRecording(c.chosen) : OpenRecording(c.chosen, c.group, c.block);
    EXPECT_EQ(bool(opening), c.opens) << opening.refusal.detail;
    EXPECT_EQ(opening.kind, c.kind);
    if (c.opens) {
      ASSERT_TRUE(opening.source);
      EXPECT_EQ(opening.source->Kind(), c.image);
      EXPECT_TRUE(opening.source->IsOpen());
      // Every sample recording spans four seconds, so its first second must come before its last.
      EXPECT_LT(opening.recording.first.Seconds(), opening.recording.last.Seconds());
      continue;
    }
    // Only the first notice is compared, and none counts as an empty text.
    EXPECT_EQ(opening.refusal.notices.empty() ? "" : opening.refusal.notices.front().text, c.notice);
    // The detail is matched as a prefix, so disk messages whose range depends on the image still
    // match.
    EXPECT_EQ(opening.refusal.detail.substr(0, c.detail.size()), c.detail);
    EXPECT_EQ(opening.refusal.reason, c.reason);
  }
}

}  // namespace

}  // namespace orvanto::sources
