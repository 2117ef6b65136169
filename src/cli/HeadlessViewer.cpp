/*
 * Opens a recording in the windowless viewer model, as a file or, given "G,B", as a disk from that
 * block, and joins what the scripted message boxes said when it did not open.
 */
#include "cli/HeadlessViewer.h"

#include <cstdint>
#include <string_view>

#include "cli/CliContext.h"

namespace orvanto::cli {

bool HeadlessViewer::Open(const std::string& file, const std::string& block) {
  if (block.empty()) {
    model.OpenFile(file);
    return true;
  }
  const size_t comma = block.find(',');
  int64_t group = 0;
  int64_t blockNo = 0;
  // A missing comma, or either half failing to parse within 0 to INT32_MAX, returns false before
  // anything is opened, so the casts below cannot truncate; "3,0" gives group 3, block 0.
  if (comma == std::string::npos || !ParseDecimal(std::string_view(block).substr(0, comma), 0, INT32_MAX, group) ||
      !ParseDecimal(std::string_view(block).substr(comma + 1), 0, INT32_MAX, blockNo)) {
    return false;
  }
  // No preset: the disk source counts the disk's channels itself, as the disk dialog does.
  model.OpenDisk(file, static_cast<int32_t>(group), static_cast<int32_t>(blockNo), 4);
  return true;
}

std::string HeadlessViewer::WhyNotOpened() const {
  std::string why;
  for (const platform::ScriptedUi::Request& box : ui.Requests()) {
    if (box.kind != platform::ScriptedUi::RequestKind::kMessageBox) {
      continue;
    }
    const std::string said = box.detail.empty() ? box.text : box.detail.substr(0, box.detail.find('\n'));
    why += (why.empty() ? "" : "; ") + said;
  }
  return why;
}

}  // namespace orvanto::cli
