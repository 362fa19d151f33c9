#pragma once

#include "foundation/core/Timestamps.h"

#include <string>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

// The first name that is not `taken`: `first`, then `stem` followed by 2, 3, ... up
// to `lastNumber`, then (not tested) `stem` followed by the current UTC time stamp.
template <typename Taken>
std::wstring FirstFreeNumberedName(std::wstring first, std::wstring_view stem, int lastNumber, Taken&& taken)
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
    return std::wstring(stem) + UtcTimestampNow();
}

} // namespace Orvex::Native::Core
