#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{

// Pairs of (old id, new id) made while records are copied.
using DuplicatedIdMap = std::vector<std::pair<std::wstring, std::wstring>>;

// The new id of the first pair whose old id is `id`; empty for an empty or unknown id
// (never the old id itself).
inline std::wstring MapDuplicatedId(const DuplicatedIdMap& map, std::wstring_view id)
{
    if (id.empty())
    {
        return {};
    }
    for (const auto& [from, to] : map)
    {
        if (from == id)
        {
            return to;
        }
    }
    return {};
}

} // namespace Orvex::Native::Core
