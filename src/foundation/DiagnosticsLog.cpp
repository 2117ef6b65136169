#include "foundation/DiagnosticsLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/RegularFile.h"

namespace orvanto::foundation {

std::string DiagnosticsLog::DefaultPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path folder;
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
  // The previous run's log becomes the older one; a missing log is no failure.
  if (std::rename(path_.c_str(), (path_ + ".1").c_str()) != 0 && errno != ENOENT) {
    problem = "cannot move '" + path_ + "' aside: " + SystemError(errno);
    return false;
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
  // Unbuffered, so that the lines before a crash are kept; a failed write is not retried.
  if (::write(descriptor_, text.data(), text.size()) > 0) {
    written_ += static_cast<int64_t>(text.size());
  }
}

diag::Sink DiagnosticsLog::Sink() {
  return [this](std::string_view text) { Write(text); };
}

}  // namespace orvanto::foundation
