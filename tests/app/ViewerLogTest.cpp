// The viewer's diagnostic lines go to the log of the run (the last two runs kept), or with --verbose to
// standard output as before.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "sample/SampleRecording.h"
#include "foundation/ProductVersion.h"
#include "support/TestSupport.h"

namespace orvanto::app {

namespace {

constexpr const char* kHeaderLine = "BackupFileHeader::print m_signature: 0x1234\n";

class ViewerLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample::SampleOptions options;
    options.channels = 1;
    options.seconds = 5;
    sample::SampleSummary summary;
    std::string error;
    ASSERT_TRUE(sample::WriteBackupFile(file_, options, summary, error)) << error;
  }

  // Runs the viewer on the file until its screenshot closes it; standard output in Out().
  int RunViewer(const std::string& options) {
    const std::string command = "XDG_STATE_HOME=" + dir_.File("state") +
                                " QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy timeout 120 " + ORVANTO_VIEWER +
                                " --screenshot " + dir_.File("shot.png") + " --screenshot-delay 500 " + options + " " +
                                file_ + " >" + dir_.File("out.txt") + " 2>" + dir_.File("err.txt");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Out() const { return test::ReadAll(dir_.File("out.txt")); }
  std::string Log(const std::string& suffix = "") const {
    return test::ReadAll(dir_.File("state/orvanto/orvanto.log" + suffix));
  }

  test::TempDir dir_;
  std::string file_ = dir_.File("sample.backupdb");
};

// The log of a run: its first line names the version and the arguments, the next the zone of local
// times; the engine's dumps (a file header's print) only with --verbose, on standard output.
TEST_F(ViewerLogTest, LinesGoToTheLogOfTheRunUnlessVerbose) {
  ASSERT_EQ(RunViewer(""), 0) << test::ReadAll(dir_.File("err.txt"));
  EXPECT_EQ(Out().find(kHeaderLine), std::string::npos) << Out();
  const std::string first = Log();
  EXPECT_EQ(first.find(kHeaderLine), std::string::npos) << first;
  const std::string firstLine = first.substr(0, first.find('\n'));
  EXPECT_NE(firstLine.find(std::string(foundation::kProductName) + " " + foundation::kProductVersion + ": "),
            std::string::npos) << first;
  EXPECT_NE(firstLine.find(file_), std::string::npos) << first;
  EXPECT_NE(first.find("Local times: "), std::string::npos) << first;

  ASSERT_EQ(RunViewer(""), 0);
  EXPECT_EQ(Log(".1"), first);
  EXPECT_NE(Log().find("Local times: "), std::string::npos);
  const std::string second = Log();

  ASSERT_EQ(RunViewer("--verbose"), 0);
  EXPECT_NE(Out().find(kHeaderLine), std::string::npos) << Out();
  EXPECT_EQ(Log(), second) << "a verbose run leaves the logs alone";
  EXPECT_EQ(Log(".1"), first);
}

}  // namespace

}  // namespace orvanto::app
