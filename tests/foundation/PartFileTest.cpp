/*
 * Tests writing outputs through a sibling NAME.part file that takes the final name only on
 * success, moving files within or across file systems, and refusing outputs that would land on a
 * file currently open as a recording. PartFile is driven as Create, then Write or WriteAt, then
 * Commit; after a failure, Error() holds the reason and later calls refuse. MoveFile,
 * WriteFileThroughPart, CommitPartFile, MoveAside and OutputClash are checked beside it.
 * OpenRegularFile is checked for refusing anything but a regular file without blocking, and each
 * test works in its own TempDir.
 */
#include "foundation/PartFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/DescriptorFile.h"
#include "foundation/RegularFile.h"
#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

// The target already holds "older"; the rename must replace it and leave no NAME.part behind.
TEST(MoveFileTest, WithinAFileSystemTheFileIsRenamedReplacingTheTarget) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "to");
  const std::string from = dir.Write("shot.bmp", std::string("picture"));
  const std::string to = dir.Write("to/shot.bmp", std::string("older"));
  ASSERT_TRUE(MoveFile(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(test::ReadAll(to), "picture");
  EXPECT_FALSE(std::filesystem::exists(PartPath(to)));
}

TEST(MoveFileTest, AFailedMoveLeavesTheFileWhereItWas) {
  test::TempDir dir;
  const std::string from = dir.Write("shot.bmp", std::string("picture"));
  // The target's folder does not exist, so the move fails and the source keeps its bytes; a
  // missing source fails too.
  EXPECT_FALSE(MoveFile(from, dir.File("missing/shot.bmp")));
  EXPECT_EQ(test::ReadAll(from), "picture");
  EXPECT_FALSE(MoveFile(dir.File("gone.bmp"), dir.File("gone2.bmp")));
}

// /dev/shm is a file system of its own on most machines: there the move is a copy, then a removal.
TEST(MoveFileTest, AcrossFileSystemsTheFileIsCopiedThenRemoved) {
  test::TempDir dir;
  struct stat here {}, shm {};
  // Equal st_dev values mean /dev/shm shares the scratch folder's file system, so the copy path
  // would not run.
  if (::stat(dir.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
      ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  }
  const std::string payload(3 << 20, 'x');  // several copy buffers
  const std::string from = dir.Write("shot.bmp", payload);
  // The target lies outside the TempDir, so the process id keeps parallel runs apart and the file
  // is removed by hand at the end.
  const std::string to = "/dev/shm/orvanto-move-test-" + std::to_string(::getpid()) + ".bmp";
  ASSERT_TRUE(MoveFile(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_FALSE(std::filesystem::exists(PartPath(to)));
  EXPECT_EQ(test::ReadAll(to), payload);
  std::filesystem::remove(to);
}

TEST(PartFileTest, AWholeFileTakesItsNameOnlyWhenWritten) {
  test::TempDir dir;
  const std::string path = dir.File("manifest.json");
  std::string reason;
  ASSERT_TRUE(WriteFileThroughPart(path, "{}\n", reason)) << reason;
  EXPECT_EQ(test::ReadAll(path), "{}\n");
  EXPECT_FALSE(std::filesystem::exists(PartPath(path)));

  const std::string big = dir.File("big.json");
  // Under a 1000-byte size limit the 5000-byte write fails and the lambda returns 0; the final
  // name is never taken and the partial NAME.part stays.
  const int outcome = test::RunWithFileSizeLimit(1000, [&] { return WriteFileThroughPart(big, std::string(5000, 'x'), reason) ? 1 : 0; });
  EXPECT_EQ(outcome, 0);
  EXPECT_FALSE(std::filesystem::exists(big));
  EXPECT_TRUE(std::filesystem::exists(PartPath(big)));
}

namespace fs = std::filesystem;

TEST(PartFileTest, TakesItsNameOnlyWhenCommitted) {
  test::TempDir dir;
  const std::string path = dir.File("out.bin");
  PartFile file(path);
  ASSERT_TRUE(file.Create());
  ASSERT_TRUE(file.Write("abc", 3));
  ASSERT_TRUE(file.WriteAt(5, "xy", 2));
  ASSERT_TRUE(file.Write("d", 1));  // behind the previous Write, not behind WriteAt
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(path + ".part"));
  ASSERT_TRUE(file.Commit()) << file.Error();
  // Write continues at offset 3 after "abc", so "d" lands at byte 3; WriteAt put "xy" at bytes 5
  // and 6, leaving byte 4 as a zero hole: seven bytes in all.
  EXPECT_EQ(test::ReadAll(path), std::string("abcd\0xy", 7));
  EXPECT_FALSE(fs::exists(path + ".part"));
}

// A failed write keeps the .part and its reason in words; nothing is written or committed after it.
TEST(PartFileTest, AFailureKeepsThePartAndSaysWhy) {
  test::TempDir dir;
  const std::string path = dir.File("big.bin");
  // Under a 4096-byte limit the first 3000-byte block fits, and the second, reaching 6000 bytes,
  // fails with the system's File too large text; the lambda returns 0 only when the failure, its
  // wording and both later refusals all hold.
  const int result = test::RunWithFileSizeLimit(4096, [&] {
    PartFile file(path);
    const std::string block(3000, 'x');
    const bool failed = file.Create() && file.Write(block.data(), block.size()) && !file.Write(block.data(), block.size());
    const bool said = file.Error() == "cannot write '" + path + ".part': File too large; the partial file stays";
    return failed && said && !file.Write("x", 1) && !file.Commit() ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::exists(path + ".part"));
  EXPECT_FALSE(fs::exists(path));

  // Create reports the errno text when the folder meant for NAME.part does not exist.
  PartFile nowhere(dir.File("missing/x.bin"));
  EXPECT_FALSE(nowhere.Create());
  EXPECT_EQ(nowhere.Error(), "cannot create '" + dir.File("missing/x.bin") + ".part': No such file or directory");
}

// NAME.part is made afresh and never through a link: a stale regular file there is replaced (only that
// name goes: another name of its file keeps it), anything else there is left alone and refused.
TEST(PartFileTest, APartFileIsCreatedAfreshNeverThroughALink) {
  test::TempDir dir;
  const std::string victim = dir.Write("victim", std::string("keep"));
  const std::string other = dir.Write("other", std::string("keep too"));
  fs::create_directories(dir.File("folder.bin.part"));
  fs::create_symlink(victim, dir.File("link.bin.part"));
  fs::create_symlink(dir.File("nowhere"), dir.File("dangling.bin.part"));
  dir.Write("stale.bin.part", std::string("left by a killed run"));
  // hard.bin.part shares its file with "other"; replacing the stale part must unlink only that
  // name, which the final check on "other" confirms.
  fs::create_hard_link(other, dir.File("hard.bin.part"));
  struct Case {
    std::string name;
    bool created;
    std::string error;
  };
  const Case cases[] = {
      {"new.bin", true, ""},
      {"stale.bin", true, ""},
      {"hard.bin", true, ""},
      {"link.bin", false, "a symbolic link is in its place (remove it first)"},
      {"dangling.bin", false, "a symbolic link is in its place (remove it first)"},
      {"folder.bin", false, "something other than a file is in its place (remove it first)"},
  };
  for (const Case& c : cases) {
    PartFile file(dir.File(c.name));
    EXPECT_EQ(file.Create(), c.created) << c.name;
    if (c.created) {
      EXPECT_TRUE(file.Write("new", 3) && file.Commit()) << file.Error();
      EXPECT_EQ(test::ReadAll(dir.File(c.name)), "new") << c.name;
    } else {
      EXPECT_EQ(file.Error(), "cannot create '" + dir.File(c.name) + ".part': " + c.error) << c.name;
    }
  }
  // Unchanged contents show that link.bin.part was not followed, and the absent "nowhere" shows
  // that the dangling link created nothing.
  EXPECT_EQ(test::ReadAll(victim), "keep");
  EXPECT_EQ(test::ReadAll(other), "keep too");
  EXPECT_FALSE(fs::exists(dir.File("nowhere")));
}

// A file open as a recording is never an output, under any of its names, nor moved aside; once it is
// closed it is an ordinary file again.
TEST(PartFileTest, NoOutputReplacesAFileOpenAsARecording) {
  test::TempDir dir;
  const std::string source = dir.Write("in.backupdb", std::string("recording"));
  fs::create_hard_link(source, dir.File("hard.bmp"));
  fs::create_symlink(source, dir.File("link.bmp"));
  // out.wav.part is one more name of the recording, so out.wav clashes through its part file even
  // though out.wav itself does not exist.
  fs::create_hard_link(source, dir.File("out.wav.part"));
  DescriptorFile file;
  std::string problem;
  ASSERT_GE(file.OpenRegular(source, problem), 0) << problem;
  // A relative spelling of the same path must still be matched to the open recording.
  const std::string relative = fs::relative(source).string();
  for (const std::string& output : {source, dir.File("hard.bmp"), dir.File("link.bmp"), dir.File("out.wav"), relative}) {
    SCOPED_TRACE(output);
    EXPECT_NE(OutputClash(output).find("in.backupdb"), std::string::npos);
    PartFile part(output);
    EXPECT_FALSE(part.Create());
    EXPECT_NE(part.Error().find("being read"), std::string::npos) << part.Error();
    std::string reason;
    // MoveAside succeeds only for out.wav, which does not exist; every other name here is the open
    // recording and must stay put.
    EXPECT_EQ(MoveAside(output, dir.File("aside"), reason), !fs::exists(output));  // nothing there: nothing to move
  }
  const std::string written = dir.Write("written.bmp", std::string("picture"));
  // hard.bmp is a name of the open recording, so neither a move onto it nor committing a part over
  // it may replace it.
  EXPECT_FALSE(MoveFile(written, dir.File("hard.bmp")));
  EXPECT_FALSE(CommitPartFile(dir.File("hard.bmp")));
  EXPECT_EQ(test::ReadAll(source), "recording");
  file.Close();
  // Once the descriptor is closed, hard.bmp no longer clashes.
  EXPECT_EQ(OutputClash(dir.File("hard.bmp")), "");
}

// A blocking open of a FIFO with no writer would wait, so the FIFO case returns only because the
// open does not wait.
TEST(RegularFileTest, OnlyRegularFilesOpenAndNothingWaits) {
  test::TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string problem;
  };
  const Case cases[] = {
      {dir.Write("plain", std::string("x")), ""},
      {fifo, "a FIFO, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {dir.Path().string(), "a folder, not a regular file"},
      {dir.File("missing"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const int descriptor = OpenRegularFile(c.path, problem);
    // A descriptor comes back exactly when no problem is reported; refusals name the kind of file,
    // and a missing path gives the errno text.
    EXPECT_EQ(descriptor >= 0, c.problem.empty()) << c.path;
    EXPECT_EQ(problem, c.problem) << c.path;
    if (descriptor >= 0) {
      char byte = 0;
      EXPECT_EQ(::read(descriptor, &byte, 1), 1);  // reads as a blocking descriptor again
      ::close(descriptor);
    }
  }
}

}  // namespace

}  // namespace orvanto::foundation
