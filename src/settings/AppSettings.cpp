/*
 * Holds the application settings. The start directory is captured once at construction. The
 * product type is read from a file's first line. Japanese text mode is decided from locale
 * variables or the restricted product type. A bounded atoi-style parse clamps to int32.
 */
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "foundation/DescriptorFile.h"

namespace orvanto::settings {

namespace {

std::string CurrentDirectory() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::current_path(error);
  // An unreadable current directory leaves the start directory empty.
  return error ? std::string() : path.string();
}

// Matches space and '\t' through '\r', the C locale's white space, without depending on the
// current locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

AppSettings::AppSettings() : startDirectory_(CurrentDirectory()) {}

bool AppSettings::LoadProductType(const std::string& path) {
  // Only a regular file: a device or a pipe named types.dat could block or never end.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  foundation::DescriptorFile file;
  if (file.Open(path, foundation::DescriptorFile::kReadOnly) <= 0) return false;
  std::string line;
  // An empty file reads no line, so the product type keeps its value.
  if (!file.ReadLine(line)) return false;
  SetProductType(ParseLeadingInt(line));
  return true;
}

bool AppSettings::UseJapaneseText() const { return IsJapaneseSystemLanguage() || IsRestrictedProduct(); }

bool IsJapaneseSystemLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides even when it is not Japanese: LC_ALL=C with LANG=ja_JP
    // gives false.
    if (value != nullptr && value[0] != '\0') return std::string_view(value).starts_with("ja");
  }
  return false;
}

int32_t ParseLeadingInt(std::string_view text) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;  // held at kMax + 1 once past the range, so it never overflows
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Example: "99999999999" stops growing at 2147483648 and clamps to 2147483647. "-2147483648"
    // negates that same magnitude to exactly the int32 minimum.
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kMax + 1);
  }
  return static_cast<int32_t>(std::clamp(negative ? -magnitude : magnitude, kMin, kMax));
}

}  // namespace orvanto::settings
