/*
 * Holds one constant row per command and finds a row by enum value, by command-line token, or by
 * layout size. InfoOf indexes the array directly by the enum's value, which a compile-time check
 * keeps valid. CommandOfToken scans the rows in order. The layout functions map panes-per-row
 * counts 1 to 4 to the four layout commands and back.
 */
#include "viewer/CommandTable.h"

#include <algorithm>
#include <array>

namespace orvanto::viewer {

namespace {

using C = Command;

// Rows must stay in the Command enum's order with none left out. A new command needs its row at
// the matching place, or the static_assert below fails the build.
constexpr std::array kCommands = {
    CommandInfo{C::kFile, "file", "&File", "Ctrl+O", ""},
    CommandInfo{C::kOpen, "open", "", "Ctrl+O", ""},
    CommandInfo{C::kDisk, "disk", "&Disk", "Ctrl+D", ""},
    CommandInfo{C::kBmp, "bmp", "&BMP", "Ctrl+S", ""},
    CommandInfo{C::kAvi, "avi", "&AVI", "Ctrl+E", ""},
    CommandInfo{C::kEvidence, "evidence", "Export evidence...", "", ""},
    CommandInfo{C::kStepBackward, "step-backward", "", "Left", "SB"},
    CommandInfo{C::kBackward, "backward", "", "J", "B"},
    CommandInfo{C::kPause, "pause", "", "K", "P"},
    CommandInfo{C::kForward, "forward", "", "L", "F"},
    CommandInfo{C::kStepForward, "step-forward", "", "Right", "SF"},
    CommandInfo{C::kStop, "stop", "", "", "S"},
    CommandInfo{C::kPlayOrPause, "play-or-pause", "", "Space", ""},
    CommandInfo{C::kSeekToStart, "seek-to-start", "", "Home", ""},
    CommandInfo{C::kSeekToEnd, "seek-to-end", "", "End", ""},
    CommandInfo{C::kPreviousPage, "previous-page", "", "PgUp", ""},
    CommandInfo{C::kNextPage, "next-page", "", "PgDown", ""},
    CommandInfo{C::kLayout1, "layout-1", "1x1", "1", "L1"},
    CommandInfo{C::kLayout2, "layout-2", "2x2", "2", "L2"},
    CommandInfo{C::kLayout3, "layout-3", "3X3", "3", "L3"},
    CommandInfo{C::kLayout4, "layout-4", "4X4", "4", "L4"},
    CommandInfo{C::kWatermark, "watermark", "", "", ""},
    CommandInfo{C::kDeinterlace, "deinterlace", "&Deinterlace", "", ""},
    CommandInfo{C::kStretchPictures, "stretch-pictures", "S&tretch pictures", "", ""},
    CommandInfo{C::kOpenGlPanes, "opengl-panes", "OpenGL panes", "", ""},
    CommandInfo{C::kRepairIndexes, "repair-indexes", "Repair damaged indexes on the disk", "", ""},
    CommandInfo{C::kFullScreen, "full-screen", "", "F11", ""},
    CommandInfo{C::kExit, "exit", "E&xit", "Ctrl+Q", ""},
};

// The table lists the commands in their enum's order, so that a command finds its row by its value.
constexpr bool InEnumOrder() {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (static_cast<size_t>(kCommands[i].command) != i) return false;
  }
  // Checking that the last row is kExit catches a table that stops short of the enum's end, which
  // the index loop alone would pass.
  return kCommands.back().command == C::kExit;
}
static_assert(InEnumOrder());

}  // namespace

std::span<const CommandInfo> CommandTable() { return kCommands; }

// The command must be one of the enum's values; its row is found by position alone.
const CommandInfo& InfoOf(Command command) { return kCommands[static_cast<size_t>(command)]; }

std::optional<Command> CommandOfToken(std::string_view token) {
  // An empty token never matches, so commands whose token is empty cannot be reached through the
  // command line.
  const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                               [token](const CommandInfo& info) { return !token.empty() && info.token == token; });
  return it == kCommands.end() ? std::nullopt : std::optional(it->command);
}

Command LayoutCommandOf(int n) {
  static constexpr Command kLayouts[] = {C::kLayout1, C::kLayout2, C::kLayout3, C::kLayout4};
  // Counts out of range are clamped: 0 or less gives kLayout1, and 7 gives kLayout4.
  return kLayouts[std::clamp(n, 1, 4) - 1];
}

// RunCommand uses the empty result to tell commands that are not layout commands apart from the
// four layout ones.
std::optional<int> LayoutOf(Command command) {
  switch (command) {
    case C::kLayout1: return 1;
    case C::kLayout2: return 2;
    case C::kLayout3: return 3;
    case C::kLayout4: return 4;
    default: return std::nullopt;
  }
}

}  // namespace orvanto::viewer
