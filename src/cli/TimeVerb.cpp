#include <cstdint>
#include <iostream>
#include <memory>

#include "cli/Verbs.h"
#include "foundation/DateTime.h"

namespace orvanto::cli {

void AddTimeVerb(CLI::App& app, GlobalOptions& options) {
  auto* verb = app.add_subcommand("time", "Show stored UTC seconds as a date-time text (local time unless --gmt)");
  struct Arguments {
    int32_t seconds = 0;
    int32_t microseconds = 0;
    bool gmt = false;
  };
  auto arguments = std::make_shared<Arguments>();
  verb->add_option("SECONDS", arguments->seconds, "Seconds since 1970-01-01 00:00:00 UTC (signed 32-bit)")
      ->required();
  verb->add_option("--usec", arguments->microseconds, "Microseconds")->check(CLI::Range(0, 999'999));
  verb->add_flag("--gmt", arguments->gmt, "Show the time in GMT instead of the local zone");
  verb->callback([&options, arguments] {
    const foundation::DateTime value(arguments->seconds, arguments->microseconds);
    RecordPrinter(options, std::cout)
        .Print(Record{{"seconds", value.Seconds()},
                      {"usec", value.Microseconds()},
                      {"text", value.Text(arguments->gmt)},
                      {"zone", arguments->gmt ? std::string("GMT") : options.localZone}});
  });
}

}  // namespace orvanto::cli
