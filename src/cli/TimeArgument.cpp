/*
 * Reads a command-line time: text containing a colon goes to the local-time parser, and any other
 * text must be plain decimal seconds.
 */
#include "cli/TimeArgument.h"

#include <charconv>
#include <cstdint>

#include "sample/SampleOptions.h"

namespace orvanto::cli {

bool ParseTimeArgument(const std::string& text, foundation::DateTime& t, std::string* why) {
  int32_t seconds = 0;
  if (text.find(':') != std::string::npos) {
    if (!sample::ParseLocalTime(text, seconds, why)) return false;
  } else {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    // A check on stop != end rejects trailing text such as "12x", and a leading minus parses but
    // then fails seconds < 0.
    if (text.empty() || error != std::errc() || stop != end || seconds < 0) return false;
  }
  t = foundation::DateTime(seconds, 0);
  return true;
}

}  // namespace orvanto::cli
