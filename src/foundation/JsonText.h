#pragma once
// JSON text of what we print and store. JSON strings are UTF-8, while names on Linux are bytes: a string
// that is not valid UTF-8 is written with each byte that does not belong to a valid UTF-8 sequence as
// "%XX" (upper-case hex; valid text, a '%' included, stays as it is), and the object holding it gets a
// sibling "<key>Base64" with the exact bytes (standard base64), so that a path can be told exactly.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvanto::foundation {

bool IsValidUtf8(std::string_view text);
// The text with every byte outside a valid UTF-8 sequence as %XX.
std::string EscapeInvalidUtf8(std::string_view text);
std::string Base64(std::string_view bytes);

// The value's text (compact, or indented by `indent`), every string made safe as above.
std::string JsonText(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace orvanto::foundation
