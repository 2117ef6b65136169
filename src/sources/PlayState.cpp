/*
 * Maps a play state and speed level to the short text the panes show; only the two playing states
 * append a speed factor.
 */
#include "sources/PlayState.h"

namespace orvanto::sources {

std::string StateText(PlayState state, int speedLevel) {
  switch (state) {
    case PlayState::kSteppingBackward: return "|<";
    // The factor is 2 to the speed level: level 2 gives "< x4".
    case PlayState::kPlayingBackward: return "< x" + std::to_string(1 << speedLevel);
    case PlayState::kPlayingForward: return "> x" + std::to_string(1 << speedLevel);
    case PlayState::kStopped: return "S";
    case PlayState::kPaused: return "||";
    case PlayState::kSteppingForward: return ">|";
  }
  // Reached only by a value outside the enumerators, such as 4, which gets empty text.
  return "";
}

}  // namespace orvanto::sources
