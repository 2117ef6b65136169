#include "playback/RecordingPaths.h"

namespace orvanto::playback {

OpenPaths PathsToOpen(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  const size_t backupdb = name.find("backupdb");
  if (backupdb != std::string::npos && backupdb > 0) {
    return {chosen, std::nullopt};
  }
  // Everything up to the last dot of the name, the dot kept (a name without one keeps all of it).
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? chosen + "." : chosen.substr(0, chosen.size() - name.size() + dot + 1);
  return {stem + "dat", stem + "idx"};
}

}  // namespace orvanto::playback
