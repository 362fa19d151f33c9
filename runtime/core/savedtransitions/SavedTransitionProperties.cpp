/*
 * Decides whether a property descriptor applies to a transition, and checks the form of colour
 * texts. A descriptor's kind is compared first, then its condition is tested against the record's
 * current field values. The numbers compared below are indexes into the choice-name tables of the
 * header, so reordering a table changes what these tests mean.
 */
#include "runtime/core/savedtransitions/SavedTransitionProperties.h"

#include "foundation/text/Ascii.h"

namespace Orvex::Native::Core
{

namespace
{

// The index of "custom" in kMovePosition, its last entry.
constexpr std::int32_t kCustomPosition = 15;

bool ShaderPresetIs(const SavedSceneTransitionRecord& transition, std::int32_t preset) noexcept
{
    return transition.shader.shader_preset == preset;
}

} // namespace

bool SavedTransitionPropertyApplies(const SavedTransitionProperty& property,
                                    const SavedSceneTransitionRecord& transition) noexcept
{
    // The kind test comes first, which lets the "always" conditions below answer true without
    // looking at the record.
    if (transition.transition_kind != property.transitionKind ||
        static_cast<std::uint32_t>(property.condition) > kLastSavedTransitionCondition)
    {
        return false;
    }
    const std::int32_t preset = transition.shader.shader_preset;
    using C = SavedTransitionCondition;
    switch (property.condition)
    {
    case C::MoveAlways:
    case C::ShaderAlways:
    case C::StingerAlways:
    case C::BrowserAlways:
        return true;
    case C::AppearingPositionCustom:
        return transition.move.move_appearing_position == kCustomPosition;
    case C::DisappearingPositionCustom:
        return transition.move.move_disappearing_position == kCustomPosition;
    case C::ShaderSwap3d:
        return ShaderPresetIs(transition, 1);
    case C::ShaderSwapBackground:
        // By kShaderPreset these are swap3d, cube, fly, flyRotate and gridFlip.
        return preset == 1 || preset == 10 || preset == 11 || preset == 12 || preset == 14;
    case C::ShaderDiffuse:
        return ShaderPresetIs(transition, 2);
    case C::ShaderPagePeel:
        return ShaderPresetIs(transition, 4);
    case C::ShaderPixelation:
        return ShaderPresetIs(transition, 5);
    case C::ShaderZoomBlur:
        return ShaderPresetIs(transition, 6);
    case C::StingerPointTime:
        // In kStingerPointType 1 is "time" and 2 is "frame"; the browser's table starts at 0 with
        // "percentage".
        return transition.stinger_point_type == 1;
    case C::StingerPointFrame:
        return transition.stinger_point_type == 2;
    case C::StingerTrackMatte:
        return transition.stinger_track_matte_enabled;
    case C::BrowserCustomFrameRate:
        return transition.browser.use_custom_frame_rate;
    case C::BrowserTrackMatte:
        return transition.browser.track_matte_enabled;
    case C::BrowserPointPercentage:
        return transition.browser.transition_point_type == 0;
    case C::BrowserPointTime:
        return transition.browser.transition_point_type == 1;
    case C::BrowserAudioViaMixer:
        return transition.browser.control_audio_via_mixer;
    }
    // A new condition that gets no case above ends here, so its properties never apply.
    return false;
}

bool IsTransitionColourText(std::wstring_view text) noexcept
{
    // The size test must precede front(), which is undefined on an empty view. Sizes 7 and 9 count
    // the "#", so "#12F" fails.
    if ((text.size() != 7 && text.size() != 9) || text.front() != L'#')
    {
        return false;
    }
    for (const wchar_t c : text.substr(1))
    {
        if (!Text::IsAsciiHexDigit(c))
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Core
