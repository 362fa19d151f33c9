/*
 * Tests the reordering of scene items by dragging, and the choice of the preview and program
 * scenes. SetUp fills the main scene with plain items, a group with one member and an item of type
 * 76, and loads it into the session. Tests then call the session and read the outcome through
 * State. Refused calls are followed by Unchanged, so snapshot_ must hold the last accepted state
 * before a refusal is tried.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

class ItemOrder : public Testing::SessionTest
{
protected:
    // The top-level items p, q, r, g and d hold the orders 2, 5, 7, 8 and 10. The gaps let a test
    // tell the reuse of existing orders from a renumbering that starts at 0. The member itm_m has
    // order 9.
    void SetUp() override
    {
        AddSource(L"src_video", 0);
        AddSource(L"src_draw", 76);
        AddSource(L"src_group", 15).settings.push_back({L"singleActiveSource", SettingValue::Boolean(false)});
        AddItem(L"itm_p", L"src_video", L"scn_main", 2);
        AddItem(L"itm_q", L"src_video", L"scn_main", 5);
        AddItem(L"itm_r", L"src_video", L"scn_main", 7);
        AddItem(L"itm_g", L"src_group", L"scn_main", 8);
        AddItem(L"itm_m", L"src_video", L"scn_main", 9).parent_group_item_id = L"itm_g";
        AddItem(L"itm_d", L"src_draw", L"scn_main", 10);
        // Sets the scale of the type 76 item in each of its layout states. This must come before
        // Load, which passes snapshot_ on to the session.
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            if (state.scene_item_id == L"itm_d")
            {
                state.scale_x = 1920;
                state.scale_y = 1080;
            }
        }
        Load();
    }

    // The result of Find is dereferenced unchecked, so the id must exist in the session.
    std::int64_t Order(const wchar_t* item) const { return Find(State().scene_items, item)->display_order; }
};

// Dragging r before p turns p, q, r into r, p, q, and the new sequence is laid over the same
// numbers: r gets 2, p gets 5, q gets 7. The member itm_m is no sibling of these and keeps 9.
TEST_F(ItemOrder, DraggingPermutesTheSlotsTheSiblingsHold)
{
    ASSERT_TRUE(Testing::Succeeds(session_.ReorderSceneItems(L"scn_main", {L"itm_r"}, L"itm_p", false, false)));
    EXPECT_EQ(Order(L"itm_r"), 2);
    EXPECT_EQ(Order(L"itm_p"), 5);
    EXPECT_EQ(Order(L"itm_q"), 7);
    EXPECT_EQ(Order(L"itm_m"), 9);
}

TEST_F(ItemOrder, GroupsMoveWithTheirMembersAndItemsMoveInAndOut)
{
    // The member is dragged along with its own group, so it must stay inside it and not land
    // beside itm_p. The group takes the first slot, 2.
    ASSERT_TRUE(session_.ReorderSceneItems(L"scn_main", {L"itm_g", L"itm_m"}, L"itm_p", false, false).Succeeded());
    EXPECT_EQ(Order(L"itm_g"), 2);
    EXPECT_EQ(Find(State().scene_items, L"itm_m")->parent_group_item_id, L"itm_g");

    // The target itm_q has no parent group, so a drop next to it takes itm_m out of itm_g.
    ASSERT_TRUE(session_.ReorderSceneItems(L"scn_main", {L"itm_m"}, L"itm_q", true, false).Succeeded());
    const SceneItemRecord out = *Find(State().scene_items, L"itm_m");
    EXPECT_TRUE(out.parent_group_item_id.empty());
    EXPECT_TRUE(out.gallery_group_id.empty());

    // With the last argument true the target becomes the parent. It takes back its former member
    // and gains itm_r.
    ASSERT_TRUE(session_.ReorderSceneItems(L"scn_main", {L"itm_m", L"itm_r"}, L"itm_g", true, true).Succeeded());
    const DomainSnapshot state = State();
    EXPECT_EQ(Find(state.scene_items, L"itm_m")->parent_group_item_id, L"itm_g");
    EXPECT_TRUE(Find(state.scene_items, L"itm_m")->gallery_group_id.empty());
    EXPECT_EQ(Find(state.scene_items, L"itm_r")->parent_group_item_id, L"itm_g");
}

TEST_F(ItemOrder, RefusalsAndNoOps)
{
    // The two rows with itm_d meet the same refusal by different ways: a drop into itm_g, and a
    // drop beside itm_m, which would also make it a member because itm_m lies in that group.
    const struct
    {
        std::vector<std::wstring> dragged;
        const wchar_t* target;
        bool after;
        bool into;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {{}, L"itm_p", false, false, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"itm_p"}, L" ", false, false, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"itm_p"}, L"itm_gone", false, false, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {{L"itm_p", L"itm_p"}, L"itm_q", false, false, CoreErrorCode::InvalidArgument,
         Generic(CoreErrorCode::InvalidArgument)},
        {{L"itm_gone"}, L"itm_q", false, false, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {{L"itm_d"}, L"itm_g", true, true, CoreErrorCode::InvalidState, L"native.066d57afb1b3f8b2"},
        {{L"itm_d"}, L"itm_m", false, false, CoreErrorCode::InvalidState, L"native.066d57afb1b3f8b2"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.ReorderSceneItems(L"scn_main", c.dragged, c.target, c.after, c.into), c.code,
                              c.text))
            << c.target;
        EXPECT_TRUE(Unchanged());
    }
    // Both items already stand in this order, so the drop succeeds without a change, even though
    // the target is itself one of the dragged items.
    EXPECT_TRUE(session_.ReorderSceneItems(L"scn_main", {L"itm_p", L"itm_q"}, L"itm_q", true, false).Succeeded());
    EXPECT_TRUE(Unchanged());
    EXPECT_EQ(session_.ReorderSceneItems(L"scn_gone", {L"itm_p"}, L"itm_q", false, false).code, CoreErrorCode::NotFound);
}

// Scenes can be given by id or by name, but the collection stores the id: Next is kept as
// scn_next.
TEST_F(ItemOrder, PreviewAndProgramScenesOfTheActiveCollection)
{
    snapshot_ = State();
    AddScene(L"scn_next", L"Next", 9);
    AddScene(L"scn_foreign", L"Foreign", 0).collection_id = L"col_other";
    Load();
    ASSERT_TRUE(session_.SetPreviewScene(L"Next").Succeeded());
    ASSERT_TRUE(session_.SetProgramScene(L"scn_next").Succeeded());
    EXPECT_EQ(State().collections.front().preview_scene_id, L"scn_next");
    EXPECT_EQ(State().collections.front().program_scene_id, L"scn_next");
    ASSERT_TRUE(session_.SetPreviewProgramScenes(L"scn_main", L"Next").Succeeded());
    EXPECT_EQ(State().collections.front().preview_scene_id, L"scn_main");

    // Makes the accepted choices the new baseline. Otherwise Unchanged would compare the session
    // with the state before them.
    snapshot_ = State();
    // The scene exists, but in col_other, so it is not found from the active collection.
    EXPECT_TRUE(FailsWith(session_.SetPreviewScene(L"Foreign"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.SetPreviewScene(L"scn_replay_a"), CoreErrorCode::InvalidState,
                          L"native.b0ff5b099c8920f0"));
    EXPECT_TRUE(FailsWith(session_.SetProgramScene(L"scn_replay_a"), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.5b680c6ae78c"));
    EXPECT_TRUE(FailsWith(session_.SetPreviewProgramScenes(L"scn_main", L"scn_replay_b"), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.3bd1dc42c63e"));
    EXPECT_TRUE(Unchanged());

    // This flag alone decides about the replay scenes: refused above, scn_replay_a is now accepted
    // for both roles.
    snapshot_.collections.front().replay_suite_enabled = true;
    Load();
    EXPECT_TRUE(session_.SetPreviewProgramScenes(L"scn_replay_a", L"scn_replay_a").Succeeded());

    snapshot_.collections.front().is_active = false;
    Load();
    EXPECT_EQ(session_.SetPreviewScene(L"scn_main").code, CoreErrorCode::NotFound);
    EXPECT_EQ(session_.SetPreviewProgramScenes(L"scn_main", L"scn_main").code, CoreErrorCode::NotFound);
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
