/*
 * Turns dialog filter text into description and pattern pairs: the text is cut at '|', the fields
 * are taken two at a time, and each second field is cut again at ';'.
 */
#include "platform/FileFilter.h"

#include <utility>

namespace orvanto::platform {
namespace {

// Split("a|b|", '|') gives "a" and "b"; the trailing empty field is never added because the loop
// stops once the text is used up, while "a||b" keeps its empty middle field.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const size_t end = text.find(separator);
    fields.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return fields;
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(std::string_view text) {
  std::vector<FileFilter> filters;
  const std::vector<std::string_view> fields = Split(text, '|');
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    FileFilter filter{std::string(fields[i]), {}};
    for (std::string_view pattern : Split(fields[i + 1], ';')) {
      if (!pattern.empty()) filter.patterns.emplace_back(pattern);
    }
    if (!filter.patterns.empty()) filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace orvanto::platform
