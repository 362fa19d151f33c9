/*
 * Holds the fixed setting tables for solid, gradient, noise, draw, scene zoom and image sources
 * and looks them up by type. The member arrays give bounds and starting values, one row per kind
 * views them, and GeneratedSourceVocabulary returns a pointer to the matching row or null. The
 * gradient kinds and the zoom anchor are not part of those rows, so a caller that reads only the
 * row misses them and must use their two functions. All data is static and read-only.
 */
#include "automation/src/sources/SourceVocabulary.h"

#include <array>
#include <limits>

namespace Orvex::Native::Automation
{

namespace
{

// No Signed shorthand is needed, because values that can be negative, such as angles and offsets,
// are all Real here.
constexpr MemberKind B = MemberKind::Boolean;
constexpr MemberKind U = MemberKind::Unsigned;
constexpr MemberKind R = MemberKind::Real;
// The largest 32-bit value, 0xFFFFFFFF, so any colour with its alpha byte fits. A double holds it
// exactly.
constexpr double kColour = 4294967295.0;
// Used with both signs as the widest finite range, for a value that has no practical limit. An
// infinite value still lies outside it.
constexpr double kRealMax = std::numeric_limits<double>::max();

// The starting colour 0xFF0000FF reads as red FF, green 00, blue 00, alpha FF: opaque red. The
// alpha is the last byte, so 0xFF000000 would be fully transparent.
constexpr std::array<SettingMember, 3> kSolid{{
    {"color", L"assistant.workspace.color.BasicSourceTypes", U, 0, kColour, 0xFF0000FFu},
    {"width", L"ui.SolidSourcePropertiesDialog.f4a4a6667742.BasicSourceTypes", U, 1, 8192, 1920},
    {"height", L"ui.SolidSourcePropertiesDialog.676e3733a0ba.BasicSourceTypes", U, 1, 8192, 1080},
}};

// The scales differ: opacity, centre, radius and smoothness run up to 100, but the two offsets run
// from 0 to 1. A radius starts at 1, so it cannot be zero. The first colour, 0x1E3A8AFF, is red
// 30, green 58, blue 138, opaque, and the second is opaque black. The angle accepts any finite
// number and starts at 90.
constexpr std::array<SettingMember, 13> kGradient{{
    {"startColor", L"ui.904ee35aed5c92a9", U, 0, kColour, 0x1E3A8AFFu},
    {"endColor", L"ui.00d3ddcda4ebfe2d", U, 0, kColour, 0x000000FFu},
    {"width", L"ui.GradientSourcePropertiesDialog.90c731aeddce", U, 1, 8192, 1920},
    {"height", L"ui.GradientSourcePropertiesDialog.4188cd592758", U, 1, 8192, 1080},
    {"opacity", L"ui.GradientSourcePropertiesDialog.d625218a0627", R, 0, 100, 100},
    {"angleDegrees", L"ui.GradientSourcePropertiesDialog.2e0f13b0e28a", R, -kRealMax, kRealMax, 90},
    {"startOffset", L"ui.f182031a54a69eb4", R, 0, 1, 0},
    {"endOffset", L"ui.ea8fd9157c8d893d", R, 0, 1, 1},
    {"centerX", L"ui.49fb788747b86117", R, 0, 100, 50},
    {"centerY", L"ui.074d7af10a4fc7a6", R, 0, 100, 50},
    {"radiusX", L"ui.124289e8c5ac62ab", R, 1, 100, 50},
    {"radiusY", L"ui.7c5ffa74140ec36a", R, 1, 100, 50},
    {"smoothness", L"ui.ce11eccc99a74e27", R, 0, 100, 100},
}};

// The preset, noise type, channels and layer combination are bounded whole numbers without option
// labels in this table. Kinds matter beside the bounds: layers takes whole numbers from 1 to 9,
// while exponent takes fractions from 0 to 3. When a row is removed, lower the array size too, or
// a zeroed entry with a null key stays at the end.
constexpr std::array<SettingMember, 31> kNoise{{
    {"preset", L"ui.NoiseSourcePropertiesDialog.f5d155e880dd", U, 0, 10, 0},
    {"width", L"ui.NoiseSourcePropertiesDialog.546ce6e5e79a", U, 1, 8192, 1920},
    {"height", L"ui.NoiseSourcePropertiesDialog.a819c98a92a8", U, 1, 8192, 1080},
    {"noiseType", L"ui.NoiseSourcePropertiesDialog.657359712aaf", U, 0, 4, 2},
    {"channels", L"ui.NoiseSourcePropertiesDialog.e60920bc0b74", U, 0, 3, 0},
    {"billow", L"ui.902f1cb7619ba876", B, 0, 1, 0},
    {"ridged", L"ui.cb5dbf679088e76b", B, 0, 1, 0},
    {"contour", L"ui.c92e400b07a2c8b5", B, 0, 1, 0},
    {"contourCount", L"ui.e48022b990a63783", U, 0, 10, 0},
    {"brightness", L"ui.ba677550b9645723", R, -1, 1, 0},
    {"contrast", L"ui.213841e0bbbca146", R, -1, 1, 0},
    {"colorOne", L"ui.a82f6dd113e6123f", U, 0, kColour, 0x000000FFu},
    {"colorTwo", L"ui.7e882865c98e5d66", U, 0, kColour, 0xFFFFFFFFu},
    {"baseOffsetX", L"ui.9ca869835eba9259", R, -8000000, 8000000, 0},
    {"baseOffsetY", L"ui.085b24fb74afb8d0", R, -8000000, 8000000, 0},
    {"baseRotation", L"ui.8e13df0a1b139b12", R, -360, 360, 0},
    {"pixelWidth", L"ui.82231b351a359549", R, 1, 1920, 64},
    {"pixelHeight", L"ui.71abae4354ed979e", R, 1, 1080, 64},
    {"layers", L"ui.f5b010f2f7437785", U, 1, 9, 4},
    {"layerCombination", L"ui.ac453820630bb799", U, 1, 2, 1},
    {"exponent", L"ui.8d4a50c1a3e2dfc8", R, 0, 3, 1},
    {"subScaleX", L"ui.3763836e3cf4088c", R, 1, 200, 50},
    {"subScaleY", L"ui.fa830b2130550967", R, 1, 200, 50},
    {"subInfluence", L"ui.4c9198ed47951ad9", R, 0, 2, 0.7},
    {"subRotation", L"ui.92d11424717d57bd", R, -360, 360, 0},
    {"subDisplaceX", L"ui.017969b5892dd984", R, 0, 4000, 0},
    {"subDisplaceY", L"ui.6c7ab51124e3adc0", R, 0, 4000, 0},
    {"domainWarpIterations", L"ui.35a3ef4f80700d5e", U, 0, 6, 0},
    {"domainWarpStrengthX", L"ui.74530451ecedff65", R, 0, 250, 25},
    {"domainWarpStrengthY", L"ui.18ac1580b60f9947", R, 0, 250, 25},
    {"speed", L"ui.ec8e76d2838ac041", R, 0, 9001, 100},
}};

// The tool's alpha is a separate real value from -100 to 100, apart from the alpha byte in
// toolColor. Cursor hiding is timed in seconds, so the initial 0.5 is half a second. The undo
// limit is at least 1.
constexpr std::array<SettingMember, 16> kDraw{{
    {"width", L"ui.SolidSourcePropertiesDialog.f4a4a6667742.BasicSourceTypes.VisitGradientSourceSettings", U, 1, 8192,
     1920},
    {"height", L"ui.SolidSourcePropertiesDialog.676e3733a0ba.BasicSourceTypes.VisitGradientSourceSettings", U, 1,
     8192, 1080},
    {"drawingEnabled", L"ui.d2ee84ce08379fa0", B, 0, 1, 0},
    {"temporaryDrawing", L"ui.56c8c9b36e211f1d", B, 0, 1, 0},
    {"tool", L"ui.e6191b5c540eac43", U, 0, 11, 1},
    {"toolColor", L"ui.DrawSourcePropertiesDialog.c3f12d10156f", U, 0, kColour, 0xFF0000FFu},
    {"toolAlpha", L"ui.419e24a06618262a", R, -100, 100, 100},
    {"toolSize", L"ui.e91fa731b98b3b18", R, 0, 100, 10},
    {"showCursor", L"ui.bd5e19d5608ea93b", B, 0, 1, 1},
    {"cursorColor", L"ui.6391fd615044ee49", U, 0, kColour, 0xFFFF00FFu},
    {"cursorCustomSize", L"ui.6cfb6f897f3121b3", B, 0, 1, 1},
    {"cursorSize", L"automation.draw.cursorSize", R, 0, 100, 10},
    {"cursorHide", L"ui.93ad9eb350cfa26b", B, 0, 1, 0},
    {"cursorHideSeconds", L"ui.8241039157fc595a", R, 0, 100, 0.5},
    {"maximumUndoSteps", L"ui.f9a6d04a54178ddc", U, 1, 10000, 10},
    {"clearOnSceneTransition", L"ui.64ae29aafb1ef371", B, 0, 1, 0},
}};

// Each member is bounded by itself, and the table has no way to tie two together: the wheel
// minimum and maximum have separate ranges, 1 to 19 and 1.1 to 20. Zoom factors start from 1, the
// unzoomed size. Wheel steps are at least 0.01, so a step always has some size. Animation times
// are in milliseconds.
constexpr std::array<SettingMember, 16> kSceneZoom{{
    {"zoomEnabled", L"ui.SceneZoomSourcePropertiesDialog.634d1c5ba6bf", B, 0, 1, 0},
    {"zoomFactor", L"ui.7acce14e68a83a3a", R, 1, 8, 2},
    {"wheelZoomInStep", L"ui.c3fa3f5d220a6929", R, 0.01, 2, 0.2},
    {"wheelZoomOutStep", L"ui.088d5c7ac614b72f", R, 0.01, 2, 0.2},
    {"wheelZoomMinimum", L"ui.c2361b9ad0c97814", R, 1, 19, 1},
    {"wheelZoomMaximum", L"ui.0ac87d036d07f78e", R, 1.1, 20, 5},
    {"animationInMilliseconds", L"ui.3f7a4e031689ab81", U, 0, 5000, 180},
    {"animationOutMilliseconds", L"ui.da713cf5e68d358d", U, 0, 5000, 320},
    {"followSpeed", L"ui.f33bc35575c8fa74", R, 0.1, 40, 8},
    {"centerCursorUntilEdge", L"ui.4302b066795d5c88", B, 0, 1, 1},
    {"mouseIdleTimeoutMilliseconds", L"ui.29f483b2bf30fba8", U, 0, 60000, 0},
    {"showCursorMarker", L"ui.7465b7be00a9a571", B, 0, 1, 0},
    {"showMarkerWhenNotZoomed", L"ui.f7539ea7d6c66740", B, 0, 1, 0},
    {"markerColor", L"ui.21e2819b52d98278", U, 0, kColour, 0xFF0000FFu},
    {"markerSize", L"ui.24d35f61d82fb855", U, 6, 256, 26},
    {"markerThickness", L"ui.0a8eabbe6fbe90d2", U, 1, 64, 4},
}};

constexpr std::array<SettingMember, 2> kImage{{
    {"unloadWhenNotShowing", L"ui.77e251ea88cca544", B, 0, 1, 0},
    {"applyAlphaInLinearSpace", L"ui.3342e25caef2cb61", B, 0, 1, 0},
}};

// These texts are the stored values as well as the offered names, so the spaces and brackets
// belong to them. Changing one would stop existing sources from matching.
constexpr std::array<std::wstring_view, 7> kGradientKinds{
    L"Linear", L"Linear (Reflected)", L"Diamond", L"Radial", L"Conical", L"Spiral (Clockwise)",
    L"Spiral (Counter Clockwise)"};

constexpr std::array<ChoiceOption, 3> kAnchors{{{L"Canvas Center", L"option.1ab754d8709c0f41"},
                                                {L"Cursor Static", L"option.862ed744d671397c"},
                                                {L"Cursor Follow", L"option.e1a327e112e9d219"}}};
// Canvas Center is first and so the fallback. The scene zoom row below leaves its choices empty,
// which makes SceneZoomAnchorChoice the way to reach this setting.
constexpr ChoiceSetting kAnchor{"anchor", L"ui.31ceddeb97eb0fdb", kAnchors, false};

// The rows may stand in any order, since the lookup compares types and uses no fixed index. Every
// kind here has scalar members only, with both flags off.
const std::array<SourceVocabulary, 6> kGenerated{{
    {SourceType::Solid, {}, kSolid, false, false},
    {SourceType::Gradient, {}, kGradient, false, false},
    {SourceType::Noise, {}, kNoise, false, false},
    {SourceType::Draw, {}, kDraw, false, false},
    {SourceType::SceneZoom, {}, kSceneZoom, false, false},
    {SourceType::Image, {}, kImage, false, false},
}};

} // namespace

const SourceVocabulary* GeneratedSourceVocabulary(SourceType type) noexcept
{
    // The loop variable must stay a reference: its address is returned, and the address of a copy
    // would be invalid once the function ends.
    for (const SourceVocabulary& vocabulary : kGenerated)
    {
        if (vocabulary.type == type)
        {
            return &vocabulary;
        }
    }
    return nullptr;
}

// The span views the static array, so the caller may keep it. Its order is the order of the kinds
// above, starting with Linear.
std::span<const std::wstring_view> GradientKindNames() noexcept
{
    return kGradientKinds;
}

const ChoiceSetting& SceneZoomAnchorChoice() noexcept
{
    return kAnchor;
}

} // namespace Orvex::Native::Automation
