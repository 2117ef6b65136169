#pragma once
// The play states and speed levels of a playback controller, and the state text the panes show. The
// numbers are the ones stored expectations and `orvanto-cli play` print.

#include <string>

namespace orvanto::sources {

enum class PlayState : int {
  kStopped = 0,
  kSteppingBackward = 1,
  kPlayingBackward = 2,
  kPlayingForward = 3,
  kPaused = 5,
  kSteppingForward = 6,
};

// Speed level n plays at 2^n times real time.
inline constexpr int kMaxSpeedLevel = 4;

constexpr bool IsBackward(PlayState s) { return s == PlayState::kSteppingBackward || s == PlayState::kPlayingBackward; }
constexpr bool IsForward(PlayState s) { return s == PlayState::kSteppingForward || s == PlayState::kPlayingForward; }
constexpr bool IsPlaying(PlayState s) { return s == PlayState::kPlayingForward || s == PlayState::kPlayingBackward; }
constexpr bool IsStepping(PlayState s) { return s == PlayState::kSteppingBackward || s == PlayState::kSteppingForward; }

// "|<", "<", ">", "S", "||", ">|"; the playing states with " x<factor>".
std::string StateText(PlayState state, int speedLevel);

}  // namespace orvanto::sources
