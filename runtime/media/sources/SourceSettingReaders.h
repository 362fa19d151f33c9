#pragma once

#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading a provider's settings list into parsed values, and building the default
// lists factories publish. Keys match exactly; the first setting of a key whose kind a
// reader accepts decides, and a missing or unusable value gives the caller's default.
// Colours are 0xRRGGBBAA.
namespace Orvex::Native::Media::Sources
{

// Text and path settings give their text, integers their decimal text.
std::wstring StringSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                           std::wstring defaultValue);
// Integers as they are, doubles rounded half away from zero.
std::int64_t IntSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                        std::int64_t defaultValue);
// Doubles as they are, integers widened.
double DoubleSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                     double defaultValue);
// The first Boolean setting of the key; settings of other kinds are passed over.
bool BoolSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key, bool defaultValue);
// Only the first setting of the key is tried (TryColorSetting).
std::uint32_t ColorSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                           std::uint32_t defaultValue);

// A colour, an integer in 0 to 2^32 - 1, or a colour text.
bool TryColorSetting(const Runtime::Providers::SourceProviderSetting& setting, std::uint32_t& color);
// "#AARRGGBB" or "#RRGGBB" (alpha FF), "#" optional, white space around ignored.
bool TryParseArgbHexColor(std::wstring text, std::uint32_t& color);
// Trimmed of white space and lower-cased.
std::wstring TrimLower(std::wstring_view text);

void AddBoolDefault(Runtime::Providers::SourceProviderSettings& settings, std::wstring key, bool value);
void AddIntDefault(Runtime::Providers::SourceProviderSettings& settings, std::wstring key, std::int64_t value);
void AddDoubleDefault(Runtime::Providers::SourceProviderSettings& settings, std::wstring key, double value);
void AddTextDefault(Runtime::Providers::SourceProviderSettings& settings, std::wstring key, std::wstring value);
void AddPathDefault(Runtime::Providers::SourceProviderSettings& settings, std::wstring key, std::wstring value);
void AddColorDefault(Runtime::Providers::SourceProviderSettings& settings, std::wstring key, std::uint32_t value);

} // namespace Orvex::Native::Media::Sources
