/*
 * Parses comma-separated numbers and ranges such as "1,3,5-8" into inclusive pairs in the given
 * order, rejecting the whole list if any item is malformed or out of range.
 */
#include "cli/NumberList.h"

#include <algorithm>
#include <charconv>

namespace orvanto::cli {
namespace {

bool ParseNumber(std::string_view text, int64_t& n) {
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars must consume the whole text, so "5x" and "" fail, as does a value too large for
  // int64.
  return !text.empty() && error == std::errc() && stop == text.data() + text.size();
}

}  // namespace

std::optional<std::vector<std::pair<int64_t, int64_t>>> ParseNumberList(std::string_view text, int64_t min, int64_t max) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  // begin <= size lets a trailing comma produce an empty last item, which then fails; empty text
  // is one empty item, and so gives nullopt.
  for (size_t begin = 0; begin <= text.size();) {
    const size_t end = std::min(text.find(',', begin), text.size());
    const std::string_view item = text.substr(begin, end - begin);
    // The first dash splits a range, so "-3" fails on its empty first half.
    const size_t dash = item.find('-');
    int64_t first = 0;
    int64_t last = 0;
    const bool parsed = dash == std::string_view::npos
                            ? ParseNumber(item, first) && ParseNumber(item, last)
                            : ParseNumber(item.substr(0, dash), first) && ParseNumber(item.substr(dash + 1), last);
    // A single number n becomes (n, n), and "8-5" fails on first > last. With first <= last,
    // checking first against min and last against max bounds both ends.
    if (!parsed || first < min || last > max || first > last) {
      return std::nullopt;
    }
    ranges.emplace_back(first, last);
    begin = end + 1;
  }
  return ranges;
}

}  // namespace orvanto::cli
