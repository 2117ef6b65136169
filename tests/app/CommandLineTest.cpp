// The viewer's command line: --version and --help answer without a display; a mistake is refused.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "foundation/ProductVersion.h"

namespace orvanto::app {

namespace {

struct Answer {
  int exitCode = -1;
  std::string out;  // standard output and standard error
};

// The viewer with `arguments`, no display and no Qt platform set: nothing may need a window.
Answer Viewer(const std::string& arguments) {
  Answer answer;
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" ORVANTO_VIEWER "' " + arguments + " 2>&1";
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) answer.out.append(buffer, n);
    const int status = ::pclose(pipe);
    answer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return answer;
}

TEST(CommandLineTest, VersionIsTheProductsVersion) {
  for (const char* option : {"--version", "-v"}) {
    const Answer answer = Viewer(option);
    EXPECT_EQ(answer.exitCode, 0) << option;
    EXPECT_EQ(answer.out, std::string("Orvanto ") + foundation::kProductVersion + "\n") << option;
  }
}

TEST(CommandLineTest, HelpListsTheOptions) {
  const Answer answer = Viewer("--help");
  EXPECT_EQ(answer.exitCode, 0);
  for (const char* text : {"Usage:", "[FILE]", "--disk <PATH>", "--screenshot <PATH>", "--screenshot-delay <MS>",
                           "--version", "--help"}) {
    EXPECT_NE(answer.out.find(text), std::string::npos) << text << " in:\n" << answer.out;
  }
}

TEST(CommandLineTest, AnUnknownOptionIsRefused) {
  const Answer answer = Viewer("-platform offscreen --no-such-option");
  EXPECT_NE(answer.exitCode, 0);
  EXPECT_NE(answer.out.find("no-such-option"), std::string::npos) << answer.out;
}

}  // namespace

}  // namespace orvanto::app
