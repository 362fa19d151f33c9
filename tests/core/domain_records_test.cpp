/*
 * Pins the values that domain records hold when default-constructed, by building them empty and
 * comparing their members with literals. Other checks change one member and expect the record to
 * differ from an untouched one, which shows that the member takes part in equality. A few tests go
 * further and cover the stored text of the scene stages, self-assignment, and moving a record with
 * its list. The tests share no state, so they can run in any order, but a changed default has to
 * be changed here too.
 */
#include "runtime/core/domain/DomainSnapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

TEST(DomainRecordDefaultsTest, CollectionStartsAsAProWorkspaceWithItsSeeds)
{
    const CollectionRecord collection;
    EXPECT_EQ(collection.brand_font, L"Arial");
    EXPECT_EQ(collection.host_name, L"Host");
    EXPECT_EQ(collection.functionality_level, 2);
    EXPECT_TRUE(collection.auto_assign_monitoring_channel);
    EXPECT_TRUE(collection.show_scene_preview);
    EXPECT_TRUE(collection.show_source_preview);
    EXPECT_FALSE(collection.show_scene_hover_preview);
    EXPECT_TRUE(collection.transition_board_enabled);
    EXPECT_EQ(collection.instant_replay_maximum_seconds, 15);
    EXPECT_EQ(collection.transition_duration_seed_ms, 300u);
    EXPECT_EQ(collection.brand_primary_color, L"#FF0000");
    EXPECT_EQ(collection.brand_secondary_color, L"#0000FF");
    EXPECT_EQ(collection.brand_primary_text_color, L"#FFFFFF");
    EXPECT_EQ(collection.brand_secondary_text_color, L"#FFFFFF");
    // A new collection is not the active one; code that wants it active has to set the flag.
    EXPECT_FALSE(collection.is_active);

    // Each temporary is a fresh default record, used for one check and then dropped.
    EXPECT_EQ(DynamicSourceGroupRecord{}.name, L"Default");
    EXPECT_EQ(DynamicSourceGroupRecord{}.behavior, 0);
    EXPECT_EQ(CustomLayoutPresetRecord{}.kind, 2);
    EXPECT_EQ(CustomLayoutPresetRecord{}.layout_type, 5);
}

TEST(DomainRecordDefaultsTest, CollectionComparesItsProfilePartToo)
{
    CollectionRecord left;
    CollectionRecord right;
    // The flag is false by default, so setting it makes the only difference between the two.
    right.use_glass_blur = true;
    EXPECT_NE(left, right);
    // Copying left back clears the blur flag. Without this step the second check would pass even
    // if the duration were not compared.
    right = left;
    right.transition_duration_seed_ms = 301;
    EXPECT_NE(left, right);
}

TEST(DomainRecordDefaultsTest, NormalUserSceneStagesRoundTripThroughTheirStoredValue)
{
    // A row gives the stored text, the three flags expected after applying it, and the text
    // expected when saving again. The stages build on each other: text 2 turns on stages 1 and 2
    // but not 3. Empty text and 4 are outside the range, so they clear all three flags and are
    // saved back as 0, not as they were read.
    struct Case
    {
        const wchar_t* stored;
        bool stage1;
        bool stage2;
        bool stage3;
        const wchar_t* savedBack;
    };
    const Case cases[] = {
        {L"0", false, false, false, L"0"}, {L"1", true, false, false, L"1"}, {L"2", true, true, false, L"2"},
        {L"3", true, true, true, L"3"},    {L"", false, false, false, L"0"}, {L"4", false, false, false, L"0"},
    };
    for (const Case& item : cases)
    {
        CollectionRecord collection;
        // Stage 3 is switched on beforehand so that applying the text has to clear it. For text 1,
        // code that only turned flags on would leave stages 1 and 3 set.
        collection.normal_user_scenes_stage3 = true;
        ApplyNormalUserScenesStageText(item.stored, collection);
        EXPECT_EQ(collection.normal_user_scenes_stage1, item.stage1) << item.stored;
        EXPECT_EQ(collection.normal_user_scenes_stage2, item.stage2) << item.stored;
        EXPECT_EQ(collection.normal_user_scenes_stage3, item.stage3) << item.stored;
        // Saving works from the flags that were just applied, so this closes the round trip from
        // text to flags to text.
        EXPECT_EQ(NormalUserScenesStageText(collection), item.savedBack) << item.stored;
    }
}

TEST(DomainRecordDefaultsTest, LayoutIsAnHdCanvasWithTheDefaultPresets)
{
    const LayoutRecord layout;
    EXPECT_EQ(layout.layout_type, 1);
    EXPECT_EQ(layout.width, 1920u);
    EXPECT_EQ(layout.height, 1080u);
    EXPECT_EQ(layout.frame_rate_num, 30);
    EXPECT_EQ(layout.frame_rate_den, 1);
    EXPECT_EQ(layout.video_preset_id, L"video-layout-hd30");
    EXPECT_EQ(layout.audio_preset_id, L"audio-default-aac-48khz-stereo-160k");
    EXPECT_EQ(layout.codec_profile_id, L"codec-h264-aac-live");
    EXPECT_EQ(layout.video_color_profile_id, L"video-color-sdr-rec709-limited");
    EXPECT_EQ(layout.resize_policy_id, L"resize-policy-stretch");
    // The cast picks out the render settings part that the layout inherits, so that it can be
    // compared with default settings on its own.
    EXPECT_EQ(static_cast<const DirectRenderSettings&>(layout), DirectRenderSettings{});
    EXPECT_EQ(layout.sections, 0u);

    LayoutRecord direct;
    // Only the section value changes, and the layouts differ although their render settings are
    // still the same.
    direct.sections = kDirectRenderAudioSection;
    EXPECT_NE(direct, layout);
    LayoutRecord destinations;
    // Both layouts name the same two profiles in a different order. The list is compared position
    // by position, so they are not equal.
    destinations.destination_profile_ids = {L"outp_b", L"outp_a"};
    LayoutRecord swapped;
    swapped.destination_profile_ids = {L"outp_a", L"outp_b"};
    EXPECT_NE(destinations, swapped);
}

TEST(DomainRecordDefaultsTest, OutputProfileHasExactlyOneMasterTrack)
{
    const OutputProfileRecord output;
    // The size is asserted, which stops the test on failure, because calling front on an empty
    // list is undefined.
    ASSERT_EQ(output.audio_tracks.size(), 1u);
    const AudioTrackRouteRecord& track = output.audio_tracks.front();
    EXPECT_EQ(track.track_number, 1);
    EXPECT_EQ(track.name, L"Track 1");
    EXPECT_EQ(track.assignment_kind, 1);
    EXPECT_EQ(track.assignment_id, L"master");
    EXPECT_EQ(track.assignment_display_name, L"Master");
    EXPECT_EQ(track.delay_ms, 0);

    EXPECT_EQ(output.kind, 1);
    EXPECT_EQ(output.feed_kind, 1);
    EXPECT_EQ(output.render_settings_mode, 0);
    EXPECT_EQ(output.render_profile_id, kDefaultRenderProfileId);
    EXPECT_EQ(output.streaming_protocol, 1);
    EXPECT_EQ(output.recording_format, L"mkv");
    EXPECT_EQ(output.file_name_template, L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal");
    // Comparing with the other member means both templates must share one default. Changing only
    // one of them fails here.
    EXPECT_EQ(output.broadcast_backup_file_name_template, output.file_name_template);
    EXPECT_EQ(output.network_mode, 1);
    // That is 4 x 1024 x 1024 bytes, or 4 MiB.
    EXPECT_EQ(output.network_buffer_size_bytes, 4194304);
    EXPECT_EQ(output.live_lan_bind_address, L"0.0.0.0");
    EXPECT_EQ(output.decklink_format_code, L"auto");
    EXPECT_EQ(output.audio_output_device_id, L"default");
    EXPECT_EQ(output.alpha_channel_mode, L"None");
    // The delay is in milliseconds, so this is 20 seconds.
    EXPECT_EQ(output.stream_delay_ms, 20000);
    EXPECT_TRUE(output.preserve_stream_delay_on_reconnect);
    EXPECT_TRUE(output.network_tcp_keep_alive);
    EXPECT_FALSE(output.recording_reclaim_enabled);

    OutputProfileRecord twoTracks;
    // The new profile already holds its master track, so the push makes two tracks against one.
    twoTracks.audio_tracks.push_back(AudioTrackRouteRecord{});
    EXPECT_NE(twoTracks, output);
}

TEST(DomainRecordDefaultsTest, RenderProfileAndAccountDefaults)
{
    const RenderProfileRecord profile;
    EXPECT_EQ(profile.video_preset_id, L"video-layout-hd30");
    EXPECT_EQ(profile.scope, 0);
    EXPECT_EQ(profile.target_output_kind, 1);
    EXPECT_FALSE(profile.is_default);
    EXPECT_FALSE(profile.is_built_in);
    BroadcastAccountRecord account;
    // Even an error text from the last sign-in counts as a difference between two accounts.
    account.provider_last_auth_error = L"expired";
    EXPECT_NE(account, BroadcastAccountRecord{});
}

TEST(DomainRecordDefaultsTest, SceneAndSourceDefaults)
{
    const SceneRecord scene;
    EXPECT_TRUE(scene.user_panel_visible);
    EXPECT_TRUE(scene.normal_panel_visible);
    EXPECT_TRUE(scene.accept_drop);
    EXPECT_FALSE(scene.center_and_fit);
    EXPECT_EQ(scene.transition_duration_ms, 300u);
    EXPECT_EQ(scene.scene_type, 0);
    // The four preview permissions are joined in one check, so a failure does not say which of
    // them is off.
    EXPECT_TRUE(scene.allow_card_preview && scene.allow_hover_preview && scene.allow_source_card_preview &&
                scene.allow_source_hover_preview);
    // The note is a record nested in the scene. It starts at its own defaults, and locking it
    // below is enough to make the whole scene differ.
    EXPECT_EQ(scene.note, SceneSourceNoteRecord{});

    SceneRecord locked;
    locked.note.is_locked = true;
    EXPECT_NE(locked, scene);

    EXPECT_TRUE(SceneGroupRecord{}.is_expanded);
    const SourceDefinitionRecord source;
    EXPECT_EQ(source.source_type_value, 0u);
    EXPECT_TRUE(source.settings.empty());
}

TEST(DomainRecordDefaultsTest, SceneItemAndLayoutStateDefaults)
{
    const SceneItemRecord item;
    EXPECT_TRUE(item.is_enabled);
    EXPECT_FALSE(item.is_locked);
    EXPECT_TRUE(item.is_group_expanded);
    // Both item transitions start switched off with a duration of 0, unlike the scene's own
    // transition, which starts at 300 ms.
    EXPECT_FALSE(item.show_transition.enabled);
    EXPECT_FALSE(item.hide_transition.enabled);
    EXPECT_EQ(item.show_transition.duration_ms, 0);

    const SceneItemLayoutStateRecord state;
    EXPECT_EQ(state.alignment, 5);
    // The neutral scale is 1.0, not 0.0, so a new state shows the item at its own size.
    EXPECT_EQ(state.scale_x, 1.0);
    EXPECT_EQ(state.scale_y, 1.0);
    EXPECT_EQ(state.crop, DomainCrop{});
    EXPECT_EQ(state.bounds, DomainBounds{});

    SceneItemLayoutStateRecord nan = state;
    // One NaN coordinate makes the record unequal even to itself, so code that looks for changes
    // by comparison would always see one here.
    nan.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
}

TEST(DomainRecordDefaultsTest, ItemsDifferingOnlyInASpotlightFieldAreUnequal)
{
    const SceneItemRecord item;
    // The helper copies the item and hands only its spotlight state to the change. No other member
    // can differ, so each inequality below proves that the one field set there is compared.
    const auto changed = [&item](auto change)
    {
        SceneItemRecord copy = item;
        change(copy.spotlight_state);
        return copy;
    };
    EXPECT_NE(changed([](SceneItemSpotlightState& s) { s.spotlightHidden = true; }), item);
    EXPECT_NE(changed([](SceneItemSpotlightState& s) { s.spotlightHidEnabled = true; }), item);
    EXPECT_NE(changed([](SceneItemSpotlightState& s) { s.spotlightZoomFrame = 1; }), item);
    EXPECT_NE(changed([](SceneItemSpotlightState& s) { s.duzedazuzUziv = true; }), item);
    EXPECT_NE(changed([](SceneItemSpotlightState& s) { s.spotlightTemporaryItem = true; }), item);
    EXPECT_NE(changed([](SceneItemSpotlightState& s) { s.renderLocked = true; }), item);
}

TEST(DomainRecordDefaultsTest, FilterAndDrawToolDefaults)
{
    const FilterNodeRecord node;
    EXPECT_EQ(node.owner_kind, FilterNodeOwnerKinds::Source);
    EXPECT_TRUE(node.is_enabled);
    // No analysis is attached to a new node, so readers have to check the pointer before using it.
    EXPECT_EQ(node.face_analysis, nullptr);
    EXPECT_FALSE(FilterPresetItemRecord{}.enabled);
    EXPECT_EQ(FilterPresetRecord{}.owner_kind, 1);

    const DrawToolPresetRecord tool;
    EXPECT_EQ(tool.tool, 1);
    // The hex and decimal forms are the same number: 255 x 16777216 + 255 = 4278190335.
    EXPECT_EQ(tool.tool_color_rgba, 0xFF0000FFu);
    EXPECT_EQ(tool.tool_color_rgba, 4278190335u);
    EXPECT_EQ(tool.tool_alpha_percent, 100.0);
    EXPECT_EQ(tool.tool_size_pixels, 10.0);
}

TEST(DomainRecordDefaultsTest, ChannelLayersStartWithTheirPlacement)
{
    // The overlay starts at the origin and covers 1920 x 1080. The underlay is half that size in
    // each direction and centered on the same area: (1920 - 960) / 2 = 480 and (1080 - 540) / 2 =
    // 270.
    const OverlayChannelLayerRecord overlay;
    EXPECT_EQ(overlay.overlay_x, 0.0);
    EXPECT_EQ(overlay.overlay_y, 0.0);
    EXPECT_EQ(overlay.overlay_width, 1920.0);
    EXPECT_EQ(overlay.overlay_height, 1080.0);
    const UnderlayChannelLayerRecord underlay;
    EXPECT_EQ(underlay.underlay_x, 480.0);
    EXPECT_EQ(underlay.underlay_y, 270.0);
    EXPECT_EQ(underlay.underlay_width, 960.0);
    EXPECT_EQ(underlay.underlay_height, 540.0);
    // The overlay and underlay are separate types that share these members by name. Packing the
    // members into tuples lets one loop check both. The braced list needs elements of one type, so
    // each pair of members must also have the same type, or this does not compile.
    for (const auto& [effect, effectDuration, duration, stinger, alpha, transitionMs] :
         {std::tuple(overlay.effect, overlay.effect_duration, overlay.duration, overlay.stinger_input, overlay.alpha,
                     overlay.transition_duration_ms),
          std::tuple(underlay.effect, underlay.effect_duration, underlay.duration, underlay.stinger_input,
                     underlay.alpha, underlay.transition_duration_ms)})
    {
        EXPECT_EQ(effect, L"Cut");
        EXPECT_EQ(effectDuration, 2000);
        EXPECT_EQ(duration, 3000);
        EXPECT_EQ(stinger, L"None");
        EXPECT_EQ(alpha, 255u);
        EXPECT_EQ(transitionMs, 300u);
    }
    EXPECT_EQ(OverlayChannelRecord{}.overlay_type, 1);
    EXPECT_TRUE(UnderlayChannelRecord{}.will_own_overlay);
    EXPECT_TRUE(SceneChannelAssignmentRecord{}.is_active);
    SceneChannelAssignmentRecord inactive;
    // Assignments start active, so clearing the flag is the only change and must be seen.
    inactive.is_active = false;
    EXPECT_NE(inactive, SceneChannelAssignmentRecord{});
    EXPECT_EQ(SceneChannelPanelSceneRecord{}.in_duration_ms, 300u);
    EXPECT_TRUE(SceneChannelPanelSettingsRecord{}.also_add_source_to_multiview);

    const MultiviewRecord multiview;
    EXPECT_TRUE(multiview.show_preview && multiview.show_program && multiview.show_scenes);
    EXPECT_EQ(multiview.scene_selection_mode, 1);
    EXPECT_EQ(multiview.grid_mode, 1);
}

TEST(DomainRecordDefaultsTest, ChannelLayerSettingsUpdateSelfAssignmentKeepsIt)
{
    ChannelLayerSettingsUpdate update;
    update.effect = L"Fade";
    update.alpha = 128;
    update.transition_id = L"trn_fade_1";
    // The expected value is copied before the self-assignment, so it still holds the right content
    // if the assignment were to damage the original.
    const ChannelLayerSettingsUpdate expected = update;
    // Through the reference, source and target of the assignment are one object. An assignment
    // that cleared its target before reading the source would lose the effect and the transition
    // id.
    ChannelLayerSettingsUpdate& alias = update;
    update = alias;
    EXPECT_EQ(update, expected);
}

TEST(DomainRecordDefaultsTest, TransitionDefaults)
{
    // The shader, browser and move settings are nested records, so their defaults are in place
    // whichever kind the transition is.
    const SavedSceneTransitionRecord transition;
    EXPECT_TRUE(transition.is_active);
    EXPECT_FALSE(transition.is_default);
    EXPECT_EQ(transition.transition_kind, 2);
    EXPECT_EQ(transition.duration_ms, 300);
    EXPECT_EQ(transition.easing, 1);
    EXPECT_EQ(transition.direction, 1);
    EXPECT_EQ(transition.color, L"#FF000000");
    // Half way through, as the switch point is a fraction and not a percentage.
    EXPECT_EQ(transition.switch_point, 0.5);
    EXPECT_EQ(transition.luma_wipe_name, L"Linear Horizontal");
    EXPECT_EQ(transition.luma_softness, 0.03);
    EXPECT_EQ(transition.stinger_point_type, 1);
    EXPECT_EQ(transition.shader.shader_preset, 1);
    EXPECT_EQ(transition.shader.shader_page_color, L"#FFFFFFFF");
    EXPECT_EQ(transition.browser.url, kDefaultBrowserTransitionUrl);
    EXPECT_EQ(transition.browser.frame_rate, 30);
    EXPECT_EQ(transition.browser.transition_point_ms, 250);
    EXPECT_EQ(transition.browser.audio_volume_percent, 100.0);

    const MoveTransitionSettingsRecord& move = transition.move;
    EXPECT_EQ(move.move_appearing_position, 11);
    EXPECT_EQ(move.move_disappearing_position, 13);
    // A zoom of 0 percent is the default both for appearing and for disappearing items.
    EXPECT_EQ(move.move_appearing_zoom_percent, 0.0);
    EXPECT_EQ(move.move_disappearing_zoom_percent, 0.0);
    EXPECT_EQ(move.move_matched_easing, 3);
    EXPECT_EQ(move.move_scale_type, 2);
    // Matching by a contained name is on from the start, while dropping the last word has to be
    // asked for.
    EXPECT_TRUE(move.move_match_by_name_contains);
    EXPECT_FALSE(move.move_match_by_name_without_last_word);

    EXPECT_EQ(TransitionBoardRuleRecord{}.duration_ms, 500);
}

TEST(DomainRecordDefaultsTest, AutoSwitcherItemCutsByDefault)
{
    const AutoSwitcherItemRecord item;
    EXPECT_TRUE(item.is_enabled);
    EXPECT_EQ(item.duration_ms, 5000);
    EXPECT_EQ(item.transition_duration_ms, 500);
    // The item sets its nested transition to Cut with kind 1. The bare override type has an empty
    // name and kind 2, so the item's values are its own and must not be moved into the override.
    EXPECT_EQ(item.transition.transition_name, L"Cut");
    EXPECT_EQ(item.transition.transition_kind, 1);
    EXPECT_EQ(item.transition.transition_settings_duration_ms, 300);

    // The override itself keeps its own defaults.
    const SceneTransitionOverrideRecord plain;
    EXPECT_EQ(plain.transition_name, L"");
    EXPECT_EQ(plain.transition_kind, 2);

    AutoSwitcherRecord switcher;
    // Two equal items are kept as two entries; the list does not merge duplicates.
    switcher.items = {item, item};
    AutoSwitcherRecord moved = std::move(switcher);
    // The size is asserted before the second item is read, since indexing past the end is
    // undefined.
    ASSERT_EQ(moved.items.size(), 2u);
    EXPECT_EQ(moved.items[1], item);
}

TEST(DomainRecordDefaultsTest, TriggerDefaults)
{
    const TriggerRecord trigger;
    EXPECT_TRUE(trigger.is_enabled);
    EXPECT_EQ(trigger.delay_ms, 0);
    // A new trigger acts without delay but has a cooldown of 250 ms, so the two defaults are not
    // alike.
    EXPECT_EQ(trigger.cooldown_ms, 250);
    EXPECT_TRUE(trigger.stop_when_scope_inactive);
    EXPECT_EQ(trigger.scope_kind, 0);
    EXPECT_TRUE(TriggerActionRecord{}.is_enabled);
}

TEST(DomainRecordDefaultsTest, DynamicContentAndTabDefaults)
{
    const DynamicContentItemRecord item;
    // The item starts inactive for its source, so adding one does not by itself mark it as the
    // active content.
    EXPECT_EQ(item.content_kind, 1);
    EXPECT_FALSE(item.is_active_for_source);

    const DynamicMediaTemplateLayoutStateRecord layoutState;
    EXPECT_TRUE(layoutState.is_visible);
    EXPECT_EQ(layoutState.x, 0.0);
    EXPECT_EQ(layoutState.y, 0.0);
    EXPECT_EQ(layoutState.scale_x, 1.0);
    EXPECT_EQ(layoutState.scale_y, 1.0);
    EXPECT_TRUE(DynamicMediaTemplateContentStateRecord{}.is_visible);

    DynamicMediaTemplateFieldValueRecord field;
    field.field_key = L"title";
    // The copy is taken after the key is set, so the two values differ in the time stamp alone.
    // That is enough to make them unequal.
    DynamicMediaTemplateFieldValueRecord touched = field;
    touched.updated_utc = L"2026-03-07T09:05:03Z";
    EXPECT_NE(touched, field);

    // The sum covers both lists together, so adding or removing an extension in either one changes
    // it.
    EXPECT_EQ(kDynamicContentImageExtensions.size() + kDynamicContentVideoExtensions.size(), 24u);
    // The spans hide the array lengths from the type, which lets one loop run over both lists
    // whatever their sizes.
    for (const auto extensions : {std::span<const std::wstring_view>(kDynamicContentImageExtensions),
                                  std::span<const std::wstring_view>(kDynamicContentVideoExtensions)})
    {
        for (const std::wstring_view extension : extensions)
        {
            EXPECT_TRUE(extension.starts_with(L"."));
            // Lowercasing leaves the entry unchanged, so the lists hold lowercase forms only. A
            // lookup has to lowercase its input first, or .PNG would not match .png.
            EXPECT_EQ(std::wstring(extension), ToLowerInvariant(std::wstring(extension)));
        }
    }

    EXPECT_EQ(kDynamicContentImageExtensions.size() + kDynamicContentVideoExtensions.size(), 24u);
    for (const auto extensions : {std::span<const std::wstring_view>(kDynamicContentImageExtensions),
                                  std::span<const std::wstring_view>(kDynamicContentVideoExtensions)})
    {
        for (const std::wstring_view extension : extensions)
        {
            EXPECT_TRUE(extension.starts_with(L"."));
            EXPECT_EQ(std::wstring(extension), ToLowerInvariant(std::wstring(extension)));
        }
    }

    const SceneTabRecord tab;
    EXPECT_TRUE(tab.is_visible);
    EXPECT_EQ(tab.color_mode, 0);
    // A membership counts as the original unless it is marked otherwise.
    EXPECT_TRUE(SceneTabMembershipRecord{}.is_original);
    EXPECT_EQ(SceneTabSettingsRecord{}.placement, 0);
}

} // namespace
} // namespace Orvex::Native::Core
