#pragma once
// Runs the orvanto-cli binary of the build (ORVANTO_CLI) with arguments, or another command line, capturing
// both outputs.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace orvanto::test {

struct CliResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs a shell command line; the outputs pass through files in `scratch`.
inline CliResult RunCommand(const std::string& command, const std::filesystem::path& scratch) {
  const std::string out = (scratch / "cli-out.txt").string();
  const std::string err = (scratch / "cli-err.txt").string();
  const int status = std::system(("{ " + command + " ; } >" + out + " 2>" + err).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

// `args` is pasted into a shell command line as it stands. `prefix` stands before the program on the command
// line: limits and traps ("ulimit -f 64; trap '' XFSZ; "), or "timeout 60 " where a fault would hang.
inline CliResult RunCli(const std::string& args, const std::filesystem::path& scratch, const std::string& prefix = "") {
  return RunCommand(prefix + std::string(ORVANTO_CLI) + " " + args, scratch);
}

}  // namespace orvanto::test
