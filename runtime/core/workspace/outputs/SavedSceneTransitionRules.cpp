/*
 * Brings saved scene transitions into their stored form: missing ids, an unknown kind or easing
 * and unusable browser sources are refused, while most other settings are quietly repaired by
 * clamping, capping or a fallback. The shader, browser and move groups have normalizers of their
 * own, which the main one runs for every kind, not just the kind that matches. A scene override
 * takes the same path: it is copied into a temporary saved transition, normalized there and copied
 * back, so both records obey one set of limits.
 */
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::int32_t kCut = TransitionKindValue(SceneTransitionKind::Cut);
constexpr std::int32_t kBrowser = TransitionKindValue(SceneTransitionKind::Browser);

// A non-finite value takes the fallback; the result is clamped into [low, high].
double ClampFinite(double value, double fallback, double low, double high) noexcept
{
    // std::clamp would let a NaN through, since its comparisons with NaN are false. An infinity
    // also takes the fallback here, not the nearer bound.
    if (!std::isfinite(value))
    {
        value = fallback;
    }
    return std::clamp(value, low, high);
}

// Unsigned stored values above the cap (negative int32 reads are huge unsigned values).
std::int32_t CapUnsigned(std::int32_t value, std::int32_t cap) noexcept
{
    // With a cap of 60000, both -1 and 70000 become 60000, while 0 stays 0.
    return value < 0 || value > cap ? cap : value;
}

// Out-of-range values of an unsigned field become `replacement`.
std::int32_t ReplaceAbove(std::int32_t value, std::int32_t maximum, std::int32_t replacement) noexcept
{
    // Unlike CapUnsigned, this does not pull a value to the nearest limit: with maximum 2 and
    // replacement 0, a stored 7 becomes 0, not 2.
    return value < 0 || value > maximum ? replacement : value;
}

// Takes the name of the first default transition of that kind; a kind without a default gets a
// fixed word instead.
std::wstring SeedTransitionName(std::int32_t kind)
{
    for (const SeedSceneTransitionDefinition& seed : DefaultSceneTransitions())
    {
        if (seed.kind == static_cast<SceneTransitionKind>(kind))
        {
            return seed.name;
        }
    }
    return L"Transition";
}

} // namespace

std::int32_t SceneTransitionDurationCap(std::int32_t transitionKind) noexcept
{
    return transitionKind == kBrowser ? 30000 : 60000;
}

std::int32_t NormalizedSceneTransitionDuration(std::int32_t transitionKind, std::int32_t durationMs) noexcept
{
    // A stored 45000 becomes 30000 for Browser, 0 for a Cut and stays 45000 for the other kinds.
    return transitionKind == kCut ? 0 : CapUnsigned(durationMs, SceneTransitionDurationCap(transitionKind));
}

std::int32_t NormalizedQuickTransitionDuration(std::int32_t transitionKind, bool isQuick, std::int32_t quickMs,
                                               std::int32_t durationMs) noexcept
{
    if (!isQuick || transitionKind == kCut)
    {
        return 0;
    }
    // Only an exact 0 falls back to durationMs. For Browser, quickMs 0 with durationMs 45000 gives
    // 30000; a quickMs of -1 is not 0, so it takes the cap whatever durationMs holds.
    return CapUnsigned(quickMs != 0 ? quickMs : durationMs, SceneTransitionDurationCap(transitionKind));
}

void NormalizeShaderTransitionSettings(ShaderTransitionSettingsRecord& settings)
{
    // An unknown preset goes back to 1 instead of the nearest end, so 18 becomes 1 and not 17.
    if (settings.shader_preset < 1 || settings.shader_preset > 17)
    {
        settings.shader_preset = 1;
    }
    settings.shader_swap_reflection = ClampFinite(settings.shader_swap_reflection, 0.4, 0.0, 1.0);
    settings.shader_swap_perspective = ClampFinite(settings.shader_swap_perspective, 0.2, 0.0, 1.0);
    settings.shader_swap_depth = ClampFinite(settings.shader_swap_depth, 3.0, 1.0, 10.0);
    // Compared unsigned: a stored negative count is a huge one and takes the cap.
    settings.shader_diffuse_samples = std::max(CapUnsigned(settings.shader_diffuse_samples, 100), 2);
    settings.shader_swap_background_color = NormalizeBrandColor(settings.shader_swap_background_color, L"#FF000000");
    settings.shader_page_color = NormalizeBrandColor(settings.shader_page_color, L"#FFFFFFFF");
    settings.shader_page_transparency = ClampFinite(settings.shader_page_transparency, 0.5, 0.0, 1.0);
    settings.shader_pixel_power = ClampFinite(settings.shader_pixel_power, 3.0, 0.5, 8.0);
    settings.shader_pixel_center_x = ClampFinite(settings.shader_pixel_center_x, 0.5, 0.0, 1.0);
    settings.shader_pixel_center_y = ClampFinite(settings.shader_pixel_center_y, 0.5, 0.0, 1.0);
    settings.shader_zoom_strength = ClampFinite(settings.shader_zoom_strength, 0.3, 0.0, 1.5);
}

void NormalizeBrowserTransitionSettings(BrowserTransitionSettingsRecord& settings)
{
    // Trimmed here so that the caller's later tests for length and emptiness see the final text; a
    // URL made of spaces then counts as missing.
    settings.url = TrimWhitespace(settings.url);
    settings.local_file_path = TrimWhitespace(settings.local_file_path);
    // Zero and negative rates part ways: 0 rises to 1, while a negative one, huge when read as
    // unsigned, becomes 120. The min below handles large positive rates, so 240 becomes 120 and 60
    // stays.
    if (settings.frame_rate <= 0)
    {
        settings.frame_rate = settings.frame_rate == 0 ? 1 : 120;
    }
    settings.frame_rate = std::min(settings.frame_rate, 120);
    settings.page_permission_level = CapUnsigned(settings.page_permission_level, 5);
    settings.matte_layout = ReplaceAbove(settings.matte_layout, 2, 0);
    // The invert flag cannot stay set without the track matte. The matte layout is kept, unlike
    // for a stinger, where switching the matte off also resets the layout.
    if (!settings.track_matte_enabled)
    {
        settings.invert_matte_colors = false;
    }
    settings.transition_point_type = ReplaceAbove(settings.transition_point_type, 1, 0);
    settings.transition_point_percent = ClampFinite(settings.transition_point_percent, 50.0, 0.0, 100.0);
    settings.transition_point_ms = CapUnsigned(settings.transition_point_ms, 30000);
    settings.audio_fade_style = ReplaceAbove(settings.audio_fade_style, 1, 0);
    settings.audio_volume_percent = ClampFinite(settings.audio_volume_percent, 100.0, 0.0, 100.0);
    settings.audio_monitoring = ReplaceAbove(settings.audio_monitoring, 2, 0);
}

void NormalizeMoveTransitionSettings(MoveTransitionSettingsRecord& settings)
{
    settings.move_switch_point_percent = ClampFinite(settings.move_switch_point_percent, 50.0, 0.0, 100.0);
    // The pointer lists in this method apply one rule to the matched, appearing and disappearing
    // variants and write straight into the record. A new variant of a setting has to join its
    // list, or it is stored unchecked.
    for (std::int32_t* easing :
         {&settings.move_matched_easing, &settings.move_appearing_easing, &settings.move_disappearing_easing})
    {
        *easing = ReplaceAbove(*easing, 3, 3);
    }
    for (std::int32_t* function : {&settings.move_matched_easing_function, &settings.move_appearing_easing_function,
                                   &settings.move_disappearing_easing_function})
    {
        *function = ReplaceAbove(*function, 9, 1);
    }
    for (std::int32_t* type : {&settings.move_matched_transition_type, &settings.move_appearing_transition_type,
                               &settings.move_disappearing_transition_type})
    {
        *type = ReplaceAbove(*type, 4, 3);
    }
    // Both positions accept 0 to 15 but have different fallbacks: a stored 16 becomes 11 for
    // appearing and 13 for disappearing.
    settings.move_appearing_position = ReplaceAbove(settings.move_appearing_position, 15, 11);
    settings.move_disappearing_position = ReplaceAbove(settings.move_disappearing_position, 15, 13);
    for (double* coordinate : {&settings.move_appearing_custom_x, &settings.move_appearing_custom_y,
                               &settings.move_disappearing_custom_x, &settings.move_disappearing_custom_y})
    {
        *coordinate = ClampFinite(*coordinate, 0.0, -100000.0, 100000.0);
    }
    settings.move_scale_type = ReplaceAbove(settings.move_scale_type, 2, 2);
    for (double* curve :
         {&settings.move_matched_curve, &settings.move_appearing_curve, &settings.move_disappearing_curve})
    {
        *curve = ClampFinite(*curve, 0.0, -8.0, 8.0);
    }
    for (double* zoom : {&settings.move_appearing_zoom_percent, &settings.move_disappearing_zoom_percent})
    {
        *zoom = ClampFinite(*zoom, 0.0, 0.0, 1000.0);
    }
    // The range ends at 99, so a stored 100 becomes 99 and a full delay cannot be kept.
    for (double* delay : {&settings.move_appearing_delay_percent, &settings.move_disappearing_delay_percent})
    {
        *delay = ClampFinite(*delay, 0.0, 0.0, 99.0);
    }
}

// Works in place and stops at the first refusal, so after a failure the record holds a mix of
// normalized and stored fields and must not be used as a result. The kind is checked early because
// the default name, both durations and the browser source tests are chosen by it.
CoreResult NormalizeSavedSceneTransition(SavedSceneTransitionRecord& transition)
{
    transition.id = TrimWhitespace(transition.id);
    transition.collection_id = TrimWhitespace(transition.collection_id);
    transition.name = TrimWhitespace(transition.name);
    if (transition.id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition id cannot be empty.");
    }
    if (transition.collection_id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition collection id cannot be empty.");
    }
    const std::int32_t kind = transition.transition_kind;
    if (kind < 1 || kind > 10)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition kind is not approved.");
    }
    // Easing is refused outside 1 to 4, whereas a direction outside the same range is quietly set
    // to 1 below.
    if (transition.easing < 1 || transition.easing > 4)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition easing is not approved.");
    }
    if (transition.direction < 1 || transition.direction > 4)
    {
        transition.direction = 1;
    }
    // Tested after trimming, so a name made of spaces also gets the default. The kind has already
    // passed its check by now.
    if (transition.name.empty())
    {
        transition.name = SeedTransitionName(kind);
    }
    transition.duration_ms = NormalizedSceneTransitionDuration(kind, transition.duration_ms);
    // Has to follow the line before it, because the fallback for a quick duration of 0 reads the
    // duration already normalized. For a quick transition that is neither Cut nor Browser, a
    // stored duration of 90000 becomes 60000, and a quick duration of 0 then becomes 60000 as
    // well.
    transition.quick_duration_ms = NormalizedQuickTransitionDuration(
        kind, transition.is_quick_transition, transition.quick_duration_ms, transition.duration_ms);
    transition.color = NormalizeBrandColor(transition.color, kDefaultTransitionColor);
    // Neither end of the range can be stored: 0 becomes 0.01 and 1 becomes 0.99.
    transition.switch_point = ClampFinite(transition.switch_point, 0.5, 0.01, 0.99);
    transition.luma_wipe_name = TrimWhitespace(transition.luma_wipe_name);
    if (transition.luma_wipe_name.empty())
    {
        transition.luma_wipe_name = kDefaultLumaWipeName;
    }
    transition.luma_custom_image_path = TrimWhitespace(transition.luma_custom_image_path);
    transition.luma_softness = ClampFinite(transition.luma_softness, 0.03, 0.0, 1.0);
    NormalizeShaderTransitionSettings(transition.shader);
    NormalizeBrowserTransitionSettings(transition.browser);
    const BrowserTransitionSettingsRecord& browser = transition.browser;
    // These limits hold for every kind, so an overlong URL refuses even a Cut. The sizes count
    // wchar_t units, not bytes, and the style text is measured untrimmed.
    if (browser.url.size() > 4096 || browser.local_file_path.size() > 32768 || browser.custom_css.size() > 1048576)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.3104e5fd263245f4");
    }
    // A source is required only when the kind is Browser; other kinds may carry empty browser
    // fields. The local_file flag decides which of the two sources must be filled, and the other
    // one may stay empty.
    if (kind == kBrowser && browser.local_file && browser.local_file_path.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Select a local Browser Transition file.");
    }
    if (kind == kBrowser && !browser.local_file && browser.url.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Enter a Browser Transition URL.");
    }
    transition.stinger_path = TrimWhitespace(transition.stinger_path);
    transition.stinger_detected_duration_ms = CapUnsigned(transition.stinger_detected_duration_ms, 600000);
    if (transition.stinger_point_type != 1 && transition.stinger_point_type != 2)
    {
        transition.stinger_point_type = 1;
    }
    transition.stinger_point_ms = CapUnsigned(transition.stinger_point_ms, 120000);
    transition.stinger_point_frame = CapUnsigned(transition.stinger_point_frame, 120000);
    // The accepted layouts have a gap at 3, so a plain range test up to 4 would let a wrong value
    // through.
    const std::int32_t layout = transition.stinger_matte_layout;
    if (!(layout == 0 || layout == 1 || layout == 2 || layout == 4))
    {
        transition.stinger_matte_layout = 0;
    }
    // The next two steps make the matte switch and its layout agree, and they need the layout
    // repaired first. A stored layout of 3 with the matte on has just become 0; that turns the
    // matte off here, and the step below then clears the invert flag. Afterwards an enabled matte
    // has layout 1, 2 or 4, and a disabled one has layout 0 and no inversion.
    if (transition.stinger_track_matte_enabled && transition.stinger_matte_layout == 0)
    {
        transition.stinger_track_matte_enabled = false;
    }
    if (!transition.stinger_track_matte_enabled)
    {
        transition.stinger_matte_layout = 0;
        transition.stinger_invert_matte_colors = false;
    }
    transition.stinger_audio_monitoring = ReplaceAbove(transition.stinger_audio_monitoring, 2, 0);
    NormalizeMoveTransitionSettings(transition.move);
    // A default transition is forced active so that the two flags cannot contradict each other; an
    // active one is not made default in return.
    if (transition.is_default)
    {
        transition.is_active = true;
    }
    return CoreOk();
}

bool SavedSceneTransitionExists(const DomainSnapshot& snapshot, std::wstring_view transitionId, bool requireActive)
{
    // The id is compared as given, without trimming, so a caller with raw input has to trim it
    // first. An empty list gives false.
    return std::any_of(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                       [&](const SavedSceneTransitionRecord& transition)
                       { return transition.id == transitionId && (!requireActive || transition.is_active); });
}

} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{
namespace
{

// Each setting copied here needs its twin in OverrideFromTransition. One missing here would be
// normalized from the record's default instead of the stored value, and one missing there would be
// lost on the way back.
SavedSceneTransitionRecord TransitionFromOverride(const SceneTransitionOverrideRecord& o)
{
    SavedSceneTransitionRecord t;
    // An override has no id or collection of its own, but the normalizer refuses empty ones, so
    // fixed texts fill both. They are left behind when the settings are copied back.
    t.id = L"scene-transition-override";
    t.collection_id = L"__scene_override";
    t.name = o.transition_name;
    t.is_active = true;
    t.transition_kind = o.transition_kind;
    t.duration_ms = o.transition_settings_duration_ms;
    t.easing = o.transition_easing;
    t.direction = o.transition_direction;
    t.swipe_in = o.transition_swipe_in;
    t.color = o.transition_color;
    t.switch_point = o.transition_switch_point;
    t.luma_wipe_name = o.transition_luma_wipe_name;
    t.luma_custom_image_path = o.transition_luma_custom_image_path;
    t.luma_invert = o.transition_luma_invert;
    t.luma_softness = o.transition_luma_softness;
    t.shader = o.shader;
    t.browser = o.browser;
    t.stinger_path = o.transition_stinger_path;
    t.stinger_detected_duration_ms = o.transition_stinger_detected_duration_ms;
    t.stinger_point_type = o.transition_stinger_point_type;
    t.stinger_point_ms = o.transition_stinger_point_ms;
    t.stinger_point_frame = o.transition_stinger_point_frame;
    t.stinger_track_matte_enabled = o.transition_stinger_track_matte_enabled;
    t.stinger_matte_layout = o.transition_stinger_matte_layout;
    t.stinger_invert_matte_colors = o.transition_stinger_invert_matte_colors;
    t.stinger_audio_monitoring = o.transition_stinger_audio_monitoring;
    t.stinger_fade_audio = o.transition_stinger_fade_audio;
    t.move = o.move;
    return t;
}

// The mirror of TransitionFromOverride. The duration goes to the override's settings duration, and
// fields of the target that are not named here keep their values.
void OverrideFromTransition(const SavedSceneTransitionRecord& t, SceneTransitionOverrideRecord& o)
{
    o.transition_name = t.name;
    o.transition_kind = t.transition_kind;
    o.transition_settings_duration_ms = t.duration_ms;
    o.transition_easing = t.easing;
    o.transition_direction = t.direction;
    o.transition_swipe_in = t.swipe_in;
    o.transition_color = t.color;
    o.transition_switch_point = t.switch_point;
    o.transition_luma_wipe_name = t.luma_wipe_name;
    o.transition_luma_custom_image_path = t.luma_custom_image_path;
    o.transition_luma_invert = t.luma_invert;
    o.transition_luma_softness = t.luma_softness;
    o.shader = t.shader;
    o.browser = t.browser;
    o.transition_stinger_path = t.stinger_path;
    o.transition_stinger_detected_duration_ms = t.stinger_detected_duration_ms;
    o.transition_stinger_point_type = t.stinger_point_type;
    o.transition_stinger_point_ms = t.stinger_point_ms;
    o.transition_stinger_point_frame = t.stinger_point_frame;
    o.transition_stinger_track_matte_enabled = t.stinger_track_matte_enabled;
    o.transition_stinger_matte_layout = t.stinger_matte_layout;
    o.transition_stinger_invert_matte_colors = t.stinger_invert_matte_colors;
    o.transition_stinger_audio_monitoring = t.stinger_audio_monitoring;
    o.transition_stinger_fade_audio = t.stinger_fade_audio;
    o.move = t.move;
}

} // namespace

CoreResult NormalizeSceneTransitionOverride(const SceneTransitionOverrideRecord& stored,
                                            SceneTransitionOverrideRecord& out)
{
    // All work happens on this temporary record, so `out` is untouched when the normalizer
    // refuses. On success `out` is replaced whole, which also means that a field the conversion
    // does not carry ends up with its default.
    SavedSceneTransitionRecord transition = TransitionFromOverride(stored);
    CoreResult normalized = NormalizeSavedSceneTransition(transition);
    if (normalized.Failed())
    {
        return normalized;
    }
    out = SceneOverrideFromSavedTransition(transition);
    return CoreOk();
}

SceneTransitionOverrideRecord SceneOverrideFromSavedTransition(const SavedSceneTransitionRecord& transition)
{
    // Starts from a fresh record and copies the transition as it stands, without checking it; a
    // caller that needs values within the limits must pass a normalized transition.
    SceneTransitionOverrideRecord override;
    OverrideFromTransition(transition, override);
    return override;
}

bool SceneTransitionOverridesEqual(const SceneTransitionOverrideRecord& left,
                                   const SceneTransitionOverrideRecord& right) noexcept
{
    // Compares the values as they are, so both sides should be normalized first: stored durations
    // of 60000 and 70000 differ here although both normalize to 60000 for most kinds.
    return left == right;
}

} // namespace Orvex::Native::Core
