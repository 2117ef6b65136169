#pragma once
// Lists of numbers on the command line, such as "1,3,5-8".

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanto::cli {

// The list's ranges (both ends included), in the order given; nothing when the text is not a
// comma-separated list of numbers and ranges from min to max.
std::optional<std::vector<std::pair<int64_t, int64_t>>> ParseNumberList(std::string_view text, int64_t min, int64_t max);

}  // namespace orvanto::cli
