#include <iostream>

#include "cli/Verbs.h"

namespace orvanto::cli {

void AddVersionVerb(CLI::App& app, GlobalOptions& options) {
  auto* verb = app.add_subcommand("version", "Print the program's name and version");
  verb->callback([&options] {
    RecordPrinter(options, std::cout).Print(Record{{"name", "Orvanto"}, {"version", "1.3.1"}});
  });
}

}  // namespace orvanto::cli
