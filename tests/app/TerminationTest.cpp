// The viewer ends in order on SIGTERM and SIGINT: the window closes, playback stops, exit code 0.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sample/SampleRecording.h"
#include "support/TestSupport.h"

namespace orvanto::app {

namespace {

using namespace std::chrono_literals;

// Whether the process has a handler for `signal` (its SigCgt mask in /proc).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1)) & 1u;
    }
  }
  return false;
}

// The exit status once the process has ended, or nothing while it runs after `patience`.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

class TerminationTest : public ::testing::TestWithParam<int> {
 protected:
  // Starts the viewer with these arguments, waits until it handles the signal and has settled, sends
  // the signal, and expects it to end by itself with exit code 0 within 2 s.
  void ExpectOrderlyEnd(const std::vector<std::string>& arguments) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);  // the log of the run stays in the scratch folder
      std::vector<char*> argv{const_cast<char*>(ORVANTO_VIEWER)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(ORVANTO_VIEWER, argv.data());
      ::_exit(127);
    }
    const auto startDeadline = std::chrono::steady_clock::now() + 120s;
    while (!Catches(pid, GetParam()) && std::chrono::steady_clock::now() < startDeadline) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(Catches(pid, GetParam())) << "the viewer did not start";
    std::this_thread::sleep_for(500ms);  // some ticks of playback, or the dialog standing

    ASSERT_EQ(::kill(pid, GetParam()), 0);
    const std::optional<int> status = WaitFor(pid, 2s);
    if (!status) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(status.has_value()) << "still running 2 s after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }

  test::TempDir dir;
};

TEST_P(TerminationTest, ViewerClosesInOrderWithExitCodeZero) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 30;
  sample::SampleSummary summary;
  std::string error;
  const std::string file = dir.File("sample.backupdb");
  ASSERT_TRUE(sample::WriteBackupFile(file, options, summary, error)) << error;
  ExpectOrderlyEnd({file});
}

// The disk dialog, and a message box ("Failed." for a file that is no recording), close with the viewer.
TEST_P(TerminationTest, OpenDialogsCloseWithTheViewer) {
  ExpectOrderlyEnd({"--disk-dialog"});
  dir.Write("not-a-recording.backupdb", "nothing recorded here");
  ExpectOrderlyEnd({dir.File("not-a-recording.backupdb")});
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& signal) { return signal.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

}  // namespace

}  // namespace orvanto::app
