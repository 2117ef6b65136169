#pragma once
// The open-file dialog's filter text: "Description|patterns|Description|patterns|...", each patterns
// field a ';'-separated list ("DVR DB Files (*.dat;*.backupdb)|*.dat;*.backupdb|").

#include <string>
#include <string_view>
#include <vector>

namespace orvanto::platform {

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;

  bool operator==(const FileFilter&) const = default;
};

// Pairs in order; a trailing description without patterns and empty patterns are left out.
std::vector<FileFilter> ParseFileFilter(std::string_view text);

}  // namespace orvanto::platform
