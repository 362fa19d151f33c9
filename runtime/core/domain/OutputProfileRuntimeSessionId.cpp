/*
 * Joins two ids into one text key and splits it again; joining checks nothing, so only non-empty
 * ids without the separator survive the round trip.
 */
#include "runtime/core/domain/OutputProfileRuntimeSessionId.h"

namespace Orvex::Native::Core
{

std::optional<std::pair<std::wstring, std::wstring>> ParseOutputProfileRuntimeSessionId(std::wstring_view id)
{
    const std::size_t separator = id.find(L'|');
    // The npos test comes first; after it, "a|" is refused because 1 + 1 equals its size of 2.
    if (separator == std::wstring_view::npos || separator == 0 || separator + 1 == id.size() ||
        id.find(L'|', separator + 1) != std::wstring_view::npos)
    {
        return std::nullopt;
    }
    // Copies both halves, so the result outlives the viewed text.
    return std::make_pair(std::wstring(id.substr(0, separator)), std::wstring(id.substr(separator + 1)));
}

std::wstring OutputProfileRuntimeSessionId(std::wstring_view layoutId, std::wstring_view outputProfileId)
{
    std::wstring id(layoutId);
    id += L'|';
    id += outputProfileId;
    return id;
}

} // namespace Orvex::Native::Core
