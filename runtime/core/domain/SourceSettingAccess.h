#pragma once

#include "foundation/text/WideClasses.h"
#include "runtime/core/domain/SceneRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing one source setting by key, and the whitespace trimming every
// name check of the workspace uses. Keys compare exactly (case-sensitive); with
// duplicate keys only the first row in vector order is ever read or written. None of
// these lock: the caller owns the vector.
namespace Orvex::Native::Core
{

// Whitespace is exactly tab, line feed, carriage return and space.
constexpr bool IsTrimmedWhitespace(wchar_t character) noexcept
{
    return Text::IsNameWhiteSpace(character);
}

// `text` without leading and trailing whitespace; inner whitespace stays.
std::wstring TrimWhitespace(std::wstring_view text);

// The text of the first row keyed `key` when it holds a Text value; empty otherwise
// (numbers are never formatted, a secret reference is not text).
std::wstring SourceSettingText(const std::vector<SourceSettingRecord>& settings, std::wstring_view key);

// The first row's Boolean when it holds one; `fallback` when there is no row or it
// holds another kind.
bool SourceSettingBoolean(const std::vector<SourceSettingRecord>& settings, std::wstring_view key, bool fallback);

// Replace the whole value of the first row keyed `key` (whatever its kind was), or
// append a new row at the end.
void SetSourceSettingText(std::vector<SourceSettingRecord>& settings, std::wstring_view key, std::wstring text);
void SetSourceSettingDouble(std::vector<SourceSettingRecord>& settings, std::wstring_view key, double value);
void SetSourceSettingInt64(std::vector<SourceSettingRecord>& settings, std::wstring_view key, std::int64_t value);
void SetSourceSettingBoolean(std::vector<SourceSettingRecord>& settings, std::wstring_view key, bool value);

} // namespace Orvex::Native::Core
