#pragma once
// The names of a backed-up block group's .dat/.idx pair, and the name an existing file of that name is
// moved aside to before a new copy takes its place.

#include <cstdint>
#include <string>

#include "foundation/DateTime.h"

namespace orvanto::recdb {

// "<folder>/%04d-%08d.<ext>" with the disk and block-group numbers.
std::string BackupPairPath(const std::string& folder, uint32_t diskNo, uint32_t blkGrpNo, const std::string& ext);
// "<folder>/[YYYY-MM-DD_HH-MM-SS]_%04d-%08d.<ext>" with the local time now.
std::string MovedAsidePath(const std::string& folder, uint32_t diskNo, uint32_t blkGrpNo, const std::string& ext,
                           const foundation::DateTime& now);

}  // namespace orvanto::recdb
