#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// Helpers for the records the projections add to the render copy of a workspace: copies
// of workspace records under ids made from what they stand for.
namespace Orvex::Native::Core::VirtualSets
{

// `prefix` + ":" + `id`, made in one allocation.
inline std::wstring QualifiedId(std::wstring_view prefix, std::wstring_view id)
{
    std::wstring qualified;
    qualified.reserve(prefix.size() + 1 + id.size());
    qualified.append(prefix).push_back(L':');
    qualified.append(id);
    return qualified;
}

// A copy of `record` whose text members named by the replacements take the values given
// with them. The record's own values of those members are set aside while the rest is
// copied, so none is copied only to be replaced; they are back in place on return, also
// when the copy throws. The values are read after the members are set aside: none may
// refer to one of them.
template <typename Record, typename... Values>
Record CopyReplacing(Record& record, std::pair<std::wstring Record::*, Values>... replacements)
{
    constexpr std::size_t count = sizeof...(Values);
    const std::array<std::wstring Record::*, count> members{replacements.first...};
    std::array<std::wstring, count> aside;
    for (std::size_t index = 0; index < count; ++index)
    {
        aside[index] = std::exchange(record.*members[index], std::wstring());
    }
    struct Restore
    {
        Record& record;
        const std::array<std::wstring Record::*, count>& members;
        std::array<std::wstring, count>& aside;
        ~Restore()
        {
            for (std::size_t index = 0; index < count; ++index)
            {
                record.*members[index] = std::move(aside[index]);
            }
        }
    } restore{record, members, aside};
    Record copy = record;
    ((copy.*replacements.first = std::forward<Values>(replacements.second)), ...);
    return copy;
}

} // namespace Orvex::Native::Core::VirtualSets
