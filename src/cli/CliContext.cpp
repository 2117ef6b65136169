#include "cli/CliContext.h"

#include <ostream>

namespace orvanto::cli {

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
