#pragma once
// A recorder disk or disk image loaded as the one disk of a database of whichever version it holds.

#include <memory>
#include <string>

#include "recdb/DB.h"

namespace orvanto::recdb {

// Loads path as a version 4 database, or as version 3 when the disk is of that version, and hands the
// loaded database to run (called with BasicDB<V4>& or BasicDB<V3>&). Returns 0 after run, or the
// failed load's code (DB::initialize's).
template <class Run>
int WithEitherDatabase(const std::string& path, const std::string& tzCsv, const std::string& zoneFile, Run run) {
  auto v4 = std::make_unique<v4::DB>(tzCsv, zoneFile);
  int rc = v4->initialize(0, {v4::DBDisk(path)});
  if (rc == 0) {
    run(*v4);
    return 0;
  }
  if (rc != -4) {
    return rc;
  }
  v4.reset();
  auto v3 = std::make_unique<v3::DB>(tzCsv, zoneFile);
  rc = v3->initialize(0, {v3::DBDisk(path)});
  if (rc == 0) {
    run(*v3);
  }
  return rc;
}

}  // namespace orvanto::recdb
