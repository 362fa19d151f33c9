#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text functions of the PSD importer: the byte strings a PSD stores (layer names,
// type layer texts), a type layer's text and font size from its type tool block, and
// the trimming and sanitizing of names.
namespace Orvex::Native::Motion::Import
{

// Strict UTF-8 when the bytes are valid UTF-8, otherwise Mac OS Roman.
std::wstring Utf8OrMacRomanToWide(std::string_view bytes);

// Each 2-byte unit becomes one character (surrogates are not combined); an odd byte
// count gives none.
std::optional<std::wstring> DecodeUtf16Bytes(const std::vector<std::uint8_t>& bytes, bool bigEndian);

// Without leading and trailing white space of the POSIX space class (space, tab, line
// feed, vertical tab, form feed, carriage return).
std::wstring TrimWhitespace(std::wstring text);

// Trimmed (the fallback when blank); control characters and the characters file
// systems refuse become "_".
std::wstring SanitizeName(std::wstring text, const std::wstring& fallback);

// The literal string after the first "/Text (" of a type tool block, decoded.
std::optional<std::wstring> ExtractTextFromTySh(const std::vector<std::uint8_t>& payload);

// The number after the first occurrence of `key`, read as strtod reads it.
std::optional<double> ExtractEngineDataNumber(const std::vector<std::uint8_t>& payload, std::string_view key);

} // namespace Orvex::Native::Motion::Import
