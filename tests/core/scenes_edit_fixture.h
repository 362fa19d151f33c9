/*
 * Builds workspaces for the scene edit tests and reads back what a session makes of them. A test
 * adds sources, then items that name a source by id, then layout states that name an item by id,
 * all into one in-memory snapshot that it passes to the session with a call. Session state is read
 * as copies, so a value taken earlier can be compared with a later one. GoogleTest creates a new
 * fixture for each test, so neither the snapshot nor the session carries over.
 */
#pragma once

#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{

// The minimal valid workspace (scene "scn_main" on the 1920 x 1080 layout "lay_main")
// plus the sources, items and layout states a case adds.
class SceneEditFixture : public ::testing::Test
{
protected:
    static constexpr const wchar_t* kScene = L"scn_main";
    static constexpr const wchar_t* kLayout = L"lay_main";

    // Appends without checking for a duplicate id. The returned reference points into the vector,
    // so adding another source can invalidate it; change the record before the next add.
    SourceDefinitionRecord& AddSource(const std::wstring& id, SourceType type,
                                      std::vector<SourceSettingRecord> settings = {})
    {
        SourceDefinitionRecord source;
        source.id = id;
        source.collection_id = L"col_main";
        source.source_type_value = static_cast<std::uint32_t>(type);
        source.settings = std::move(settings);
        snapshot.source_definitions.push_back(std::move(source));
        return snapshot.source_definitions.back();
    }

    // A 100 x 50 solid source.
    SourceDefinitionRecord& AddSolid(const std::wstring& id, std::int64_t width = 100, std::int64_t height = 50)
    {
        return AddSource(id, SourceType::Solid,
                         {{L"width", SettingValue::Int64(width)}, {L"height", SettingValue::Int64(height)}});
    }

    // Nothing here checks that the source or the parent exists, which lets a test build orphans
    // and parent loops. The reference holds only until the next item is added.
    SceneItemRecord& AddItem(const std::wstring& id, const std::wstring& sourceId, const std::wstring& parent = {},
                             const std::wstring& sceneId = kScene)
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = sceneId;
        item.source_id = sourceId;
        item.parent_group_item_id = parent;
        snapshot.scene_items.push_back(std::move(item));
        return snapshot.scene_items.back();
    }

    // A layout state at alignment 5 (left and top).
    SceneItemLayoutStateRecord& AddState(const std::wstring& itemId, double x, double y, double scaleX,
                                         double scaleY, const std::wstring& layoutId = kLayout)
    {
        SceneItemLayoutStateRecord state;
        state.layout_id = layoutId;
        state.scene_item_id = itemId;
        state.x = x;
        state.y = y;
        state.scale_x = scaleX;
        state.scale_y = scaleY;
        snapshot.scene_item_layout_states.push_back(std::move(state));
        return snapshot.scene_item_layout_states.back();
    }

    // A solid source of that size with one item placed at (x, y) in pixel sizes.
    SceneItemLayoutStateRecord& AddBox(const std::wstring& id, double x, double y, double width, double height)
    {
        // The state carries the size in pixels as its scale, so a 100 x 50 box has scale 100 and
        // 50, not 1 and 1. The casts drop a fraction from the source size, while the state keeps
        // it.
        AddSolid(L"src_" + id, static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
        AddItem(id, L"src_" + id);
        return AddState(id, x, y, width, height);
    }

    // What the refusal cases need: a plain "box", a "locked" one, a "draw" item, an
    // "unplaced" item without a layout state and a layout "lay_foreign" of another
    // collection.
    void AddRefusalCases()
    {
        AddBox(L"box", 0, 0, 100, 50);
        AddBox(L"locked", 0, 0, 100, 50);
        ItemOf(L"locked").is_locked = true;
        AddSource(L"src_draw", SourceType::Draw);
        AddItem(L"draw", L"src_draw");
        AddState(L"draw", 0, 0, 1, 1);
        // Reuses the source that AddBox created as "src_box", so this item lacks a layout state
        // but not a source.
        AddItem(L"unplaced", L"src_box");
        // Copied from the valid layout, so it differs from it only in id and collection.
        LayoutRecord foreign = snapshot.layouts.front();
        foreign.id = L"lay_foreign";
        foreign.collection_id = L"col_other";
        snapshot.layouts.push_back(foreign);
    }

    // A state of the same item on another layout is passed over. A miss records a test failure and
    // still returns the first state, because a reference must be bound, so the list must not be
    // empty.
    SceneItemLayoutStateRecord& StateOf(const std::wstring& itemId)
    {
        for (SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
        {
            if (state.scene_item_id == itemId && state.layout_id == kLayout)
            {
                return state;
            }
        }
        ADD_FAILURE() << "no layout state";
        return snapshot.scene_item_layout_states.front();
    }

    // Handles a miss as StateOf does, with a recorded failure and the first item.
    SceneItemRecord& ItemOf(const std::wstring& itemId)
    {
        for (SceneItemRecord& item : snapshot.scene_items)
        {
            if (item.id == itemId)
            {
                return item;
            }
        }
        ADD_FAILURE() << "no item";
        return snapshot.scene_items.front();
    }

    SceneEditSnapshot State() const { return session.Snapshot(); }
    std::uint64_t Revision() const { return session.Snapshot().revision; }

    DomainSnapshot snapshot = MinimalValidWorkspace();
    SceneEditSession session;
};

inline void ExpectTransform(const DomainTransform& actual, double x, double y, double scaleX, double scaleY,
                            double rotation = 0.0)
{
    EXPECT_NEAR(actual.x, x, 1e-6);
    EXPECT_NEAR(actual.y, y, 1e-6);
    EXPECT_NEAR(actual.scale_x, scaleX, 1e-6);
    EXPECT_NEAR(actual.scale_y, scaleY, 1e-6);
    EXPECT_NEAR(actual.rotation_degrees, rotation, 1e-6);
}

} // namespace Orvex::Native::Core::Testing
