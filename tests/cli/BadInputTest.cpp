// Bad input and failed output, run against the orvanto-cli binary: each case gives the command, the exit
// code, what standard error must say (and must not), and the files that must and must not be left.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recdb/Version.h"
#include "sample/RecorderDisk.h"
#include "sample/SampleRecording.h"
#include "support/BackupFiles.h"
#include "support/CliRun.h"
#include "support/DiskImages.h"
#include "support/GopImages.h"
#include "support/RecdbTestSupport.h"

namespace orvanto::cli {

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string command;
  int exitCode = 0;
  std::string says;            // on standard error ("" for nothing in particular)
  std::string mustNotSay = {};  // on standard error
  std::vector<std::string> left = {};     // files that must exist afterwards
  std::vector<std::string> notLeft = {};  // files that must not
  std::string prefix = {};                // before the program: limits, traps, timeout
  bool emptyOutput = true;                // nothing on standard output
};

// A file size limit as on a nearly full disk: writes past it fail with "File too large" (EFBIG).
const std::string kFull = "ulimit -f 64; trap '' XFSZ; ";
// Where a regression would block (a FIFO, an endless device), it ends as a failure instead.
const std::string kNoHang = "timeout 60 ";

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }

  void Check(const Case& c) {
    SCOPED_TRACE(c.command);
    const test::CliResult r = test::RunCli(c.command, dir_.Path(), c.prefix);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (!c.mustNotSay.empty()) {
      EXPECT_EQ(r.err.find(c.mustNotSay), std::string::npos) << r.err;
    }
    if (c.emptyOutput) {
      EXPECT_EQ(r.out, "");
    }
    for (const std::string& file : c.left) {
      EXPECT_TRUE(fs::exists(file)) << file;
    }
    for (const std::string& file : c.notLeft) {
      EXPECT_FALSE(fs::exists(file)) << file;
    }
  }

  // A two-channel backup file (channels 0 and 1), two seconds long.
  std::string Backup() {
    const std::string path = dir_.File("two.backupdb");
    if (!fs::exists(path)) {
      sample::SampleOptions options;
      options.channels = 2;
      options.seconds = 2;
      sample::SampleSummary summary;
      std::string error;
      EXPECT_TRUE(sample::WriteBackupFile(path, options, summary, error)) << error;
    }
    return path;
  }

  // A .dat/.idx pair of database version 4 in folder `name`; its .dat path.
  std::string DatPair(const std::string& name, int seconds = 4) {
    const std::string folder = dir_.File(name);
    fs::create_directories(folder);
    sample::SampleOptions options;
    options.channels = 2;
    options.seconds = seconds;
    sample::SampleSummary summary;
    std::string error;
    EXPECT_TRUE(sample::WriteDatPair(folder, 4, options, summary, error)) << error;
    return summary.path;
  }

  std::string Fifo(const std::string& name) {
    const std::string path = dir_.File(name);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  std::string Copy(const std::string& from, const std::string& name) {
    fs::copy_file(from, dir_.File(name));
    return dir_.File(name);
  }

  test::TempDir dir_;
};

// The backup file header is checked before anything is listed, and only regular files are read.
TEST_F(BadInputTest, Readers) {
  const std::string backup = Backup();
  const std::string dat = DatPair("pair");

  const std::string longList = Copy(backup, "long.backupdb");
  const uint32_t count = 0xFFFFFFFF;
  test::WriteAt(longList, 8, &count, sizeof count);

  // Five GOPs listed, the file cut after the third header.
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < 5; ++i) {
    images.push_back(test_gop::Version4Image({test_gop::MakeFrame(0, stream::kFrameI, 8, 1)}));
  }
  auto bytes = test_backup::BackupBytes(backup::BackupFileHeader(), images);
  bytes.resize(512 * 4);
  const std::string cutList = dir_.Write("cut.backupdb", bytes);
  const std::string shortFile = dir_.Write("short.backupdb", std::vector<uint8_t>(100));

  const std::string fifo = Fifo("fifo.backupdb");
  const std::string fifoDat = Fifo("fifo.dat");
  std::ofstream(dir_.File("fifo.idx")).put('\0');

  const Case cases[] = {
      {"info /dev/zero", 1, "orvanto-cli: info: cannot read '/dev/zero': a character device, not a regular file"},
      {"info " + dat, 1, "info: '" + dat + "' is not a backup file: its signature is 0x"},
      {"decode " + dat + " --channel 0 --null", 1, "decode: '" + dat + "' is not a backup file", "left out"},
      {"gops " + longList, 1,
       "gops: '" + longList + "' is not a backup file: its header lists 4294967295 GOPs, but the file of "},
      {"gops " + cutList, 1, "its header lists 5 GOPs, but the file of 2048 bytes has room for 3 GOP headers"},
      {"info " + shortFile, 1, "it is shorter than the 512-byte header of a backup file (100 bytes)"},
      {"info " + dir_.File("missing.backupdb"), 1, "No such file or directory"},
      {"info " + fifo, 1, "info: cannot read '" + fifo + "': a FIFO, not a regular file", "", {}, {}, kNoHang},
      {"frames " + fifo, 1, "a FIFO, not a regular file", "", {}, {}, kNoHang},
      {"sound " + fifo + " --channel 0 " + dir_.File("x.wav"), 1, "a FIFO", "", {}, {dir_.File("x.wav")}, kNoHang},
      {"play " + fifo, 1, "play: cannot play '" + fifo + "': a FIFO, not a regular file", "", {}, {}, kNoHang},
      {"play " + fifoDat, 1, "cannot play '" + fifoDat + "': a FIFO, not a regular file", "", {}, {}, kNoHang},
      {"info " + backup, 0, ""},
  };
  for (const Case& c : cases) {
    Case check = c;
    check.emptyOutput = c.exitCode != 0;
    Check(check);
  }
}

// Every file written goes through NAME.part: a failed write names the path and the system's reason and
// leaves the .part, never the complete-looking NAME.
TEST_F(BadInputTest, Outputs) {
  const std::string backup = Backup();
  const std::string out = dir_.File("out");
  const std::string ppm = dir_.File("ppm");
  const std::string notAFolder = dir_.Write("file", std::string("x"));
  const Case cases[] = {
      {"mkdemo " + out + " --channels 1 --seconds 10", 1,
       "mkdemo: cannot write '" + out + "/sample.backupdb.part': File too large; the partial file stays", "4 GiB",
       {out + "/sample.backupdb.part"}, {out + "/sample.backupdb"}, kFull},
      {"mkdemo " + out + " --dat v4", 1, "cannot write '" + out + "/0000-00000000.dat.part': File too large", "",
       {out + "/0000-00000000.dat.part"}, {out + "/0000-00000000.dat", out + "/0000-00000000.idx"}, kFull},
      {"mkdemo " + out + " --disk v3", 1, "cannot write '" + out + "/disk-v3.img.part': File too large", "",
       {out + "/disk-v3.img.part"}, {out + "/disk-v3.img"}, kFull},
      {"decode " + backup + " --channel 1 --ppm " + ppm, 1,
       "decode: cannot write '" + ppm + "/ch1_0.ppm.part': File too large", "", {ppm + "/ch1_0.ppm.part"},
       {ppm + "/ch1_0.ppm"}, kFull},
      {"sound " + backup + " --channel 1 " + dir_.File("full.wav"), 1,
       "sound: cannot write '" + dir_.File("full.wav") + ".part': File too large", "", {dir_.File("full.wav.part")},
       {dir_.File("full.wav")}, "ulimit -f 8; trap '' XFSZ; "},
      {"mkdemo " + notAFolder + "/sub", 1, "mkdemo: cannot create the folder '" + notAFolder + "/sub'"},
      {"sound " + backup + " --channel 1 " + dir_.File("ok.wav"), 0, "", "", {dir_.File("ok.wav")},
       {dir_.File("ok.wav.part")}},
      {"mkdemo " + dir_.File("ok") + " --seconds 1 --channels 1", 0, "", "", {dir_.File("ok/sample.backupdb")},
       {dir_.File("ok/sample.backupdb.part")}, "", false},
      {"mkdemo " + dir_.File("ok") + " --dat v3 --seconds 1 --channels 1", 0, "", "",
       {dir_.File("ok/0000-00000000.dat"), dir_.File("ok/0000-00000000.idx")},
       {dir_.File("ok/0000-00000000.dat.part"), dir_.File("ok/0000-00000000.idx.part")}, "", false},
  };
  for (const Case& c : cases) {
    Check(c);
  }
  // Without the right to write there (root may write anywhere).
  if (::geteuid() != 0) {
    const std::string locked = dir_.File("locked");
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    Check({"sound " + backup + " --channel 1 " + locked + "/x.wav", 1,
           "cannot create '" + locked + "/x.wav.part': Permission denied", "", {}, {locked + "/x.wav"}});
    fs::permissions(locked, fs::perms::owner_all);
  }
}

// No output ever replaces, truncates or moves aside a recording being read: not under its own name, nor
// through a hard link, a symbolic link, a relative path or a NAME.part. Each is refused before anything is
// written, and the recording stays byte for byte.
TEST_F(BadInputTest, OutputsNeverReplaceTheirInputs) {
  const std::string backup = Backup();
  const std::string pristine = test::ReadAll(backup);
  fs::create_hard_link(backup, dir_.File("hard.bmp"));
  fs::create_symlink(backup, dir_.File("link.avi"));
  const std::string partSource = Copy(backup, "o.wav.part");
  const std::string dat = DatPair("pair");
  const std::string idx = fs::path(dat).replace_extension(".idx").string();
  const std::string idxBytes = test::ReadAll(idx);
  sample::DiskImageOptions disk;
  disk.groups = 1;
  const std::string image = test::WriteImage(dir_.File("disk.img"), disk);
  const std::string imageBytes = test::ReadAll(image);
  // The image inside the copy's folder under the name of the pair its group becomes.
  fs::create_directories(dir_.File("copies"));
  const std::string groupNamed = dir_.File("copies/0000-00000000.dat");
  fs::copy_file(image, groupNamed);
  const std::string at = " --at 1748779200 ";
  const std::string tz = "--tz-csv " + dir_.File("none.csv") + " --zone-file " + dir_.File("none") + " ";
  const std::string cd = "cd " + dir_.Path().string() + " && ";

  const Case cases[] = {
      {"snapshot " + backup + " --channel 0" + at + backup, 1, "snapshot: cannot write '" + backup + "': '" + backup +
       "' is the recording being read"},
      {"snapshot " + backup + " --channel 0" + at + dir_.File("hard.bmp"), 1, "is the recording '" + backup + "'"},
      {"export-avi " + backup + " --channel 0 " + dir_.File("link.avi"), 1, "export-avi: cannot write"},
      {"sound " + backup + " --channel 0 two.backupdb", 1, "being read", "", {}, {}, cd},
      {"sound " + partSource + " --channel 0 " + dir_.File("o.wav"), 1, "'" + partSource + "' is the recording"},
      {"export-avi " + dat + " --channel 0 " + idx, 1, "is the recording"},
      {tz + "snapshot " + image + " --block 0,0 --channel 0" + at + image, 1, "is the recording"},
      {tz + "disk copy " + groupNamed + " 0 " + dir_.File("copies"), 1, "'" + groupNamed + "' is the recording being read",
       "", {}, {}, "", false},
      {"mkdemo " + dir_.Path().string() + " --out-name two.backupdb", 1, "mkdemo: '" + backup + "' exists already"},
      {"mkdemo " + dir_.Path().string() + " --out-name ../x.backupdb", 2, "--out-name wants a file name"},
  };
  for (const Case& c : cases) {
    Check(c);
    EXPECT_EQ(test::ReadAll(backup), pristine);
  }
  EXPECT_EQ(test::ReadAll(partSource), pristine);
  EXPECT_EQ(test::ReadAll(idx), idxBytes);
  EXPECT_EQ(test::ReadAll(image), imageBytes);
  EXPECT_EQ(test::ReadAll(groupNamed), imageBytes);
}

// A NAME.part left in the way is never followed: a symbolic link there is refused and its target left
// alone; a stale regular NAME.part of an earlier run is replaced.
TEST_F(BadInputTest, LeftoverPartFilesAreNeverFollowed) {
  const std::string backup = Backup();
  const std::string victim = dir_.Write("victim", std::string("not yours"));
  const std::string out = dir_.File("out");
  fs::create_directories(out);
  const std::string evidence = dir_.File("evidence");
  fs::create_directories(evidence);
  const std::string copies = dir_.File("copies");
  fs::create_directories(copies);
  sample::DiskImageOptions disk;
  disk.groups = 1;
  const std::string image = test::WriteImage(dir_.File("disk.img"), disk);
  for (const std::string& part : {out + "/x.bmp.part", out + "/x.avi.part", out + "/x.wav.part",
                                  evidence + "/CAM-1_20250601-120000_20250601-120001.mkv.part",
                                  copies + "/0000-00000000.dat.part"}) {
    fs::create_symlink(victim, part);
  }
  const std::string tz = "--tz-csv " + dir_.File("none.csv") + " --zone-file " + dir_.File("none") + " ";
  const std::string linked = "a symbolic link is in its place";
  const Case cases[] = {
      {"snapshot " + backup + " --channel 0 --at 1748779200 " + out + "/x.bmp", 1, "", "", {}, {out + "/x.bmp"}},
      {"export-avi " + backup + " --channel 0 " + out + "/x.avi", 1, "", "", {}, {out + "/x.avi"}},
      {"sound " + backup + " --channel 0 " + out + "/x.wav", 1, linked, "", {}, {out + "/x.wav"}},
      {"evidence " + backup + " --from 1748779200 --to 1748779201 " + evidence, 1, "", "", {}, {evidence + "/SHA256SUMS"}},
      {tz + "disk copy " + image + " 0 " + copies, 1, linked, "", {}, {copies + "/0000-00000000.dat"}, "", false},
  };
  for (const Case& c : cases) {
    Check(c);
    EXPECT_EQ(test::ReadAll(victim), "not yours");
  }
  dir_.Write("stale.wav.part", std::string("left by a killed run"));
  Check({"sound " + backup + " --channel 0 " + dir_.File("stale.wav"), 0, "", "", {dir_.File("stale.wav")},
         {dir_.File("stale.wav.part")}});
  EXPECT_EQ(test::ReadAll(dir_.File("stale.wav")).substr(0, 4), "RIFF");
}

// Options that cannot mean anything are refused; a verb that produced nothing it was asked for fails.
TEST_F(BadInputTest, OptionsAndExitCodes) {
  const std::string backup = Backup();
  const std::string out = dir_.File("out");

  // A pair whose .dat ends in its second data block.
  const std::string cutDat = DatPair("cut", 30);
  fs::resize_file(cutDat, recdb::V4::kBlkSize + 4096);

  // A version 3 disk image whose index block of its one group was wiped: answered from a rebuilt one.
  sample::DiskImageOptions disk;
  disk.version = 3;
  disk.groups = 1;
  const std::string image = test::WriteImage(dir_.File("v3.img"), disk);
  recdb::BasicMasterIdx<recdb::V3> mi;
  mi.totalBlkGrpCount = disk.groups + 2;
  const std::vector<uint8_t> zeros(512);
  test::WriteAt(image, 2048 * 512 + mi.dataIdxBlkPos(0), zeros.data(), zeros.size());
  const std::string tz = "--tz-csv " + dir_.File("none.csv") + " --zone-file " + dir_.File("none") + " ";

  const std::string fifo = Fifo("fifo.h264");
  const Case cases[] = {
      {"mkdemo " + out + " --start \"2040-01-01 00:00:00\"", 1,
       "mkdemo: --start wants a local time \"YYYY-MM-DD HH:MM:SS\" from 1970 to 2038-01-19", "", {},
       {out + "/sample.backupdb"}},
      {"mkdemo " + out + " --start \"1969-12-31 23:59:59\"", 1, "from 1970 to 2038-01-19", "", {},
       {out + "/sample.backupdb"}},
      {"mkdemo " + out + " --from-h264 /dev/zero", 1, "cannot read '/dev/zero': a character device, not a regular file",
       "", {}, {out + "/sample.backupdb", out + "/sample.backupdb.part"}, kNoHang},
      {"mkdemo " + out + " --from-h264 " + fifo, 1, "a FIFO, not a regular file", "", {}, {}, kNoHang},
      {"decode " + backup + " --channel 5 --null", 1,
       "decode: '" + backup + "' has no GOPs of channel 5; it has GOPs of channel 0 and 1"},
      {"sound " + backup + " --channel 5 " + dir_.File("x.wav"), 1, "has no GOPs of channel 5", "", {},
       {dir_.File("x.wav"), dir_.File("x.wav.part")}},
      {"play " + cutDat, 3, "play: '" + cutDat + "' could not be read to its end: playback stopped at 2025-06-01 ", "",
       {}, {}, "", false},
      {tz + "disk day " + image + " 2025 6 1", 0,
       "disk: the index of block group 0 is damaged; it was rebuilt from the group's blocks in memory", "", {}, {}, "",
       false},
      {"frames " + backup + " --gop -1", 105, "--gop: Value -1 not in range 0 to 4294967295"},
      {tz + "disk day " + image + " 2025 2 31", 1, "disk: 2025-2 has 28 days, not 31"},
      {tz + "disk month " + image + " 2039 1", 1, "the recorder's times run from 1970-01-01 to 2038-01-19, not 2039-01-01"},
      {tz + "disk day " + image + " 1969 12 31", 1, "not 1969-12-31"},
      {"play --commands SEEK=-1 " + backup, 2, "play: bad time in command 'SEEK=-1': a time is unix seconds from 0"},
      {"play --commands \"SEEK=2025-02-30 12:00:00\" " + backup, 2, "bad time in command"},
      {tz + "disk month " + dir_.File("missing.img") + " 2025 6", 1,
       "missing.img' cannot be opened: No such file or directory", "database ("},
      {tz + "disk info " + backup, 1, "holds no readable recorder database: it cannot be opened, or no master index",
       "database ("},
      {tz + "disk day " + image + " 2025 6 2", 0, ""},  // a day nobody recorded: no lines, no failure
  };
  for (const Case& c : cases) {
    Check(c);
  }
}

// What a file claims is checked against what it can hold before any work is sized by it, and the
// time-zone options read regular files only (a FIFO, /dev/zero or /dev/urandom would hang every verb).
TEST_F(BadInputTest, ClaimedSizesAndEndlessOptionFiles) {
  sample::DiskImageOptions disk;
  disk.groups = 1;
  const std::string image = test::WriteImage(dir_.File("v4.img"), disk);
  const std::string fifo = Fifo("zone.fifo");
  const std::string noTz = "--tz-csv " + dir_.File("none.csv") + " ";
  const Case endless[] = {
      {"--zone-file " + fifo + " " + noTz + "disk info " + image, 0, "", "", {}, {}, kNoHang, false},
      {"--tz-csv " + fifo + " --zone-file /dev/zero disk month " + image + " 2025 6", 0, "", "", {}, {}, kNoHang, false},
      {"--tz-csv /dev/urandom --zone-file /dev/urandom disk day " + image + " 2025 6 1", 0, "", "", {}, {}, kNoHang, false},
  };
  for (const Case& c : endless) {
    Check(c);
  }

  // A sparse backup file longer than its claimed list, which claims 2^31 - 1 GOPs.
  const std::string sparse = Copy(Backup(), "sparse.backupdb");
  const uint32_t count = 0x7FFFFFFF;
  test::WriteAt(sparse, 8, &count, sizeof count);
  // A sparse version 3 image claiming six million block groups.
  sample::DiskImageOptions v3;
  v3.version = 3;
  v3.groups = 1;
  const std::string claims = test::WriteImage(dir_.File("v3.img"), v3);
  const uint32_t groups = 6'000'000;
  test::WriteAt(claims, 2048 * 512 + 12, &groups, sizeof groups);
  std::error_code error;
  fs::resize_file(sparse, uint64_t{1100} << 30, error);
  if (!error) fs::resize_file(claims, uint64_t{3} << 40, error);
  if (error) {
    GTEST_SKIP() << "no sparse files of terabytes here: " << error.message();
  }
  const std::string holds = "more than the 262144 a backup file";
  const Case claimed[] = {
      {"gops " + sparse, 1, "its header lists 2147483647 GOPs, " + holds + "'s 4 GiB of 32-bit offsets can hold"},
      {"play " + sparse, 1, "it lists 2147483647 GOPs, " + holds + " holds"},
      {"verify " + sparse, 2, holds},
      {noTz + "--zone-file " + dir_.File("none") + " disk info " + claims, 0, "", "", {}, {}, "", false},
  };
  for (const Case& c : claimed) {
    Check(c);
  }
}

// Numbers and times are taken only as written, and messages say what is wrong in words.
TEST_F(BadInputTest, ParsingAndMessages) {
  const std::string backup = Backup();
  sample::DiskImageOptions disk;
  disk.groups = 3;
  const std::string image = test::WriteImage(dir_.File("v4.img"), disk);
  const std::string tz = "--tz-csv " + dir_.File("none.csv") + " --zone-file " + dir_.File("none") + " ";
  const std::string pipe = Fifo("pipe");
  const std::string out = dir_.File("out");
  const std::string missing = dir_.File("missing.backupdb");
  const std::string notADisk = dir_.Write("garbage.img", std::string(4096, 'g'));
  const Case cases[] = {
      {"play " + image + " --block 4294967296,0", 2, "play: --block wants a block group and a block number"},
      {"play " + image + " --block 0,-1", 2, "--block wants"},
      {tz + "play " + image + " --block 0,32", 1, "Block 32 of block group 0 is not on this disk: its block groups are "
       "0 to 4, each of blocks 0 to 31", "CDBSearchCtrl"},
      {tz + "snapshot " + image + " --block 7,0 --channel 0 --at 1748779200 " + out + ".bmp", 1,
       "snapshot: cannot play '" + image + "': Block 0 of block group 7 is not on this disk", "CDBSearchCtrl"},
      {"time \"\"", 2, "time: SECONDS wants decimal seconds"},
      {"time 0x10", 2, "not '0x10'"},
      {"time 16 --usec 0x10", 2, "--usec wants decimal microseconds"},
      {"mkdemo " + out + " --start \"\"", 1, "mkdemo: --start wants a local time", "", {}, {out}},
      {"mkdemo " + out + " --disk v3 --start \"2038-01-18 00:00:00\" --days 5", 1, "would pass 2038-01-19", "", {},
       {out + "/disk-v3.img"}},
      {"play " + pipe, 1, "play: cannot play '" + pipe + "': a FIFO, not a regular file", "'dat'", {}, {}, kNoHang},
      {"play " + dir_.File("."), 1, "a folder, not a regular file", "'dat'"},
      {"snapshot " + missing + " --channel 0 --at 0 " + out + ".bmp", 1,
       "cannot play '" + missing + "': This file cannot be read: No such file or directory."},
      {tz + "verify " + notADisk, 2, "is no backup file, .dat pair or readable recorder disk: it cannot be opened, or no "
       "master index", "(-"},
  };
  for (const Case& c : cases) {
    Check(c);
  }
  const test::CliResult shown = test::RunCli("--json time 16", dir_.Path());
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.out.rfind("{\"seconds\":16,\"usec\":0,\"text\":\"1970-01-01 00:00:16.000\"", 0), 0u) << shown.out;

  // A local time the clocks skip when daylight-saving time starts never happened.
  if (!fs::exists("/usr/share/zoneinfo/America/New_York")) {
    GTEST_SKIP() << "no time-zone data for America/New_York";
  }
  const std::string newYork = dir_.Write("new-york", std::string("America/New_York\n"));
  Check({"--zone-file " + newYork + " mkdemo " + out + " --start \"2025-03-09 02:30:00\"", 1,
         "mkdemo: --start: 02:30 does not exist on 2025-03-09 in the local time zone: the clocks go from 02:00 to 03:00",
         "", {}, {out + "/sample.backupdb"}});
}

// The engine's diagnostic lines print only with --verbose (before or after the verb); a verb's own error
// always prints, and the records on standard output are the same either way.
TEST_F(BadInputTest, QuietByDefault) {
  const std::string image = test::WriteImage(dir_.File("v4.img"), sample::DiskImageOptions{});
  const std::string tz = "--tz-csv " + dir_.File("none.csv") + " --zone-file " + dir_.File("none") + " ";
  const std::string shortFile = dir_.Write("short.backupdb", std::vector<uint8_t>(100));

  const test::CliResult quiet = test::RunCli(tz + "disk month " + image + " 2025 6", dir_.Path());
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_NE(quiet.out, "");
  for (const std::string& args : {"--verbose " + tz + "disk month " + image + " 2025 6",
                                  tz + "disk month " + image + " 2025 6 --verbose"}) {
    const test::CliResult verbose = test::RunCli(args, dir_.Path());
    EXPECT_EQ(verbose.exitCode, 0) << args;
    EXPECT_NE(verbose.err.find("DBReader::month START"), std::string::npos) << args;
    EXPECT_EQ(verbose.out, quiet.out) << args;
  }

  const test::CliResult failed = test::RunCli("info " + shortFile, dir_.Path());
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err, "orvanto-cli: info: cannot read '" + shortFile +
                            "': it is shorter than the 512-byte header of a backup file (100 bytes)\n");
  const test::CliResult told = test::RunCli("info " + shortFile + " --verbose", dir_.Path());
  EXPECT_NE(told.err.find("BackupFile::open read failed\n"), std::string::npos) << told.err;
  EXPECT_NE(told.err.find("it is shorter than the 512-byte header"), std::string::npos) << told.err;

  const std::string backup = Backup();
  const std::string play = "play --decode --commands P@40,F@60,SEEK=1748779201@80 " + backup;
  const test::CliResult plain = test::RunCli(play, dir_.Path());
  const test::CliResult verbose = test::RunCli("--verbose " + play, dir_.Path());
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_NE(verbose.err, "");
  EXPECT_EQ(verbose.out, plain.out);
}

}  // namespace

}  // namespace orvanto::cli
