#include "cli/CliContext.h"

#include <iostream>

#include <CLI/CLI.hpp>

namespace orvanto::cli {

void Fail(const std::string& verb, const std::string& message, int exitCode) {
  std::cerr << "orvanto-cli: " << verb << ": " << message << '\n';
  throw CLI::RuntimeError(exitCode);
}

void RecordPrinter::Print(const Record& record) {
  if (options_.json) {
    out_ << record.dump() << '\n';
    return;
  }
  bool first = true;
  for (const auto& [key, value] : record.items()) {
    out_ << (first ? "" : " ") << key << '=' << (value.is_string() ? value.get<std::string>() : value.dump());
    first = false;
  }
  out_ << '\n';
}

}  // namespace orvanto::cli
