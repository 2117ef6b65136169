/*
 * Builds the file names of a backed-up block group's pair from zero-padded disk and group numbers,
 * and the name for a file moved aside, which puts a bracketed local-time stamp in front.
 */
#include "recdb/BackupPair.h"

#include <cstdio>

namespace orvanto::recdb {

std::string BackupPairPath(const std::string& folder, uint32_t diskNo, uint32_t blkGrpNo, const std::string& ext) {
  char name[64];
  std::snprintf(name, sizeof name, "%04u-%08u.", diskNo, blkGrpNo);
  return folder + "/" + name + ext;
}

std::string MovedAsidePath(const std::string& folder, uint32_t diskNo, uint32_t blkGrpNo, const std::string& ext,
                           const foundation::DateTime& now) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d_%02d-%02d-%02d]_", now.Year(), now.Month(), now.Day(), now.Hour(),
                now.Minute(), now.Second());
  // With an empty folder, BackupPairPath gives "/0003-00000012.dat" for disk 3 and group 12, and
  // substr(1) drops that slash so the stamp sits straight before the numbers.
  return folder + "/" + stamp + BackupPairPath("", diskNo, blkGrpNo, ext).substr(1);
}

}  // namespace orvanto::recdb
