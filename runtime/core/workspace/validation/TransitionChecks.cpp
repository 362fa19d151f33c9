/*
 * Checks the saved scene transitions of a workspace snapshot in two steps and reports the first
 * broken rule as a RuleFailure, or nullopt when all hold. The presence step counts transitions and
 * defaults per collection. The second step passes each record through CheckTransitionDetails and
 * then looks for duplicate ids and names across records. Nothing is repaired here: settings are
 * normalized on a copy, and a record that differs from its normalized form is rejected. The
 * snapshot is only read, and the two steps hand nothing to each other through the context.
 */
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace Orvex::Native::Core::Validation
{
namespace
{

// Both bounds are inclusive, so 0.01 and 0.99 pass for a switch point. NaN and the infinities fail
// through isfinite.
bool InRange(double value, double low, double high) noexcept
{
    return std::isfinite(value) && value >= low && value <= high;
}

// Compares field by field with ==, so 0.0 equals -0.0, while a NaN in a floating-point field
// differs even from itself and makes the record fail. A field added to the Move settings must be
// added here too, or a value that normalizing changes would pass unnoticed.
bool MoveSettingsNumericallyEqual(const MoveTransitionSettingsRecord& a, const MoveTransitionSettingsRecord& b)
{
    return a.move_switch_point_percent == b.move_switch_point_percent &&
           a.move_matched_easing == b.move_matched_easing && a.move_appearing_easing == b.move_appearing_easing &&
           a.move_disappearing_easing == b.move_disappearing_easing &&
           a.move_matched_easing_function == b.move_matched_easing_function &&
           a.move_appearing_easing_function == b.move_appearing_easing_function &&
           a.move_disappearing_easing_function == b.move_disappearing_easing_function &&
           a.move_matched_transition_type == b.move_matched_transition_type &&
           a.move_appearing_transition_type == b.move_appearing_transition_type &&
           a.move_disappearing_transition_type == b.move_disappearing_transition_type &&
           a.move_appearing_position == b.move_appearing_position &&
           a.move_disappearing_position == b.move_disappearing_position &&
           a.move_appearing_custom_x == b.move_appearing_custom_x &&
           a.move_appearing_custom_y == b.move_appearing_custom_y &&
           a.move_disappearing_custom_x == b.move_disappearing_custom_x &&
           a.move_disappearing_custom_y == b.move_disappearing_custom_y && a.move_scale_type == b.move_scale_type &&
           a.move_matched_curve == b.move_matched_curve && a.move_appearing_curve == b.move_appearing_curve &&
           a.move_disappearing_curve == b.move_disappearing_curve &&
           a.move_appearing_zoom_percent == b.move_appearing_zoom_percent &&
           a.move_disappearing_zoom_percent == b.move_disappearing_zoom_percent &&
           a.move_appearing_delay_percent == b.move_appearing_delay_percent &&
           a.move_disappearing_delay_percent == b.move_disappearing_delay_percent;
}

// Normalizes a copy and compares it with the stored settings, then applies the length limits,
// which count characters of the stored strings. These rules hold for every transition kind; only
// the need for a page to show depends on the kind.
bool BrowserSettingsNormalized(const SavedSceneTransitionRecord& transition)
{
    const BrowserTransitionSettingsRecord& browser = transition.browser;
    BrowserTransitionSettingsRecord normalized = browser;
    NormalizeBrowserTransitionSettings(normalized);
    if (!BrowserTransitionSettingsEqual(normalized, browser) || browser.url.size() > 4096 || browser.local_file_path.size() > 32768 ||
        browser.custom_css.size() > 1048576)
    {
        return false;
    }
    if (transition.transition_kind == TransitionKindValue(SceneTransitionKind::Browser))
    {
        // The local_file flag picks which source must be filled. With the flag set, an empty path
        // fails even if a URL is stored, and the other way round.
        return browser.local_file ? !browser.local_file_path.empty() : !browser.url.empty();
    }
    return true;
}

// Puts the transition's id in the detail, so the id itself has to be checked before this helper is
// of use.
RuleFailure TransitionFailure(const wchar_t* message, const SavedSceneTransitionRecord& transition)
{
    return Plain(CoreErrorCode::InvalidState, message, transition.id);
}

// Checks one record on its own, from its identity to its settings, and stops at the first broken
// rule. Settings are checked whatever the kind, so a record must also keep valid Luma, Stinger and
// Move values that its kind may not use.
RuleOutcome CheckTransitionDetails(const DomainSnapshot& snapshot, const SavedSceneTransitionRecord& transition)
{
    // The failure carries no detail here, because the id that would name the record is the broken
    // value.
    if (!IsNonEmptyNormalized(transition.id))
    {
        return Plain(CoreErrorCode::InvalidState, L"Core saved scene transition id must be non-empty and normalized.");
    }
    // The only rule here that answers NotFound; its detail is the missing collection's id, not the
    // transition's.
    if (!CollectionExists(snapshot, transition.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core saved scene transition references a missing collection.",
                     transition.collection_id);
    }
    if (!IsNonEmptyNormalized(transition.name))
    {
        return TransitionFailure(L"Core saved scene transition name must be non-empty and normalized.", transition);
    }
    const std::int32_t kind = transition.transition_kind;
    // The kind has to be known to be valid first, as both duration rules below pass it to their
    // normalizers.
    if (kind < 1 || kind > 10)
    {
        return TransitionFailure(L"Core saved scene transition kind is not approved.", transition);
    }
    if (transition.easing < 1 || transition.easing > 4)
    {
        return TransitionFailure(L"Core saved scene transition easing is not approved.", transition);
    }
    // A stored value is accepted only if normalizing leaves it as it is. The limits thus live in
    // the normalizer alone and may differ by kind.
    if (transition.duration_ms != NormalizedSceneTransitionDuration(kind, transition.duration_ms))
    {
        return TransitionFailure(L"Core saved scene transition duration is not normalized.", transition);
    }
    // The expected value also depends on the quick flag and on the main duration, which the rule
    // above has already accepted. Changing the main duration can therefore make a stored quick
    // duration invalid.
    if (transition.quick_duration_ms != NormalizedQuickTransitionDuration(kind, transition.is_quick_transition,
                                                                          transition.quick_duration_ms,
                                                                          transition.duration_ms))
    {
        return TransitionFailure(L"Core saved scene transition quick duration is not normalized.", transition);
    }
    if (transition.direction < 1 || transition.direction > 4)
    {
        return TransitionFailure(L"Core saved scene transition direction is not approved.", transition);
    }
    if (transition.color != NormalizeBrandColor(transition.color, kDefaultTransitionColor))
    {
        return TransitionFailure(L"Core saved scene transition color is not normalized.", transition);
    }
    if (!InRange(transition.switch_point, 0.01, 0.99))
    {
        return TransitionFailure(L"Core saved scene transition switch point is out of range.", transition);
    }
    if (!IsNonEmptyNormalized(transition.luma_wipe_name))
    {
        return TransitionFailure(L"Core saved scene transition Luma Wipe name must be normalized.", transition);
    }
    // Only surrounding whitespace is refused; an empty path passes, unlike the Luma Wipe name
    // above.
    if (TrimWhitespaceView(transition.luma_custom_image_path) != transition.luma_custom_image_path)
    {
        return TransitionFailure(L"Core saved scene transition custom Luma image path must be normalized.", transition);
    }
    if (!InRange(transition.luma_softness, 0.0, 1.0))
    {
        return TransitionFailure(L"Core saved scene transition Luma softness is out of range.", transition);
    }
    ShaderTransitionSettingsRecord shader = transition.shader;
    NormalizeShaderTransitionSettings(shader);
    if (!ShaderTransitionSettingsEqual(shader, transition.shader))
    {
        return TransitionFailure(L"Core saved scene shader transition settings are not normalized.", transition);
    }
    if (!BrowserSettingsNormalized(transition))
    {
        return TransitionFailure(L"Core saved Browser Transition settings are not normalized.", transition);
    }
    if (TrimWhitespaceView(transition.stinger_path) != transition.stinger_path)
    {
        return TransitionFailure(L"Core saved scene transition stinger path must be normalized.", transition);
    }
    // The cast turns a negative number into a very large one, -1 into 4294967295, so one
    // comparison enforces the range 0 to 600000, which is ten minutes. The two Stinger point rules
    // below use the same cast with a limit of 120000.
    if (static_cast<std::uint32_t>(transition.stinger_detected_duration_ms) > 600000)
    {
        return TransitionFailure(L"Core saved scene transition detected Stinger duration is out of range.", transition);
    }
    if (transition.stinger_point_type != 1 && transition.stinger_point_type != 2)
    {
        return TransitionFailure(L"Core saved scene transition Stinger point type is not approved.", transition);
    }
    if (static_cast<std::uint32_t>(transition.stinger_point_ms) > 120000)
    {
        return TransitionFailure(L"Core saved scene transition Stinger point time is out of range.", transition);
    }
    if (static_cast<std::uint32_t>(transition.stinger_point_frame) > 120000)
    {
        return TransitionFailure(L"Core saved scene transition Stinger point frame is out of range.", transition);
    }
    const std::int32_t layout = transition.stinger_matte_layout;
    // The accepted layouts are not a continuous range: 3 is refused although 4 is allowed, so a
    // plain low and high test would not do.
    if (!(layout == 0 || layout == 1 || layout == 2 || layout == 4))
    {
        return TransitionFailure(L"Core saved scene transition Stinger matte layout is not approved.", transition);
    }
    // Turning the track matte off requires layout 0 and no inverted colors, so no leftover matte
    // choice stays in the record.
    if (!transition.stinger_track_matte_enabled && (layout != 0 || transition.stinger_invert_matte_colors))
    {
        return TransitionFailure(
            L"Core saved scene transition disabled Stinger track matte must not retain matte settings.", transition);
    }
    // Accepts 0, 1 and 2; a negative value wraps to a large one and fails.
    if (static_cast<std::uint32_t>(transition.stinger_audio_monitoring) > 2)
    {
        return TransitionFailure(L"Core saved scene transition Stinger audio monitoring is not approved.", transition);
    }
    MoveTransitionSettingsRecord move = transition.move;
    NormalizeMoveTransitionSettings(move);
    if (!MoveSettingsNumericallyEqual(move, transition.move))
    {
        return TransitionFailure(L"Core saved scene transition Move settings must be normalized.", transition);
    }
    // Together with the presence step, which demands one default per collection, this gives each
    // collection a default that is active.
    if (transition.is_default && !transition.is_active)
    {
        return TransitionFailure(L"Core default saved scene transition must be active.", transition);
    }
    return std::nullopt;
}

} // namespace

// Scans all transitions once for each collection. A transition that names an unknown collection is
// not counted anywhere and does not fail here; CheckTransitionDetails finds it.
RuleOutcome CheckSavedSceneTransitionPresence(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    // An empty list fails even when the snapshot has no collections, a case the loop below would
    // let through.
    if (snapshot.saved_scene_transitions.empty())
    {
        return Plain(CoreErrorCode::InvalidState, L"Core domain requires native saved scene transitions.");
    }
    for (const CollectionRecord& collection : snapshot.collections)
    {
        std::size_t count = 0;
        std::size_t defaults = 0;
        for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
        {
            if (transition.collection_id == collection.id)
            {
                ++count;
                defaults += transition.is_default ? 1 : 0;
            }
        }
        // Tested before the default count, since a collection without transitions also has zero
        // defaults and would otherwise get the less exact message.
        if (count == 0)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core collection requires native saved scene transitions.",
                         collection.id);
        }
        // Fails for no default as well as for two or more.
        if (defaults != 1)
        {
            return Plain(CoreErrorCode::InvalidState,
                         L"Core collection requires exactly one default saved scene transition.", collection.id);
        }
    }
    return std::nullopt;
}

// Each record must pass its own checks before it is compared with the ones before it, so the sets
// hold only values from accepted records. With duplicates, the later record is the one reported.
RuleOutcome CheckSavedSceneTransitions(ValidationContext& context)
{
    // Ids must be unique over the whole snapshot, not just within a collection, and are compared
    // with case.
    std::set<std::wstring> ids;
    // The key is collection, kind and lower-cased name. "Fade" and "fade" collide within one
    // collection and kind, but the same name may be used again for another kind or in another
    // collection.
    std::set<std::tuple<std::wstring, std::int32_t, std::wstring>> names;
    for (const SavedSceneTransitionRecord& transition : context.snapshot.saved_scene_transitions)
    {
        if (RuleOutcome failure = CheckTransitionDetails(context.snapshot, transition))
        {
            return failure;
        }
        if (!ids.insert(transition.id).second)
        {
            return TransitionFailure(L"Core saved scene transition id is duplicated.", transition);
        }
        if (!names.emplace(transition.collection_id, transition.transition_kind, LowerCaseText(transition.name)).second)
        {
            return Plain(CoreErrorCode::InvalidState,
                         L"Core saved scene transition name is duplicated for its collection and kind.",
                         transition.name);
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
