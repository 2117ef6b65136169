#include "foundation/JsonText.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

namespace orvanto::foundation {

namespace {

using Json = nlohmann::ordered_json;

// The length of the valid UTF-8 sequence at text[at], 0 when none starts there (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF).
size_t SequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// Strings made safe in place; objects get the exact bytes of what was escaped beside it.
void MakeSafe(Json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (!IsValidUtf8(text)) value = EscapeInvalidUtf8(text);
    return;
  }
  if (value.is_array()) {
    for (Json& item : value) MakeSafe(item);
    return;
  }
  if (!value.is_object()) return;
  std::vector<std::pair<std::string, std::string>> exact;
  for (auto& [key, item] : value.items()) {
    if (item.is_string() && !IsValidUtf8(item.get_ref<const std::string&>())) {
      exact.emplace_back(key + "Base64", Base64(item.get_ref<const std::string&>()));
    }
    MakeSafe(item);
  }
  for (auto& [key, bytes] : exact) value[key] = bytes;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = SequenceAt(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string EscapeInvalidUtf8(std::string_view text) {
  std::string safe;
  for (size_t at = 0; at < text.size();) {
    const size_t length = SequenceAt(text, at);
    if (length > 0) {
      safe.append(text.substr(at, length));
      at += length;
      continue;
    }
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(text[at]));
    safe += escaped;
    ++at;
  }
  return safe;
}

std::string Base64(std::string_view bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(length < 0 ? 0 : static_cast<size_t>(length));
  return text;
}

std::string JsonText(const nlohmann::ordered_json& value, int indent) {
  Json safe = value;
  MakeSafe(safe);
  // Keys are ours and plain; should anything slip through, it is replaced rather than abort the program.
  return safe.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orvanto::foundation
