#pragma once

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace Orvex::Native::Core::Testing
{

// A session over the minimal valid workspace, with helpers to add rows before a test
// and to read the state back after it.
class SessionTest : public testing::Test
{
protected:
    SessionTest() : snapshot_(MinimalValidWorkspace()) {}

    // Installs the snapshot as built so far.
    void Load() { session_.RestoreSnapshot(snapshot_); }
    DomainSnapshot State() const { return session_.Snapshot(); }
    // The state equals the loaded snapshot: nothing was changed.
    testing::AssertionResult Unchanged() const
    {
        if (session_.Snapshot() == snapshot_)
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
