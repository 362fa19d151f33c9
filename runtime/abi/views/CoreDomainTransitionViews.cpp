/*
 * Turns the stored transition data of a domain snapshot into the flat records that the host reads:
 * saved transitions, transition board rules, and auto switchers with their items.
 * BuildCoreDomainTransitionViews walks the model lists and appends one view per record to the
 * owner's vectors. Saved transitions and switcher items both go through FillTransitionSettings,
 * which normalises the stinger, kind, easing and direction codes and nests the shader, browser and
 * move settings. Text views are made while the caller holds a text scope open, so the builder has
 * to run inside one. The finished views point into the owner, which must outlive them.
 */
#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Reinterprets the bits and checks no range: 250 stays 250, while -1 becomes 4294967295. Fields
// that go through this alone therefore hand a negative model value to the host as a very large
// number.
std::uint32_t Unsigned(std::int32_t value) noexcept
{
    return static_cast<std::uint32_t>(value);
}

// Model values outside a listed range read as the range's default; a negative model
// value counts as out of range.
std::uint32_t InRangeOr(std::int32_t value, std::uint32_t first, std::uint32_t last, std::uint32_t fallback) noexcept
{
    // Converting before comparing lets one upper bound reject negatives too. With the range 0 to
    // 9, a stored -1 becomes 4294967295, fails the test against 9 and yields the fallback, even
    // though the lower bound of 0 excludes nothing.
    const std::uint32_t unsignedValue = Unsigned(value);
    return unsignedValue >= first && unsignedValue <= last ? unsignedValue : fallback;
}

// Kinds 1 to 10 pass through; 0, 11 or a negative kind reads as 2. A new model kind above 10 would
// show as 2 until the upper bound here is raised.
std::uint32_t TransitionKindView(std::int32_t kind) noexcept
{
    return InRangeOr(kind, 1, 10, 2);
}

// Shared by two unrelated fields, easing and direction, because both use the same codes. 2, 3 and
// 4 pass and everything else gives 1, so a stored 1 also comes out as 1 by way of the fallback. A
// change made for one field changes the other as well.
std::uint32_t EasingOrDirectionView(std::int32_t value) noexcept
{
    return InRangeOr(value, 2, 4, 1);
}

// Two results are possible: 2 stays 2, and any other stored value, such as 0 or 7, becomes 1.
std::uint32_t StingerPointTypeView(std::int32_t value) noexcept
{
    return value == 2 ? 2u : 1u;
}

// The accepted codes have a gap, so they are listed one by one instead of going through InRangeOr:
// 1, 2 and 4 pass, while 3 gives 0 just as 5 or -1 does.
std::uint32_t StingerMatteLayoutView(std::int32_t value) noexcept
{
    return value == 1 || value == 2 || value == 4 ? Unsigned(value) : 0u;
}

// 1 and 2 pass and the rest fall to 0. Unlike the point type above, the fallback is a value of its
// own, so the host can tell it from both accepted codes.
std::uint32_t StingerAudioMonitoringView(std::int32_t value) noexcept
{
    return value == 1 || value == 2 ? Unsigned(value) : 0u;
}

// Builds the shader block by value, to be nested in a transition view. Its colours are text
// pointers, not the text views used by the enclosing record, so the two kinds of text field can't
// be exchanged.
OrvexRuntimeCoreShaderTransitionSettings ShaderView(const Core::ShaderTransitionSettingsRecord& shader)
{
    OrvexRuntimeCoreShaderTransitionSettings view{};
    // The preset is not range checked: a stored 99 reaches the host as 99. The numeric settings
    // below are also passed on as stored, without clamping.
    view.preset = Unsigned(shader.shader_preset);
    view.swapReflection = shader.shader_swap_reflection;
    view.swapPerspective = shader.shader_swap_perspective;
    view.swapDepth = shader.shader_swap_depth;
    view.diffuseSamples = shader.shader_diffuse_samples;
    view.swapBackgroundColor = MakeTextPointer(shader.shader_swap_background_color, true);
    view.pageColor = MakeTextPointer(shader.shader_page_color, true);
    view.pageTransparency = shader.shader_page_transparency;
    view.pixelPower = shader.shader_pixel_power;
    view.pixelCenterX = shader.shader_pixel_center_x;
    view.pixelCenterY = shader.shader_pixel_center_y;
    view.zoomStrength = shader.shader_zoom_strength;
    return view;
}

// Builds the browser block by value. Its coded fields are handed out raw, in contrast to the
// stinger fields of the same transition, which are normalised by the helpers above.
OrvexRuntimeCoreBrowserTransitionSettings BrowserView(const Core::BrowserTransitionSettingsRecord& browser)
{
    OrvexRuntimeCoreBrowserTransitionSettings view{};
    view.localFile = Flag(browser.local_file);
    view.url = MakeTextPointer(browser.url, true);
    view.localFilePath = MakeTextPointer(browser.local_file_path, true);
    view.customCss = MakeTextPointer(browser.custom_css, true);
    view.useCustomFrameRate = Flag(browser.use_custom_frame_rate);
    view.frameRate = Unsigned(browser.frame_rate);
    view.shutdownWhenNotVisible = Flag(browser.shutdown_when_not_visible);
    view.refreshWhenSceneBecomesActive = Flag(browser.refresh_when_scene_becomes_active);
    view.pagePermissionLevel = Unsigned(browser.page_permission_level);
    view.controlAudioViaMixer = Flag(browser.control_audio_via_mixer);
    view.trackMatteEnabled = Flag(browser.track_matte_enabled);
    // No mapping is applied here: a stored layout of 3 stays 3, whereas StingerMatteLayoutView
    // would turn it into 0. The point type, fade style and monitoring codes below follow the same
    // rule.
    view.matteLayout = Unsigned(browser.matte_layout);
    view.invertMatteColors = Flag(browser.invert_matte_colors);
    view.transitionPointType = Unsigned(browser.transition_point_type);
    view.transitionPointPercent = browser.transition_point_percent;
    // A negative time wraps to a large unsigned value, as Unsigned only changes the type.
    view.transitionPointMs = Unsigned(browser.transition_point_ms);
    view.audioFadeStyle = Unsigned(browser.audio_fade_style);
    view.audioVolumePercent = browser.audio_volume_percent;
    view.audioMonitoring = Unsigned(browser.audio_monitoring);
    return view;
}

// The settings both a saved transition and a switcher item carry, from the transition
// kind on; the two records name the same model fields differently.
struct TransitionSettingsSource
{
    // Both callers fill this struct by position, so the order of the fields is part of the
    // contract. Inserting or moving one means changing both braced lists. Neighbouring fields of
    // the same type, such as easing and direction, can be swapped without the compiler objecting.
    std::int32_t kind;
    std::int32_t durationMs;
    std::int32_t easing;
    std::int32_t direction;
    bool swipeIn;
    // Texts and nested records are held by reference, which avoids copying them for each
    // transition. The source is only meant to live for one FillTransitionSettings call, while the
    // model record it was built from still exists.
    const std::wstring& color;
    double switchPoint;
    const std::wstring& lumaWipeName;
    const std::wstring& lumaCustomImagePath;
    bool lumaInvert;
    double lumaSoftness;
    const Core::ShaderTransitionSettingsRecord& shader;
    const Core::BrowserTransitionSettingsRecord& browser;
    const std::wstring& stingerPath;
    std::int32_t stingerDetectedDurationMs;
    // The stinger codes are carried here as stored; they are normalised when
    // FillTransitionSettings writes them to the view.
    std::int32_t stingerPointType;
    std::int32_t stingerPointMs;
    std::int32_t stingerPointFrame;
    bool stingerTrackMatteEnabled;
    std::int32_t stingerMatteLayout;
    bool stingerInvertMatteColors;
    std::int32_t stingerAudioMonitoring;
    bool stingerFadeAudio;
    const Core::MoveTransitionSettingsRecord& move;
};

// A template because the two targets, the saved transition view and the transition nested in a
// switcher item, are different types that share these field names. It writes the common settings
// only; size, name and ids are left to the caller. A field added here must exist in both target
// types.
template <typename View> void FillTransitionSettings(const TransitionSettingsSource& source, View& view)
{
    view.transitionKind = TransitionKindView(source.kind);
    // Durations aren't clamped: 300 stays 300, but -1 would be handed out as 4294967295. The other
    // millisecond and frame fields in this function behave the same.
    view.durationMilliseconds = Unsigned(source.durationMs);
    view.easing = EasingOrDirectionView(source.easing);
    view.direction = EasingOrDirectionView(source.direction);
    view.swipeIn = Flag(source.swipeIn);
    view.color = MakeTextView(source.color);
    view.switchPoint = source.switchPoint;
    view.lumaWipeName = MakeTextView(source.lumaWipeName);
    view.lumaCustomImagePath = MakeTextView(source.lumaCustomImagePath);
    view.lumaInvert = Flag(source.lumaInvert);
    view.lumaSoftness = source.lumaSoftness;
    // The nested blocks are built whole and assigned by value, so they live inside the view and
    // need no storage in the owner.
    view.shaderSettings = ShaderView(source.shader);
    view.browserSettings = BrowserView(source.browser);
    view.stingerPath = MakeTextView(source.stingerPath);
    view.stingerDetectedDurationMilliseconds = Unsigned(source.stingerDetectedDurationMs);
    view.stingerPointType = StingerPointTypeView(source.stingerPointType);
    view.stingerPointMilliseconds = Unsigned(source.stingerPointMs);
    view.stingerPointFrame = Unsigned(source.stingerPointFrame);
    view.stingerTrackMatteEnabled = Flag(source.stingerTrackMatteEnabled);
    view.stingerMatteLayout = StingerMatteLayoutView(source.stingerMatteLayout);
    view.stingerInvertMatteColors = Flag(source.stingerInvertMatteColors);
    view.stingerAudioMonitoring = StingerAudioMonitoringView(source.stingerAudioMonitoring);
    view.stingerFadeAudio = Flag(source.stingerFadeAudio);
    // The move block sets its own size field, so assigning it leaves nothing more to fill in here.
    view.moveSettings = ToRuntimeMoveTransitionSettings(source.move);
}

// Writes the identity and quick transition fields itself and leaves the shared settings to
// FillTransitionSettings, so a saved transition and a switcher item normalise their codes alike.
OrvexRuntimeCoreSavedSceneTransitionView SavedTransitionView(const Core::SavedSceneTransitionRecord& saved)
{
    OrvexRuntimeCoreSavedSceneTransitionView view{};
    // The record starts zeroed and states its own byte size, so a field left unassigned reads as
    // zero or null.
    view.size = sizeof(view);
    view.id = MakeTextView(saved.id);
    view.collectionId = MakeTextView(saved.collection_id);
    view.name = MakeTextView(saved.name);
    view.isActive = Flag(saved.is_active);
    view.isDefault = Flag(saved.is_default);
    view.isQuickTransition = Flag(saved.is_quick_transition);
    // Kept apart from the normal duration, which is passed as the second value of the list below;
    // neither replaces the other, whatever isQuickTransition says.
    view.quickDurationMilliseconds = Unsigned(saved.quick_duration_ms);
    // The values must follow the field order of TransitionSettingsSource exactly. The temporary
    // holds references into the saved record and lasts until the call returns, which is as long as
    // they are needed.
    FillTransitionSettings({saved.transition_kind,
                            saved.duration_ms,
                            saved.easing,
                            saved.direction,
                            saved.swipe_in,
                            saved.color,
                            saved.switch_point,
                            saved.luma_wipe_name,
                            saved.luma_custom_image_path,
                            saved.luma_invert,
                            saved.luma_softness,
                            saved.shader,
                            saved.browser,
                            saved.stinger_path,
                            saved.stinger_detected_duration_ms,
                            saved.stinger_point_type,
                            saved.stinger_point_ms,
                            saved.stinger_point_frame,
                            saved.stinger_track_matte_enabled,
                            saved.stinger_matte_layout,
                            saved.stinger_invert_matte_colors,
                            saved.stinger_audio_monitoring,
                            saved.stinger_fade_audio,
                            saved.move},
                           view);
    return view;
}

// Builds one item with its transition override nested by value. The override's texts, shader,
// browser and move settings come from the item's own record, not from a saved transition.
OrvexRuntimeCoreAutoSwitcherItemView SwitcherItemView(const Core::AutoSwitcherItemRecord& item)
{
    OrvexRuntimeCoreAutoSwitcherItemView view{};
    view.size = sizeof(view);
    view.id = MakeTextView(item.id);
    view.autoSwitcherId = MakeTextView(item.auto_switcher_id);
    view.sceneId = MakeTextView(item.scene_id);
    view.displayOrder = item.display_order;
    view.enabled = Flag(item.is_enabled);
    view.startingPositionEnabled = Flag(item.starting_position_enabled);
    view.startingPositionMilliseconds = Unsigned(item.starting_position_ms);
    view.durationMilliseconds = Unsigned(item.duration_ms);
    // The item has its own transition duration, separate from the one inside the override, which
    // goes to view.transition below. Both are handed out and neither is derived from the other.
    view.transitionDurationMilliseconds = Unsigned(item.transition_duration_ms);
    const Core::SceneTransitionOverrideRecord& t = item.transition;
    // The nested transition is a record with its own size field. FillTransitionSettings doesn't
    // set it, so without this line it would stay 0 from the zero initialisation.
    view.transition.size = sizeof(view.transition);
    view.transition.name = MakeTextView(t.transition_name);
    // Same field order as in SavedTransitionView, but read from the prefixed names of the override
    // record. The duration in second place is the settings duration, not the item's transition
    // duration.
    FillTransitionSettings({t.transition_kind,
                            t.transition_settings_duration_ms,
                            t.transition_easing,
                            t.transition_direction,
                            t.transition_swipe_in,
                            t.transition_color,
                            t.transition_switch_point,
                            t.transition_luma_wipe_name,
                            t.transition_luma_custom_image_path,
                            t.transition_luma_invert,
                            t.transition_luma_softness,
                            t.shader,
                            t.browser,
                            t.transition_stinger_path,
                            t.transition_stinger_detected_duration_ms,
                            t.transition_stinger_point_type,
                            t.transition_stinger_point_ms,
                            t.transition_stinger_point_frame,
                            t.transition_stinger_track_matte_enabled,
                            t.transition_stinger_matte_layout,
                            t.transition_stinger_invert_matte_colors,
                            t.transition_stinger_audio_monitoring,
                            t.transition_stinger_fade_audio,
                            t.move},
                           view.transition);
    // The model counts display types from 0, the interface from 1.
    view.displayType = item.display_type >= 0 && item.display_type <= 3 ? Unsigned(item.display_type) + 1 : 1u;
    return view;
}

} // namespace

// Defined outside the unnamed namespace, so other source files can use it as well as
// FillTransitionSettings. It makes no text views and therefore doesn't depend on an open text
// scope.
OrvexRuntimeCoreMoveTransitionSettings ToRuntimeMoveTransitionSettings(const Core::MoveTransitionSettingsRecord& move)
{
    OrvexRuntimeCoreMoveTransitionSettings view{};
    view.size = sizeof(view);
    view.switchPointPercent = move.move_switch_point_percent;
    // 0 lies outside the accepted range of 1 to 3 and is also the fallback, so a stored 0, 4 or -1
    // reads as 0.
    view.matchedEasing = InRangeOr(move.move_matched_easing, 1, 3, 0);
    view.appearingEasing = InRangeOr(move.move_appearing_easing, 1, 3, 0);
    view.disappearingEasing = InRangeOr(move.move_disappearing_easing, 1, 3, 0);
    // Here 0 is a valid code and the fallback is 1: a stored 0 stays 0, while 10 or -1 becomes 1.
    view.matchedEasingFunction = InRangeOr(move.move_matched_easing_function, 0, 9, 1);
    view.appearingEasingFunction = InRangeOr(move.move_appearing_easing_function, 0, 9, 1);
    view.disappearingEasingFunction = InRangeOr(move.move_disappearing_easing_function, 0, 9, 1);
    // Codes 0 to 4 pass and others become 3, which is itself a valid code. The host can't tell a
    // stored 3 from a replaced value.
    view.matchedTransitionType = InRangeOr(move.move_matched_transition_type, 0, 4, 3);
    view.appearingTransitionType = InRangeOr(move.move_appearing_transition_type, 0, 4, 3);
    view.disappearingTransitionType = InRangeOr(move.move_disappearing_transition_type, 0, 4, 3);
    // Sixteen codes, 0 to 15, pass; a stored 16 becomes 1. The custom coordinates below are copied
    // whatever the position is.
    view.appearingPosition = InRangeOr(move.move_appearing_position, 0, 15, 1);
    view.disappearingPosition = InRangeOr(move.move_disappearing_position, 0, 15, 1);
    view.appearingCustomX = move.move_appearing_custom_x;
    view.appearingCustomY = move.move_appearing_custom_y;
    view.disappearingCustomX = move.move_disappearing_custom_x;
    view.disappearingCustomY = move.move_disappearing_custom_y;
    // Listing only 0 and 1 is enough, since the fallback gives 2 for a stored 2 as well as for
    // values out of range. The result is therefore 0, 1 or 2.
    view.scaleType = InRangeOr(move.move_scale_type, 0, 1, 2);
    view.matchByNameContains = Flag(move.move_match_by_name_contains);
    view.matchByNameWithoutTrailingNumbers = Flag(move.move_match_by_name_without_trailing_numbers);
    view.matchByNameWithoutLastWord = Flag(move.move_match_by_name_without_last_word);
    view.matchedCurve = move.move_matched_curve;
    view.appearingCurve = move.move_appearing_curve;
    view.disappearingCurve = move.move_disappearing_curve;
    view.appearingZoomPercent = move.move_appearing_zoom_percent;
    view.disappearingZoomPercent = move.move_disappearing_zoom_percent;
    view.appearingDelayPercent = move.move_appearing_delay_percent;
    view.disappearingDelayPercent = move.move_disappearing_delay_percent;
    return view;
}

// Reads the domain without a null check, so the owner's source must already be loaded. It appends
// to the owner's vectors and doesn't clear them, so a second run on the same owner would duplicate
// the entries.
void BuildCoreDomainTransitionViews(OwnedCoreDomainSnapshot& owner)
{
    const Core::DomainSnapshot& domain = *owner.source.domain;
    // The final length is known, so one allocation is enough for the loop. The host's pointer to
    // this list is taken later, by PopulateCoreDomainSnapshot, once it has stopped growing.
    owner.savedSceneTransitions.reserve(domain.saved_scene_transitions.size());
    for (const Core::SavedSceneTransitionRecord& saved : domain.saved_scene_transitions)
    {
        owner.savedSceneTransitions.push_back(SavedTransitionView(saved));
    }
    owner.transitionBoardRules.reserve(domain.transition_board_rules.size());
    for (const Core::TransitionBoardRuleRecord& rule : domain.transition_board_rules)
    {
        // A rule refers to its scenes and transition by id text alone. The ids aren't looked up
        // here, so one that matches nothing is passed on as it is.
        OrvexRuntimeCoreTransitionBoardRuleView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(rule.id);
        view.collectionId = MakeTextView(rule.collection_id);
        view.fromSceneId = MakeTextView(rule.from_scene_id);
        view.toSceneId = MakeTextView(rule.to_scene_id);
        view.transitionId = MakeTextView(rule.transition_id);
        view.durationMilliseconds = Unsigned(rule.duration_ms);
        owner.transitionBoardRules.push_back(view);
    }
    owner.autoSwitchers.reserve(domain.auto_switchers.size());
    // Item lists are stored beside the switchers, one per switcher and in the same order: the
    // items of autoSwitchers[2] are in autoSwitcherItems[2].
    owner.autoSwitcherItems.reserve(domain.auto_switchers.size());
    for (const Core::AutoSwitcherRecord& switcher : domain.auto_switchers)
    {
        // A list is added even for a switcher without items, which keeps the two vectors in step.
        // The reference is used within this pass only, before the outer vector grows again.
        std::vector<OrvexRuntimeCoreAutoSwitcherItemView>& items = owner.autoSwitcherItems.emplace_back();
        items.reserve(switcher.items.size());
        for (const Core::AutoSwitcherItemRecord& item : switcher.items)
        {
            items.push_back(SwitcherItemView(item));
        }
        OrvexRuntimeCoreAutoSwitcherView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(switcher.id);
        view.collectionId = MakeTextView(switcher.collection_id);
        view.name = MakeTextView(switcher.name);
        view.loop = Flag(switcher.loop);
        view.startFromSelected = Flag(switcher.start_from_selected);
        view.clearOverlay = Flag(switcher.clear_overlay);
        view.clearUnderlay = Flag(switcher.clear_underlay);
        view.runTrigger = Unsigned(switcher.run_trigger);
        // The address is taken after the last push_back, because growth of the list could move its
        // elements. With no items the host gets null and a count of 0. The list must not be
        // changed from here on.
        view.items = items.empty() ? nullptr : items.data();
        view.itemCount = items.size();
        owner.autoSwitchers.push_back(view);
    }
}

} // namespace Orvex::Native::Runtime
