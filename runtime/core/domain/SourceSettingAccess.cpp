/*
 * Reads and writes typed values in a list of keyed settings by linear search. All access goes
 * through one search helper, and each setter wraps its argument in a SettingValue of its own kind
 * before a shared replace-or-append step. The getters test that kind before they use the value, so
 * a number stored under a key reads back as empty text.
 */
#include "runtime/core/domain/SourceSettingAccess.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// A template so that the writer gets a mutable iterator and the readers a const one from the same
// search. It gives end() when no key matches, which callers must test before dereferencing.
template <typename Settings> auto FindSetting(Settings& settings, std::wstring_view key)
{
    return std::find_if(settings.begin(), settings.end(),
                        [key](const SourceSettingRecord& row) { return row.key == key; });
}

void WriteSetting(std::vector<SourceSettingRecord>& settings, std::wstring_view key, SettingValue value)
{
    const auto row = FindSetting(settings, key);
    if (row != settings.end())
    {
        row->value = std::move(value);
        return;
    }
    // Appending can reallocate the vector, so references and iterators to its rows must not be
    // kept across a write.
    settings.push_back(SourceSettingRecord{std::wstring(key), std::move(value)});
}

} // namespace

std::wstring TrimWhitespace(std::wstring_view text)
{
    return std::wstring(Text::TrimNameWhiteSpace(text));
}

std::wstring SourceSettingText(const std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    const auto row = FindSetting(settings, key);
    // The end test must stay first, because the kind test dereferences the row.
    if (row == settings.end() || row->value.kind != SettingValueKind::Text)
    {
        return {};
    }
    return row->value.textValue;
}

bool SourceSettingBoolean(const std::vector<SourceSettingRecord>& settings, std::wstring_view key, bool fallback)
{
    const auto row = FindSetting(settings, key);
    if (row == settings.end() || row->value.kind != SettingValueKind::Boolean)
    {
        return fallback;
    }
    // A stored false is returned as it is; the fallback does not replace it.
    return row->value.booleanValue;
}

void SetSourceSettingText(std::vector<SourceSettingRecord>& settings, std::wstring_view key, std::wstring text)
{
    WriteSetting(settings, key, SettingValue::Text(std::move(text)));
}

void SetSourceSettingDouble(std::vector<SourceSettingRecord>& settings, std::wstring_view key, double value)
{
    WriteSetting(settings, key, SettingValue::Double(value));
}

void SetSourceSettingInt64(std::vector<SourceSettingRecord>& settings, std::wstring_view key, std::int64_t value)
{
    WriteSetting(settings, key, SettingValue::Int64(value));
}

void SetSourceSettingBoolean(std::vector<SourceSettingRecord>& settings, std::wstring_view key, bool value)
{
    WriteSetting(settings, key, SettingValue::Boolean(value));
}

} // namespace Orvex::Native::Core
