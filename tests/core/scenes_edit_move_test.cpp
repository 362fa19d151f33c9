/*
 * Tests moving scene items, from the start of a move through updates to a commit or a cancel, and
 * the snapping applied on the way. A begin freezes the geometry of the chosen items, each update
 * places them from that frozen start, and preparing a commit turns the result into layout
 * transforms without ending the move. Only finishing or cancelling makes room for the next begin.
 * Snapping is also tested apart from the session, through the functions that collect reference
 * bounds and choose an offset. Refused calls are checked by message key and by comparing the whole
 * session state before and after.
 */
#include "runtime/core/scenes/SceneEditSession.h"

#include "tests/core/scenes_edit_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{
namespace
{

using namespace SceneEdit;
using Ids = std::vector<std::wstring>;

class SceneEditMove : public SceneEditFixture
{
protected:
    // Passes the snapshot as it is at the time of the call, so items must be added first. The
    // origin is fixed at (0, 0); tests that need another origin, scene or layout call the session
    // directly.
    CoreResult Begin(const Ids& ids, SceneEditSnapConfig config = {})
    {
        return session.BeginMove(snapshot, kScene, kLayout, ids, 0, 0, config, {});
    }

    // The current transform of the first transaction item.
    DomainTransform Current() const { return State().transactionItems.front().currentTransform; }

    // Leaves the move active, so a test can still cancel or finish afterwards. The checks are
    // EXPECT because GoogleTest's fatal ASSERT needs a function returning void; callers therefore
    // assert the size of the list before they index it.
    std::vector<SceneEditTransformUpdate> Commit()
    {
        std::wstring sceneId;
        std::vector<SceneEditTransformUpdate> updates;
        EXPECT_TRUE(session.PrepareMoveCommit(snapshot, sceneId, updates).Succeeded());
        EXPECT_EQ(sceneId, kScene);
        return updates;
    }
};

TEST_F(SceneEditMove, SnapsTheMovedBoxToTheLayout)
{
    struct Case
    {
        const char* name;
        double x;
        double width;
        double dx;
        bool centerLines;
        double expectedX;
    };
    // The trailing edge case moves to 1815 and ends at 1915, 5 short of 1920, so it lands on 1820.
    // With centre lines on, the box at 905 has its middle at 955 and moves 5 to reach 960. In the
    // tie, the start is 4 past 0 and the middle, 956, is 4 short of 960; the edge wins. In the
    // last case the left edge is 8 away but the end, 1916, is only 4 short, so the box goes right
    // to 12. A distance of 10 still snaps, 12 does not.
    const Case cases[] = {
        {"leading edge", 3, 100, 0, false, 0},
        {"trailing edge", 1810, 100, 5, false, 1820},
        {"out of reach", 12, 100, 0, false, 12},
        {"centre line", 905, 100, 0, true, 910},
        {"centre line off", 905, 100, 0, false, 905},
        {"edge wins a tie with the centre line", 4, 1904, 0, true, 0},
        {"exactly at the sensitivity", 10, 100, 0, false, 0},
        {"the nearest of two edges", 8, 1908, 0, false, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a new workspace, every case would add another item called "box". The session is
        // kept, which is why each case must cancel its move at the end.
        snapshot = MinimalValidWorkspace();
        AddBox(L"box", c.x, 500, c.width, 50);
        SceneEditSnapConfig config;
        config.centerLines = c.centerLines;
        ASSERT_TRUE(Begin({L"box"}, config).Succeeded());
        ASSERT_TRUE(session.UpdateMove(c.dx, 0, false).Succeeded());
        EXPECT_DOUBLE_EQ(Current().x, c.expectedX);
        // At y 500 to 550 the box is beyond reach of the top, the bottom and the middle at 540, so
        // only the x axis can snap.
        EXPECT_DOUBLE_EQ(Current().y, 500);
        // The session reports the requested delta, not the snapped one: the leading edge case
        // shifts the box by -3 but still reports 0.
        EXPECT_EQ(State().moveDelta, (PointD{c.dx, 0}));
        ASSERT_TRUE(session.CancelMove().Succeeded());
    }
}

TEST_F(SceneEditMove, UpdatesStartFromTheFrozenStateAndCanSkipSnapping)
{
    AddBox(L"box", 3, 500, 100, 50);
    ASSERT_TRUE(Begin({L"box"}).Succeeded());
    std::uint64_t revision = Revision();
    ASSERT_TRUE(session.UpdateMove(200, 100, true).Succeeded());
    // Deltas are totals since the begin, not steps: after 200 and then 100 the box is at 3 + 100 =
    // 103, not 303. The third argument, true, turns snapping off for this update only.
    ASSERT_TRUE(session.UpdateMove(100, 30, true).Succeeded());
    ExpectTransform(Current(), 103, 530, 100, 50);
    EXPECT_EQ(Revision(), revision + 2);
    // The same zero delta with snapping allowed pulls the start from 3 to 0. The second half
    // repeats it with snapping disabled in the configuration, and the box stays at 3.
    ASSERT_TRUE(session.UpdateMove(0, 0, false).Succeeded());
    EXPECT_EQ(Current().x, 0);

    SceneEditSnapConfig off;
    off.enabled = false;
    ASSERT_TRUE(session.CancelMove().Succeeded());
    ASSERT_TRUE(Begin({L"box"}, off).Succeeded());
    ASSERT_TRUE(session.UpdateMove(0, 0, false).Succeeded());
    EXPECT_EQ(Current().x, 3);
}

TEST_F(SceneEditMove, SeveralItemsSnapAsOneBox)
{
    AddBox(L"left", 5, 100, 100, 50);
    // Together the boxes span 5 to 400, so one offset of -5 moves both and keeps their spacing.
    // Their tops, 100 and 103, are within reach of each other but stay put, because selected items
    // do not attract one another.
    AddBox(L"right", 300, 103, 100, 50);
    ASSERT_TRUE(Begin({L"left", L"right"}).Succeeded());
    ASSERT_TRUE(session.UpdateMove(0, 0, false).Succeeded());
    const auto items = State().transactionItems;
    ASSERT_EQ(items.size(), 2u);
    ExpectTransform(items[0].currentTransform, 0, 100, 100, 50);
    ExpectTransform(items[1].currentTransform, 295, 103, 100, 50);
}

TEST_F(SceneEditMove, OtherItemsAttractInReferenceOrder)
{
    AddBox(L"box", 500, 500, 100, 50);
    AddBox(L"first", 596, 200, 100, 50);  // start 596: the box end is 4 short
    AddBox(L"second", 604, 300, 100, 50); // start 604: as far the other way
    ASSERT_TRUE(Begin({L"box"}).Succeeded());
    ASSERT_TRUE(session.UpdateMove(0, 0, false).Succeeded());
    EXPECT_DOUBLE_EQ(Current().x, 496) << "the earlier reference wins the tie";

    // A reference's middle line attracts the box centre.
    ASSERT_TRUE(session.CancelMove().Succeeded());
    // The first workspace is replaced so that its two references cannot compete with the one under
    // test.
    snapshot = MinimalValidWorkspace();
    AddBox(L"box", 500, 500, 100, 50);
    AddBox(L"wide", 453, 200, 200, 50); // middle 553, 3 right of the box centre
    ASSERT_TRUE(Begin({L"box"}).Succeeded());
    ASSERT_TRUE(session.UpdateMove(0, 0, false).Succeeded());
    EXPECT_DOUBLE_EQ(Current().x, 503) << "the reference's middle against the box centre";
}

TEST_F(SceneEditMove, OnlyShownVisualItemsOutsideTheSelectionAttract)
{
    AddBox(L"moved", 0, 0, 100, 50);
    AddBox(L"shown", 10, 10, 100, 50);
    AddBox(L"locked", 20, 20, 100, 50);
    ItemOf(L"locked").is_locked = true;
    AddBox(L"hidden", 30, 30, 100, 50);
    ItemOf(L"hidden").is_enabled = false;
    AddSource(L"src_group", SourceType::Group);
    // The group is hidden but its member is enabled, so the member drops out only if visibility is
    // followed up through the parents.
    AddItem(L"hidden_group", L"src_group").is_enabled = false;
    AddState(L"hidden_group", 0, 0, 1, 1);
    AddSolid(L"src_member");
    AddItem(L"member", L"src_member", L"hidden_group");
    AddState(L"member", 40, 40, 1, 1);
    AddItem(L"orphan", L"src_member", L"missing_group");
    AddState(L"orphan", 50, 50, 1, 1);
    // Two items that name each other as parent have no root. Collecting references must still
    // terminate, and leaves both out.
    AddItem(L"loop_a", L"src_member", L"loop_b");
    AddState(L"loop_a", 60, 60, 1, 1);
    AddItem(L"loop_b", L"src_member", L"loop_a");
    AddState(L"loop_b", 70, 70, 1, 1);
    AddSource(L"src_mic", SourceType::AudioInput);
    AddItem(L"mic", L"src_mic");
    AddState(L"mic", 80, 80, 1, 1);
    AddItem(L"unplaced", L"src_member");
    AddItem(L"zero", L"src_member");
    // Bounds with a zero extent do not collapse the item: it is expected at 90 to 190 by 90 to
    // 140, its natural 100 x 50 size.
    AddState(L"zero", 90, 90, 1, 1).bounds = {1, 0, 5, 0};

    // The state is filled in by hand, so reference collection is tested without starting a move in
    // the session.
    SceneEditSnapshot state;
    state.sceneId = kScene;
    state.layoutId = kLayout;
    state.selectedItemIds = {L"moved"};
    const SceneRecord& scene = *FindScene(snapshot, kScene);
    EXPECT_TRUE(BuildSnapContext(snapshot, scene, state, {}, {}).references.empty()) << "no gesture, no references";
    state.moveActive = true;
    const SceneEditSnapContext context = BuildSnapContext(snapshot, scene, state, {}, {});
    EXPECT_EQ(context.layoutWidth, 1920);
    EXPECT_EQ(context.layoutHeight, 1080);
    // Each entry is left, right, top, bottom, in item order. That order matters because an earlier
    // reference wins a tie. The locked item stays in: a lock prevents moving it, not snapping to
    // it.
    const std::vector<SceneEditSnapReferenceBounds> expected = {
        {10, 110, 10, 60}, {20, 120, 20, 70}, {90, 190, 90, 140}};
    EXPECT_EQ(context.references, expected);
}

TEST(SceneEditSnapOffsets, AReferenceWithoutExtentOnOneAxisStillCountsOnTheOther)
{
    // The reference has no width, so the box end at 600 ignores its x of 604 although that is only
    // 4 away. It does have a height, so on the other axis 547 is drawn 3 down to its top at 550.
    // The last argument selects the axis, true for horizontal.
    const SceneEditSnapReferenceBounds zeroWide{604, 604, 550, 600};
    EXPECT_EQ(ChooseSnapOffset(500, 600, 1920, {zeroWide}, {}, true), 0.0);
    EXPECT_EQ(ChooseSnapOffset(497, 547, 1080, {zeroWide}, {}, false), 3.0);
    EXPECT_EQ(ChooseEdgeSnapOffset(600, 1920, {zeroWide}, {}, true), 0.0);
    EXPECT_EQ(ChooseEdgeSnapOffset(547, 1080, {zeroWide}, {}, false), 3.0);

    // Each switch removes its own lines; no sensitivity or no extent means no snap.
    SceneEditSnapConfig config;
    config.screenEdges = false;
    EXPECT_EQ(ChooseSnapOffset(3, 103, 1920, {}, config, true), 0.0);
    config = {};
    config.otherSources = false;
    EXPECT_EQ(ChooseSnapOffset(497, 547, 1080, {zeroWide}, config, false), 0.0);
    config = {};
    config.sensitivity = 0;
    EXPECT_EQ(ChooseSnapOffset(3, 103, 1920, {}, config, true), 0.0);
    EXPECT_EQ(ChooseSnapOffset(3, 103, 0, {}, {}, true), 0.0);
    // The start lies after the end here, which counts as having no extent.
    EXPECT_EQ(ChooseSnapOffset(103, 3, 1920, {}, {}, true), 0.0);
    config = {};
    config.centerLines = true;
    // The edge variant tests a single coordinate rather than a box, so 955 itself is drawn to the
    // middle line at 960.
    EXPECT_EQ(ChooseEdgeSnapOffset(955, 1920, {}, config, true), 5.0);
}

TEST_F(SceneEditMove, BeginFreezesResolvedGeometryAndGroupChildrenMoveWithTheirGroup)
{
    AddSource(L"src_group", SourceType::Group);
    AddItem(L"group", L"src_group");
    AddState(L"group", 0, 0, 1, 1);
    AddSolid(L"src_member");
    AddItem(L"member", L"src_member", L"group");
    AddState(L"member", 10, 20, 1, 1).crop = {10, 0, 0, 0};
    // Both ids stay in the selection in the order given, but only the group enters the
    // transaction. Moving the member as well would shift it twice, once by itself and once with
    // its group.
    ASSERT_TRUE(Begin({L"member", L"group"}).Succeeded());
    const SceneEditSnapshot state = State();
    EXPECT_TRUE(state.moveActive);
    EXPECT_EQ(state.selectedItemIds, (Ids{L"member", L"group"}));
    ASSERT_EQ(state.transactionItems.size(), 1u);
    const SceneEditTransactionItem& group = state.transactionItems.front();
    EXPECT_EQ(group.itemId, L"group");
    ExpectTransform(group.layoutTransform, 0, 0, 1, 1);
    // The layout transform keeps the stored scale of 1, while the start transform is resolved to
    // pixels. The crop takes 10 off the member's width of 100, and the group takes its 90 x 50
    // size from that.
    ExpectTransform(group.startTransform, 0, 0, 90, 50);
    EXPECT_EQ(group.naturalWidth, 90);
    EXPECT_EQ(group.naturalHeight, 50);
    ASSERT_TRUE(session.CancelMove().Succeeded());

    ASSERT_TRUE(Begin({L"member"}).Succeeded());
    // Copied by value because State() returns a temporary that is gone after this statement; a
    // reference into it would dangle.
    const SceneEditTransactionItem member = State().transactionItems.front();
    ExpectTransform(member.startTransform, 10, 20, 90, 50);
    EXPECT_EQ(member.startCrop, (DomainCrop{10, 0, 0, 0}));
}

TEST_F(SceneEditMove, CommitsInTheLayoutStatesOwnSpaceKeepingNaturalSizes)
{
    AddBox(L"pixels", 300, 300, 200, 100);
    AddSolid(L"src_natural", 100, 50);
    AddItem(L"natural", L"src_natural");
    // A scale of 1 means natural size and the minus sign a flip. The commit must return 1 and -1,
    // not the resolved 100 and -50, or the item would stop following its source's size.
    AddState(L"natural", 600, 300, 1, -1);
    ASSERT_TRUE(Begin({L"pixels", L"natural"}).Succeeded());
    ASSERT_TRUE(session.UpdateMove(25.5, -7, true).Succeeded());
    const std::vector<SceneEditTransformUpdate> updates = Commit();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].layoutId, kLayout);
    EXPECT_EQ(updates[0].itemId, L"pixels");
    ExpectTransform(updates[0].transform, 325.5, 293, 200, 100);
    ExpectTransform(updates[1].transform, 625.5, 293, 1, -1);
    EXPECT_TRUE(State().moveActive) << "preparing leaves the move active";

    // A member of a group shown at twice its size moves half as far in the group.
    ASSERT_TRUE(session.CancelMove().Succeeded());
    AddSource(L"src_group", SourceType::Group);
    AddItem(L"group", L"src_group");
    // The member is 100 x 50, so a group shown at 200 x 100 doubles it. A move of 10 and 20 on the
    // layout is therefore stored as 5 and 10 in the group's own space.
    AddState(L"group", 0, 0, 200, 100);
    AddSolid(L"src_member");
    AddItem(L"member", L"src_member", L"group");
    AddState(L"member", 0, 0, 1, 1);
    ASSERT_TRUE(Begin({L"member"}).Succeeded());
    ASSERT_TRUE(session.UpdateMove(10, 20, true).Succeeded());
    const auto grouped = Commit();
    ASSERT_EQ(grouped.size(), 1u);
    ExpectTransform(grouped[0].transform, 5, 10, 1, 1);
}

TEST_F(SceneEditMove, RefusedBeginsChangeNothing)
{
    AddRefusalCases();
    // A selection is set first so that the comparisons below would also notice a refused begin
    // that replaced or cleared it.
    ASSERT_TRUE(session.SetSelection(snapshot, kScene, kLayout, {L"box"}, SceneEditSelectionMode::Replace)
                    .Succeeded());
    const SceneEditSnapshot before = State();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const wchar_t* scene;
        const wchar_t* layout;
        Ids ids;
        double originX;
        CoreErrorCode code;
        const wchar_t* key;
    };
    // Each row breaks one condition and leaves the rest valid, so the key identifies the check
    // that refused. A layout from another collection gives the same error as one that does not
    // exist.
    const Case cases[] = {
        {L"", kLayout, {L"box"}, 0, CoreErrorCode::InvalidArgument, L"native.8b5a05fbd9747ab3"},
        {L"nowhere", kLayout, {L"box"}, 0, CoreErrorCode::NotFound, L"native.7f1e29b0a9ffddb0"},
        {kScene, L"lay_none", {L"box"}, 0, CoreErrorCode::NotFound, L"native.cec84fb82ea94343"},
        {kScene, L"lay_foreign", {L"box"}, 0, CoreErrorCode::NotFound, L"native.cec84fb82ea94343"},
        {kScene, kLayout, {L"box"}, kNaN, CoreErrorCode::InvalidArgument, L"native.8512db08e00b74e5"},
        {kScene, kLayout, {L"box", L"box"}, 0, CoreErrorCode::InvalidState, L"native.de28f97484333590"},
        {kScene, kLayout, {L"box", L"draw"}, 0, CoreErrorCode::InvalidState, L"native.17c099af0370bdfb"},
        {kScene, kLayout, {L"unplaced"}, 0, CoreErrorCode::NotFound, L"native.041035f541773973"},
        {kScene, kLayout, {L"locked"}, 0, CoreErrorCode::InvalidState, L"native.aea5b8263fcdfc75"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.key));
        const CoreResult result = session.BeginMove(snapshot, c.scene, c.layout, c.ids, c.originX, 0, {}, {});
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.messageKey, c.key);
        // The comparison covers the whole state, so the selection and the revision must both be
        // unchanged.
        EXPECT_EQ(State(), before);
    }

    // An empty list moves the current selection; a second begin is refused.
    ASSERT_TRUE(session.BeginMove(snapshot, kScene, kLayout, {}, 4, 5, {}, {}).Succeeded());
    EXPECT_EQ(State().transactionItems.front().itemId, L"box");
    EXPECT_EQ(State().moveOrigin, (PointD{4, 5}));
    const SceneEditSnapshot moving = State();
    EXPECT_EQ(Begin({L"box"}).messageKey, L"native.7e3d19ed812bb466");
    EXPECT_EQ(State(), moving);
    ASSERT_TRUE(session.CancelMove().Succeeded());

    ASSERT_TRUE(session.SetSelection(snapshot, kScene, kLayout, {}, SceneEditSelectionMode::Clear).Succeeded());
    // With the selection cleared, an empty id list has nothing to fall back on and is refused.
    EXPECT_EQ(session.BeginMove(snapshot, kScene, kLayout, {}, 0, 0, {}, {}).message,
              L"Scene edit requires at least one scene item id.");
}

TEST_F(SceneEditMove, UpdateAndCommitFailuresKeepTheMove)
{
    AddBox(L"box", 0, 0, 100, 50);
    std::wstring sceneId = L"untouched";
    std::vector<SceneEditTransformUpdate> updates;
    // With no move active, updating and preparing a commit are both refused, each with its own
    // key.
    EXPECT_EQ(session.UpdateMove(1, 1, false).messageKey, L"native.55c32a33e58b5689");
    EXPECT_EQ(session.PrepareMoveCommit(snapshot, sceneId, updates).messageKey, L"native.1d1dfeb47752d4e8");

    ASSERT_TRUE(Begin({L"box"}).Succeeded());
    ASSERT_TRUE(session.UpdateMove(7, 8, true).Succeeded());
    const SceneEditSnapshot moving = State();
    EXPECT_EQ(session.UpdateMove(std::numeric_limits<double>::infinity(), 0, false).messageKey,
              L"native.eb78ebf5157eadb1");
    EXPECT_EQ(State(), moving);

    // Takes the snapshot by value and passes the shared output variables, so each variant of the
    // workspace is tried against the same move, and a write to the scene id would show up below.
    const auto commitKey = [&](DomainSnapshot changed) {
        return session.PrepareMoveCommit(changed, sceneId, updates).messageKey;
    };
    // The commit checks the workspace it is given, not the one seen at the begin. Each copy makes
    // one change that could happen during a move: item locked, state removed, item removed,
    // layouts gone, scene gone.
    DomainSnapshot locked = snapshot;
    std::find_if(locked.scene_items.begin(), locked.scene_items.end(), [](auto& i) {
        return i.id == L"box";
    })->is_locked = true;
    EXPECT_EQ(commitKey(locked), L"native.609e06f6d49f44e4");
    DomainSnapshot unplaced = snapshot;
    std::erase_if(unplaced.scene_item_layout_states, [](auto& s) { return s.scene_item_id == L"box"; });
    EXPECT_EQ(commitKey(unplaced), L"native.35758114a8e596f4");
    DomainSnapshot removed = snapshot;
    std::erase_if(removed.scene_items, [](auto& i) { return i.id == L"box"; });
    EXPECT_EQ(commitKey(removed), L"native.662f63c2b8257139");
    DomainSnapshot noLayout = snapshot;
    noLayout.layouts.clear();
    EXPECT_EQ(commitKey(noLayout), L"native.048f988b2d06a866");
    DomainSnapshot noScene = snapshot;
    std::erase_if(noScene.scenes, [](auto& s) { return s.id == L"scn_main"; });
    EXPECT_EQ(commitKey(noScene), L"native.9685fbcd638d9ed7");
    // Failed commits leave the output scene id alone and the move active with its last delta, so
    // the commit below can still succeed with the unchanged snapshot.
    EXPECT_EQ(sceneId, L"untouched");
    EXPECT_EQ(State(), moving);

    ASSERT_EQ(Commit().size(), 1u);
    // Read after the successful prepare, so the step of one belongs to FinishMoveCommit alone.
    const std::uint64_t revision = Revision();
    session.FinishMoveCommit();
    EXPECT_FALSE(State().moveActive);
    EXPECT_TRUE(State().transactionItems.empty());
    EXPECT_EQ(State().moveDelta, (PointD{}));
    EXPECT_EQ(State().moveOrigin, (PointD{0, 0}));
    EXPECT_EQ(Revision(), revision + 1);
    // Cancelling with no move active succeeds and leaves the revision alone, so callers can cancel
    // without checking first.
    ASSERT_TRUE(session.CancelMove().Succeeded());
    EXPECT_EQ(Revision(), revision + 1) << "cancelling nothing changes nothing";
    session.FinishMoveCommit();
    EXPECT_EQ(Revision(), revision + 2) << "finishing always steps";
}

TEST_F(SceneEditMove, AnUnsupportedSelectionModeEndsTheMoveFirst)
{
    AddBox(L"box", 0, 0, 100, 50);
    LayoutRecord second = snapshot.layouts.front();
    second.id = L"lay_second";
    snapshot.layouts.push_back(second);
    ASSERT_TRUE(Begin({L"box"}).Succeeded());
    // Gives the move a delta other than zero, so that the reset checked below is visible.
    ASSERT_TRUE(session.UpdateMove(5, 5, true).Succeeded());
    const std::uint64_t revision = Revision();
    const CoreResult result = session.SetSelection(snapshot, kScene, L"lay_second", {L"box"},
                                                   static_cast<SceneEditSelectionMode>(12));
    // This refusal is not free of effects: the session has already dropped the move and switched
    // to the second layout when the mode is rejected, while the revision stays the same. A caller
    // that watches only the revision does not see the change.
    EXPECT_EQ(result.messageKey, L"native.54a232042ccfff04");
    const SceneEditSnapshot state = State();
    EXPECT_FALSE(state.moveActive);
    EXPECT_TRUE(state.transactionItems.empty());
    EXPECT_EQ(state.moveDelta, (PointD{}));
    EXPECT_EQ(state.layoutId, L"lay_second");
    EXPECT_EQ(state.revision, revision);
    // The idle snapping settings are back: a new move with them snaps again.
    ASSERT_TRUE(session.BeginMove(snapshot, kScene, kLayout, {L"box"}, 0, 0, {}, {}).Succeeded());
}

} // namespace
} // namespace Orvex::Native::Core::Testing
