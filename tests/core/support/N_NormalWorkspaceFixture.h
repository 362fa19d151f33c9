/*
 * Gives tests a collection of the reduced level and a session to run the scene setup on. A test
 * edits the snapshot, installs it with Load, calls Run and reads the outcome through State; Seed
 * does this once and makes the outcome the new snapshot. The snapshot and the session are
 * separate, so an edit made after Load needs another Load before Run can see it. The static
 * helpers search whichever state they are given, which lets a test compare the state before a run
 * with the one after it.
 */
#pragma once

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core::Testing
{

// A new collection of the reduced level as the setup leaves it before its system scenes:
// the minimal valid workspace at level 0 on a 1920 x 1080 layout, with overlay channels
// "A" to "H" (a designer layer each). The session reports the durations set in
// `durations_` for its sources.
class NormalWorkspaceTest : public testing::Test
{
protected:
    // The session keeps a callback that looks into durations_ at each call, so a test can set
    // durations after construction. A source without an entry reports 0.
    NormalWorkspaceTest()
        : snapshot_(NewNormalWorkspace()), session_(
                                               [this](const SourceDefinitionRecord& source)
                                               {
                                                   const auto found = durations_.find(source.id);
                                                   return found == durations_.end() ? 0u : found->second;
                                               })
    {
    }

    static DomainSnapshot NewNormalWorkspace()
    {
        DomainSnapshot snapshot = MinimalValidWorkspace();
        snapshot.collections.front().functionality_level = kNormalFunctionalityLevel;
        // Both are copies, since the push_back calls in the loop may move the vectors' elements
        // and leave references to them dangling.
        const OverlayChannelRecord channel = snapshot.overlay_channels.front();
        const OverlayChannelLayerRecord layer = snapshot.overlay_channel_layers.front();
        for (wchar_t letter = L'B'; letter <= L'H'; ++letter)
        {
            OverlayChannelRecord next = channel;
            // Each letter gives three different ids. For C the channel record is "och_C", its
            // channel_id is "C" and its layer is "ocl_C".
            next.id = std::wstring(L"och_") + letter;
            next.channel_id = std::wstring(1, letter);
            next.name = std::wstring(L"Overlay ") + letter;
            // B gets 1 and H gets 7.
            next.display_order = letter - L'A';
            snapshot.overlay_channels.push_back(next);
            OverlayChannelLayerRecord nextLayer = layer;
            nextLayer.id = std::wstring(L"ocl_") + letter;
            // The layer is tied to the channel record's id, not to the bare letter in channel_id.
            nextLayer.channel_entity_id = next.id;
            snapshot.overlay_channel_layers.push_back(nextLayer);
        }
        return snapshot;
    }

    CollectionRecord& Collection() { return snapshot_.collections.front(); }
    LayoutRecord& Layout() { return snapshot_.layouts.front(); }

    // Installs the snapshot as built so far.
    void Load() { session_.RestoreSnapshot(snapshot_); }
    // Works on what Load installed last and does not load by itself.
    CoreResult Run(bool opening = false, const DomainSnapshot* previous = nullptr)
    {
        return session_.EnsureNormalWorkspaceScenes(opening, previous);
    }
    // The first pass over the new collection, whose result becomes the snapshot to build on.
    void Seed()
    {
        // A failed assertion returns from Seed only, and the calling test goes on unless it checks
        // for the failure.
        ASSERT_TRUE(Valid(snapshot_));
        Load();
        ASSERT_TRUE(Succeeds(Run()));
        // Takes over the scenes the setup made, so that later edits build on them and a second run
        // can be compared with the first.
        snapshot_ = State();
        ASSERT_TRUE(Valid(snapshot_));
    }
    DomainSnapshot State() const { return session_.Snapshot(); }

    // The result points into the state passed in. Keep that state in a variable, as a pointer into
    // the temporary from State() dangles once the statement ends.
    static const SceneRecord* SceneNamed(const DomainSnapshot& state, std::wstring_view name,
                                         std::wstring_view collection = L"col_main")
    {
        const auto found = std::find_if(state.scenes.begin(), state.scenes.end(),
                                        [&](const SceneRecord& scene)
                                        { return scene.collection_id == collection && scene.name == name; });
        return found == state.scenes.end() ? nullptr : &*found;
    }
    // Counts over all collections, unlike SceneNamed, which looks in one.
    static std::size_t CountNamed(const DomainSnapshot& state, std::wstring_view name)
    {
        return std::count_if(state.scenes.begin(), state.scenes.end(),
                             [&](const SceneRecord& scene) { return scene.name == name; });
    }
    // The scene must exist, since the search result is dereferenced directly. The reference points
    // into the snapshot's scenes and does not survive adding another one or a call of Seed.
    SceneRecord& MutableScene(std::wstring_view name)
    {
        return *std::find_if(snapshot_.scenes.begin(), snapshot_.scenes.end(),
                             [&](const SceneRecord& scene) { return scene.name == name; });
    }
    // The scene's items in display order.
    static std::vector<SceneItemRecord> ItemsOf(const DomainSnapshot& state, std::wstring_view sceneId)
    {
        std::vector<SceneItemRecord> items;
        std::copy_if(state.scene_items.begin(), state.scene_items.end(), std::back_inserter(items),
                     [&](const SceneItemRecord& item) { return item.scene_id == sceneId; });
        // The sort is stable, so items with the same display order keep the order they have in the
        // snapshot.
        std::stable_sort(items.begin(), items.end(),
                         [](const SceneItemRecord& left, const SceneItemRecord& right)
                         { return left.display_order < right.display_order; });
        return items;
    }
    static const SourceDefinitionRecord& SourceOf(const DomainSnapshot& state, const SceneItemRecord& item)
    {
        const SourceDefinitionRecord* source = FindSourceDefinition(state, item.source_id);
        EXPECT_NE(source, nullptr) << "item without source";
        // Stands in for a missing source, so the failure is recorded and the test can go on. It is
        // static because the function returns a reference to it.
        static const SourceDefinitionRecord none;
        return source == nullptr ? none : *source;
    }
    static const SourceSettingRecord* Setting(const SourceDefinitionRecord& source, std::wstring_view key)
    {
        return FindSourceSetting(source.settings, key);
    }
    static const AutoSwitcherRecord* Switcher(const DomainSnapshot& state, std::wstring_view id)
    {
        const auto found = std::find_if(state.auto_switchers.begin(), state.auto_switchers.end(),
                                        [&](const AutoSwitcherRecord& switcher) { return switcher.id == id; });
        return found == state.auto_switchers.end() ? nullptr : &*found;
    }
    // Counts only rows that exclude the scene as a whole. A row that also names an item scene does
    // not match.
    static bool Excluded(const std::vector<SceneChannelExcludedSceneRecord>& rows, std::wstring_view sceneId)
    {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const SceneChannelExcludedSceneRecord& row)
                           { return row.scene_id == sceneId && row.item_scene_id.empty(); });
    }
    // The channels come in the order of the assignment rows and are not sorted, so a comparison
    // with a list depends on that order.
    static std::vector<std::wstring> OverlayChannelsOf(const DomainSnapshot& state, std::wstring_view sceneId)
    {
        std::vector<std::wstring> channels;
        for (const SceneChannelAssignmentRecord& row : state.overlay_scene_channel_assignments)
        {
            if (row.scene_id == sceneId)
            {
                channels.push_back(row.channel_id);
            }
        }
        return channels;
    }
    // Only builds the row; the caller adds it to the panel list it is meant for.
    static SceneChannelPanelSceneRecord PanelRow(const wchar_t* collection, const wchar_t* scene,
                                                 std::int64_t order = 0)
    {
        SceneChannelPanelSceneRecord row;
        row.collection_id = collection;
        row.scene_id = scene;
        row.display_order = order;
        return row;
    }
    static bool OnOverlayPanel(const DomainSnapshot& state, std::wstring_view sceneId)
    {
        return std::any_of(state.overlay_panel_scenes.begin(), state.overlay_panel_scenes.end(),
                           [&](const SceneChannelPanelSceneRecord& row) { return row.scene_id == sceneId; });
    }

    // A source of the collection placed as a new item of the scene (in the snapshot).
    SceneItemRecord& Place(const std::wstring& sceneId, const std::wstring& sourceId, std::uint32_t type,
                           std::int64_t order, std::vector<SourceSettingRecord> settings = {}, std::wstring name = {})
    {
        // A source that is already there is reused, and the type, settings and name passed in are
        // then ignored. This is how one source is placed in several scenes.
        if (FindSourceDefinition(snapshot_, sourceId) == nullptr)
        {
            SourceDefinitionRecord source;
            source.id = sourceId;
            source.collection_id = L"col_main";
            source.source_type_value = type;
            // A type value that the registry does not know leaves the provider key at its default,
            // and the source is still added.
            if (const SourceTypeMetadataRecord* row = SourceTypeRegistry::FindByValue(type))
            {
                source.provider_key = std::wstring(row->name);
            }
            source.name = name.empty() ? sourceId : name;
            source.settings = std::move(settings);
            snapshot_.source_definitions.push_back(source);
        }
        SceneItemRecord item;
        // Made from both ids: "src_x" in "scn_y" gives "itm_src_x_scn_y". Placing the same source
        // twice in one scene would repeat the id.
        item.id = L"itm_" + sourceId + L"_" + sceneId;
        item.scene_id = sceneId;
        item.source_id = sourceId;
        item.display_order = order;
        // The item gets a state in each layout present now, so layouts have to be added before the
        // items that need a state in them.
        for (const LayoutRecord& layout : snapshot_.layouts)
        {
            SceneItemLayoutStateRecord state;
            state.layout_id = layout.id;
            state.scene_item_id = item.id;
            snapshot_.scene_item_layout_states.push_back(state);
        }
        snapshot_.scene_items.push_back(item);
        // The reference holds until the next item is added, so a caller should finish its changes
        // before calling Place again.
        return snapshot_.scene_items.back();
    }

    DomainSnapshot snapshot_;
    std::map<std::wstring, std::uint32_t> durations_;
    // Declared after durations_, so the map its callback reads is built before the session and
    // destroyed after it.
    WorkspaceSession session_;
};

} // namespace Orvex::Native::Core::Testing
