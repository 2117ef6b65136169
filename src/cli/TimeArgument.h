#pragma once
// Times on the command line: unix seconds, or a local "YYYY-MM-DD HH:MM:SS".

#include <string>

#include "foundation/DateTime.h"

namespace orvanto::cli {

// False, with t untouched, for any other text, a time outside the stored 32-bit seconds, or a local time
// the clocks skipped (then `why`, when asked, names the gap).
bool ParseTimeArgument(const std::string& text, foundation::DateTime& t, std::string* why = nullptr);

}  // namespace orvanto::cli
