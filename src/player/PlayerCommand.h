#pragma once
// The commands a player takes, as values: whoever drives the player (the viewer's session, the command
// line, tests) posts them, and the player runs them on its own thread in posting order.

#include <functional>
#include <string>
#include <variant>

#include "foundation/DateTime.h"
#include "sources/OpenRecording.h"

namespace orvanto::player::command {

// Forward or backward; again in the same direction is faster.
struct Play {
  bool backward = false;
};
struct Pause {};
struct Stop {};
// One frame forward (+1) or backward (-1).
struct Step {
  int direction = 1;
};
// Playback from a time (backward while playing backward); while not playing the panes then show the
// pictures where it lands.
struct Seek {
  enum class To { kTime, kStart, kEnd };  // kEnd: the start of the last GOP, so that the end shows
  To to = To::kTime;
  foundation::DateTime time{0, 0};
};
// The grid's page: its first channel and panes per row. While not playing the panes that came into
// view show the pictures at the clock.
struct SetPage {
  int first = 0;
  int layout = 2;
};
// A backup file's page without any recorded channel pauses playback.
struct PauseOnEmptyPage {};
// Opens the source on the player's thread (it reads); `chosen` is the file the person chose (empty for
// a disk).
struct Open {
  std::function<sources::Opening()> open;
  std::string chosen;
};
// Stopped, and no tick runs until another command starts the clock.
struct Close {};

}  // namespace orvanto::player::command

namespace orvanto::player {

using PlayerCommand = std::variant<command::Play, command::Pause, command::Stop, command::Step, command::Seek,
                                   command::SetPage, command::PauseOnEmptyPage, command::Open, command::Close>;

}  // namespace orvanto::player
