/*
 * Registers the `time` verb, which turns stored UTC seconds and optional microseconds into one
 * printed record holding the date-time text and the zone it was shown in. Option values land in a
 * shared Arguments object that the callback, run after parsing, range-checks before building the
 * DateTime.
 */
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "cli/Verbs.h"
#include "foundation/DateTime.h"

namespace orvanto::cli {

void AddTimeVerb(CLI::App& app, GlobalOptions& options) {
  auto* verb = app.add_subcommand("time", "Show stored UTC seconds as a date-time text (local time unless --gmt)");
  struct Arguments {
    std::string seconds;
    std::string microseconds = "0";
    bool gmt = false;
  };
  // Shared ownership keeps the option targets alive after AddTimeVerb returns, because both the
  // registered options and the callback refer to them later.
  auto arguments = std::make_shared<Arguments>();
  verb->add_option("SECONDS", arguments->seconds, "Seconds since 1970-01-01 00:00:00 UTC (signed 32-bit)")
      ->required();
  verb->add_option("--usec", arguments->microseconds, "Microseconds (0 to 999999)");
  verb->add_flag("--gmt", arguments->gmt, "Show the time in GMT instead of the local zone");
  verb->callback([&options, arguments] {
    int64_t seconds = 0;
    int64_t microseconds = 0;
    // The limits match int32_t, so the casts to int32_t below keep the value exactly.
    if (!ParseDecimal(arguments->seconds, INT32_MIN, INT32_MAX, seconds)) {
      Fail("time", "SECONDS wants decimal seconds from -2147483648 to 2147483647, not '" + arguments->seconds + "'", 2);
    }
    if (!ParseDecimal(arguments->microseconds, 0, 999'999, microseconds)) {
      Fail("time", "--usec wants decimal microseconds from 0 to 999999, not '" + arguments->microseconds + "'", 2);
    }
    const foundation::DateTime value(static_cast<int32_t>(seconds), static_cast<int32_t>(microseconds));
    RecordPrinter(options, std::cout)
        .Print(Record{{"seconds", value.Seconds()},
                      {"usec", value.Microseconds()},
                      {"text", value.Text(arguments->gmt)},
                      {"zone", arguments->gmt ? std::string("GMT") : options.localZone}});
  });
}

}  // namespace orvanto::cli
