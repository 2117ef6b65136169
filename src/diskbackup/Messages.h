#pragma once
// The texts the backup dialog shows when a search or a copy ends, exactly as they are shown.

#include <string>
#include <string_view>

namespace orvanto::diskbackup::text {

inline constexpr std::string_view kDone = "Done.";
inline constexpr std::string_view kNoData = "No Data!";
inline constexpr std::string_view kBackupDone = "Backup done.";
inline constexpr std::string_view kBackupFailed = "Backup failed.";
inline constexpr std::string_view kBackupStopped = "Backup stopped.";
inline constexpr std::string_view kDataBackupFailed = "Data backup failed!";
inline constexpr std::string_view kIdxBackupFailed = "Idx backup failed!";

// "[<path>] Can not create the backup data file."
std::string CannotCreate(const std::string& path);

}  // namespace orvanto::diskbackup::text
