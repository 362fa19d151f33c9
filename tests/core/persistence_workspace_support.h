/*
 * Builds one sample workspace in memory and compares what a save stored with what a test expects.
 * Tests save the sample, change copies of it, with RemoveScene for example, and save again.
 * DumpWorkspace turns the stored tables into text, so two states of a file, or two files, can be
 * compared as values. MarkEveryRowOld has to run before a save and RowsWrittenSinceMark after it
 * to tell which rows the save wrote. SavedWorkspaceTest serves the load side: it saves the sample,
 * lets a test alter the file and loads it through a new session.
 */
#pragma once

// A workspace that touches every column the database mapping stores, and helpers that
// read the database back as plain text rows.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Orvex::Tests::Persistence
{

using namespace Orvex::Native::Core;

// The code, message and key of a result, with the engine's last error.
inline std::string Describe(const CoreResult& result, SQLiteConnection& connection)
{
    // Turns each wide character into one char, which keeps ASCII and garbles the rest. The last
    // error comes from the connection and not from the result, so call Describe before the
    // connection runs something else.
    const auto narrow = [](const std::wstring& text) { return std::string(text.begin(), text.end()); };
    return std::to_string(static_cast<int>(result.code)) + " " + narrow(result.message) + " [" +
           narrow(result.messageKey) + "] " + narrow(connection.LastErrorMessage());
}

// The workspace tables the mapping writes, in no particular order.
inline const std::vector<std::string>& MappedWorkspaceTables()
{
    // Built on the first call and then shared by reference. DumpWorkspace, MarkEveryRowOld and
    // RowsWrittenSinceMark loop over this list, so a new workspace table has to be added here
    // before they can see it. Metadata and settings are not in the list and are handled separately
    // by those functions. The guest and replay rows that a save creates for a collection are not
    // covered.
    static const std::vector<std::string> tables = {
        "core_collections",
        "core_dynamic_source_groups",
        "core_custom_layout_presets",
        "core_layouts",
        "core_direct_render_settings",
        "core_sources",
        "core_source_settings",
        "core_dynamic_content_groups",
        "core_dynamic_content_items",
        "core_dynamic_media_templates",
        "core_dynamic_media_template_field_values",
        "core_dynamic_media_template_content_states",
        "core_dynamic_media_template_layout_states",
        "core_scene_groups",
        "core_scenes",
        "core_scene_source_notes",
        "core_scene_items",
        "core_scene_item_layout_states",
        "core_filter_nodes",
        "core_filter_node_parameters",
        "core_filter_presets",
        "core_filter_preset_items",
        "core_filter_preset_parameters",
        "core_draw_tool_presets",
        "core_scene_tabs",
        "core_scene_tab_memberships",
        "core_scene_tab_settings",
        "core_multiviews",
        "core_multiview_scenes",
        "core_multiview_sources",
        "core_overlay_channels",
        "core_underlay_channels",
        "core_overlay_channel_layers",
        "core_underlay_channel_layers",
        "core_overlay_panel_settings",
        "core_underlay_panel_settings",
        "core_overlay_panel_scenes",
        "core_underlay_panel_scenes",
        "core_overlay_excluded_scenes",
        "core_underlay_excluded_scenes",
        "core_overlay_scene_channel_assignments",
        "core_underlay_scene_channel_assignments",
        "core_triggers",
        "core_trigger_actions",
        "core_trigger_action_command_parameters",
        "core_broadcast_accounts",
        "core_output_profiles",
        "core_recording_reclaim_profiles",
        "core_output_audio_tracks",
        "core_layout_destination_profiles",
        "core_render_profiles",
        "core_saved_scene_transitions",
        "core_saved_scene_transition_browser_settings",
        "core_transition_board_rules",
        "core_auto_switchers",
        "core_auto_switcher_items",
        "core_auto_switcher_item_browser_transition_settings",
    };
    return tables;
}

inline SourceSettingRecord Setting(const wchar_t* key, SettingValue value)
{
    return SourceSettingRecord{key, std::move(value)};
}

inline FilterParameterValueRecord Parameter(const wchar_t* id, SettingValue value)
{
    return FilterParameterValueRecord{id, std::move(value)};
}

// Fields that are not passed in keep the defaults of SceneRecord, so a scene made here and left
// alone also covers the stored form of those defaults.
inline SceneRecord Scene(const wchar_t* id, const wchar_t* collection, const wchar_t* name, std::int64_t order)
{
    SceneRecord scene;
    scene.id = id;
    scene.collection_id = collection;
    scene.name = name;
    scene.display_order = order;
    return scene;
}

inline SceneItemRecord Item(const wchar_t* id, const wchar_t* scene, const wchar_t* source, std::int64_t order)
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.source_id = source;
    item.display_order = order;
    return item;
}

// One tab per collection holding every scene of it, and the tab settings.
inline void AddSceneTabs(DomainSnapshot& s)
{
    // Needs the final collections and scenes, because anything added later gets no tab. The order
    // starts again at 0 for each collection: the sample gets stab_col-a with sc-1 at 0 and sc-2 at
    // 1, and stab_col-b with sc-3 at 0. A collection without scenes still gets a tab and a
    // settings row.
    for (const CollectionRecord& collection : s.collections)
    {
        SceneTabRecord tab;
        tab.id = L"stab_" + collection.id;
        tab.collection_id = collection.id;
        tab.name = L"Main";
        s.scene_tabs.push_back(tab);
        std::int64_t order = 0;
        for (const SceneRecord& scene : s.scenes)
        {
            if (scene.collection_id == collection.id)
            {
                s.scene_tab_memberships.push_back(SceneTabMembershipRecord{tab.id, scene.id, order++, true});
            }
        }
        // A save is refused with sceneTabs.error.lastVisible when a collection that has a tab
        // lacks this row.
        s.scene_tab_settings.push_back(SceneTabSettingsRecord{collection.id, 1, tab.id});
    }
}

// Removes a scene with every row that needs it: its items with their states and
// filters, its tab memberships (renumbered), switcher steps, multiview entries and
// panel rows.
inline void RemoveScene(DomainSnapshot& s, std::wstring_view id)
{
    // Collected before anything is erased: layout states and filters are tied to the scene only
    // through the item id, and once the items are gone they could no longer be found.
    std::vector<std::wstring> items;
    for (const SceneItemRecord& item : s.scene_items)
    {
        if (item.scene_id == id)
        {
            items.push_back(item.id);
        }
    }
    const auto isItem = [&](std::wstring_view itemId)
    { return std::find(items.begin(), items.end(), itemId) != items.end(); };
    std::erase_if(s.scenes, [&](const SceneRecord& r) { return r.id == id; });
    std::erase_if(s.scene_items, [&](const SceneItemRecord& r) { return r.scene_id == id; });
    std::erase_if(s.scene_item_layout_states,
                  [&](const SceneItemLayoutStateRecord& r) { return isItem(r.scene_item_id); });
    std::erase_if(s.filter_nodes, [&](const FilterNodeRecord& r) { return isItem(r.owner_id); });
    std::erase_if(s.scene_tab_memberships, [&](const SceneTabMembershipRecord& r) { return r.scene_id == id; });
    // operator[] starts a tab it has not seen at 0, so the memberships of each tab are numbered
    // without gaps in their present order. After sc-1 is removed, sc-2 moves from 1 to 0 and sc-3
    // keeps 0.
    std::map<std::wstring, std::int64_t> next;
    for (SceneTabMembershipRecord& membership : s.scene_tab_memberships)
    {
        membership.display_order = next[membership.tab_id]++;
    }
    // The switcher stays even if no item is left in it, and the other items are not renumbered:
    // asi-2 keeps its display_order of 1 when asi-1 goes with sc-1. The multiview entries below
    // keep their numbers in the same way.
    for (AutoSwitcherRecord& switcher : s.auto_switchers)
    {
        std::erase_if(switcher.items, [&](const AutoSwitcherItemRecord& r) { return r.scene_id == id; });
    }
    for (MultiviewRecord& multiview : s.multiviews)
    {
        std::erase_if(multiview.scenes, [&](const MultiviewSceneRecord& r) { return r.scene_id == id; });
    }
    // Rows are matched by scene_id alone. Places that name a scene in another way, such as
    // preview_scene_id, transition board rules and trigger scopes, are left as they are, so the
    // sample still mentions sc-1 there after its removal.
    std::erase_if(s.overlay_panel_scenes, [&](const SceneChannelPanelSceneRecord& r) { return r.scene_id == id; });
    std::erase_if(s.underlay_panel_scenes, [&](const SceneChannelPanelSceneRecord& r) { return r.scene_id == id; });
    std::erase_if(s.overlay_excluded_scenes,
                  [&](const SceneChannelExcludedSceneRecord& r) { return r.scene_id == id; });
    std::erase_if(s.underlay_excluded_scenes,
                  [&](const SceneChannelExcludedSceneRecord& r) { return r.scene_id == id; });
    std::erase_if(s.overlay_scene_channel_assignments,
                  [&](const SceneChannelAssignmentRecord& r) { return r.scene_id == id; });
    std::erase_if(s.underlay_scene_channel_assignments,
                  [&](const SceneChannelAssignmentRecord& r) { return r.scene_id == id; });
}

// Records in the order the load returns them, so that a round trip compares equal.
inline DomainSnapshot SampleWorkspace()
{
    // The records are tied together by their ids, so an id has to be changed everywhere at once.
    // Tests also reach records by position, such as scenes[2] for sc-3 or collections[1] for
    // col-b, and drop the last ones with pop_back, so new records must not shift those. Large and
    // negative values make a column that is cut short show up in a comparison.
    DomainSnapshot s;

    ShortcutBindingRecord binding;
    binding.bindingId = L"user:1";
    binding.commandId = L"scene.switch";
    binding.controlId = L"Ctrl+K";
    binding.title = L"Switch";
    s.shortcut_bindings.push_back(binding);

    CollectionRecord pro;
    pro.id = L"col-a";
    pro.name = L"Alpha";
    pro.is_active = true;
    pro.preview_scene_id = L"sc-1";
    pro.program_scene_id = L"sc-2";
    pro.replay_suite_enabled = true;
    pro.instant_replay_output_folder = L"/tmp/replays";
    // 1099511627776, which does not fit into 32 bits, so it survives only if it is handled as a
    // 64-bit integer all the way.
    pro.instant_replay_maximum_seconds = 1LL << 40;
    pro.brand_font = L"Inter";
    pro.default_camera_id = L"cam-0";
    // The accented letters are outside ASCII, so this text also has to survive the conversion
    // between wide strings and the encoding of the database.
    pro.host_headline = L"Live \u00e9t\u00e9";
    pro.quick_access_source_types = L"2,5";
    pro.use_floating_ui = true;
    pro.scene_preview_card_only = true;
    pro.show_source_preview = false;
    pro.show_underlay_hover_preview = true;
    pro.monitor_new_inputs = true;
    pro.assets_directory = L"/media/assets";
    pro.transition_duration_seed_ms = 450;
    pro.normal_content_screen_initialized = true;
    pro.show_simplified_scene_preview = true;
    s.collections.push_back(pro);

    CollectionRecord normal;
    // Sets few fields, in contrast to col-a, and has no layout or source of its own. The host
    // input tests build on that: they add a camera, and in one case a layout, to this collection
    // themselves.
    normal.id = L"col-b";
    normal.name = L"Beta";
    normal.functionality_level = kNormalFunctionalityLevel;
    normal.normal_user_scenes_stage1 = true;
    normal.normal_user_scenes_stage2 = true;
    s.collections.push_back(normal);

    // The template and its states name dci-1, src-cam and lay-1, which are added further down.
    // Only the finished snapshot has to be consistent; the order in which the different vectors
    // are filled does not matter.
    DynamicMediaTemplateRecord templ{L"tpl-1", L"src-cam", L"lower-third", L"Lower third", 3, L"T1", L"T2"};
    s.dynamic_media_templates.push_back(templ);
    s.dynamic_media_template_field_values.push_back({L"dci-1", L"tpl-1", L"title", L"Hello", L""});
    s.dynamic_media_template_content_states.push_back({L"dci-1", L"tpl-1", false, L""});
    s.dynamic_media_template_layout_states.push_back(
        {L"lay-1", L"src-cam", L"tpl-1", 1.5, -2.0, 0.5, 0.75, 90.0, false, L""});

    s.dynamic_source_groups.push_back({L"dsg-1", L"col-a", L"Rotation", 2, kDynamicSourceGroupBehaviorShowAll});

    CustomLayoutPresetRecord preset;
    preset.kind = 3;
    preset.id = L"clp-1";
    preset.name = L"Wide";
    preset.details = L"3840x1080";
    preset.width = -1; // the full unsigned range: 4294967295
    preset.height = 1080;
    preset.frame_rate = 60;
    s.custom_layout_presets.push_back(preset);

    LayoutRecord layout;
    layout.id = L"lay-1";
    layout.collection_id = L"col-a";
    layout.name = L"HD";
    layout.width = 4294967295u;
    layout.is_active = true;
    layout.sections = 3;
    // LayoutRecord has a width of its own that hides the one in DirectRenderSettings, so the cast
    // is needed to reach the second field. With 4294967295 in one and 1280 in the other, a mix-up
    // of the two is visible.
    static_cast<DirectRenderSettings&>(layout).width = 1280;
    layout.frame_rate = 50;
    layout.video_details = L"1280x720";
    layout.audio_details = L"aac";
    s.layouts.push_back(layout);

    // op-b comes before op-a, which is not alphabetical, so the order of the list has to be stored
    // too. The next line replaces the layout already added, so the sample still has one layout.
    layout.destination_profile_ids = {L"op-b", L"op-a"};
    s.layouts.back() = layout;

    BroadcastAccountRecord account;
    account.id = L"ba-1";
    account.name = L"Channel";
    account.subtype = L"streamhub";
    account.provider_access_token_secret_id = L"sec-access";
    account.provider_last_auth_error = L"expired";
    s.broadcast_accounts.push_back(account);

    OutputProfileRecord stream;
    stream.id = L"op-b";
    stream.collection_id = L"col-a";
    stream.name = L"Stream";
    stream.secret_id = L"sec-key";
    stream.decklink_timing_offset_pixels = -8;
    stream.srt_port = -1; // the full unsigned range: 4294967295
    stream.priority = -(1LL << 40);
    stream.network_tcp_keep_alive = false;
    stream.broadcast_event_title = L"Show";
    stream.auto_mark_on_dynamic_video = true;
    stream.marking_end_buffer_ms = 1500;
    stream.recording_reclaim_enabled = true;
    AudioTrackRouteRecord mic;
    mic.track_number = 2;
    mic.name = L"Mic";
    mic.assignment_kind = kAudioTrackAssignmentInput;
    mic.assignment_id = L"mic-1";
    mic.assignment_display_name = L"Microphone";
    mic.delay_ms = 40;
    stream.audio_tracks.push_back(mic);
    stream.sections = kDirectRenderVideoSection;
    stream.video_details = L"1920x1080@60";
    s.output_profiles.push_back(stream);
    OutputProfileRecord record;
    record.id = L"op-a";
    record.collection_id = L"col-a";
    record.name = L"Record";
    record.kind = static_cast<std::int32_t>(OutputProfileKind::Recording);
    // Leaves the profile without tracks, whatever a new record starts with, so the empty list is
    // covered as well.
    record.audio_tracks.clear();
    s.output_profiles.push_back(record);

    RenderProfileRecord render;
    render.id = L"rp-1";
    render.name = L"Archive";
    render.scope = 2;
    render.target_output_kind = 2;
    render.target_subtype = L"archive";
    render.quality_tier = -1;
    render.is_default = true;
    render.sections = kDirectRenderAllSections;
    render.codec_details = L"h265";
    s.render_profiles.push_back(render);

    // No collection_id is set here. The record stands before src-cam although its created_order is
    // 7 and that of src-cam is 1, so the load does not order sources by created_order alone.
    SourceDefinitionRecord replay;
    replay.id = L"src-replay";
    replay.source_type_value = static_cast<std::uint32_t>(21);
    replay.provider_key = L"Replay";
    replay.name = L"Instant replay";
    replay.created_order = 7;
    s.source_definitions.push_back(replay);

    SourceDefinitionRecord camera;
    camera.collection_id = L"col-a";
    camera.created_order = 1;
    camera.id = L"src-cam";
    camera.source_type_value = 2;
    camera.provider_key = L"Camera";
    camera.name = L"Main camera";
    camera.hidden_in_mixer = true;
    // The keys stand in alphabetical order, with one setting each for text, double, boolean,
    // secret reference and integer. Keep that order when adding one, since lists are compared by
    // position.
    camera.settings = {Setting(L"device", SettingValue::Text(L"/dev/video0")),
                       Setting(L"fps", SettingValue::Double(29.97)), Setting(L"mirror", SettingValue::Boolean(true)),
                       Setting(L"stream.key", SettingValue::SecretReference(L"sec-9")),
                       Setting(L"width", SettingValue::Int64(-5))};
    camera.note = {L"e1xydGY=", L"note text", 4, 12.5, true};
    s.source_definitions.push_back(camera);

    s.dynamic_content_groups.push_back({L"dcg-1", L"src-cam", L"Group", 0});
    DynamicContentItemRecord content;
    content.id = L"dci-1";
    content.source_id = L"src-cam";
    content.content_kind = kDynamicContentVideo;
    content.content_path = L"/media/clip.mp4";
    content.video_in_point_nanoseconds = 1000;
    // Nine seconds in nanoseconds, more than the 4294967295 that 32 bits can hold.
    content.video_out_point_nanoseconds = 9000000000LL;
    content.is_active_for_source = true;
    content.dynamic_content_created_utc = L"2026-01-01T00:00:00.000Z";
    content.note.plain_text = L"content note";
    content.group_id = L"dcg-1";
    s.dynamic_content_items.push_back(content);

    s.scene_groups.push_back({L"sg-1", L"col-a", L"Group A", 0, false});

    // Items, a layout state, a filter, a switcher step and panel rows all hang on this scene,
    // directly or through an item. That makes it the one to remove when a test checks what goes
    // with a scene.
    SceneRecord first = Scene(L"sc-1", L"col-a", L"Intro", 0);
    first.list_color = L"#FF112233";
    first.user_panel_visible = false;
    first.normal_background = true;
    first.normal_asset_name = L"bg.png";
    first.fixed_source = L"src-cam";
    first.normal_panel_visible = false;
    first.flexy = true;
    first.center_and_fit = true;
    first.accept_drop = false;
    first.parent_group_id = L"sg-1";
    first.scene_type = kSceneTypeSingleSource;
    first.allow_hover_preview = false;
    first.transition_id = L"tr-1";
    first.transition_duration_ms = 60000;
    first.note = {L"", L"scene note", 2, 0.0, false};
    first.duplicate_source = L"src-cam";
    first.transform_sync = true;
    first.auto_arrange = 2;
    first.auto_arrange_margin = 2047;
    first.auto_arrange_padding = 8;
    first.content_transition = L"fade";
    first.content_transition_duration_ms = 0;
    first.spotlight_transition = L"zoom";
    first.spotlight_transition_duration_ms = 250;
    s.scenes.push_back(first);
    SceneRecord second = Scene(L"sc-2", L"col-a", L"Main", 1);
    second.is_hidden = true;
    second.managed_by_system = true;
    s.scenes.push_back(second);
    // The only scene of col-b. Tests address it as scenes[2] and as the last scene, so a scene
    // added before or after it breaks them.
    s.scenes.push_back(Scene(L"sc-3", L"col-b", L"Host", 0));

    SceneItemRecord item = Item(L"it-1", L"sc-1", L"src-cam", 0);
    item.hide_in_mixer = true;
    item.is_group_expanded = false;
    item.list_color = L"#FFAABBCC";
    item.scale_filtering = 3;
    item.blending_mode = 6;
    item.blending_method = 1;
    item.deinterlacing_mode = 8;
    item.deinterlacing_field_order = 1;
    item.show_transition = {true, L"tr-1", 700};
    item.hide_transition = {false, L"tr-2", 0};
    item.is_enabled = false;
    item.is_locked = true;
    item.gallery_group_id = L"gal";
    item.visual_filter_solo = true;
    item.solo_original_filter_edges = true;
    item.transform_origin = L"center";
    s.scene_items.push_back(item);
    s.scene_items.push_back(Item(L"it-2", L"sc-1", L"src-cam", 1));

    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay-1";
    state.scene_item_id = L"it-1";
    state.alignment = 9;
    state.x = 10.25;
    state.y = -4.0;
    state.scale_x = 0.5;
    state.rotation_degrees = 45.0;
    state.crop = {1.0, 2.0, 3.0, 4.0};
    state.bounds = {2, 5, 640.0, 360.0};
    s.scene_item_layout_states.push_back(state);

    // The filter hangs on it-1 and it-1 on sc-1, so removing the scene has to reach this node
    // through the item.
    FilterNodeRecord node;
    node.id = L"fn-1";
    node.owner_kind = FilterNodeOwnerKinds::SceneItem;
    node.owner_id = L"it-1";
    node.node_kind = L"orvex_color_correction";
    node.display_order = 0;
    node.is_enabled = false;
    node.parameters = {Parameter(L"gamma", SettingValue::Double(1.2)),
                       Parameter(L"lut", SettingValue::Text(L"a.cube"))};
    node.name = L"Grade";
    s.filter_nodes.push_back(node);

    FilterPresetRecord filterPreset;
    filterPreset.id = L"fp-1";
    filterPreset.name = L"Look";
    filterPreset.owner_kind = FilterNodeOwnerKinds::Scene;
    filterPreset.items = {
        FilterPresetItemRecord{L"orvex_blur", true, {Parameter(L"radius", SettingValue::Int64(4))}, L"Blur"},
        FilterPresetItemRecord{L"orvex_sharpen", false, {}, L""}};
    s.filter_presets.push_back(filterPreset);

    DrawToolPresetRecord draw;
    draw.id = L"dt-1";
    draw.collection_id = L"col-a";
    draw.name = L"Marker";
    draw.tool = 3;
    draw.tool_image_path = L"/img/pen.png";
    draw.tool_alpha_percent = 55.5;
    s.draw_tool_presets.push_back(draw);

    SavedSceneTransitionRecord move;
    move.id = L"tr-1";
    move.collection_id = L"col-a";
    move.name = L"Move";
    move.is_default = true;
    // The mask leaves 2147483647, the largest signed 32-bit number.
    move.quick_duration_ms = 4294967295u & 0x7FFFFFFF;
    move.transition_kind = TransitionKindValue(SceneTransitionKind::Move);
    move.duration_ms = 800;
    move.easing = 4;
    move.color = L"#FF102030";
    move.stinger_point_type = 2;
    move.stinger_point_frame = 12;
    move.move.move_appearing_position = 5;
    move.move.move_appearing_zoom_percent = 80.0;
    move.move.move_match_by_name_without_last_word = true;
    // Shader values on a transition of kind Move: settings of a kind that is not in use have to be
    // kept as well.
    move.shader.shader_diffuse_samples = 24;
    move.shader.shader_page_color = L"#FF00FF00";
    s.saved_scene_transitions.push_back(move);
    SavedSceneTransitionRecord browser;
    browser.id = L"tr-2";
    browser.collection_id = L"col-a";
    browser.name = L"Page";
    browser.transition_kind = TransitionKindValue(SceneTransitionKind::Browser);
    browser.browser.local_file = true;
    browser.browser.local_file_path = L"/pages/wipe.html";
    browser.browser.frame_rate = 60;
    browser.browser.transition_point_ms = 900;
    browser.browser.audio_volume_percent = 25.5;
    s.saved_scene_transitions.push_back(browser);
    s.transition_board_rules.push_back({L"tbr-1", L"col-a", L"sc-1", L"", L"tr-1", 4294967295u & 0x7FFFFFFF});

    AutoSwitcherRecord switcher;
    switcher.id = L"asw-1";
    switcher.collection_id = L"col-a";
    switcher.name = L"Loop";
    switcher.run_trigger = 2;
    switcher.loop = true;
    switcher.clear_underlay = true;
    AutoSwitcherItemRecord step;
    step.id = L"asi-1";
    step.auto_switcher_id = L"asw-1";
    step.scene_id = L"sc-1";
    step.display_order = -3;
    step.starting_position_enabled = true;
    step.starting_position_ms = 250;
    // The kind is Move, but the shader and browser parts are filled too, so the step has to store
    // all three.
    step.transition.transition_name = L"Slow move";
    step.transition.transition_kind = TransitionKindValue(SceneTransitionKind::Move);
    step.transition.transition_settings_duration_ms = 1200;
    step.transition.move.move_scale_type = 1;
    step.transition.shader.shader_zoom_strength = 0.9;
    step.transition.browser.url = L"https://example.org/wipe";
    step.display_type = 1;
    switcher.items.push_back(step);
    AutoSwitcherItemRecord cut;
    cut.id = L"asi-2";
    cut.auto_switcher_id = L"asw-1";
    cut.scene_id = L"sc-2";
    cut.display_order = 1;
    switcher.items.push_back(cut);
    s.auto_switchers.push_back(switcher);

    TriggerRecord trigger;
    trigger.id = L"trg-1";
    trigger.collection_id = L"col-a";
    trigger.name = L"On enter";
    // The three scope ids belong together: it-1 is an item of sc-1 and shows src-cam. Change one
    // and the others have to follow.
    trigger.scope_kind = static_cast<std::int32_t>(TriggerScopeKind::SourceCard);
    trigger.scope_id = L"it-1";
    trigger.scope_scene_id = L"sc-1";
    trigger.scope_source_definition_id = L"src-cam";
    trigger.event_kind = 104;
    trigger.display_order = 2;
    trigger.event_time_ms = 1500;
    trigger.is_enabled = false;
    trigger.delay_ms = -1; // the full unsigned range: 4294967295
    trigger.stop_when_scope_inactive = false;
    TriggerActionRecord action;
    action.id = L"act-1";
    action.trigger_id = L"trg-1";
    action.action_kind = 3;
    action.display_order = 0;
    action.delay_ms = 40;
    action.target_scene_id = L"sc-2";
    action.command_id = L"scene.switch";
    // The cast puts the number 9 into kind on a value that was built as text, and int64Value is
    // filled in too. The parameter thus carries a raw kind number with both a text and an integer.
    TriggerCommandParameterRecord odd{L"z", SettingValue::Text(L"kept")};
    odd.value.kind = static_cast<SettingValueKind>(9);
    odd.value.int64Value = 7;
    // The keys stand as y, z, a. Unlike the source settings above they are not in alphabetical
    // order, so the order of the list is part of what has to be stored.
    action.command_parameters = {{L"y", SettingValue::Boolean(true)}, odd, {L"a", SettingValue::Double(0.5)}};
    trigger.actions.push_back(action);
    // The same variable is used again, so act-2 takes over the target, command and delay of act-1
    // and differs in its id, order and empty parameter list.
    action.id = L"act-2";
    action.display_order = 1;
    action.command_parameters.clear();
    trigger.actions.push_back(action);
    s.triggers.push_back(trigger);
    TriggerRecord quiet;
    quiet.id = L"trg-2";
    quiet.collection_id = L"col-b";
    quiet.name = L"Quiet";
    s.triggers.push_back(quiet);

    MultiviewRecord multiview;
    multiview.id = L"mv-1";
    multiview.collection_id = L"col-a";
    multiview.name = L"Wall";
    multiview.show_program = false;
    multiview.scene_selection_mode = 3;
    multiview.grid_mode = 6;
    // 5 and 9 leave gaps, so these numbers have to be stored and cannot be worked out from the
    // place in the list.
    multiview.scenes = {{L"sc-1", 5}, {L"sc-2", 9}};
    multiview.sources = {{L"src-cam", 0}};
    s.multiviews.push_back(multiview);

    s.overlay_channels.push_back({L"och-1", L"col-a", L"Lower", L"L1", kOverlayChannelTypePositioned, 0});
    s.underlay_channels.push_back({L"uch-1", L"col-a", L"Back", L"B1", 1, false});
    OverlayChannelLayerRecord overlayLayer;
    overlayLayer.id = L"ol-1";
    overlayLayer.channel_entity_id = L"och-1";
    overlayLayer.collection_id = L"col-a";
    overlayLayer.name = L"Lower layer";
    overlayLayer.width = 4294967295u;
    overlayLayer.effect = L"Fade";
    overlayLayer.duration_unit = 2;
    overlayLayer.stinger_cut_point = 120;
    overlayLayer.alpha = 128;
    overlayLayer.overlay_x = 12.5;
    overlayLayer.transition_id = L"tr-1";
    overlayLayer.transition_duration_ms = 750;
    s.overlay_channel_layers.push_back(overlayLayer);
    UnderlayChannelLayerRecord underlayLayer;
    underlayLayer.id = L"ul-1";
    underlayLayer.channel_entity_id = L"uch-1";
    underlayLayer.collection_id = L"col-a";
    underlayLayer.name = L"Back layer";
    underlayLayer.underlay_rotation = 15.0;
    s.underlay_channel_layers.push_back(underlayLayer);
    // Overlay and underlay rows take the same kinds of values. The two flags are reversed between
    // them here, and the pairs of rows below differ as well, so a row that ends up in the wrong
    // table is noticed.
    s.overlay_panel_settings.push_back({L"col-a", false, true});
    s.underlay_panel_settings.push_back({L"col-a", true, false});
    s.overlay_panel_scenes.push_back({L"col-a", L"sc-1", 0, L"tr-1", L"tr-2", 1200, 60000});
    s.underlay_panel_scenes.push_back({L"col-a", L"sc-1", 0, L"", L"", 300, 300});
    s.overlay_excluded_scenes.push_back({L"col-a", L"sc-1", 0, L"sc-2"});
    s.underlay_excluded_scenes.push_back({L"col-a", L"sc-2", 3, L"sc-1"});
    s.overlay_scene_channel_assignments.push_back({L"col-a", L"sc-1", L"och-1", true});
    s.underlay_scene_channel_assignments.push_back({L"col-a", L"sc-1", L"uch-1", false});

    AddSceneTabs(s);
    return s;
}

// What the load cannot reproduce: the row time stamps the state records keep.
inline void ClearRowTimes(DomainSnapshot& s)
{
    // Three kinds of template record are touched and nothing else, so a difference in another
    // field still shows in the comparison that follows.
    for (auto& row : s.dynamic_media_template_field_values)
    {
        row.updated_utc.clear();
    }
    for (auto& row : s.dynamic_media_template_content_states)
    {
        row.updated_utc.clear();
    }
    for (auto& row : s.dynamic_media_template_layout_states)
    {
        row.updated_utc.clear();
    }
}

// Every row of the table as text, time stamps left out, sorted.
inline std::vector<std::string> DumpTable(SQLiteConnection& connection, const std::string& table)
{
    // Reading the column names from the schema brings a new column into the dump by itself. They
    // come in declared order, so two files with the same schema give the same text. A table that
    // does not exist has no columns, and the SELECT below is then a syntax error.
    const std::vector<std::string> columns = QueryRows(connection, "SELECT name FROM pragma_table_info('" + table +
                                                                       "') WHERE name <> 'updated_utc' ORDER BY cid;");
    std::string list;
    for (const std::string& column : columns)
    {
        // quote() writes a value as an SQL literal, so NULL and an empty string give different
        // text, and so do the number 1 and the text '1'. For the columns id and name the list
        // becomes quote(id), quote(name).
        list += (list.empty() ? "" : ", ") + std::string("quote(") + column + ")";
    }
    std::vector<std::string> rows = QueryRows(connection, "SELECT " + list + " FROM " + table + ";");
    // The SELECT has no ORDER BY, so SQLite is free to choose the row order. Sorting makes the
    // dump depend on the content and not on the order of the inserts.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The maps compare with ==, so a test can take one before a save that should fail and one after
// it. Host inputs, guest settings and replay settings are not included and need queries of their
// own.
inline std::map<std::string, std::vector<std::string>> DumpWorkspace(SQLiteConnection& connection)
{
    std::map<std::string, std::vector<std::string>> dump;
    for (const std::string& table : MappedWorkspaceTables())
    {
        dump[table] = DumpTable(connection, table);
    }
    // The list colour and user panel keys of a scene outlive it by design, so a file
    // that once held a scene keeps them where a fresh file has none.
    dump["core_metadata"] =
        QueryRows(connection, "SELECT key, value FROM core_metadata WHERE (key LIKE 'scene%' OR key "
                              "LIKE 'collection%' OR key LIKE 'normal%' OR key LIKE 'simplified%') "
                              "AND key NOT LIKE 'scene_list_color.%' AND key NOT LIKE "
                              "'scene_user_panel_visible.%' ORDER BY key;");
    return dump;
}

// Table by table, so that a difference names its table.
inline void ExpectSameTables(SQLiteConnection& left, SQLiteConnection& right)
{
    const auto leftDump = DumpWorkspace(left);
    const auto rightDump = DumpWorkspace(right);
    for (const auto& [table, rows] : leftDump)
    {
        SCOPED_TRACE(table);
        EXPECT_EQ(rows, rightDump.at(table));
    }
}

// Marks every row of the workspace tables, the metadata and the settings as old, so
// that a later save shows which rows it wrote.
inline void MarkEveryRowOld(SQLiteConnection& connection)
{
    for (const std::string& table : MappedWorkspaceTables())
    {
        // Tables without updated_utc are passed over here and in RowsWrittenSinceMark, so writes
        // to them go unnoticed.
        if (!QueryRows(connection, "SELECT 1 FROM pragma_table_info('" + table + "') WHERE name='updated_utc';")
                 .empty())
        {
            // A fatal assertion leaves only this function, and gtest allows it here because the
            // function returns void. The caller runs on with some tables unmarked.
            ASSERT_TRUE(connection.Execute(("UPDATE " + table + " SET updated_utc='old';").c_str()).Succeeded());
        }
    }
    ASSERT_TRUE(
        connection.Execute("UPDATE core_metadata SET updated_utc='old'; UPDATE core_settings SET updated_utc='old';")
            .Succeeded());
}

// "table:first column" of every row written since MarkEveryRowOld.
inline std::vector<std::string> RowsWrittenSinceMark(SQLiteConnection& connection)
{
    // Relies on a write setting updated_utc to something other than old. Deleted rows cannot
    // appear. If core_scenes has the column, a rewritten sc-2 is reported as core_scenes:sc-2.
    std::vector<std::string> written;
    std::vector<std::string> tables = MappedWorkspaceTables();
    tables.push_back("core_metadata");
    tables.push_back("core_settings");
    for (const std::string& table : tables)
    {
        if (QueryRows(connection, "SELECT 1 FROM pragma_table_info('" + table + "') WHERE name='updated_utc';").empty())
        {
            continue;
        }
        // The id names the row where the table has one.
        const std::string first = QueryText(connection, "SELECT name FROM pragma_table_info('" + table +
                                                            "') ORDER BY name <> 'id', cid LIMIT 1;");
        // In the ORDER BY above, name <> 'id' is 0 for the id column and 1 for the others, so id
        // wins wherever it stands, and otherwise the first declared column is taken. Several rows
        // of a table without an id can therefore give the same text.
        for (const std::string& row :
             QueryRows(connection, "SELECT " + first + " FROM " + table + " WHERE updated_utc <> 'old';"))
        {
            written.push_back(table + ":" + row);
        }
    }
    std::sort(written.begin(), written.end());
    return written;
}

// A saved sample workspace that each test changes behind the session's back (foreign
// keys off, as another program would) before it loads the file again.
class SavedWorkspaceTest : public testing::Test
{
protected:
    // The writer is a local variable, so it is gone before the test body touches the file, and the
    // fixture holds no session open while Tamper changes it.
    void SetUp() override
    {
        PersistenceSession writer;
        ASSERT_TRUE(writer.Open(Path()).Succeeded());
        ASSERT_TRUE(writer.SaveDomain(SampleWorkspace(), nullptr).Succeeded());
    }

    std::filesystem::path Path() const { return folder.Path() / "w.db"; }

    void Tamper(const std::string& sql) { CreateRawDatabase(Path(), {sql.c_str()}); }

    // Opens a new session for each call, so it reads what is in the file now and not what an
    // earlier session held in memory. Opening is checked with EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    CoreResult Load(DomainSnapshot& snapshot)
    {
        PersistenceSession session;
        EXPECT_TRUE(session.Open(Path()).Succeeded());
        return session.LoadDomain(snapshot);
    }

    // A failed load is recorded but does not stop the test, and the snapshot is returned as Load
    // left it. Use Load itself where a failure is expected.
    DomainSnapshot LoadOk()
    {
        DomainSnapshot snapshot;
        const CoreResult result = Load(snapshot);
        EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
        return snapshot;
    }

    // Inserts the key or, if it exists, replaces its value alone: excluded.value is the value of
    // the row that could not be inserted, and the old updated_utc stays. Both arguments are put
    // between single quotes as they are, so neither may contain one.
    void SetMetadata(const std::string& key, const std::string& value)
    {
        Tamper("INSERT INTO core_metadata(key, value, updated_utc) VALUES ('" + key + "', '" + value +
               "', 't') ON CONFLICT(key) DO UPDATE SET value=excluded.value;");
    }

    TemporaryFolder folder;
};

} // namespace Orvex::Tests::Persistence
