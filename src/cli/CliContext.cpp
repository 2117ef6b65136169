/*
 * Gives the verbs one way to stop, one way to read numbers and one way to print records. Fail
 * writes its line, then throws CLI::RuntimeError with the exit code, so a failure unwinds out of
 * the verb's callback carrying that code.
 */
#include "cli/CliContext.h"

#include <charconv>
#include <iostream>

#include <CLI/CLI.hpp>

#include "foundation/JsonText.h"
#include "foundation/PartFile.h"

namespace orvanto::cli {

void Fail(const std::string& verb, const std::string& message, int exitCode) {
  std::cerr << "orvanto-cli: " << verb << ": " << message << '\n';
  throw CLI::RuntimeError(exitCode);
}

bool ParseDecimal(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  int64_t parsed = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  // stop != end rejects trailing text such as "5s", and from_chars takes no leading space or plus,
  // so " 5" and "+5" fail; value is written only after every test passes.
  if (text.empty() || error != std::errc() || stop != end || parsed < low || parsed > high) {
    return false;
  }
  value = parsed;
  return true;
}

void RefuseOutputOverSource(const std::string& verb, const std::string& path) {
  if (const std::string clash = foundation::OutputClash(path); !clash.empty()) {
    Fail(verb, "cannot write '" + path + "': " + clash + "; choose another output");
  }
}

void RecordPrinter::Print(const Record& record) {
  if (options_.json) {
    out_ << foundation::JsonText(record) << '\n';
    return;
  }
  bool first = true;
  for (const auto& [key, value] : record.items()) {
    // Strings print bare, without JSON quotes, while numbers, booleans and nested values print as
    // JSON text, e.g. status=damaged size=2048.
    out_ << (first ? "" : " ") << key << '=' << (value.is_string() ? value.get<std::string>() : foundation::JsonText(value));
    first = false;
  }
  out_ << '\n';
}

}  // namespace orvanto::cli
