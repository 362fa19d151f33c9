/*
 * Exercises scene groups through a workspace session: grouping, creating, renaming, collapsing and
 * deleting them, and dragging scenes or groups about the panel. SetUp fills a snapshot and loads
 * it, session_ performs the edits, and the tests read the outcome through State() or as a list of
 * labels from Panel(). Scenes and groups share one running panel number, with the members of a
 * group directly after it, so a flat list shows both order and membership. Before a refusal is
 * tested, snapshot_ is brought level with the session, because Unchanged() is the check that
 * nothing was altered.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

// The collection's panel holds K (0), L (1), M (2) ahead of the fixture's scenes.
class SceneGroupEdits : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        // The shift frees the numbers 0 to 2 for K, L and M. It also leaves a gap below 10, which
        // must be closed by the time Panel() reads the numbering.
        for (SceneRecord& scene : snapshot_.scenes)
        {
            scene.display_order += 10;
        }
        AddScene(L"scn_k", L"K", 0);
        AddScene(L"scn_l", L"L", 1);
        AddScene(L"scn_m", L"M", 2);
        Load();
    }

    // Every scene and group of the collection in panel order, groups shown as "[name]"
    // and the scenes of a group prefixed with ">".
    std::vector<std::wstring> Panel() const
    {
        const DomainSnapshot state = State();
        std::map<std::int64_t, std::wstring> byOrder;
        for (const SceneRecord& scene : state.scenes)
        {
            // Two entries with the same number overwrite each other in the map, so a clash shows
            // up as a missing label even where the remaining numbers run on without a gap.
            byOrder[scene.display_order] = (scene.parent_group_id.empty() ? L"" : L">") + scene.name;
        }
        for (const SceneGroupRecord& group : state.scene_groups)
        {
            byOrder[group.display_order] = L"[" + group.name + L"]";
        }
        std::vector<std::wstring> panel;
        std::int64_t expected = 0;
        for (const auto& [order, name] : byOrder)
        {
            // The map yields its keys in ascending order, so each must equal the count of entries
            // before it: 0, 1, 2 and so on.
            EXPECT_EQ(order, expected++) << "the panel numbering has a gap";
            panel.push_back(name);
        }
        // Relies on the three fixture scenes standing last. Seven labels are cut to four; with
        // fewer than three the unsigned subtraction wraps to a huge value and min leaves the list
        // at its own length.
        panel.resize(std::min<std::size_t>(panel.size(), panel.size() - 3)); // drop the fixture's scenes
        return panel;
    }

    // Keys may be scene ids or names. The gtest ASSERT macros need a function returning void, so a
    // failure is recorded with EXPECT and the caller still gets a record back.
    SceneGroupRecord Group(const std::vector<std::wstring>& keys, const wchar_t* name = L"G")
    {
        SceneGroupRecord group;
        EXPECT_TRUE(Testing::Succeeds(session_.GroupScenes(keys, name, group)));
        return group;
    }

    using Panel_t = std::vector<std::wstring>;
};

TEST_F(SceneGroupEdits, GroupingTakesThePlaceOfTheFirstSceneAndDeletingReleasesTheScenes)
{
    // M comes first in the request, yet the members are laid out in panel order, K before M. The
    // group takes the number 0 that K had, which pushes K to 1, M to 2 and L to 3.
    const SceneGroupRecord group = Group({L"scn_m", L"K"});
    EXPECT_EQ(group.display_order, 0);
    EXPECT_TRUE(group.is_expanded);
    EXPECT_TRUE(group.id.starts_with(L"scg_"));
    EXPECT_EQ(Panel(), (Panel_t{L"[G]", L">K", L">M", L"L"}));

    SceneGroupRecord second;
    ASSERT_TRUE(session_.CreateSceneGroup(L"col_main", L"Second", second).Succeeded());
    EXPECT_EQ(second.display_order, 1); // the number of groups, scenes not counted
    ASSERT_TRUE(session_.DeleteSceneGroup(second.id).Succeeded());

    // Deleting by name keeps the scenes and closes the gap left by the group: K, M, L become 0, 1,
    // 2. M does not go back behind L, where it stood before it was grouped.
    ASSERT_TRUE(session_.DeleteSceneGroup(L"G").Succeeded());
    const DomainSnapshot state = State();
    EXPECT_TRUE(state.scene_groups.empty());
    EXPECT_EQ(Find(state.scenes, L"scn_k")->display_order, 0);
    EXPECT_EQ(Find(state.scenes, L"scn_m")->display_order, 1);
    EXPECT_EQ(Find(state.scenes, L"scn_l")->display_order, 2);
    EXPECT_TRUE(Find(state.scenes, L"scn_m")->parent_group_id.empty());
}

TEST_F(SceneGroupEdits, DraggingIntoAndAroundAGroupKeepsTheFlattenedNumbering)
{
    Group({L"scn_k", L"scn_m"});
    // Collapsed on purpose, so that the drop below can show that dropping a scene into a group
    // expands it again.
    ASSERT_TRUE(session_.ToggleSceneGroupExpanded(L"G").Succeeded());
    EXPECT_FALSE(State().scene_groups.front().is_expanded);

    ASSERT_TRUE(Testing::Succeeds(session_.ReorderScenePanelItems({L"L"}, L"G", kScenePanelDropInto)));
    EXPECT_TRUE(State().scene_groups.front().is_expanded);
    EXPECT_EQ(Panel(), (Panel_t{L"[G]", L">K", L">M", L">L"}));

    // The target L is a member of the group, so K is placed among the members and remains one of
    // them.
    ASSERT_TRUE(session_.ReorderScenePanelItems({L"K"}, L"L", kScenePanelDropAfter).Succeeded());
    EXPECT_EQ(Panel(), (Panel_t{L"[G]", L">M", L">L", L">K"}));

    // The target here is a fixture scene outside the group, so M loses its membership. Panel()
    // shows this by the missing ">" and not by the position alone.
    ASSERT_TRUE(session_.ReorderScenePanelItems({L"M"}, L"Scene", kScenePanelDropBefore).Succeeded());
    EXPECT_EQ(Panel(), (Panel_t{L"[G]", L">L", L">K", L"M"}));

    // A group dropped next to one of its own scenes stays where it is.
    snapshot_ = State();
    ASSERT_TRUE(session_.ReorderScenePanelItems({L"G"}, L"L", kScenePanelDropAfter).Succeeded());
    EXPECT_TRUE(Unchanged());

    // Next to a scene outside it, the group moves as a block: its header and both members land
    // behind M with their inner order kept.
    ASSERT_TRUE(session_.ReorderScenePanelItems({L"G"}, L"M", kScenePanelDropAfter).Succeeded());
    EXPECT_EQ(Panel(), (Panel_t{L"M", L"[G]", L">L", L">K"}));
}

TEST_F(SceneGroupEdits, SeveralDraggedItemsKeepTheirRelativeOrder)
{
    for (const ScenePanelDropPlacement placement : {kScenePanelDropAfter, kScenePanelDropBefore})
    {
        // The request names L before K, but both outcomes have K first, because panel order counts
        // and not list order. The second pass starts from the result of the first, M, K, L, and
        // brings back K, L, M.
        ASSERT_TRUE(session_.ReorderScenePanelItems({L"L", L"K"}, L"M", placement).Succeeded());
        if (placement == kScenePanelDropAfter)
        {
            EXPECT_EQ(Panel(), (Panel_t{L"M", L"K", L"L"}));
        }
        else
        {
            EXPECT_EQ(Panel(), (Panel_t{L"K", L"L", L"M"}));
        }
    }
}

TEST_F(SceneGroupEdits, DraggingOntoItselfOrAGroupIntoAGroupIsRefusedOrIgnored)
{
    Group({L"scn_k"});
    SceneGroupRecord other;
    ASSERT_TRUE(session_.CreateSceneGroup(L"col_main", L"H", other).Succeeded());
    snapshot_ = State();
    // The target M is itself among the dragged scenes. This counts as success without effect, so L
    // does not move either.
    EXPECT_TRUE(session_.ReorderScenePanelItems({L"L", L"M"}, L"M", kScenePanelDropAfter).Succeeded());
    EXPECT_TRUE(Unchanged());
    // Three refusals follow: a group dropped into another group, a group dragged together with its
    // own member K, and a replay scene dropped into a group. Each has its own code or text, and
    // one check at the end covers them all.
    EXPECT_TRUE(FailsWith(session_.ReorderScenePanelItems({L"G"}, L"H", kScenePanelDropInto),
                          CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    EXPECT_TRUE(FailsWith(session_.ReorderScenePanelItems({L"G", L"K"}, L"L", kScenePanelDropBefore),
                          CoreErrorCode::InvalidArgument, L"native.9b76ac1e6353534c"));
    EXPECT_TRUE(FailsWith(session_.ReorderScenePanelItems({L"scn_replay_a"}, L"G", kScenePanelDropInto),
                          CoreErrorCode::InvalidState, L"native.WorkspaceSession.1bcd598aeb15"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SceneGroupEdits, ReorderRefusalsComeInOrderAndChangeNothing)
{
    SceneGroupRecord named;
    ASSERT_TRUE(session_.CreateSceneGroup(L"col_main", L"Twin", named).Succeeded());
    snapshot_ = State();
    AddScene(L"scn_twin_scene", L"Twin"); // a scene name equal to a group name
    // The reference reaches into the snapshot's vector, so it must be used before another AddScene
    // can reallocate the storage.
    SceneRecord& foreign = AddScene(L"scn_foreign", L"Foreign");
    foreign.collection_id = L"col_other";
    session_.RestoreSnapshot(snapshot_);
    // The first five rows have malformed arguments: no scenes, a blank key, a repeated key, an
    // empty target and an unknown placement. Then "Twin", which fits both a scene and a group,
    // counts as not found on either side of the drag, and a target in another collection is an
    // invalid state.
    const struct
    {
        std::vector<std::wstring> dragged;
        const wchar_t* target;
        ScenePanelDropPlacement placement;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {{}, L"K", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"K", L" "}, L"L", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"K", L"K"}, L"L", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"K"}, L"", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"K"}, L"L", 4, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"Twin"}, L"L", 1, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {{L"K"}, L"Twin", 1, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {{L"K"}, L"Foreign", 1, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.ReorderScenePanelItems(c.dragged, c.target, c.placement), c.code, c.text))
            << c.target;
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(SceneGroupEdits, GroupingRefusals)
{
    Group({L"scn_k"});
    snapshot_ = State();
    SceneRecord& foreign = AddScene(L"scn_foreign", L"Foreign");
    foreign.collection_id = L"col_other";
    session_.RestoreSnapshot(snapshot_);
    // Rows go from malformed input (blank name, no keys, a repeated key) over an unknown key to
    // scenes that exist but cannot be grouped: a replay scene, K that already has a group, and a
    // scene of another collection. L is valid throughout, so a partial grouping would show up in
    // Unchanged().
    const struct
    {
        std::vector<std::wstring> keys;
        const wchar_t* name;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {{L"L"}, L"\t", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{}, L"N", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"L", L"L"}, L"N", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{L"L", L"nope"}, L"N", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {{L"L", L"Replay Channel A"}, L"N", CoreErrorCode::InvalidState, L"native.624796e08c329469"},
        {{L"K"}, L"N", CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {{L"L", L"Foreign"}, L"N", CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
    };
    for (const auto& c : cases)
    {
        SceneGroupRecord out;
        out.name = L"stale";
        EXPECT_TRUE(FailsWith(session_.GroupScenes(c.keys, c.name, out), c.code, c.text));
        EXPECT_TRUE(Unchanged());
    }
    // One scene named by id and by name is grouped once.
    snapshot_.scenes.pop_back();
    // The foreign scene was added last and has just been popped, so the session restarts without
    // it.
    Load();
    const SceneGroupRecord twice = Group({L"scn_l", L"L"}, L"N");
    EXPECT_EQ(Find(State().scenes, L"scn_l")->parent_group_id, twice.id);

    Testing::FailingRandomSource failing;
    // New groups need a random id. With a source that fails, both ways of making a group must
    // report an internal error and leave no half-made group behind.
    session_.UseDomainIdRandomSource(failing);
    snapshot_ = State();
    SceneGroupRecord out;
    EXPECT_EQ(session_.GroupScenes({L"M"}, L"O", out).code, CoreErrorCode::InternalError);
    EXPECT_EQ(out, SceneGroupRecord{});
    EXPECT_EQ(session_.CreateSceneGroup(L"col_main", L"O", out).code, CoreErrorCode::InternalError);
    EXPECT_TRUE(Unchanged());
}

TEST_F(SceneGroupEdits, GroupLookupsFailWithTheirOwnMessages)
{
    // No group exists yet, so rename, delete and toggle all end at the lookup.
    EXPECT_TRUE(FailsWith(session_.RenameSceneGroup(L"G", L"x"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(session_.DeleteSceneGroup(L"G").code, CoreErrorCode::NotFound);
    EXPECT_EQ(session_.ToggleSceneGroupExpanded(L"G").code, CoreErrorCode::NotFound);
    SceneGroupRecord group;
    EXPECT_EQ(session_.CreateSceneGroup(L"col_gone", L"G", group).code, CoreErrorCode::NotFound);
    EXPECT_EQ(session_.CreateSceneGroup(L"col_main", L" ", group).code, CoreErrorCode::InvalidArgument);
    ASSERT_TRUE(session_.CreateSceneGroup(L"col_main", L"G", group).Succeeded());
    // The group now shares its name with scene K. That is allowed, but a drag by this name would
    // no longer find a single match, so callers need the id.
    ASSERT_TRUE(session_.RenameSceneGroup(group.id, L"K").Succeeded()); // names need not be unique
    EXPECT_EQ(State().scene_groups.front().name, L"K");
}

} // namespace
} // namespace Orvex::Native::Core
