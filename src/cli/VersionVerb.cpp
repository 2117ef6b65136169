/*
 * Registers the `version` verb, whose callback prints one record holding the product name and
 * version through the record printer.
 */
#include <iostream>

#include "cli/Verbs.h"
#include "foundation/ProductVersion.h"

namespace orvanto::cli {

void AddVersionVerb(CLI::App& app, GlobalOptions& options) {
  auto* verb = app.add_subcommand("version", "Print the program's name and version");
  verb->callback([&options] {
    RecordPrinter(options, std::cout).Print(Record{{"name", foundation::kProductName}, {"version", foundation::kProductVersion}});
  });
}

}  // namespace orvanto::cli
