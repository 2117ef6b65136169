/*
 * Keeps one run's diagnostics in a file. Open rotates the earlier runs' files and opens a fresh
 * one for appending. Write, reached through the lambda that Sink returns, splits text into lines
 * and hands each piece to WriteStamped, which puts a local time at each line start and writes
 * straight to the descriptor. written_ counts the bytes written, stamps included, and once capped_
 * is set all later text is dropped. Write does nothing until Open has set descriptor_.
 */
#include "foundation/DiagnosticsLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/RegularFile.h"

namespace orvanto::foundation {

std::string DiagnosticsLog::DefaultPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path folder;
  // A value not starting with '/' falls through to HOME, and with neither set the empty path tells
  // the caller there is nowhere to log.
  if (state && *state == '/') {  // a relative value is to be ignored
    folder = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  return (folder / "orvanto" / "orvanto.log").string();
}

DiagnosticsLog::DiagnosticsLog(std::string path) : path_(std::move(path)) {}

DiagnosticsLog::~DiagnosticsLog() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

bool DiagnosticsLog::Open(std::string& problem) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
  if (error) {
    problem = "cannot create the folder of '" + path_ + "': " + error.message();
    return false;
  }
  // Each earlier run's log moves one place on, the oldest drops out; a missing log is no failure.
  for (int run = kKeptRuns - 1; run >= 1; --run) {
    // With kKeptRuns 5 the loop runs from 4 down to 1: .3 to .4 (replacing the oldest), .2 to .3,
    // .1 to .2, then the current log to .1. Going from the top keeps each rename from overwriting
    // a log not yet moved.
    const std::string from = run == 1 ? path_ : path_ + "." + std::to_string(run - 1);
    if (std::rename(from.c_str(), (path_ + "." + std::to_string(run)).c_str()) != 0 && errno != ENOENT) {
      problem = "cannot move '" + from + "' aside: " + SystemError(errno);
      return false;
    }
  }
  descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (descriptor_ < 0) {
    problem = "cannot write '" + path_ + "': " + SystemError(errno);
    return false;
  }
  return true;
}

void DiagnosticsLog::Write(std::string_view text) {
  if (descriptor_ < 0 || capped_) {
    return;
  }
  if (written_ + static_cast<int64_t>(text.size()) > kMaxBytes) {
    capped_ = true;
    text = "(the log of this run ends here: it reached its size limit)\n";
  }
  // Line by line, each new line after its time stamp.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    WriteStamped(text.substr(0, length));
    text.remove_prefix(length);
  }
}

// Unbuffered, so that the lines before a crash are kept; a failed write is not retried.
void DiagnosticsLog::WriteStamped(std::string_view text) {
  std::string out;
  if (atLineStart_) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[48];
    const size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03ld ", now.tv_nsec / 1'000'000);
    out = stamp;
  }
  out.append(text);
  // Remembers whether the next piece starts a line, so text that arrives split across Write calls
  // still gets one stamp per line.
  atLineStart_ = text.back() == '\n';
  if (::write(descriptor_, out.data(), out.size()) > 0) {
    written_ += static_cast<int64_t>(out.size());
  }
}

diag::Sink DiagnosticsLog::Sink() {
  return [this](std::string_view text) { Write(text); };
}

}  // namespace orvanto::foundation
