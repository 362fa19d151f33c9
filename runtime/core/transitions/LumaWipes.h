#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// One built-in luma wipe: the key its name normalises to, the name shown and the
// grey image (below the payload's "Resources/Transitions/LumaWipes") that drives it.
struct BuiltInLumaWipe
{
    std::wstring_view nameKey;
    std::wstring_view displayName;
    std::string_view imageFile;
};

// Searched in this order; the first row whose key matches wins.
inline constexpr std::array<BuiltInLumaWipe, 34> kBuiltInLumaWipes{{
    {L"barndoorbottomleft", L"Barndoor Bottom Left", "barndoor-botleft.png"},
    {L"barndoorhorizontal", L"Barndoor Horizontal", "barndoor-h.png"},
    {L"barndoortopleft", L"Barndoor Top Left", "barndoor-topleft.png"},
    {L"barndoorvertical", L"Barndoor Vertical", "barndoor-v.png"},
    {L"blindshorizontal", L"Blinds Horizontal", "blinds-h.png"},
    {L"boxbottomleft", L"Box Bottom Left", "box-botleft.png"},
    {L"boxbottomright", L"Box Bottom Right", "box-botright.png"},
    {L"boxtopleft", L"Box Top Left", "box-topleft.png"},
    {L"boxtopright", L"Box Top Right", "box-topright.png"},
    {L"burst", L"Burst", "burst.png"},
    {L"checkerboardsmall", L"Checkerboard Small", "checkerboard-small.png"},
    {L"circles", L"Circles", "circles.png"},
    {L"clock", L"Clock", "clock.png"},
    {L"cloud", L"Cloud", "cloud.png"},
    {L"curtain", L"Curtain", "curtain.png"},
    {L"fan", L"Fan", "fan.png"},
    {L"fractal", L"Fractal", "fractal.png"},
    {L"iris", L"Iris", "iris.png"},
    {L"linearhorizontal", L"Linear Horizontal", "linear-h.png"},
    {L"lineartopleft", L"Linear Top Left", "linear-topleft.png"},
    {L"lineartopright", L"Linear Top Right", "linear-topright.png"},
    {L"linearvertical", L"Linear Vertical", "linear-v.png"},
    {L"parallelzigzaghorizontal", L"Parallel Zigzag Horizontal", "parallel-zigzag-h.png"},
    {L"parallelzigzagvertical", L"Parallel Zigzag Vertical", "parallel-zigzag-v.png"},
    {L"sinus9", L"Sinus 9", "sinus9.png"},
    {L"spiral", L"Spiral", "spiral.png"},
    {L"square", L"Square", "square.png"},
    {L"squares", L"Squares", "squares.png"},
    {L"stripes", L"Stripes", "stripes.png"},
    {L"stripshorizontal", L"Strips Horizontal", "strips-h.png"},
    {L"stripsvertical", L"Strips Vertical", "strips-v.png"},
    {L"watercolor", L"Watercolor", "watercolor.png"},
    {L"zigzaghorizontal", L"Zigzag Horizontal", "zigzag-h.png"},
    {L"zigzagvertical", L"Zigzag Vertical", "zigzag-v.png"},
}};

// The name key that selects a custom image instead of a built-in one.
inline constexpr std::wstring_view kCustomImageLumaWipeKey = L"customimage";

// The letters and digits of a luma wipe name, lower-cased; everything else dropped
// ("Barndoor Bottom Left" and "barndoor-bottom-left" give "barndoorbottomleft").
std::wstring NormalizeLumaWipeNameKey(std::wstring_view name);

// The first built-in row of `nameKey`, or null (an empty key matches none).
const BuiltInLumaWipe* FindBuiltInLumaWipe(std::wstring_view nameKey) noexcept;

// A stored transition kind as the renderer plays it: 1 to 10 as they are, any other
// value as 2 (fade).
std::int32_t RenderedTransitionKind(std::int32_t storedKind) noexcept;

// A stored direction as the renderer plays it: 2, 3 and 4 as they are, any other as 1.
std::int32_t RenderedTransitionDirection(std::int32_t storedDirection) noexcept;

} // namespace Orvex::Native::Core
