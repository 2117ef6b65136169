/*
 * Tests the per-run log file. It covers the default path taken from XDG_STATE_HOME or HOME, the
 * rotation that keeps earlier runs as numbered copies, the stamp before each line, the size cap on
 * a single run, and the report when the log's folder cannot be made. Each environment change is
 * undone by the ScopedEnvironment that made it.
 */
#include "foundation/DiagnosticsLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    // getenv's pointer can become invalid after the next setenv, so the old value is copied into a
    // string first.
    if (const char* old = std::getenv(name)) {
      previous_ = old;
    }
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // Puts back the value seen at construction, or removes the variable if it was unset then.
  ~ScopedEnvironment() { previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(DiagnosticsLogTest, PathFollowsTheStateFolder) {
  struct Case {
    std::optional<std::string> state, home;
    std::string path;
  };
  const Case cases[] = {
      {"/s", "/h", "/s/orvanto/orvanto.log"},
      {std::nullopt, "/h", "/h/.local/state/orvanto/orvanto.log"},
      {"", "/h", "/h/.local/state/orvanto/orvanto.log"},
      {"relative", "/h", "/h/.local/state/orvanto/orvanto.log"},  // only absolute values count
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const ScopedEnvironment state("XDG_STATE_HOME", c.state);
    const ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(DiagnosticsLog::DefaultPath(), c.path) << c.state.value_or("-") << " " << c.home.value_or("-");
  }
}

// "YYYY-MM-DD hh:mm:ss.mmm " before each line: the text without them, and whether every line had one.
std::string WithoutStamps(const std::string& log, bool& stamped) {
  std::string text;
  stamped = true;
  for (size_t at = 0; at < log.size();) {
    // The end is one past the newline, or the end of the log when the last line has none, so a
    // final unterminated line is still taken.
    const size_t end = std::min(log.find('\n', at), log.size() - 1) + 1;
    const std::string line = log.substr(at, end - at);
    // Only the separator positions of the 24-character stamp are checked, and the line must have
    // text after it.
    stamped = stamped && line.size() > 24 && line[4] == '-' && line[10] == ' ' && line[19] == '.' && line[23] == ' ';
    text += line.substr(std::min<size_t>(24, line.size()));
    at = end;
  }
  return text;
}

// Each run starts a log and keeps the previous four; older runs go. Every line has its time.
TEST(DiagnosticsLogTest, KeepsTheLastFiveRunsWithTimedLines) {
  test::TempDir dir;
  const std::string path = dir.File("state/orvanto/orvanto.log");
  const std::vector<std::string> runs = {"first\n", "second\n", "third\n", "fourth\n", "fifth\n", "sixth\n"};
  for (const std::string& run : runs) {
    DiagnosticsLog log(path);
    std::string problem;
    ASSERT_TRUE(log.Open(problem)) << problem;
    const diag::Sink previous = diag::SetSink(log.Sink());
    // The line "in pieces" arrives in two writes yet must carry a single stamp.
    diag::Write("%s", run.c_str());
    diag::Write("in ");
    diag::Write("pieces\nand two lines\n");
    diag::SetSink(previous);
  }
  // Index 0 is the current log, holding the last run; each older run has a numbered suffix. The
  // folder count below shows that no further copies exist.
  for (int older = 0; older < DiagnosticsLog::kKeptRuns; ++older) {
    bool stamped = false;
    const std::string file = older == 0 ? path : path + "." + std::to_string(older);
    EXPECT_EQ(WithoutStamps(test::ReadAll(file), stamped), runs[runs.size() - 1 - older] + "in pieces\nand two lines\n");
    EXPECT_TRUE(stamped) << test::ReadAll(file);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("state/orvanto")), fs::directory_iterator()),
            DiagnosticsLog::kKeptRuns);
}

TEST(DiagnosticsLogTest, ARunStopsAtTheSizeLimitWithOneLineSayingSo) {
  test::TempDir dir;
  DiagnosticsLog log(dir.File("orvanto.log"));
  std::string problem;
  ASSERT_TRUE(log.Open(problem)) << problem;
  const std::string line(1000, 'x');
  // Each write adds 1,001 bytes and the loop runs about 2,000 bytes past the limit, so the cap is
  // reached mid-run.
  for (int64_t written = 0; written <= DiagnosticsLog::kMaxBytes + 2000; written += 1001) {
    log.Write(line + "\n");
  }
  const std::string text = test::ReadAll(dir.File("orvanto.log"));
  EXPECT_LE(int64_t(text.size()), DiagnosticsLog::kMaxBytes + 100);
  // 59 is the length of the closing notice, newline included.
  EXPECT_EQ(text.substr(text.size() - 59), "(the log of this run ends here: it reached its size limit)\n");
}

TEST(DiagnosticsLogTest, AFolderThatCannotBeMadeIsReported) {
  test::TempDir dir;
  const std::string file = dir.Write("file", std::string("x"));
  // The folder cannot be made because this path passes through a regular file.
  DiagnosticsLog log(file + "/orvanto/orvanto.log");
  std::string problem;
  EXPECT_FALSE(log.Open(problem));
  EXPECT_NE(problem.find("cannot create the folder of '" + file + "/orvanto/orvanto.log'"), std::string::npos) << problem;
}

}  // namespace

}  // namespace orvanto::foundation
