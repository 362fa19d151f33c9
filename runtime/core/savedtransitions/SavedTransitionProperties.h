#pragma once

// The vocabulary of the kind-specific properties of saved scene transitions: one
// descriptor per property (its key, the transition kind that has it, when it applies,
// its value form and bounds, its choice names) and the visit that pairs every
// descriptor with the record field it maps to. The transition editors and the
// automation commands name properties by these keys, so both read this one table.

#include "runtime/core/domain/TransitionRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orvex::Native::Core
{

// How a property's value is given and checked.
enum class SavedTransitionValueForm : std::uint32_t
{
    // A Double within minimum and maximum.
    Number = 0,
    // An Int64 within minimum and maximum.
    WholeNumber = 1,
    Boolean = 2,
    // "#RRGGBB" or "#AARRGGBB".
    ColourText = 3,
    // An Int64 index into the choice names; an empty name is no valid choice.
    Choice = 4,
};

// When a property applies, tested on the transition after every property of a call
// is applied. The values are fixed; the four "always" values name the general
// condition of their group.
enum class SavedTransitionCondition : std::uint32_t
{
    MoveAlways = 0,
    AppearingPositionCustom = 1,
    DisappearingPositionCustom = 2,
    ShaderAlways = 3,
    ShaderSwap3d = 4,
    ShaderSwapBackground = 5,
    ShaderDiffuse = 6,
    ShaderPagePeel = 7,
    ShaderPixelation = 8,
    ShaderZoomBlur = 9,
    StingerAlways = 10,
    StingerPointTime = 11,
    StingerPointFrame = 12,
    StingerTrackMatte = 13,
    BrowserAlways = 14,
    BrowserCustomFrameRate = 15,
    BrowserTrackMatte = 16,
    BrowserPointPercentage = 17,
    BrowserPointTime = 18,
    BrowserAudioViaMixer = 19,
};
inline constexpr std::uint32_t kLastSavedTransitionCondition = 19;

// The choice-name tables; a choice value is an index into its table.
namespace SavedTransitionChoices
{
inline constexpr std::array<std::string_view, 4> kMoveEasing{"none", "in", "out", "inOut"};
inline constexpr std::array<std::string_view, 10> kMoveEasingFunction{
    "quadratic", "cubic", "quartic", "quintic", "sine", "circular", "exponential", "elastic", "bounce", "back"};
inline constexpr std::array<std::string_view, 5> kMoveItemTransition{"none", "cut", "fade", "scale", "slide"};
inline constexpr std::array<std::string_view, 16> kMovePosition{
    "none",         "center",     "awayFromCenter", "topLeft", "topCenter", "topRight", "centerRight", "bottomRight",
    "bottomCenter", "bottomLeft", "centerLeft",     "left",    "top",       "right",    "bottom",      "custom"};
inline constexpr std::array<std::string_view, 3> kMoveScale{"maxOnly", "aspect", "stretch"};
inline constexpr std::array<std::string_view, 18> kShaderPreset{
    "",      "swap3d", "diffuse",   "fade", "pagePeel", "pixelation", "zoomBlur", "zoomIn",  "zoomOut",
    "blurDissolve", "cube", "fly", "flyRotate", "glitch", "gridFlip", "ripple", "swirl", "noiseDissolve"};
inline constexpr std::array<std::string_view, 3> kStingerPointType{"", "time", "frame"};
// Numbered apart from the browser's table: 3 is no layout.
inline constexpr std::array<std::string_view, 5> kStingerMatteLayout{"", "horizontal", "vertical", "", "mask"};
inline constexpr std::array<std::string_view, 3> kStingerAudioMonitoring{"monitorOff", "monitorOnly",
                                                                         "monitorAndOutput"};
inline constexpr std::array<std::string_view, 2> kStingerAudioFadeStyle{"fadeOutFadeIn", "crossFade"};
inline constexpr std::array<std::string_view, 6> kBrowserPermissions{
    "none", "readStatus", "readStatusAndSceneInfo", "basicControl", "advancedControl", "fullControl"};
inline constexpr std::array<std::string_view, 3> kBrowserMatteLayout{"horizontal", "vertical", "mask"};
inline constexpr std::array<std::string_view, 2> kBrowserPointType{"percentage", "time"};
} // namespace SavedTransitionChoices

// One kind-specific property.
struct SavedTransitionProperty
{
    const char* key;
    std::size_t keyLength;
    const wchar_t* wideKey;
    std::size_t wideKeyLength;
    // The kind of the transitions that have the property (5, 6, 9 or 10).
    std::int32_t transitionKind;
    SavedTransitionCondition condition;
    SavedTransitionValueForm form;
    // Inclusive; both 0 when the form has no range.
    double minimum;
    double maximum;
    // Empty unless the form is a choice.
    const std::string_view* choices;
    std::size_t choiceCount;

    constexpr std::string_view Key() const noexcept { return {key, keyLength}; }
    constexpr std::wstring_view WideKey() const noexcept { return {wideKey, wideKeyLength}; }
};

namespace SavedTransitionPropertyTable
{
using C = SavedTransitionCondition;
using F = SavedTransitionValueForm;
namespace Ch = SavedTransitionChoices;

inline constexpr std::int32_t kMove = TransitionKindValue(SceneTransitionKind::Move);
inline constexpr std::int32_t kStinger = TransitionKindValue(SceneTransitionKind::Stinger);
inline constexpr std::int32_t kShader = TransitionKindValue(SceneTransitionKind::Shader);
inline constexpr std::int32_t kBrowser = TransitionKindValue(SceneTransitionKind::Browser);

template <std::size_t N>
consteval SavedTransitionProperty Property(const char (&key)[N], const wchar_t (&wideKey)[N], std::int32_t kind,
                                           C condition, F form, double minimum = 0.0, double maximum = 0.0)
{
    return {key, N - 1, wideKey, N - 1, kind, condition, form, minimum, maximum, nullptr, 0};
}

template <std::size_t N, std::size_t Count>
consteval SavedTransitionProperty Choice(const char (&key)[N], const wchar_t (&wideKey)[N], std::int32_t kind,
                                         C condition, const std::array<std::string_view, Count>& names)
{
    return {key, N - 1, wideKey, N - 1, kind, condition, F::Choice, 0.0, 0.0, names.data(), Count};
}

// Both spellings of a key from one literal.
#define ORVEX_TRANSITION_KEY(text) text, L"" text

inline constexpr std::array<SavedTransitionProperty, 62> kProperties{{
    // Move
    Property(ORVEX_TRANSITION_KEY("moveSwitchPointPercent"), kMove, C::MoveAlways, F::Number, 0, 100),
    Choice(ORVEX_TRANSITION_KEY("moveMatchedEasing"), kMove, C::MoveAlways, Ch::kMoveEasing),
    Choice(ORVEX_TRANSITION_KEY("moveMatchedEasingFunction"), kMove, C::MoveAlways, Ch::kMoveEasingFunction),
    Choice(ORVEX_TRANSITION_KEY("moveMatchedTransitionType"), kMove, C::MoveAlways, Ch::kMoveItemTransition),
    Property(ORVEX_TRANSITION_KEY("moveMatchedCurve"), kMove, C::MoveAlways, F::Number, -8, 8),
    Choice(ORVEX_TRANSITION_KEY("moveAppearingEasing"), kMove, C::MoveAlways, Ch::kMoveEasing),
    Choice(ORVEX_TRANSITION_KEY("moveAppearingEasingFunction"), kMove, C::MoveAlways, Ch::kMoveEasingFunction),
    Choice(ORVEX_TRANSITION_KEY("moveAppearingTransitionType"), kMove, C::MoveAlways, Ch::kMoveItemTransition),
    Property(ORVEX_TRANSITION_KEY("moveAppearingCurve"), kMove, C::MoveAlways, F::Number, -8, 8),
    Choice(ORVEX_TRANSITION_KEY("moveAppearingPosition"), kMove, C::MoveAlways, Ch::kMovePosition),
    Property(ORVEX_TRANSITION_KEY("moveAppearingCustomX"), kMove, C::AppearingPositionCustom, F::Number, -100000,
             100000),
    Property(ORVEX_TRANSITION_KEY("moveAppearingCustomY"), kMove, C::AppearingPositionCustom, F::Number, -100000,
             100000),
    Property(ORVEX_TRANSITION_KEY("moveAppearingZoomPercent"), kMove, C::MoveAlways, F::Number, 0, 1000),
    Property(ORVEX_TRANSITION_KEY("moveAppearingDelayPercent"), kMove, C::MoveAlways, F::Number, 0, 99),
    Choice(ORVEX_TRANSITION_KEY("moveDisappearingEasing"), kMove, C::MoveAlways, Ch::kMoveEasing),
    Choice(ORVEX_TRANSITION_KEY("moveDisappearingEasingFunction"), kMove, C::MoveAlways, Ch::kMoveEasingFunction),
    Choice(ORVEX_TRANSITION_KEY("moveDisappearingTransitionType"), kMove, C::MoveAlways, Ch::kMoveItemTransition),
    Property(ORVEX_TRANSITION_KEY("moveDisappearingCurve"), kMove, C::MoveAlways, F::Number, -8, 8),
    Choice(ORVEX_TRANSITION_KEY("moveDisappearingPosition"), kMove, C::MoveAlways, Ch::kMovePosition),
    Property(ORVEX_TRANSITION_KEY("moveDisappearingCustomX"), kMove, C::DisappearingPositionCustom, F::Number,
             -100000, 100000),
    Property(ORVEX_TRANSITION_KEY("moveDisappearingCustomY"), kMove, C::DisappearingPositionCustom, F::Number,
             -100000, 100000),
    Property(ORVEX_TRANSITION_KEY("moveDisappearingZoomPercent"), kMove, C::MoveAlways, F::Number, 0, 1000),
    Property(ORVEX_TRANSITION_KEY("moveDisappearingDelayPercent"), kMove, C::MoveAlways, F::Number, 0, 99),
    Choice(ORVEX_TRANSITION_KEY("moveScaleType"), kMove, C::MoveAlways, Ch::kMoveScale),
    Property(ORVEX_TRANSITION_KEY("moveMatchByNameContains"), kMove, C::MoveAlways, F::Boolean),
    Property(ORVEX_TRANSITION_KEY("moveMatchByNameWithoutTrailingNumbers"), kMove, C::MoveAlways, F::Boolean),
    Property(ORVEX_TRANSITION_KEY("moveMatchByNameWithoutLastWord"), kMove, C::MoveAlways, F::Boolean),
    // Shader
    Choice(ORVEX_TRANSITION_KEY("shaderPreset"), kShader, C::ShaderAlways, Ch::kShaderPreset),
    Property(ORVEX_TRANSITION_KEY("shaderSwapReflection"), kShader, C::ShaderSwap3d, F::Number, 0, 1),
    Property(ORVEX_TRANSITION_KEY("shaderSwapPerspective"), kShader, C::ShaderSwap3d, F::Number, 0, 1),
    Property(ORVEX_TRANSITION_KEY("shaderSwapDepth"), kShader, C::ShaderSwap3d, F::Number, 1, 10),
    Property(ORVEX_TRANSITION_KEY("shaderSwapBackgroundColor"), kShader, C::ShaderSwapBackground, F::ColourText),
    Property(ORVEX_TRANSITION_KEY("shaderDiffuseSamples"), kShader, C::ShaderDiffuse, F::WholeNumber, 2, 100),
    Property(ORVEX_TRANSITION_KEY("shaderPageColor"), kShader, C::ShaderPagePeel, F::ColourText),
    Property(ORVEX_TRANSITION_KEY("shaderPageTransparency"), kShader, C::ShaderPagePeel, F::Number, 0, 1),
    Property(ORVEX_TRANSITION_KEY("shaderPixelPower"), kShader, C::ShaderPixelation, F::Number, 0.5, 8),
    Property(ORVEX_TRANSITION_KEY("shaderPixelCenterX"), kShader, C::ShaderPixelation, F::Number, 0, 1),
    Property(ORVEX_TRANSITION_KEY("shaderPixelCenterY"), kShader, C::ShaderPixelation, F::Number, 0, 1),
    Property(ORVEX_TRANSITION_KEY("shaderZoomStrength"), kShader, C::ShaderZoomBlur, F::Number, 0, 1.5),
    // Stinger
    Choice(ORVEX_TRANSITION_KEY("stingerPointType"), kStinger, C::StingerAlways, Ch::kStingerPointType),
    Property(ORVEX_TRANSITION_KEY("stingerPointMs"), kStinger, C::StingerPointTime, F::WholeNumber, 0, 120000),
    Property(ORVEX_TRANSITION_KEY("stingerPointFrame"), kStinger, C::StingerPointFrame, F::WholeNumber, 0, 120000),
    Property(ORVEX_TRANSITION_KEY("stingerTrackMatteEnabled"), kStinger, C::StingerAlways, F::Boolean),
    Choice(ORVEX_TRANSITION_KEY("stingerMatteLayout"), kStinger, C::StingerTrackMatte, Ch::kStingerMatteLayout),
    Property(ORVEX_TRANSITION_KEY("stingerInvertMatteColors"), kStinger, C::StingerTrackMatte, F::Boolean),
    Choice(ORVEX_TRANSITION_KEY("stingerAudioMonitoring"), kStinger, C::StingerAlways, Ch::kStingerAudioMonitoring),
    // Stored as the fade-audio flag: crossFade (1) is true.
    Choice(ORVEX_TRANSITION_KEY("stingerAudioFadeStyle"), kStinger, C::StingerAlways, Ch::kStingerAudioFadeStyle),
    // Browser
    Property(ORVEX_TRANSITION_KEY("browserUseCustomFrameRate"), kBrowser, C::BrowserAlways, F::Boolean),
    Property(ORVEX_TRANSITION_KEY("browserFrameRate"), kBrowser, C::BrowserCustomFrameRate, F::WholeNumber, 1, 120),
    Property(ORVEX_TRANSITION_KEY("browserShutdownWhenNotVisible"), kBrowser, C::BrowserAlways, F::Boolean),
    Property(ORVEX_TRANSITION_KEY("browserRefreshWhenSceneBecomesActive"), kBrowser, C::BrowserAlways, F::Boolean),
    Choice(ORVEX_TRANSITION_KEY("browserPagePermission"), kBrowser, C::BrowserAlways, Ch::kBrowserPermissions),
    Property(ORVEX_TRANSITION_KEY("browserControlAudioViaMixer"), kBrowser, C::BrowserAlways, F::Boolean),
    Property(ORVEX_TRANSITION_KEY("browserTrackMatteEnabled"), kBrowser, C::BrowserAlways, F::Boolean),
    Choice(ORVEX_TRANSITION_KEY("browserMatteLayout"), kBrowser, C::BrowserTrackMatte, Ch::kBrowserMatteLayout),
    Property(ORVEX_TRANSITION_KEY("browserInvertMatteColors"), kBrowser, C::BrowserTrackMatte, F::Boolean),
    Choice(ORVEX_TRANSITION_KEY("browserTransitionPointType"), kBrowser, C::BrowserAlways, Ch::kBrowserPointType),
    Property(ORVEX_TRANSITION_KEY("browserTransitionPointPercent"), kBrowser, C::BrowserPointPercentage, F::Number, 0,
             100),
    Property(ORVEX_TRANSITION_KEY("browserTransitionPointMs"), kBrowser, C::BrowserPointTime, F::WholeNumber, 0,
             30000),
    Choice(ORVEX_TRANSITION_KEY("browserAudioFadeStyle"), kBrowser, C::BrowserAlways, Ch::kStingerAudioFadeStyle),
    Property(ORVEX_TRANSITION_KEY("browserAudioVolumePercent"), kBrowser, C::BrowserAudioViaMixer, F::Number, 0, 100),
    Choice(ORVEX_TRANSITION_KEY("browserAudioMonitoring"), kBrowser, C::BrowserAudioViaMixer,
           Ch::kStingerAudioMonitoring),
}};

#undef ORVEX_TRANSITION_KEY

} // namespace SavedTransitionPropertyTable

// The descriptors in the order of the visit.
inline constexpr const std::array<SavedTransitionProperty, 62>& kSavedTransitionProperties =
    SavedTransitionPropertyTable::kProperties;

// Calls `visitor(descriptor, field)` once per property, in table order, with the field
// of `record` (a SavedSceneTransitionRecord, const or not) the property maps to: a
// double, a 32-bit whole number or choice, a bool or a text.
template <typename Record, typename Visitor>
    requires std::is_same_v<std::remove_const_t<Record>, SavedSceneTransitionRecord>
void VisitSavedTransitionProperties(Record& record, Visitor&& visitor)
{
    const auto& p = kSavedTransitionProperties;
    auto& move = record.move;
    auto& shader = record.shader;
    auto& browser = record.browser;
    visitor(p[0], move.move_switch_point_percent);
    visitor(p[1], move.move_matched_easing);
    visitor(p[2], move.move_matched_easing_function);
    visitor(p[3], move.move_matched_transition_type);
    visitor(p[4], move.move_matched_curve);
    visitor(p[5], move.move_appearing_easing);
    visitor(p[6], move.move_appearing_easing_function);
    visitor(p[7], move.move_appearing_transition_type);
    visitor(p[8], move.move_appearing_curve);
    visitor(p[9], move.move_appearing_position);
    visitor(p[10], move.move_appearing_custom_x);
    visitor(p[11], move.move_appearing_custom_y);
    visitor(p[12], move.move_appearing_zoom_percent);
    visitor(p[13], move.move_appearing_delay_percent);
    visitor(p[14], move.move_disappearing_easing);
    visitor(p[15], move.move_disappearing_easing_function);
    visitor(p[16], move.move_disappearing_transition_type);
    visitor(p[17], move.move_disappearing_curve);
    visitor(p[18], move.move_disappearing_position);
    visitor(p[19], move.move_disappearing_custom_x);
    visitor(p[20], move.move_disappearing_custom_y);
    visitor(p[21], move.move_disappearing_zoom_percent);
    visitor(p[22], move.move_disappearing_delay_percent);
    visitor(p[23], move.move_scale_type);
    visitor(p[24], move.move_match_by_name_contains);
    visitor(p[25], move.move_match_by_name_without_trailing_numbers);
    visitor(p[26], move.move_match_by_name_without_last_word);
    visitor(p[27], shader.shader_preset);
    visitor(p[28], shader.shader_swap_reflection);
    visitor(p[29], shader.shader_swap_perspective);
    visitor(p[30], shader.shader_swap_depth);
    visitor(p[31], shader.shader_swap_background_color);
    visitor(p[32], shader.shader_diffuse_samples);
    visitor(p[33], shader.shader_page_color);
    visitor(p[34], shader.shader_page_transparency);
    visitor(p[35], shader.shader_pixel_power);
    visitor(p[36], shader.shader_pixel_center_x);
    visitor(p[37], shader.shader_pixel_center_y);
    visitor(p[38], shader.shader_zoom_strength);
    visitor(p[39], record.stinger_point_type);
    visitor(p[40], record.stinger_point_ms);
    visitor(p[41], record.stinger_point_frame);
    visitor(p[42], record.stinger_track_matte_enabled);
    visitor(p[43], record.stinger_matte_layout);
    visitor(p[44], record.stinger_invert_matte_colors);
    visitor(p[45], record.stinger_audio_monitoring);
    visitor(p[46], record.stinger_fade_audio);
    visitor(p[47], browser.use_custom_frame_rate);
    visitor(p[48], browser.frame_rate);
    visitor(p[49], browser.shutdown_when_not_visible);
    visitor(p[50], browser.refresh_when_scene_becomes_active);
    visitor(p[51], browser.page_permission_level);
    visitor(p[52], browser.control_audio_via_mixer);
    visitor(p[53], browser.track_matte_enabled);
    visitor(p[54], browser.matte_layout);
    visitor(p[55], browser.invert_matte_colors);
    visitor(p[56], browser.transition_point_type);
    visitor(p[57], browser.transition_point_percent);
    visitor(p[58], browser.transition_point_ms);
    visitor(p[59], browser.audio_fade_style);
    visitor(p[60], browser.audio_volume_percent);
    visitor(p[61], browser.audio_monitoring);
}

// False when the transition is of another kind than the property's or the condition is
// unknown; otherwise whether the property's condition holds on the transition.
bool SavedTransitionPropertyApplies(const SavedTransitionProperty& property,
                                    const SavedSceneTransitionRecord& transition) noexcept;

// "#" and 6 or 8 hexadecimal digits, in either letter case.
bool IsTransitionColourText(std::wstring_view text) noexcept;

// What the caller of a stinger edit that names a source found out about its clip: the
// media file (for a motion template source, its template's file), the clip's fixed
// duration and, for a motion template source, its template id.
struct SavedTransitionStingerProbe
{
    std::wstring mediaPath;
    std::uint32_t detectedDurationMs = 0;
    std::wstring motionTemplateId;
};

} // namespace Orvex::Native::Core
