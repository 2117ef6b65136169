// Every verb that writes, where writing fails: a full disk (a small tmpfs), a folder that may not be
// written (read-only for root, as root may write anywhere else), a folder that is not there. Each fails
// with the file and the system's words, and leaves nothing complete-looking: only NAME.part files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sample/RecorderDisk.h"
#include "support/CliRun.h"
#include "support/DiskImages.h"
#include "support/GeneratedRecording.h"

namespace orvanto::cli {

namespace {

namespace fs = std::filesystem;

enum class Where { kFull, kReadOnly, kMissing };

struct Case {
  const char* verb;
  std::string args;  // OUT stands for the folder written into
  bool createsFolder = false;  // the verb makes a missing folder itself
};

std::string WithOut(std::string args, const std::string& out) {
  for (size_t at = args.find("OUT"); at != std::string::npos; at = args.find("OUT", at + out.size())) {
    args.replace(at, 3, out);
  }
  return args;
}

class WriteFailureTest : public ::testing::Test {
 protected:
  // Runs the verb writing into folder; in a mount namespace of its own the folder is first made a tmpfs
  // with mountOptions. What the folder then holds is listed after "FILES:" on standard error.
  test::CliResult Run(const std::string& args, const std::string& folder, const std::string& mountOptions) {
    const std::string verb = std::string(ORVANTO_CLI) + " " + args +
                             "; rc=$?; echo FILES: >&2; find " + folder + " -type f >&2; exit $rc";
    if (mountOptions.empty()) {
      return test::RunCommand(verb, dir_.Path());
    }
    return test::RunCommand("unshare -m --propagation private sh -c 'mount -t tmpfs -o " + mountOptions + " tmpfs " +
                                folder + " || exit 99; " + verb + "'",
                            dir_.Path());
  }

  test::TempDir dir_;
};

TEST_F(WriteFailureTest, EveryWritingVerbSaysWhichFileAndWhyAndLeavesOnlyParts) {
  test::GeneratedRecording recording(test::SmallRecording(5));
  sample::DiskImageOptions disk;
  disk.groups = 1;
  const std::string image = test::WriteImage(dir_.File("disk.img"), disk, test::SmallRecording(5));
  const std::string from = " --from " + std::to_string(test::kSampleStart) + " --to " + std::to_string(test::kSampleStart + 9);
  const std::string file = recording.Path();
  const Case cases[] = {
      {"sound", "sound " + file + " --channel 1 OUT/x.wav"},
      {"decode", "decode " + file + " --channel 1 --ppm OUT/ppm", true},
      {"mkdemo", "mkdemo OUT/demo --seconds 1 --channels 1", true},
      {"snapshot", "snapshot " + file + " --channel 1 --at " + std::to_string(test::kSampleStart) + " OUT/s.bmp"},
      {"export-avi", "export-avi " + file + " --channel 1 OUT/x.avi"},
      {"evidence", "evidence " + file + from + " OUT/evidence", true},
      {"disk copy", "disk copy " + image + " 0 OUT/copy", true},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    for (const Where where : {Where::kFull, Where::kReadOnly, Where::kMissing}) {
      if (where == Where::kMissing && c.createsFolder) {
        continue;
      }
      const std::string folder = dir_.File(std::string("out-") + c.verb[0] + std::to_string(int(where)));
      const std::string out = where == Where::kMissing ? folder + "/gone" : folder;
      fs::create_directories(folder);
      std::string mount;
      std::string words = "No such file or directory";
      if (where == Where::kFull) {
        mount = "size=16k";
        words = "No space left on device";
      } else if (where == Where::kReadOnly && root) {
        mount = "ro";
        words = "Read-only file system";
      } else if (where == Where::kReadOnly) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        words = "Permission denied";
      }
      SCOPED_TRACE(testing::Message() << c.verb << " into " << out << (mount.empty() ? "" : " on a tmpfs " + mount));
      const test::CliResult r = Run(WithOut(c.args, out), folder, mount);
      fs::permissions(folder, fs::perms::owner_all);
      if (r.exitCode == 99) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << r.err;
      }
      EXPECT_NE(r.exitCode, 0) << r.err;
      const std::string said = r.err.substr(0, r.err.find("FILES:"));
      EXPECT_NE(said.find(out), std::string::npos) << "names no file: " << said;
      EXPECT_NE(said.find(words), std::string::npos) << said;
      std::istringstream left(r.err.substr(r.err.find("FILES:") + 6));
      for (std::string line; std::getline(left, line);) {
        if (line.empty() || line.ends_with(".part")) continue;
        ADD_FAILURE() << "a complete-looking file is left: " << line;
      }
    }
  }
}

}  // namespace

}  // namespace orvanto::cli
