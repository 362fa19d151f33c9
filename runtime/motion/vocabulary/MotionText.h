#pragma once

#include <optional>
#include <string>
#include <string_view>

// The small text rules every motion operation shares. None of them reads the process
// locale.
namespace Orvex::Native::Motion
{

// Without spaces, tabs, carriage returns and line feeds at both ends.
std::wstring TrimWhitespace(std::wstring_view text);

// TrimWhitespace, then every character lower-cased by its Unicode simple mapping.
std::wstring TrimLower(std::wstring_view text);

// Trimmed and lower-cased: "true", "1", "yes", "on" are true; "false", "0", "no", "off"
// false; anything else none.
std::optional<bool> ParseElementPropertyBool(std::wstring_view text);

// The longest leading floating-point number of the trimmed text (sign, decimal or
// exponent form, 0x hexadecimal, inf, infinity, nan); trailing characters are ignored.
// None when the trimmed text is empty or no character could be read.
std::optional<double> ParseElementPropertyNumber(std::wstring_view text);

// The whole trimmed text as one finite floating-point number; none otherwise.
std::optional<double> ParseWholeFiniteNumber(std::wstring_view text);

} // namespace Orvex::Native::Motion
