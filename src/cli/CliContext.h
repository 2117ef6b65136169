#pragma once
// What every orvanto-cli verb shares: the global options and the record printer.

#include <iosfwd>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvanto::cli {

struct GlobalOptions {
  std::string tzCsv = "./date_time_zonespec.csv";
  std::string zoneFile = "/etc/timezone";
  std::vector<std::string> disks;
  bool json = false;
  bool repairIndex = false;  // write rebuilt index blocks back to the disk (off: disks are only read)
  bool verbose = false;  // the engine's diagnostic lines on standard error
  std::string localZone = "UTC";  // the zone local times are shown in, and where it was found
};

// Ends a verb that failed: "orvanto-cli: VERB: MESSAGE" on standard error, then the exit code.
[[noreturn]] void Fail(const std::string& verb, const std::string& message, int exitCode = 1);

// A whole number written in decimal digits alone (a minus first when low allows it: no "", "0x10", " 5" or
// "5s"), within [low, high]. False, value untouched, for anything else.
bool ParseDecimal(std::string_view text, int64_t low, int64_t high, int64_t& value);

// Ends the verb when `path` (or its .part) is a recording the verb reads, before anything is written.
void RefuseOutputOverSource(const std::string& verb, const std::string& path);

using Record = nlohmann::ordered_json;

// Prints one record per line: compact JSON with --json, else "key=value key=value".
class RecordPrinter {
 public:
  RecordPrinter(const GlobalOptions& options, std::ostream& out) : options_(options), out_(out) {}
  void Print(const Record& record);

 private:
  const GlobalOptions& options_;
  std::ostream& out_;
};

}  // namespace orvanto::cli
