/*
 * Checks how layout states for scene items are created, both through a WorkspaceSession and
 * through a free function that edits a plain snapshot. A test builds a DomainSnapshot from the
 * minimal workspace, adds sources and items, restores it into the session, runs the calls and
 * reads the outcome back with Snapshot. The local snapshot stays as it was, so it serves as the
 * baseline for counts and comparisons. The visibility rule for groups with one active source is
 * tested by itself first. The last test then runs the session and the free function on equal input
 * and requires equal results.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "runtime/core/workspace/ItemLayoutStates.h"

#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::MinimalValidWorkspace;

// Holds the session under test and two static helpers that touch nothing but the snapshot passed
// to them. GoogleTest makes a new fixture for each test, but the loops inside a test reuse
// session_, so each round restores a complete snapshot before it calls anything.
class ItemLayoutStates : public testing::Test
{
protected:
    // Adds a source of the type and one item placing it in the main scene.
    static void AddItem(DomainSnapshot& snapshot, const wchar_t* itemId, std::uint32_t type,
                        const wchar_t* sourceId = L"src_item")
    {
        // A source id that is already present is not added again. Two items added with the default
        // sourceId therefore share one source, and the type given by the later call is ignored.
        if (FindSource(snapshot, sourceId) == nullptr)
        {
            SourceDefinitionRecord source;
            source.id = sourceId;
            source.collection_id = L"col_main";
            source.source_type_value = type;
            snapshot.source_definitions.push_back(source);
        }
        // Only the ids are filled in; the other fields keep the defaults of the record. Tests that
        // need a parent, an order or another scene set them afterwards through the position of the
        // item in scene_items.
        SceneItemRecord item;
        item.id = itemId;
        item.scene_id = L"scn_main";
        item.source_id = sourceId;
        snapshot.scene_items.push_back(item);
    }

    // Searches by id and gives null when nothing matches. The pointer leads into the snapshot's
    // own container, so it must not be kept across a push_back; AddItem only compares it with
    // null.
    static const SourceDefinitionRecord* FindSource(const DomainSnapshot& snapshot, std::wstring_view id)
    {
        for (const auto& source : snapshot.source_definitions)
        {
            if (source.id == id)
            {
                return &source;
            }
        }
        return nullptr;
    }

    WorkspaceSession session_;
};

TEST_F(ItemLayoutStates, ANewStateTakesTheDefaultsOfItsSourceKindAndIsAddedOnce)
{
    // Type 0 starts at scale 1.0 by 1.0, while type 76 takes the size of the layout as its scale,
    // so 1920 wide gives scale_x 1920.0. With width 0 scale_x falls back to 1.0, and scale_y still
    // takes the height, 1080.0: each axis is decided separately.
    struct Case
    {
        std::uint32_t type;
        std::uint32_t layoutWidth;
        double scaleX;
        double scaleY;
    } cases[] = {{0, 1920, 1.0, 1.0}, {76, 1920, 1920.0, 1080.0}, {76, 0, 1.0, 1080.0}};
    for (const Case& c : cases)
    {
        DomainSnapshot snapshot = MinimalValidWorkspace();
        snapshot.layouts.front().width = c.layoutWidth;
        AddItem(snapshot, L"itm_new", c.type);
        session_.RestoreSnapshot(snapshot);
        ASSERT_TRUE(session_.EnsureSceneItemLayoutStateForLayout(L"lay_main", L"itm_new").Succeeded());
        // The repeated call must succeed and find the state made by the first. A second record for
        // the same pair would raise the count by 2 instead of 1.
        ASSERT_TRUE(session_.EnsureSceneItemLayoutStateForLayout(L"lay_main", L"itm_new").Succeeded());
        const DomainSnapshot result = session_.Snapshot();
        ASSERT_EQ(result.scene_item_layout_states.size(), snapshot.scene_item_layout_states.size() + 1);
        // A new state is appended, which is why back() is the one just made. The reference points
        // into result, so result has to outlive the checks below.
        const SceneItemLayoutStateRecord& state = result.scene_item_layout_states.back();
        EXPECT_EQ(state.alignment, 5);
        EXPECT_EQ(state.scale_x, c.scaleX) << c.type;
        EXPECT_EQ(state.scale_y, c.scaleY) << c.type;
        EXPECT_EQ(state.bounds, DomainBounds{});
        EXPECT_EQ(state.x, 0.0);
    }
}

// With center_and_fit set, a new state gets bounds of the layout's size, 1920 by 1080, but only if
// auto_arrange is 0. With auto_arrange 2 the bounds keep their defaults, as if center_and_fit were
// off.
TEST_F(ItemLayoutStates, CenterAndFitScenesBoundTheNewStateUnlessTheyAutoArrange)
{
    for (const std::uint32_t autoArrange : {0u, 2u})
    {
        DomainSnapshot snapshot = MinimalValidWorkspace();
        snapshot.scenes.front().center_and_fit = true;
        snapshot.scenes.front().auto_arrange = autoArrange;
        AddItem(snapshot, L"itm_new", 0);
        session_.RestoreSnapshot(snapshot);
        ASSERT_TRUE(session_.EnsureSceneItemLayoutStateForLayout(L"lay_main", L"itm_new").Succeeded());
        const DomainBounds bounds = session_.Snapshot().scene_item_layout_states.back().bounds;
        if (autoArrange == 0)
        {
            EXPECT_EQ(bounds, (DomainBounds{2, 0, 1920.0, 1080.0}));
        }
        else
        {
            EXPECT_EQ(bounds, DomainBounds{});
        }
    }
}

// One restored snapshot serves all the rows, because no refused call may change it. If one did add
// a state, the comparison would fail for that row and for the rows after it.
TEST_F(ItemLayoutStates, RefusalsAddNothing)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    AddItem(snapshot, L"itm_new", 0);
    AddItem(snapshot, L"itm_orphan", 0, L"src_gone");
    // AddItem creates the source if it is missing, so an item without a source takes two steps:
    // add it with src_gone, then erase that source again.
    std::erase_if(snapshot.source_definitions, [](const auto& source) { return source.id == L"src_gone"; });
    // This layout exists but belongs to another collection than the scene of itm_new. That has to
    // be reported as InvalidState, in contrast to the unknown layout id, which gives NotFound.
    LayoutRecord foreign;
    foreign.id = L"lay_foreign";
    foreign.collection_id = L"col_other";
    snapshot.layouts.push_back(foreign);
    session_.RestoreSnapshot(snapshot);

    // Three rows expect the generic text of their code. The item whose source is gone has a key of
    // its own, so the test can tell it from an unknown item although both give NotFound.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* item;
        CoreErrorCode code;
        std::wstring key;
    } cases[] = {
        {L"lay_missing", L"itm_new", CoreErrorCode::NotFound, Testing::Generic(CoreErrorCode::NotFound)},
        {L"lay_main", L"itm_missing", CoreErrorCode::NotFound, Testing::Generic(CoreErrorCode::NotFound)},
        {L"lay_foreign", L"itm_new", CoreErrorCode::InvalidState, Testing::Generic(CoreErrorCode::InvalidState)},
        {L"lay_main", L"itm_orphan", CoreErrorCode::NotFound, L"native.d250be6038c27461"},
    };
    for (const auto& c : cases)
    {
        const CoreResult result = session_.EnsureSceneItemLayoutStateForLayout(c.layout, c.item);
        EXPECT_TRUE(Testing::FailsWith(result, c.code, c.key)) << c.layout << " " << c.item;
        EXPECT_EQ(session_.Snapshot(), Testing::HandedOut(snapshot));
    }
}

// Two layouts times two items make the 4 added states. Both items use the default src_item, so
// this also shows that states are kept per item and not per source.
TEST_F(ItemLayoutStates, EnsuringASceneCoversEveryLayoutOfItsCollection)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    LayoutRecord second;
    second.id = L"lay_second";
    second.collection_id = L"col_main";
    snapshot.layouts.push_back(second);
    AddItem(snapshot, L"itm_one", 0);
    AddItem(snapshot, L"itm_two", 0);
    session_.RestoreSnapshot(snapshot);
    ASSERT_TRUE(session_.EnsureSceneItemLayoutStatesForScene(L"scn_main").Succeeded());
    const DomainSnapshot result = session_.Snapshot();
    EXPECT_EQ(result.scene_item_layout_states.size(), snapshot.scene_item_layout_states.size() + 4);
    // The count alone would not notice one pair stored twice while another is missing, so the four
    // pairs are looked up one by one.
    for (const wchar_t* layout : {L"lay_main", L"lay_second"})
    {
        for (const wchar_t* item : {L"itm_one", L"itm_two"})
        {
            EXPECT_NE(session_.FindSceneItemLayoutState(layout, item), nullptr) << layout << item;
        }
    }
    EXPECT_EQ(session_.EnsureSceneItemLayoutStatesForScene(L"scn_missing").code, CoreErrorCode::NotFound);
}

// A preferred member stays shown if it is enabled, as itm_two does in the second row. Preferring
// itm_three does not help, since it is disabled, and the choice falls back to itm_one, the enabled
// member with the lowest display_order. In the last row the setting is text and not a boolean, so
// the rule does not apply and both enabled members stay on.
TEST_F(ItemLayoutStates, ASingleActiveSourceGroupKeepsOneMemberShown)
{
    struct Case
    {
        const wchar_t* preferred;
        bool oneEnabled;
        bool twoEnabled;
        SettingValue setting;
    } cases[] = {
        {L"", true, false, SettingValue::Boolean(true)},
        {L"itm_two", false, true, SettingValue::Boolean(true)},
        {L"itm_three", true, false, SettingValue::Boolean(true)},
        {L"", true, true, SettingValue::Text(L"true")},
    };
    for (const Case& c : cases)
    {
        DomainSnapshot snapshot = MinimalValidWorkspace();
        AddItem(snapshot, L"itm_group", 15, L"src_group");
        // The setting has to be pushed before the next AddItem. Here back() is still src_group;
        // afterwards it would be src_item.
        snapshot.source_definitions.back().settings.push_back({L"singleActiveSource", c.setting});
        AddItem(snapshot, L"itm_three", 0);
        AddItem(snapshot, L"itm_two", 0);
        AddItem(snapshot, L"itm_one", 0);
        // The last three items are the members, stored as three, two, one with display orders 2,
        // 1, 0. A choice by position in the list would show itm_two where the test expects
        // itm_one, so the two ways of choosing cannot be confused.
        const std::size_t first = snapshot.scene_items.size() - 3;
        for (std::size_t i = first; i < snapshot.scene_items.size(); ++i)
        {
            snapshot.scene_items[i].parent_group_item_id = L"itm_group";
        }
        snapshot.scene_items[first].display_order = 2;
        snapshot.scene_items[first].is_enabled = false;
        snapshot.scene_items[first + 1].display_order = 1;
        snapshot.scene_items[first + 2].display_order = 0;
        session_.RestoreSnapshot(snapshot);
        session_.ApplySourceGroupVisibilityRulesLocked(L"scn_main", c.preferred);
        const DomainSnapshot result = session_.Snapshot();
        // The disabled member stays off in all four rows, even where it is the preferred one: the
        // rule hides members but does not switch this one on.
        EXPECT_FALSE(result.scene_items[first].is_enabled);
        EXPECT_EQ(result.scene_items[first + 1].is_enabled, c.twoEnabled) << c.preferred;
        EXPECT_EQ(result.scene_items[first + 2].is_enabled, c.oneEnabled) << c.preferred;
    }
}

// The pass over every scene answers what the scene-by-scene form answers: the same states
// in the same order, each pair once, the single-active rule applied where states were
// added, and on a failure the same result with the same states kept.
TEST_F(ItemLayoutStates, ThePassOverEverySceneMatchesEnsuringEachSceneInTurn)
{
    // Builds an equal workspace on each call, with or without an item whose source is missing. The
    // four items found in both forms make eight pairs with the two layouts; one pair is already
    // stored, so seven are left to add.
    const auto workspace = [](bool orphan)
    {
        DomainSnapshot snapshot = MinimalValidWorkspace();
        LayoutRecord second;
        second.id = L"lay_second";
        second.collection_id = L"col_main";
        second.width = 1280;
        second.height = 720;
        snapshot.layouts.push_back(second);
        SceneRecord other;
        other.id = L"scn_other";
        other.collection_id = L"col_main";
        other.name = L"Other";
        other.display_order = 1;
        other.center_and_fit = true;
        snapshot.scenes.push_back(other);
        AddItem(snapshot, L"itm_group", 15, L"src_group");
        snapshot.source_definitions.back().settings.push_back({L"singleActiveSource", SettingValue::Boolean(true)});
        AddItem(snapshot, L"itm_two", 0);
        AddItem(snapshot, L"itm_one", 1, L"src_image");
        // With itm_one just added, itm_two is the second to last item. Order 1 puts it behind
        // itm_one in the group, so the single-active rule keeps itm_one and hides itm_two.
        snapshot.scene_items[snapshot.scene_items.size() - 2].parent_group_item_id = L"itm_group";
        snapshot.scene_items[snapshot.scene_items.size() - 2].display_order = 1;
        snapshot.scene_items.back().parent_group_item_id = L"itm_group";
        AddItem(snapshot, L"itm_other", 0);
        snapshot.scene_items.back().scene_id = L"scn_other";
        if (orphan)
        {
            // The orphan goes into the scene added last. The failure then comes after the main
            // scene has been handled, and there are finished states whose survival can be checked.
            AddItem(snapshot, L"itm_orphan", 0, L"src_gone");
            snapshot.scene_items.back().scene_id = L"scn_other";
            std::erase_if(snapshot.source_definitions, [](const auto& source) { return source.id == L"src_gone"; });
        }
        // One state is there already and keeps its values.
        SceneItemLayoutStateRecord kept;
        kept.layout_id = L"lay_second";
        kept.scene_item_id = L"itm_two";
        kept.x = 17;
        snapshot.scene_item_layout_states.push_back(kept);
        return snapshot;
    };
    for (const bool orphan : {false, true})
    {
        const DomainSnapshot snapshot = workspace(orphan);
        session_.RestoreSnapshot(snapshot);
        CoreResult sceneByScene = CoreOk();
        std::vector<std::wstring> sceneIds;
        for (const SceneRecord& scene : snapshot.scenes)
        {
            sceneIds.push_back(scene.id);
        }
        for (const std::wstring& sceneId : sceneIds)
        {
            sceneByScene = session_.EnsureSceneItemLayoutStatesForScene(sceneId);
            // Stopping here keeps the failed result in sceneByScene for the comparison with the
            // pass. Another round would overwrite it.
            if (sceneByScene.Failed())
            {
                break;
            }
        }
        // The pass edits the snapshot it is given, so it works on a copy. The original is still
        // needed for the size check below.
        DomainSnapshot pass = snapshot;
        const CoreResult passed = EnsureEverySceneItemLayoutState(pass);
        EXPECT_EQ(passed.code, sceneByScene.code) << orphan;
        EXPECT_EQ(passed.message, sceneByScene.message) << orphan;
        EXPECT_EQ(passed.messageKey, sceneByScene.messageKey) << orphan;
        EXPECT_EQ(passed.detail, sceneByScene.detail) << orphan;
        EXPECT_EQ(session_.Snapshot(), Testing::HandedOut(pass)) << orphan;
        // This holds for the run with the orphan too: a failure does not take back the states
        // added before it.
        EXPECT_GT(pass.scene_item_layout_states.size(), snapshot.scene_item_layout_states.size());
        for (const SceneItemLayoutStateRecord& state : pass.scene_item_layout_states)
        {
            // A state also counts itself, so exactly 1 means that no other record has the same
            // layout and item.
            EXPECT_EQ(std::count_if(pass.scene_item_layout_states.begin(), pass.scene_item_layout_states.end(),
                                    [&](const SceneItemLayoutStateRecord& other) {
                                        return other.layout_id == state.layout_id &&
                                               other.scene_item_id == state.scene_item_id;
                                    }),
                      1)
                << state.layout_id << " " << state.scene_item_id;
        }
        // A new state starts at x 0.0, so 17 shows that the stored record was neither replaced nor
        // reset. The pointer is read without a null check and relies on the state being there.
        EXPECT_EQ(session_.FindSceneItemLayoutState(L"lay_second", L"itm_two")->x, 17);
        const auto enabled = [&](const wchar_t* id)
        {
            for (const SceneItemRecord& item : pass.scene_items)
            {
                if (item.id == id)
                {
                    return item.is_enabled;
                }
            }
            return false;
        };
        EXPECT_TRUE(enabled(L"itm_one"));
        EXPECT_FALSE(enabled(L"itm_two"));
    }
}

} // namespace
} // namespace Orvex::Native::Core
