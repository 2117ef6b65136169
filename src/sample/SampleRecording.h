#pragma once
// Sample recordings written as a recorder would export them, for demonstrations, tests and
// benchmarks.

#include <string>

#include "sample/SampleOptions.h"

namespace orvanto::sample {

// Writes a backup file (*.backupdb) holding the options' channels, GOPs in time order. On failure
// returns false and says why in error; a partly written file may remain.
bool WriteBackupFile(const std::string& path, const SampleOptions& options, SampleSummary& summary, std::string& error);

// Checks the options; false with the reason when they cannot make a recording.
bool ValidateOptions(const SampleOptions& options, std::string& error);

}  // namespace orvanto::sample
