#pragma once
// Which database version, 3 or 4, a recorder disk (or its image) or a block group copied off one holds:
// the one place that tells. A disk says it in its master index, whose layout both versions share; a `.dat`
// file in its first block's header (version 4 headers carry a version nibble, version 3 ones none).

#include <cstdint>
#include <string>

#include "recdb/Records.h"

namespace orvanto::recdb {

// What a disk's master index says. found: a master index with the recorder's signature was read; its
// version is then 3, 4 or whatever else is stored there.
struct DiskProbe {
  bool found = false;
  int version = 0;
  MasterIdxRecord master{};
  int64_t base = 0;  // where the database starts on the disk
};
DiskProbe ProbeDisk(const std::string& path);

// 4 or 3 for a `.dat` file whose first block header can be read (its `.idx` beside it); 0 when it cannot.
int ProbeDatVersion(const std::string& dataPath, const std::string& indexPath);

}  // namespace orvanto::recdb
