#pragma once

#include "foundation/json/Json.h"

#include <cstdint>
#include <string>
#include <string_view>

// The text and JSON helpers every document of the built-in browser shares. Texts are
// wide (one code unit per Unicode scalar value); documents are UTF-8 JSON written in a
// fixed member order without white space, the same under every locale.
namespace Orvex::Native::Core::OBrowser
{

// Throws std::invalid_argument("Invalid text") for a surrogate or a value past U+10FFFF.
std::string Utf8(std::wstring_view text);
// Throws std::invalid_argument("Invalid text") for malformed UTF-8.
std::wstring Wide(std::string_view utf8);
// The JSON string literal of the text, quotes included.
std::string Quote(std::wstring_view text);
// The string member of an object, empty when absent or not a string.
std::wstring Text(const Security::JsonValue* object, std::string_view name);
std::int64_t Integer(const Security::JsonValue* object, std::string_view name, std::int64_t fallback);
bool Boolean(const Security::JsonValue* object, std::string_view name);
// Compact JSON of a parsed value: members in the reader's (byte) order, integers in
// decimal, other numbers with six decimals or null when not finite.
std::string Json(const Security::JsonValue& value);
// Without leading and trailing space, tab, CR and LF.
std::wstring Trim(std::wstring_view text);

} // namespace Orvex::Native::Core::OBrowser
