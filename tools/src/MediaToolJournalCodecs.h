#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The value encodings of the media tools journal, one tab-separated field each: texts
// as upper-case hexadecimal UTF-8, unsigned integers as plain decimal digits,
// booleans as "0" or "1" and doubles with 17 significant digits. Every decoder throws
// a std::runtime_error (or the conversion's own error for doubles) whose message
// names the fault; the loader reports it as the detail of its failure.
namespace Orvex::Native::Tools
{

std::string HexEncodeUtf8(std::wstring_view text);
std::wstring HexDecodeUtf8(std::string_view field);
// A value beyond 64 bits is refused as invalid, so a damaged counter can never hand
// out old job ids again.
std::uint64_t ParseUInt64(std::string_view field);
std::uint32_t ParseUInt32(std::string_view field);
bool ParseBool(std::string_view field);
double ParseDouble(std::string_view field);
std::string DoubleText(double value);

} // namespace Orvex::Native::Tools
