#include "cli/HeadlessViewer.h"

#include <cstdio>

#include "playback/DiskBrowser.h"

namespace orvanto::cli {

bool HeadlessViewer::Open(const std::string& file, const std::string& block) {
  if (block.empty()) {
    model.OpenFile(file);
    return true;
  }
  int32_t group = 0;
  int32_t blockNo = 0;
  char tail = 0;
  if (std::sscanf(block.c_str(), "%d,%d%c", &group, &blockNo, &tail) != 2 || group < 0 || blockNo < 0) {
    return false;
  }
  model.OpenDisk(file, group, blockNo, playback::DiskBrowser::ChannelCountOfDisk(file));
  return true;
}

}  // namespace orvanto::cli
