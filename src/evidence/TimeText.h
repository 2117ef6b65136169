#pragma once
// The time texts of evidence files and reports.

#include <cstdint>
#include <string>

namespace orvanto::evidence {

// "2025-06-01T12:00:00.033333Z": UTC with microseconds.
std::string IsoUtc(int64_t us);
// Local "YYYYMMDD-HHMMSS", for file names.
std::string FileNameTime(int32_t seconds);
// Local "YYYY-MM-DD HH:MM:SS".
std::string LocalText(int32_t seconds);
// The local zone at that time: "+0200 CEST".
std::string LocalZone(int32_t seconds);

}  // namespace orvanto::evidence
