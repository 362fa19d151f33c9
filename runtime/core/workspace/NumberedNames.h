#pragma once

#include "foundation/core/Timestamps.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

// The first name that is not `taken`: `first`, then `stem` followed by 2, 3, ... up
// to `lastNumber`; none when every one is taken.
template <typename Taken>
std::optional<std::wstring> FirstFreeNumberedCandidate(std::wstring first, std::wstring_view stem, int lastNumber,
                                                       Taken&& taken)
{
    if (!taken(first))
    {
        return first;
    }
    std::wstring candidate(stem);
    for (int number = 2; number <= lastNumber; ++number)
    {
        candidate.resize(stem.size());
        candidate += std::to_wstring(number);
        if (!taken(candidate))
        {
            return candidate;
        }
    }
    return std::nullopt;
}

// The first free candidate as above, else (not tested) `stem` followed by the current UTC
// time stamp.
template <typename Taken>
std::wstring FirstFreeNumberedName(std::wstring first, std::wstring_view stem, int lastNumber, Taken&& taken)
{
    if (std::optional<std::wstring> free =
            FirstFreeNumberedCandidate(std::move(first), stem, lastNumber, std::forward<Taken>(taken)))
    {
        return std::move(*free);
    }
    return std::wstring(stem) + UtcTimestampNow();
}

} // namespace Orvex::Native::Core
