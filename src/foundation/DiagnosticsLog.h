#pragma once
// The viewer's log of diagnostic lines: $XDG_STATE_HOME/orvanto/orvanto.log (by default
// ~/.local/state/orvanto/orvanto.log). Each run starts a new log and keeps the previous runs' as
// orvanto.log.1 (the last) to orvanto.log.4, so the folder holds the last kKeptRuns runs; each line
// starts with its local date and time; a run writes at most kMaxBytes, then one line saying the rest
// was left out.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Diagnostics.h"

namespace orvanto::foundation {

class DiagnosticsLog {
 public:
  static constexpr int64_t kMaxBytes = int64_t{4} << 20;
  static constexpr int kKeptRuns = 5;

  // The log's path from the environment; empty when neither XDG_STATE_HOME nor HOME is set.
  static std::string DefaultPath();

  explicit DiagnosticsLog(std::string path);
  ~DiagnosticsLog();
  DiagnosticsLog(const DiagnosticsLog&) = delete;
  DiagnosticsLog& operator=(const DiagnosticsLog&) = delete;

  // Creates the folder, moves the previous runs' logs one place on and starts this run's. False with the
  // reason.
  bool Open(std::string& problem);
  // Appends text as it stands; what comes after the cap is left out. diag::Write calls its sink under a
  // lock, so lines arrive one at a time.
  void Write(std::string_view text);
  // A sink for diag::SetSink that writes into this log (which must outlive it).
  diag::Sink Sink();

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int descriptor_ = -1;
  void WriteStamped(std::string_view text);

  int64_t written_ = 0;
  bool capped_ = false;
  bool atLineStart_ = true;
};

}  // namespace orvanto::foundation
