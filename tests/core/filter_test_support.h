/*
 * Shared helpers for tests of the filter catalog: they find built-in rows and parameters, build
 * and edit value lists, and compute or recognize hashed keys. A failed lookup or edit records a
 * non-fatal test failure and still returns, so the calling test runs on. PrintTo stands in the
 * namespace of the record it prints because GoogleTest finds it through argument-dependent lookup.
 */
#pragma once

#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/filters/BuiltInFilterCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// Readable failure output for condition lists.
inline void PrintTo(const FilterParameterConditionRecord& condition, std::ostream* out)
{
    // A condition on mode with the texts 1 and 4 is printed as: mode in {1, 4}.
    std::string text;
    Orvex::Native::Core::Text::TryWideToUtf8(condition.parameterId, text);
    *out << text << " in {";
    for (std::size_t index = 0; index < condition.values.size(); ++index)
    {
        std::string value;
        Orvex::Native::Core::Text::TryWideToUtf8(condition.values[index], value);
        *out << (index == 0 ? "" : ", ") << value;
    }
    *out << "}";
}

} // namespace Orvex::Native::Core

namespace FilterTestSupport
{

using namespace Orvex::Native::Core;

inline const FilterCatalogRecord& BuiltInRow(std::wstring_view kind)
{
    for (const FilterCatalogRecord& row : BuiltInCoreFilterCatalog())
    {
        if (row.kind == kind)
        {
            return row;
        }
    }
    ADD_FAILURE() << "no built-in row for the kind";
    // Static, so that the returned reference stays valid after the function ends.
    static const FilterCatalogRecord empty;
    return empty;
}

// The result refers into the given row, which must therefore outlive it.
inline const FilterParameterDefinitionRecord& Parameter(const FilterCatalogRecord& row, std::wstring_view id)
{
    for (const FilterParameterDefinitionRecord& parameter : row.parameters)
    {
        if (parameter.id == id)
        {
            return parameter;
        }
    }
    ADD_FAILURE() << "no parameter with that identifier";
    static const FilterParameterDefinitionRecord empty;
    return empty;
}

inline std::vector<FilterParameterValueRecord> Defaults(std::wstring_view kind)
{
    std::vector<FilterParameterValueRecord> values;
    const CoreResult result = BuildDefaultFilterParameterValues(kind, values);
    // A fatal assertion is not possible here, because GoogleTest allows those only in functions
    // that return void.
    EXPECT_TRUE(result.Succeeded());
    return values;
}

// Replaces the first entry with this identifier and never adds one, so the size and order of the
// list stay the same.
inline void Set(std::vector<FilterParameterValueRecord>& values, std::wstring_view id, SettingValue value)
{
    for (FilterParameterValueRecord& entry : values)
    {
        if (entry.parameter_id == id)
        {
            entry.value = std::move(value);
            return;
        }
    }
    ADD_FAILURE() << "no value with that identifier";
}

inline SettingValue TextValue(std::wstring text)
{
    return SettingValue::Text(std::move(text));
}

// The identifiers of the parameters whose conditions hold, in catalog order.
inline std::vector<std::wstring> Offered(const FilterCatalogRecord& row,
                                         const std::vector<FilterParameterValueRecord>& values)
{
    std::vector<std::wstring> ids;
    for (const FilterParameterDefinitionRecord& parameter : row.parameters)
    {
        if (FilterConditionsHold(parameter.conditions, values))
        {
            ids.push_back(parameter.id);
        }
    }
    return ids;
}

// "filter." and the first 16 hexadecimal digits of the SHA-256 of the UTF-8 text,
// computed independently of the catalog's own key function.
inline std::wstring HashedKey(std::wstring_view text)
{
    std::string utf8;
    EXPECT_TRUE(Orvex::Native::Core::Text::TryWideToUtf8(text, utf8));
    std::vector<std::byte> digest;
    std::wstring error;
    EXPECT_TRUE(Orvex::Native::Core::Security::Sha256(std::as_bytes(std::span<const char>(utf8.data(), utf8.size())),
                                                      digest, error));
    // Eight bytes give sixteen hexadecimal digits, so the whole key has 7 + 16 = 23 characters.
    return L"filter." + Orvex::Native::Core::Security::HexLower(std::span<const std::byte>(digest).first(8));
}

// Checks the form only, not which text was hashed. Uppercase digits are refused, in line with the
// lowercase output of HashedKey.
inline bool IsHashRuleKey(std::wstring_view key)
{
    constexpr std::wstring_view prefix = L"filter.";
    // The length is compared first, so both substr calls stay within the key.
    if (key.size() != prefix.size() + 16 || key.substr(0, prefix.size()) != prefix)
    {
        return false;
    }
    for (wchar_t ch : key.substr(prefix.size()))
    {
        if (!((ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f')))
        {
            return false;
        }
    }
    return true;
}

} // namespace FilterTestSupport
