#pragma once
// A backup file as the verbs read it: opened, checked to be one, and its GOP header list.

#include <string>
#include <vector>

#include "backup/BackupFile.h"

namespace orvanto::cli {

// Opens path for `verb`, or ends the verb saying why: a file that cannot be read, or one that cannot be a
// backup file (a wrong signature, a header list longer than the file), before anything is listed.
void OpenBackupFile(backup::BackupFile& file, const std::string& path, const std::string& verb);

// The whole GOP header list of an opened file, or the verb ends saying why.
std::vector<stream::v4::DBGopHdr> ListGops(backup::BackupFile& file, const std::string& path, const std::string& verb);

// "GOP 7 (2048 bytes at 1536) cannot be read: ...", for a GOP whose readGop failed.
std::string UnreadableGop(size_t index, const stream::v4::DBGopHdr& g);

}  // namespace orvanto::cli
