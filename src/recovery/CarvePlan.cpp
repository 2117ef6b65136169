/*
 * Sorts the GOPs asked for into planned backup files in one pass in disk order. Each channel and
 * status pair keeps one open file. A GOP joins that file unless ClockRule finds a break after the
 * file's last GOP, or the GOP would carry the file past the 32-bit limit. In either case a new
 * file opens and becomes the pair's open file. The files are then sorted by channel and first
 * time, and named.
 */
#include "recovery/CarvePlan.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "evidence/TimeText.h"
#include "recovery/ClockRule.h"
#include "stream/GopLayout.h"

namespace orvanto::recovery {
namespace {

// Each file costs one record for its header and each GOP one record plus its image; on version 4,
// two GOPs of 1000-byte images give 512 + 2 × (512 + 1000) = 3536 bytes.
constexpr uint64_t kRecord = 512;  // file header and each GOP header of the list
constexpr uint64_t kMaxFileBytes = std::numeric_limits<uint32_t>::max();  // offsets are 32-bit

bool Wanted(const FoundGop& gop, bool all) {
  return gop.status == GopStatus::kRecovered || (all && gop.status == GopStatus::kIndexed);
}

// Names by channel and first time; a name taken already gets _2, _3, ...
void Name(std::vector<PlannedFile>& files) {
  std::set<std::string> taken;
  for (PlannedFile& f : files) {
    const std::string stem = "RECOVERED_CH-" + std::to_string(f.channel + 1) + "_" + evidence::FileNameTime(int32_t(f.first));
    f.name = stem + ".backupdb";
    // insert fails on a name already taken, so the third file of one channel and first time is
    // named with _3.
    for (int n = 2; !taken.insert(f.name).second; ++n) {
      f.name = stem + "_" + std::to_string(n) + ".backupdb";
    }
  }
}

}  // namespace

uint64_t BackupImageSize(const FoundGop& gop, int version) {
  using namespace stream::gop_layout;
  // A version 3 image grows by the difference between the two payload starts, taking the version 4
  // header area; a version 4 image keeps its stored size.
  return version == 3 ? uint64_t{gop.size} + (kV4PayloadStart - kPayloadStart) : gop.size;
}

std::vector<PlannedFile> PlanFiles(std::span<const FoundGop> gops, bool all, int version) {
  std::vector<PlannedFile> files;
  // The file each channel and kind is filling, by index into files.
  std::map<std::pair<uint8_t, GopStatus>, size_t> open;
  for (uint32_t i = 0; i < gops.size(); ++i) {
    const FoundGop& gop = gops[i];
    if (!Wanted(gop, all)) {
      continue;
    }
    const uint64_t image = BackupImageSize(gop, version);
    const auto key = std::make_pair(gop.channel, gop.status);
    const auto filling = open.find(key);
    // The break is tested against the open file's last GOP, not the GOP just before on the disk,
    // so GOPs of other channels or kinds lying between do not end the file.
    const bool continues = filling != open.end() &&
                           BreakBetween(gops[files[filling->second].gops.back()], gop) == ClockBreak::kNone &&
                           files[filling->second].bytes + kRecord + image <= kMaxFileBytes;
    if (!continues) {
      PlannedFile file;
      file.channel = gop.channel;
      file.first = gop.start;
      file.bytes = kRecord;
      open[key] = files.size();
      files.push_back(std::move(file));
    }
    // open[key] now names either the file just made or the one that continues.
    PlannedFile& file = files[open[key]];
    file.gops.push_back(i);
    file.last = std::max(file.last, gop.end);
    file.bytes += kRecord + image;
  }
  // Stable, so files of one channel with equal first times keep the order they were made in, and
  // Name gives the suffixes _2, _3 in that order.
  std::stable_sort(files.begin(), files.end(), [](const PlannedFile& a, const PlannedFile& b) {
    return std::tie(a.channel, a.first) < std::tie(b.channel, b.first);
  });
  Name(files);
  return files;
}

}  // namespace orvanto::recovery
