#pragma once
// What a chosen path opens: the backup file itself, or the `.dat` and `.idx` pair of its stem.

#include <optional>
#include <string>

namespace orvanto::playback {

struct OpenPaths {
  std::string path;
  std::optional<std::string> indexPath;  // none: a backup file
};

// A name holding "backupdb" after its first character is a backup file; anything else is the pair of
// everything up to the name's last dot.
OpenPaths PathsToOpen(const std::string& chosen);

}  // namespace orvanto::playback
