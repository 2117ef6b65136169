#include "cli/CliContext.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <ostream>

namespace orvanto::cli {

bool ParseTimeArgument(const std::string& text, foundation::DateTime& t) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6) {
    return t.Set(y, mo, d, h, mi, s, 0, false);
  }
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) {
    return false;
  }
  try {
    const long long seconds = std::stoll(text);
    if (seconds < INT32_MIN || seconds > INT32_MAX) return false;
    t = foundation::DateTime(static_cast<int32_t>(seconds), 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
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
