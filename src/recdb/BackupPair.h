#pragma once
// Copying one block group off a recorder disk into a .dat/.idx pair: the file names, the rule that
// moves an existing file aside, and the copy itself (block by block, then the index block).

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DateTime.h"
#include "recdb/DBDisk.h"

namespace orvanto::recdb {

// "<folder>/%04d-%08d.<ext>" with the disk and block-group numbers.
std::string BackupPairPath(const std::string& folder, uint32_t diskNo, uint32_t blkGrpNo, const std::string& ext);
// "<folder>/[YYYY-MM-DD_HH-MM-SS]_%04d-%08d.<ext>" with the local time now.
std::string MovedAsidePath(const std::string& folder, uint32_t diskNo, uint32_t blkGrpNo, const std::string& ext,
                           const foundation::DateTime& now);

// Called after every piece written: bytes written so far, bytes to write in all.
using CopyProgress = std::function<void(uint64_t written, uint64_t total)>;

// Copies group g of an open disk into the pair in folder. Existing files of those names are moved
// aside first. Returns 0, or -1 with the reason in error (the files written so far stay).
template <class Tr>
int CopyBlkGrp(BasicDisk<Tr>& disk, uint32_t g, const std::string& folder, const CopyProgress& progress,
               std::string& error);

}  // namespace orvanto::recdb
