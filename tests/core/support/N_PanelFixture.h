/*
 * Prepares panel rows, channels, transitions and a second collection for tests, and reads the
 * results back as short strings that are easy to compare. The Add helpers change snapshot_ alone,
 * so the session learns of them when the test calls Load or LoadValid afterwards. The reading
 * helpers go through State(), which copies the session's snapshot, and so show what an edit did
 * rather than what the test built. Overlay and underlay have separate row vectors, and the panel
 * kind passed to a helper selects which of them is used.
 */
#pragma once

#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/PanelRows.h"

#include "tests/core/support/N_SessionFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{

// The minimal workspace with helpers for panel rows, channels and a second collection.
class PanelTest : public SessionTest
{
protected:
    static constexpr SceneChannelPanelKind kOverlay = SceneChannelPanelKind::Overlay;
    static constexpr SceneChannelPanelKind kUnderlay = SceneChannelPanelKind::Underlay;

    // The returned reference points into the snapshot's own vector, so a test can adjust further
    // fields in place before loading. Adding another row to the same side may reallocate that
    // vector and leave the reference dangling, so finish with one row before adding the next.
    SceneChannelPanelSceneRecord& AddPanelRow(SceneChannelPanelKind kind, const wchar_t* sceneId, std::int64_t order,
                                              const wchar_t* collection = L"col_main")
    {
        SceneChannelPanelSceneRecord row;
        row.collection_id = collection;
        row.scene_id = sceneId;
        row.display_order = order;
        // Binding by reference matters here: a copy of the vector would take the new row and then
        // be dropped, leaving snapshot_ unchanged.
        std::vector<SceneChannelPanelSceneRecord>& rows = PanelSceneRows(snapshot_, kind);
        rows.push_back(row);
        return rows.back();
    }

    // Pairs a panel scene with one item scene, in the main collection. Neither id is looked up, so
    // a test can also build rows that name scenes it has not added.
    void AddExclusion(SceneChannelPanelKind kind, const wchar_t* sceneId, const wchar_t* itemSceneId,
                      std::int64_t order)
    {
        SceneChannelExcludedSceneRecord row;
        row.collection_id = L"col_main";
        row.scene_id = sceneId;
        row.item_scene_id = itemSceneId;
        row.display_order = order;
        ExcludedSceneRows(snapshot_, kind).push_back(row);
    }

    // Writes the row as given and leaves other assignments of the scene alone, so calling it twice
    // with active set gives two active rows.
    void AddAssignment(SceneChannelPanelKind kind, const wchar_t* sceneId, const wchar_t* channelId, bool active)
    {
        SceneChannelAssignmentRecord row;
        row.collection_id = L"col_main";
        row.scene_id = sceneId;
        row.channel_id = channelId;
        row.is_active = active;
        ChannelAssignmentRows(snapshot_, kind).push_back(row);
    }

    // A channel of the main collection with its designer layer, copied from channel A.
    void AddOverlayChannel(const wchar_t* letter)
    {
        AddChannel(snapshot_.overlay_channels, snapshot_.overlay_channel_layers, L"Overlay ", letter);
    }
    void AddUnderlayChannel(const wchar_t* letter)
    {
        AddChannel(snapshot_.underlay_channels, snapshot_.underlay_channel_layers, L"Underlay ", letter);
    }

    // A second, inactive collection "col_other" with layout "lay_other" and scene
    // "scn_other".
    void AddOtherCollection()
    {
        // The main collection is the first row of the minimal workspace, and the new rows go to
        // the back, so each front() below still copies a main collection row.
        CollectionRecord collection = snapshot_.collections.front();
        collection.id = L"col_other";
        collection.name = L"Other";
        collection.is_active = false;
        collection.preview_scene_id = L"scn_other";
        collection.program_scene_id = L"scn_other";
        snapshot_.collections.push_back(collection);

        LayoutRecord layout = snapshot_.layouts.front();
        layout.id = L"lay_other";
        layout.collection_id = collection.id;
        layout.is_active = false;
        snapshot_.layouts.push_back(layout);

        // Built from a fresh record instead of a copy, since the first scene may be another one
        // when a leading collection was inserted.
        SceneRecord scene;
        scene.id = L"scn_other";
        scene.collection_id = collection.id;
        scene.name = L"Other scene";
        snapshot_.scenes.push_back(scene);

        // Every collection with a layout holds both Replay channel scenes.
        for (const wchar_t* channel : {L"a", L"b"})
        {
            // The Replay scenes and items are found by the ids MinimalValidWorkspace gives them
            // and dereferenced at once, so those ids must match on both sides. Channel "a" turns
            // scn_replay_a into scn_other_replay_a.
            SceneRecord replay = *Find(snapshot_.scenes, std::wstring(L"scn_replay_") + channel);
            replay.id = std::wstring(L"scn_other_replay_") + channel;
            replay.collection_id = collection.id;
            snapshot_.scenes.push_back(replay);
            // The copied item keeps its source_id, so both collections show the same shared Replay
            // source and no second source is added.
            SceneItemRecord item = *Find(snapshot_.scene_items, std::wstring(L"itm_src_replay_") + channel);
            item.id = std::wstring(L"itm_other_replay_") + channel;
            item.scene_id = replay.id;
            snapshot_.scene_items.push_back(item);
            SceneItemLayoutStateRecord state;
            state.layout_id = layout.id;
            state.scene_item_id = item.id;
            snapshot_.scene_item_layout_states.push_back(state);
        }

        DynamicSourceGroupRecord group = snapshot_.dynamic_source_groups.front();
        group.id = L"dsg_other";
        group.collection_id = collection.id;
        snapshot_.dynamic_source_groups.push_back(group);

        MultiviewRecord multiview = snapshot_.multiviews.front();
        multiview.id = L"mvw_other";
        multiview.collection_id = collection.id;
        snapshot_.multiviews.push_back(multiview);

        // Copying a main channel would leave its layer tied to that channel, so the layer's
        // channel_entity_id, collection_id and transition_id are all redirected to the other
        // collection's rows.
        OverlayChannelRecord overlay = snapshot_.overlay_channels.front();
        overlay.id = L"och_other";
        overlay.collection_id = collection.id;
        snapshot_.overlay_channels.push_back(overlay);
        OverlayChannelLayerRecord overlayLayer = snapshot_.overlay_channel_layers.front();
        overlayLayer.id = L"ocl_other";
        overlayLayer.channel_entity_id = overlay.id;
        overlayLayer.collection_id = collection.id;
        overlayLayer.transition_id = L"trn_other_fade";
        snapshot_.overlay_channel_layers.push_back(overlayLayer);
        UnderlayChannelRecord underlay = snapshot_.underlay_channels.front();
        underlay.id = L"uch_other";
        underlay.collection_id = collection.id;
        snapshot_.underlay_channels.push_back(underlay);
        UnderlayChannelLayerRecord underlayLayer = snapshot_.underlay_channel_layers.front();
        underlayLayer.id = L"ucl_other";
        underlayLayer.channel_entity_id = underlay.id;
        underlayLayer.collection_id = collection.id;
        underlayLayer.transition_id = L"trn_other_fade";
        snapshot_.underlay_channel_layers.push_back(underlayLayer);
        // Supplies the trn_other_fade that both layers above already name. The rows may be added
        // in either order, as the session sees them together at Load.
        SavedSceneTransitionRecord fade = snapshot_.saved_scene_transitions.front();
        fade.id = L"trn_other_fade";
        fade.collection_id = collection.id;
        snapshot_.saved_scene_transitions.push_back(fade);

        // One record type serves both sides, so the same row is stored in each settings vector.
        SceneChannelPanelSettingsRecord settings;
        settings.collection_id = collection.id;
        snapshot_.overlay_panel_settings.push_back(settings);
        snapshot_.underlay_panel_settings.push_back(settings);
    }

    // The id doubles as the name. The default flag is not set here, so the fade of the minimal
    // workspace stays the one marked as default.
    void AddTransition(const wchar_t* id, bool active = true)
    {
        SavedSceneTransitionRecord transition;
        transition.id = id;
        transition.collection_id = L"col_main";
        transition.name = id;
        transition.is_active = active;
        snapshot_.saved_scene_transitions.push_back(transition);
    }

    // Shared by both sides, whose record types differ but have the same field names. Both vectors
    // need a first row to copy from; the layer keeps that row's collection and transition.
    template <typename Channel, typename Layer>
    static void AddChannel(std::vector<Channel>& channels, std::vector<Layer>& layers, const wchar_t* name,
                           const wchar_t* letter)
    {
        Channel channel = channels.front();
        channel.id = std::wstring(name) + letter;
        channel.name = channel.id;
        channel.channel_id = letter;
        // The size before the push is the next free position: with channel A alone, the added
        // channel gets order 1. Rows of another collection count too, so call this before
        // AddOtherCollection to keep the orders gapless.
        channel.display_order = static_cast<std::int64_t>(channels.size());
        channels.push_back(channel);
        Layer layer = layers.front();
        layer.id = channel.id + L" layer";
        layer.channel_entity_id = channel.id;
        layers.push_back(layer);
    }

    // The collection's panel scene ids by panel order.
    std::vector<std::wstring> PanelOrder(SceneChannelPanelKind kind, const wchar_t* collection = L"col_main") const
    {
        // Held by value so that the rows outlive the temporary snapshot returned by State().
        std::vector<SceneChannelPanelSceneRecord> rows = PanelScenes(State(), kind);
        std::erase_if(rows, [&](const auto& row) { return row.collection_id != collection; });
        std::sort(rows.begin(), rows.end(),
                  [](const auto& left, const auto& right) { return left.display_order < right.display_order; });
        std::vector<std::wstring> ids;
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            // A gap or duplicate is reported without ending the helper, so the test still gets the
            // ids for its own comparison. Orders 0, 2 fail at index 1, where 2 is not 1.
            EXPECT_EQ(rows[i].display_order, static_cast<std::int64_t>(i)) << "orders are 0 to n-1";
            ids.push_back(rows[i].scene_id);
        }
        return ids;
    }

    // (scene, item scene, order) of the main collection's exclusions of one side.
    std::vector<std::wstring> Exclusions(SceneChannelPanelKind kind) const
    {
        const DomainSnapshot state = State();
        std::vector<std::wstring> rows;
        // Rows keep their stored order, so a comparison with a fixed list also checks the
        // sequence. A row reads like "scn_a/scn_b/0".
        for (const SceneChannelExcludedSceneRecord& row : ExcludedSceneRows(state, kind))
        {
            rows.push_back(row.scene_id + L"/" + row.item_scene_id + L"/" + std::to_wstring(row.display_order));
        }
        return rows;
    }

    // "scene:channel:active" of every assignment of one side.
    std::vector<std::wstring> Assignments(SceneChannelPanelKind kind) const
    {
        DomainSnapshot state = State();
        std::vector<std::wstring> rows;
        for (const SceneChannelAssignmentRecord& row : ChannelAssignmentRows(state, kind))
        {
            rows.push_back(row.scene_id + L":" + row.channel_id + (row.is_active ? L":on" : L":off"));
        }
        return rows;
    }
};

} // namespace Orvex::Native::Core::Testing
