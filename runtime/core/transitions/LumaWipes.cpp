/*
 * Normalises luma wipe names into lookup keys, finds built-in wipes by them, and maps stored
 * transition values onto those the renderer plays.
 */
#include "runtime/core/transitions/LumaWipes.h"

#include "foundation/text/Ascii.h"

namespace Orvex::Native::Core
{

std::wstring NormalizeLumaWipeNameKey(std::wstring_view name)
{
    std::wstring key;
    key.reserve(name.size());
    for (const wchar_t c : name)
    {
        if (Text::IsAsciiAlphanumeric(c))
        {
            key.push_back(Text::AsciiLower(c));
        }
    }
    return key;
}

const BuiltInLumaWipe* FindBuiltInLumaWipe(std::wstring_view nameKey) noexcept
{
    // Names without ASCII letters or digits normalise to an empty key and end here.
    if (nameKey.empty())
    {
        return nullptr;
    }
    for (const BuiltInLumaWipe& wipe : kBuiltInLumaWipes)
    {
        // Compares exactly, so callers must pass a normalised key: "Box Top Left" finds nothing,
        // "boxtopleft" does.
        if (wipe.nameKey == nameKey)
        {
            return &wipe;
        }
    }
    return nullptr;
}

std::int32_t RenderedTransitionKind(std::int32_t storedKind) noexcept
{
    return storedKind >= 1 && storedKind <= 10 ? storedKind : 2;
}

std::int32_t RenderedTransitionDirection(std::int32_t storedDirection) noexcept
{
    return storedDirection >= 2 && storedDirection <= 4 ? storedDirection : 1;
}

} // namespace Orvex::Native::Core
