#pragma once
// Every command a person gives the viewer, named once. The menus take their texts from here, the keys
// their bindings and `orvanto-cli play --commands` its tokens; buttons, menu items and tests name a
// command by its `Command` value.

#include <optional>
#include <span>
#include <string_view>

namespace orvanto::viewer {

enum class Command {
  kFile,
  kOpen,  // the Open button: the open menu ("&File" alone for the restricted product)
  kDisk,
  kBmp,
  kAvi,
  kEvidence,
  kStepBackward,
  kBackward,
  kPause,
  kForward,
  kStepForward,
  kStop,
  kPlayOrPause,
  kSeekToStart,
  kSeekToEnd,
  kPreviousPage,
  kNextPage,
  kLayout1,
  kLayout2,
  kLayout3,
  kLayout4,
  kWatermark,
  kDeinterlace,
  kStretchPictures,
  kOpenGlPanes,
  kRepairIndexes,
  kFullScreen,
  kExit,
};

struct CommandInfo {
  Command command;
  std::string_view name;      // how diagnostics and tests call it
  std::string_view menuText;  // its menu item's text; empty: no menu item
  std::string_view keys;      // its keys as Qt's portable text ("Ctrl+O"); empty: none
  std::string_view token;     // its token in `orvanto-cli play --commands`; empty: none
};

std::span<const CommandInfo> CommandTable();
const CommandInfo& InfoOf(Command command);
// The command of a `--commands` token ("SF"), none for an unknown one.
std::optional<Command> CommandOfToken(std::string_view token);
// The layout commands by panes per row (1-4), and back.
Command LayoutCommandOf(int n);
std::optional<int> LayoutOf(Command command);

}  // namespace orvanto::viewer
