/*
 * Checks how scene items change places in the stack of their scene, and where a newly added item
 * is put. Each test fills snapshot_, loads it, calls session_ and reads the result back, mostly as
 * (id, order) pairs from Stack(). A higher order is nearer the front, so moving an item earlier
 * raises its number, the reverse of what MoveScene does with scenes. A move also renumbers the
 * scene from 0, which is why even a move without effect can change stored orders.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// The constructor only adds the shared source to snapshot_. Each test must still add its items and
// call Load() before it uses the session.
class SceneItemMoves : public Testing::SessionTest
{
protected:
    SceneItemMoves() { AddSource(L"src_image", 1); }

    // (item id, order) of the main scene's items, by order.
    std::vector<std::pair<std::wstring, std::int64_t>> Stack() const
    {
        std::vector<std::pair<std::wstring, std::int64_t>> stack;
        for (const SceneItemRecord& item : State().scene_items)
        {
            if (item.scene_id == L"scn_main")
            {
                stack.emplace_back(item.id, item.display_order);
            }
        }
        // Equal orders would come out in an unspecified sequence, so the result is dependable only
        // once a move has given the items distinct numbers.
        std::sort(stack.begin(), stack.end(),
                  [](const auto& left, const auto& right) { return left.second < right.second; });
        return stack;
    }
};

TEST_F(SceneItemMoves, AnyMoveFirstRenumbersTheSceneByOrderThenId)
{
    // The tie at 5 is stored with b ahead of a, so only a comparison by id can put a first. Orders
    // 5, 5, 9 become 0, 1, 2.
    AddItem(L"b", L"src_image", L"scn_main", 5);
    AddItem(L"a", L"src_image", L"scn_main", 5);
    AddItem(L"c", L"src_image", L"scn_main", 9);
    Load();
    // Kind 0 moves nothing, which leaves the renumbering as the sole effect.
    ASSERT_TRUE(Succeeds(session_.MoveSceneItem(L"Scene", L"a", 0)));
    EXPECT_EQ(Stack(), (std::vector<std::pair<std::wstring, std::int64_t>>{{L"a", 0}, {L"b", 1}, {L"c", 2}}));
}

TEST_F(SceneItemMoves, KindsMoveTowardTheFrontOrTheBack)
{
    using Stack_ = std::vector<std::pair<std::wstring, std::int64_t>>;
    // All rows start from a, b, c at 0, 1, 2. Moving a to the front gives it 2 and shifts b and c
    // down; moving c to the back gives it 0. Steps past either end are accepted without effect,
    // and so is the unknown kind 5, which MoveScene would refuse.
    const struct
    {
        const wchar_t* item;
        DomainMoveKind move;
        Stack_ stack;
    } cases[] = {
        {L"a", kDomainMoveEarlier, {{L"b", 0}, {L"a", 1}, {L"c", 2}}},
        {L"c", kDomainMoveEarlier, {{L"a", 0}, {L"b", 1}, {L"c", 2}}},
        {L"b", kDomainMoveLater, {{L"b", 0}, {L"a", 1}, {L"c", 2}}},
        {L"a", kDomainMoveLater, {{L"a", 0}, {L"b", 1}, {L"c", 2}}},
        {L"a", kDomainMoveFirst, {{L"b", 0}, {L"c", 1}, {L"a", 2}}},
        {L"c", kDomainMoveLast, {{L"c", 0}, {L"a", 1}, {L"b", 2}}},
        {L"b", 5, {{L"a", 0}, {L"b", 1}, {L"c", 2}}},
    };
    AddItem(L"a", L"src_image", L"scn_main", 0);
    AddItem(L"b", L"src_image", L"scn_main", 1);
    AddItem(L"c", L"src_image", L"scn_main", 2);
    for (const auto& c : cases)
    {
        // Reloading undoes the previous row's move, so no row depends on the one before it.
        Load();
        ASSERT_TRUE(Succeeds(session_.MoveSceneItem(L"scn_main", c.item, c.move))) << c.item << " " << c.move;
        EXPECT_EQ(Stack(), c.stack) << c.item << " " << c.move;
    }
}

TEST_F(SceneItemMoves, AGroupMemberMovesWithinTheSlotsOfItsGroup)
{
    AddSource(L"src_group", 15);
    AddItem(L"t0", L"src_image", L"scn_main", 0);
    AddItem(L"g", L"src_group", L"scn_main", 1);
    // The members hold the slots 2, 3 and 6, with two items outside the group in between at 4 and
    // 5.
    for (const auto& [id, order] : {std::pair{L"m1", 2}, std::pair{L"m2", 3}, std::pair{L"m3", 6}})
    {
        AddItem(id, L"src_image", L"scn_main", order).parent_group_item_id = L"g";
    }
    AddItem(L"t4", L"src_image", L"scn_main", 4);
    AddItem(L"t5", L"src_image", L"scn_main", 5);
    Load();
    // Only the numbers 2, 3 and 6 are dealt out again: m3 takes 2, m1 takes 3 and m2 takes 6. t4
    // and t5 keep their places although m2 now lies beyond them.
    ASSERT_TRUE(Succeeds(session_.MoveSceneItem(L"scn_main", L"m3", kDomainMoveLast)));
    EXPECT_EQ(Stack(), (std::vector<std::pair<std::wstring, std::int64_t>>{
                           {L"t0", 0}, {L"g", 1}, {L"m3", 2}, {L"m1", 3}, {L"t4", 4}, {L"t5", 5}, {L"m2", 6}}));
}

TEST_F(SceneItemMoves, RefusalsLeaveTheSceneAsItWas)
{
    AddScene(L"scn_b", L"B", 3);
    AddItem(L"b", L"src_image", L"scn_main", 5);
    AddItem(L"other", L"src_image", L"scn_b", 0);
    Load();
    EXPECT_TRUE(FailsWith(session_.MoveSceneItem(L"nowhere", L"b", kDomainMoveFirst), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    // The item exists, but in another scene, and an item is looked up only within the scene that
    // was named.
    EXPECT_TRUE(FailsWith(session_.MoveSceneItem(L"scn_main", L"other", kDomainMoveFirst), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    // A broken rule elsewhere fails the final check and undoes the renumbering.
    snapshot_.collections.front().transition_duration_seed_ms = 0;
    Load();
    // b is stored at 5 and would be renumbered to 0, so the check below can tell a full rollback
    // from a move that merely reported failure.
    EXPECT_TRUE(FailsWith(session_.MoveSceneItem(L"scn_main", L"b", kDomainMoveFirst), CoreErrorCode::InvalidArgument,
                          L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SceneItemMoves, TheShortPlacementIsVisibleAtTheDefaultPlace)
{
    Load();
    SceneItemRecord item;
    ASSERT_TRUE(Succeeds(session_.AddSourceToScene(L"Scene", L"lay_main", L"src_image", item)));
    EXPECT_TRUE(item.is_enabled);
    // Kept in a local because placed points into it and is read after the loop.
    const DomainSnapshot state = State();
    const SceneItemLayoutStateRecord* placed = nullptr;
    for (const SceneItemLayoutStateRecord& layoutState : state.scene_item_layout_states)
    {
        if (layoutState.scene_item_id == item.id)
        {
            placed = &layoutState;
        }
    }
    // Stops the test here if the new item got no layout state, since the lines below dereference
    // the pointer.
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->x, 0.0);
    EXPECT_EQ(placed->y, 0.0);
    EXPECT_EQ(placed->scale_x, 1.0);
    EXPECT_EQ(placed->scale_y, 1.0);
}

} // namespace
} // namespace Orvex::Native::Core
