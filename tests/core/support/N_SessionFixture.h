#pragma once

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/validation/WorkspaceValidation.h"

#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace Orvex::Native::Core::Testing
{

// The snapshot passes every rule; otherwise the first broken one is shown.
inline testing::AssertionResult Valid(const DomainSnapshot& snapshot)
{
    const std::optional<WorkspaceRuleViolation> violation = FindWorkspaceRuleViolation(snapshot);
    if (!violation)
    {
        return testing::AssertionSuccess();
    }
    std::string shown;
    for (const wchar_t c : violation->failure.message + violation->failure.key + L" " + violation->failure.detail)
    {
        shown.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    return testing::AssertionFailure() << "step " << violation->step << ": " << shown;
}

// An inactive collection "col_other" without layouts whose one scene "scn_other"
// comes first in the snapshot, with the channels, panel settings, transition,
// dynamic source group and multiview every collection has (without a layout its
// channels carry no designer layers).
inline void AddLeadingCollection(DomainSnapshot& snapshot)
{
    CollectionRecord other = snapshot.collections.front();
    other.id = L"col_other";
    other.is_active = false;
    other.preview_scene_id = L"scn_other";
    other.program_scene_id = L"scn_other";
    snapshot.collections.push_back(other);
    SceneRecord scene;
    scene.id = L"scn_other";
    scene.collection_id = other.id;
    scene.name = L"Other";
    snapshot.scenes.insert(snapshot.scenes.begin(), scene);
    const auto copyRows = [&](auto& rows)
    {
        const std::size_t count = rows.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            auto copy = rows[i];
            copy.collection_id = other.id;
            if constexpr (requires { copy.id; })
            {
                copy.id += L"_other";
            }
            rows.push_back(copy);
        }
    };
    copyRows(snapshot.dynamic_source_groups);
    copyRows(snapshot.multiviews);
    copyRows(snapshot.overlay_channels);
    copyRows(snapshot.underlay_channels);
    copyRows(snapshot.overlay_panel_settings);
    copyRows(snapshot.underlay_panel_settings);
    copyRows(snapshot.saved_scene_transitions);
}

// A session over the minimal valid workspace, with helpers to add rows before a test
// and to read the state back after it.
class SessionTest : public testing::Test
{
protected:
    SessionTest() : snapshot_(MinimalValidWorkspace()) {}

    // Installs the snapshot as built so far.
    void Load() { session_.RestoreSnapshot(snapshot_); }
    // The same for a snapshot that must itself be valid.
    void LoadValid()
    {
        ASSERT_TRUE(Valid(snapshot_));
        Load();
    }
    DomainSnapshot State() const { return session_.Snapshot(); }
    // The state equals the loaded snapshot: nothing was changed.
    testing::AssertionResult Unchanged() const
    {
        if (session_.Snapshot() == HandedOut(snapshot_))
        {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the state changed";
    }

    SourceDefinitionRecord& AddSource(const wchar_t* id, std::uint32_t type, const wchar_t* collection = L"col_main")
    {
        SourceDefinitionRecord source;
        source.id = id;
        source.collection_id = collection;
        source.source_type_value = type;
        if (const SourceTypeMetadataRecord* row = SourceTypeRegistry::FindByValue(type))
        {
            source.provider_key = std::wstring(row->name);
        }
        source.name = id;
        snapshot_.source_definitions.push_back(source);
        return snapshot_.source_definitions.back();
    }

    // An item of the scene with one layout state per layout of the main collection.
    SceneItemRecord& AddItem(const wchar_t* id, const wchar_t* sourceId, const wchar_t* sceneId = L"scn_main",
                             std::int64_t order = 0)
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = sceneId;
        item.source_id = sourceId;
        item.display_order = order;
        for (const LayoutRecord& layout : snapshot_.layouts)
        {
            SceneItemLayoutStateRecord state;
            state.layout_id = layout.id;
            state.scene_item_id = id;
            snapshot_.scene_item_layout_states.push_back(state);
        }
        snapshot_.scene_items.push_back(item);
        return snapshot_.scene_items.back();
    }

    SceneRecord& AddScene(const wchar_t* id, const wchar_t* name, std::int64_t order = 0)
    {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"col_main";
        scene.name = name;
        scene.display_order = order;
        snapshot_.scenes.push_back(scene);
        return snapshot_.scenes.back();
    }

    // The leading collection of AddLeadingCollection in the snapshot built so far.
    void AddLeadingCollection() { Testing::AddLeadingCollection(snapshot_); }

    template <typename Records> static auto* Find(Records&& records, std::wstring_view id)
    {
        const auto found =
            std::find_if(records.begin(), records.end(), [&](const auto& record) { return record.id == id; });
        return found == records.end() ? nullptr : &*found;
    }

    DomainSnapshot snapshot_;
    WorkspaceSession session_;
};

} // namespace Orvex::Native::Core::Testing
