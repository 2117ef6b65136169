#pragma once
// Times on the command line: unix seconds, or a local "YYYY-MM-DD HH:MM:SS".

#include <string>

#include "foundation/DateTime.h"

namespace orvanto::cli {

// False, with t untouched, for any other text or a time outside the stored 32-bit seconds.
bool ParseTimeArgument(const std::string& text, foundation::DateTime& t);

}  // namespace orvanto::cli
