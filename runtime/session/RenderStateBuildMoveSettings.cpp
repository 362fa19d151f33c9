/*
 * Translates the stored settings of a move transition into the graphics structure, one assignment
 * per field, without checking, clamping or rescaling a value.
 */
#include "runtime/session/RenderStateBuildMoveSettings.h"

namespace Orvex::Native::Runtime
{

// A setting that is not assigned here stays at the graphics structure's default, so a new field in
// the record has no effect on rendering until it is copied too.
Graphics::GraphicsMoveTransitionSettings ToGraphicsMoveTransitionSettings(const Core::MoveTransitionSettingsRecord& move)
{
    // The records store codes as signed numbers and the graphics side takes unsigned ones. Zero
    // and above pass unchanged, while a negative code wraps: -1 becomes 4294967295.
    const auto code = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
    Graphics::GraphicsMoveTransitionSettings settings;
    settings.switchPointPercent = move.move_switch_point_percent;
    settings.matchedEasing = code(move.move_matched_easing);
    settings.appearingEasing = code(move.move_appearing_easing);
    settings.disappearingEasing = code(move.move_disappearing_easing);
    // The cast does not test the number against the enumerators, so an unknown function number is
    // carried on as it is.
    settings.matchedEasingFunction = static_cast<Graphics::GraphicsMoveTransitionEasingFunction>(move.move_matched_easing_function);
    settings.appearingEasingFunction =
        static_cast<Graphics::GraphicsMoveTransitionEasingFunction>(move.move_appearing_easing_function);
    settings.disappearingEasingFunction =
        static_cast<Graphics::GraphicsMoveTransitionEasingFunction>(move.move_disappearing_easing_function);
    settings.matchedTransitionType = code(move.move_matched_transition_type);
    settings.appearingTransitionType = code(move.move_appearing_transition_type);
    settings.disappearingTransitionType = code(move.move_disappearing_transition_type);
    settings.appearingPosition = code(move.move_appearing_position);
    settings.disappearingPosition = code(move.move_disappearing_position);
    // The custom coordinates are copied whatever the position codes above say.
    settings.appearingCustomX = move.move_appearing_custom_x;
    settings.appearingCustomY = move.move_appearing_custom_y;
    settings.disappearingCustomX = move.move_disappearing_custom_x;
    settings.disappearingCustomY = move.move_disappearing_custom_y;
    settings.scaleType = code(move.move_scale_type);
    // The three name matching switches are independent here; setting one does not clear another.
    settings.matchByNameContains = move.move_match_by_name_contains;
    settings.matchByNameWithoutTrailingNumbers = move.move_match_by_name_without_trailing_numbers;
    settings.matchByNameWithoutLastWord = move.move_match_by_name_without_last_word;
    settings.matchedCurve = move.move_matched_curve;
    settings.appearingCurve = move.move_appearing_curve;
    settings.disappearingCurve = move.move_disappearing_curve;
    settings.appearingZoomPercent = move.move_appearing_zoom_percent;
    settings.disappearingZoomPercent = move.move_disappearing_zoom_percent;
    settings.appearingDelayPercent = move.move_appearing_delay_percent;
    settings.disappearingDelayPercent = move.move_disappearing_delay_percent;
    return settings;
}

} // namespace Orvex::Native::Runtime
