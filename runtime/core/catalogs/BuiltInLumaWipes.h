#pragma once

// The grey-scale patterns a luma wipe transition can use without an image of its own.

#include <array>
#include <string_view>

namespace Orvex::Native::Core
{

struct BuiltInLumaWipe
{
    // Lower-case letters and digits only; free text is reduced to this form first.
    std::wstring_view key;
    // What a saved transition stores as its luma wipe name.
    std::wstring_view displayName;
    std::wstring_view imageFile;
};

inline constexpr std::array<BuiltInLumaWipe, 34> kBuiltInLumaWipes{{
    {L"barndoorbottomleft", L"Barndoor Bottom Left", L"barndoor-botleft.png"},
    {L"barndoorhorizontal", L"Barndoor Horizontal", L"barndoor-h.png"},
    {L"barndoortopleft", L"Barndoor Top Left", L"barndoor-topleft.png"},
    {L"barndoorvertical", L"Barndoor Vertical", L"barndoor-v.png"},
    {L"blindshorizontal", L"Blinds Horizontal", L"blinds-h.png"},
    {L"boxbottomleft", L"Box Bottom Left", L"box-botleft.png"},
    {L"boxbottomright", L"Box Bottom Right", L"box-botright.png"},
    {L"boxtopleft", L"Box Top Left", L"box-topleft.png"},
    {L"boxtopright", L"Box Top Right", L"box-topright.png"},
    {L"burst", L"Burst", L"burst.png"},
    {L"checkerboardsmall", L"Checkerboard Small", L"checkerboard-small.png"},
    {L"circles", L"Circles", L"circles.png"},
    {L"clock", L"Clock", L"clock.png"},
    {L"cloud", L"Cloud", L"cloud.png"},
    {L"curtain", L"Curtain", L"curtain.png"},
    {L"fan", L"Fan", L"fan.png"},
    {L"fractal", L"Fractal", L"fractal.png"},
    {L"iris", L"Iris", L"iris.png"},
    {L"linearhorizontal", L"Linear Horizontal", L"linear-h.png"},
    {L"lineartopleft", L"Linear Top Left", L"linear-topleft.png"},
    {L"lineartopright", L"Linear Top Right", L"linear-topright.png"},
    {L"linearvertical", L"Linear Vertical", L"linear-v.png"},
    {L"parallelzigzaghorizontal", L"Parallel Zigzag Horizontal", L"parallel-zigzag-h.png"},
    {L"parallelzigzagvertical", L"Parallel Zigzag Vertical", L"parallel-zigzag-v.png"},
    {L"sinus9", L"Sinus 9", L"sinus9.png"},
    {L"spiral", L"Spiral", L"spiral.png"},
    {L"square", L"Square", L"square.png"},
    {L"squares", L"Squares", L"squares.png"},
    {L"stripes", L"Stripes", L"stripes.png"},
    {L"stripshorizontal", L"Strips Horizontal", L"strips-h.png"},
    {L"stripsvertical", L"Strips Vertical", L"strips-v.png"},
    {L"watercolor", L"Watercolor", L"watercolor.png"},
    {L"zigzaghorizontal", L"Zigzag Horizontal", L"zigzag-h.png"},
    {L"zigzagvertical", L"Zigzag Vertical", L"zigzag-v.png"},
}};

// The luma wipe name of a transition that uses an image of its own.
inline constexpr std::wstring_view kCustomImageLumaWipeName = L"Custom Image";
inline constexpr std::wstring_view kCustomImageLumaWipeKey = L"customimage";

// The pattern whose key is exactly `key` (case-sensitive); null for an empty or unknown key.
constexpr const BuiltInLumaWipe* FindBuiltInLumaWipe(std::wstring_view key) noexcept
{
    if (key.empty())
    {
        return nullptr;
    }
    for (const BuiltInLumaWipe& wipe : kBuiltInLumaWipes)
    {
        if (wipe.key == key)
        {
            return &wipe;
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Core
