#pragma once
// A recorder disk or disk image loaded as the one disk of a database of whichever version it holds.

#include <memory>
#include <string>

#include "recdb/DB.h"

namespace orvanto::recdb {

template <class Tr, class Run>
int LoadAndRun(const std::string& path, const std::string& tzCsv, const std::string& zoneFile, bool repairIndexes,
               Run& run) {
  auto db = std::make_unique<BasicDB<Tr>>(tzCsv, zoneFile);
  BasicDisk<Tr> disk(path);
  disk.setRepairIndexes(repairIndexes);
  const int rc = db->initialize(0, {disk});
  if (rc == 0) {
    run(*db);
  }
  return rc;
}

// Loads path as a version 4 database, or as version 3 when the disk is of that version, and hands the
// loaded database to run (called with BasicDB<V4>& or BasicDB<V3>&). With repairIndexes, damaged index
// blocks are written back rebuilt (the only write to the disk); otherwise they are rebuilt in memory.
// Returns 0 after run, or the failed load's code (DB::initialize's).
template <class Run>
int WithEitherDatabase(const std::string& path, const std::string& tzCsv, const std::string& zoneFile,
                       bool repairIndexes, Run run) {
  int rc = LoadAndRun<V4>(path, tzCsv, zoneFile, repairIndexes, run);
  if (rc == -4) {
    rc = LoadAndRun<V3>(path, tzCsv, zoneFile, repairIndexes, run);
  }
  return rc;
}

// What a failed load (WithEitherDatabase's code) means, in words.
inline std::string LoadFailure(int rc) {
  switch (rc) {
    case -2:
    case -4:
      return "its database is of neither version 3 nor version 4";
    case -1:
      return "its newest block group cannot be read";
    default:
      return "it cannot be opened, or no master index with the recorder's signature was found";
  }
}

}  // namespace orvanto::recdb
