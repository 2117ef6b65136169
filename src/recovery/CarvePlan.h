#pragma once
// Which found GOPs go into which recovered backup file. The GOPs asked for (the recovered ones, or the
// indexed ones too) are taken per channel and per kind (indexed, recovered) in disk order, which is the
// order the recorder wrote them in; a file ends where the channel's clock breaks (ClockRule) or where
// the next GOP would carry it past the 4 GiB a backup file can address. Each file is named
// RECOVERED_CH-<n>_<from>.backupdb after its channel and its first GOP's local time.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recovery/FoundGop.h"

namespace orvanto::recovery {

struct PlannedFile {
  std::string name;
  uint8_t channel = 0;
  uint32_t first = 0;          // start of its first GOP, end of its last (stored seconds)
  uint32_t last = 0;
  std::vector<uint32_t> gops;  // indexes into the found GOPs, in disk order
  uint64_t bytes = 0;          // of the whole backup file
};

// gops in disk order; version: the disk's (version 3 images grow into the version 4 layout).
std::vector<PlannedFile> PlanFiles(std::span<const FoundGop> gops, bool all, int version);

// The GOP's image length in a backup file (the version 4 layout).
uint64_t BackupImageSize(const FoundGop& gop, int version);

}  // namespace orvanto::recovery
