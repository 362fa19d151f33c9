/*
 * Builds a complete workspace snapshot in memory, row by row, and returns it by value, so each
 * caller may change its own copy. Rows refer to one another by plain text ids taken from the local
 * records built earlier, or from literals when the target comes later. Nothing is checked while
 * building, so the order of the rows matters just where other helpers read the first row of a
 * vector. Fields that are not set keep their record defaults.
 */
#pragma once

#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"

namespace Orvex::Native::Core::Testing
{

// The smallest workspace that passes every validation step: one active collection with
// an active layout and one scene, the two shared Replay sources in their managed scenes,
// the Default dynamic source group, the default render profile, one multiview, one
// overlay and one underlay channel with a layer each, both panel settings rows and a
// default active Fade transition. Each rule test breaks one thing in it.
inline DomainSnapshot MinimalValidWorkspace()
{
    DomainSnapshot snapshot;

    // Preview and program both name scn_main, which is added further down; changing that id means
    // changing it here as well.
    CollectionRecord collection;
    collection.id = L"col_main";
    collection.name = L"Main";
    collection.is_active = true;
    collection.preview_scene_id = L"scn_main";
    collection.program_scene_id = L"scn_main";
    snapshot.collections.push_back(collection);

    LayoutRecord layout;
    layout.id = L"lay_main";
    layout.collection_id = collection.id;
    layout.name = L"HD";
    layout.is_active = true;
    snapshot.layouts.push_back(layout);

    SceneRecord scene;
    scene.id = L"scn_main";
    scene.collection_id = collection.id;
    scene.name = L"Scene";
    snapshot.scenes.push_back(scene);

    // One table row per Replay channel keeps the scene, source and frame ids of a channel
    // together, and the loop builds the same four records from each.
    const struct
    {
        const wchar_t* sceneId;
        const wchar_t* sceneName;
        const wchar_t* sourceId;
        const wchar_t* sourceName;
        const wchar_t* frameId;
    } replayChannels[] = {
        {L"scn_replay_a", L"Replay Channel A", L"src_replay_a", L"Replay Channel A Source",
         L"__orvex_replay_channel_a"},
        {L"scn_replay_b", L"Replay Channel B", L"src_replay_b", L"Replay Channel B Source",
         L"__orvex_replay_channel_b"},
    };
    for (const auto& channel : replayChannels)
    {
        // No collection_id is set, as the source is shared: items in other collections can point
        // to it too.
        SourceDefinitionRecord source;
        source.id = channel.sourceId;
        source.name = channel.sourceName;
        source.source_type_value = 21;
        source.provider_key = L"Replay";
        source.settings.push_back({L"sourceFrameId", SettingValue::Text(channel.frameId)});
        snapshot.source_definitions.push_back(source);

        SceneRecord replayScene;
        replayScene.id = channel.sceneId;
        replayScene.collection_id = collection.id;
        replayScene.name = channel.sceneName;
        replayScene.scene_type = kSceneTypeManagedChannel;
        snapshot.scenes.push_back(replayScene);

        SceneItemRecord item;
        // For channel A this gives itm_src_replay_a, the id PanelTest::AddOtherCollection looks
        // up.
        item.id = std::wstring(L"itm_") + channel.sourceId;
        item.scene_id = channel.sceneId;
        item.source_id = channel.sourceId;
        snapshot.scene_items.push_back(item);

        // The workspace has a single layout, so one state per item is enough. A test that adds a
        // layout has to add states for these items as well.
        SceneItemLayoutStateRecord state;
        state.layout_id = layout.id;
        state.scene_item_id = item.id;
        snapshot.scene_item_layout_states.push_back(state);
    }

    DynamicSourceGroupRecord group;
    group.id = L"dsg_default";
    group.collection_id = collection.id;
    snapshot.dynamic_source_groups.push_back(group);

    // Taken from the seed catalog instead of written out here, so the profile follows changes to
    // the catalog.
    snapshot.render_profiles.push_back(BuildSeedRenderProfileCatalog().front());

    MultiviewRecord multiview;
    multiview.id = L"mvw_main";
    multiview.collection_id = collection.id;
    multiview.name = kDefaultMultiviewName;
    snapshot.multiviews.push_back(multiview);

    OverlayChannelRecord overlay;
    overlay.id = L"och_a";
    overlay.collection_id = collection.id;
    overlay.name = L"Overlay A";
    overlay.channel_id = L"A";
    snapshot.overlay_channels.push_back(overlay);

    UnderlayChannelRecord underlay;
    underlay.id = L"uch_a";
    underlay.collection_id = collection.id;
    underlay.name = L"Underlay A";
    underlay.channel_id = L"A";
    snapshot.underlay_channels.push_back(underlay);

    // The layer refers to its channel by the record id och_a, not by the channel letter A.
    OverlayChannelLayerRecord overlayLayer;
    overlayLayer.id = L"ocl_a";
    overlayLayer.channel_entity_id = overlay.id;
    overlayLayer.collection_id = collection.id;
    overlayLayer.name = L"Overlay Layer";
    overlayLayer.transition_id = L"trn_fade";
    snapshot.overlay_channel_layers.push_back(overlayLayer);

    UnderlayChannelLayerRecord underlayLayer;
    underlayLayer.id = L"ucl_a";
    underlayLayer.channel_entity_id = underlay.id;
    underlayLayer.collection_id = collection.id;
    underlayLayer.name = L"Underlay Layer";
    underlayLayer.transition_id = L"trn_fade";
    snapshot.underlay_channel_layers.push_back(underlayLayer);

    SceneChannelPanelSettingsRecord panelSettings;
    panelSettings.collection_id = collection.id;
    snapshot.overlay_panel_settings.push_back(panelSettings);
    snapshot.underlay_panel_settings.push_back(panelSettings);

    // Both layers above name this id in transition_id, so renaming or removing the row leaves two
    // broken references.
    SavedSceneTransitionRecord fade;
    fade.id = L"trn_fade";
    fade.collection_id = collection.id;
    fade.name = L"Fade";
    fade.is_active = true;
    fade.is_default = true;
    snapshot.saved_scene_transitions.push_back(fade);

    return snapshot;
}

} // namespace Orvex::Native::Core::Testing
