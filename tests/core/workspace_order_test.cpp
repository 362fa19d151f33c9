/*
 * Checks how a WorkspaceSession turns loose display orders into a gap-free sequence starting at 0.
 * A test fills a snapshot with ties, gaps or extreme numbers, sends it through Normalized, and
 * reads display_order back from the result. Renumbering leaves the records where they stand in
 * their vectors, so an index in an expectation is the position at which the record was inserted,
 * not its rank. Most tests also hold a record outside the requested scope, whose number must
 * survive.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// Runs one order member over a snapshot and hands the result back.
template <typename Normalize> DomainSnapshot Normalized(DomainSnapshot snapshot, Normalize normalize)
{
    // The snapshot comes in by value, so a caller can pass the same one to several runs, and it
    // has to be restored before normalize sees the session.
    WorkspaceSession session;
    session.RestoreSnapshot(std::move(snapshot));
    normalize(session);
    return session.Snapshot();
}

TEST(WorkspaceOrder, ChannelsTieOnTheirLetterAndOtherCollectionsKeepTheirNumbers)
{
    DomainSnapshot snapshot;
    // Sorted by number, then by letter, c1 runs c (-7), a (5), b (5) and is numbered 0, 1, 2.
    // Inserting b ahead of a shows that the letter settles the tie and not the insertion order.
    for (const auto& [collection, letter, order] :
         {std::tuple{L"c1", L"b", 5}, std::tuple{L"c1", L"a", 5}, std::tuple{L"c2", L"z", 9}, std::tuple{L"c1", L"c", -7}})
    {
        OverlayChannelRecord channel;
        channel.collection_id = collection;
        channel.channel_id = letter;
        channel.display_order = order;
        snapshot.overlay_channels.push_back(channel);
    }
    const DomainSnapshot result =
        Normalized(snapshot, [](WorkspaceSession& session) { session.NormalizeOverlayChannelOrder(L"c1"); });
    EXPECT_EQ(result.overlay_channels[0].display_order, 2); // b
    EXPECT_EQ(result.overlay_channels[1].display_order, 1); // a
    EXPECT_EQ(result.overlay_channels[2].display_order, 9); // other collection
    EXPECT_EQ(result.overlay_channels[3].display_order, 0); // c, the most negative
    EXPECT_EQ(result.overlay_channels[2].channel_id, L"z");
}

TEST(WorkspaceOrder, TheDefaultDynamicSourceGroupComesFirstInAnyCaseButNotWithABlank)
{
    DomainSnapshot snapshot;
    // LLONG_MAX on "dEFAULT" shows that the name outranks the stored number: it still gets 0.
    // "Default " with its trailing blank is an ordinary name, so it is sorted by number after
    // "Show All" (0) and ties with "Alpha" at 1, where the name decides for "Alpha". In insertion
    // order that gives 1, 0, 3, 2.
    for (const auto& [name, order] : {std::pair<const wchar_t*, std::int64_t>{L"Show All", 0}, {L"dEFAULT", LLONG_MAX},
                                      {L"Default ", 1}, {L"Alpha", 1}})
    {
        DynamicSourceGroupRecord group;
        group.collection_id = L"c1";
        group.name = name;
        group.display_order = order;
        snapshot.dynamic_source_groups.push_back(group);
    }
    const DomainSnapshot result =
        Normalized(snapshot, [](WorkspaceSession& session) { session.NormalizeDynamicSourceGroupOrder(L"c1"); });
    std::vector<std::int64_t> orders;
    for (const auto& group : result.dynamic_source_groups)
    {
        orders.push_back(group.display_order);
    }
    EXPECT_EQ(orders, (std::vector<std::int64_t>{1, 0, 3, 2}));
}

TEST(WorkspaceOrder, ScenesAndSceneGroupsShareOneNumbering)
{
    DomainSnapshot snapshot;
    for (const auto& [id, order] : {std::pair{L"scn_b", 0}, std::pair{L"scn_c", 1}})
    {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"c1";
        scene.display_order = order;
        snapshot.scenes.push_back(scene);
    }
    SceneGroupRecord group;
    group.id = L"scg_a";
    group.collection_id = L"c1";
    // The group shares the number 0 with scn_b and comes out ahead of it. One count runs through
    // both vectors, giving scg_a 0, scn_b 1 and scn_c 2; two separate counts would give scn_b 0 as
    // well.
    group.display_order = 0;
    snapshot.scene_groups.push_back(group);
    SceneRecord other;
    other.id = L"scn_other";
    other.collection_id = L"c2";
    other.display_order = 40;
    snapshot.scenes.push_back(other);

    const DomainSnapshot result =
        Normalized(snapshot, [](WorkspaceSession& session) { session.NormalizeSceneOrder(L"c1"); });
    EXPECT_EQ(result.scene_groups[0].display_order, 0);
    EXPECT_EQ(result.scenes[0].display_order, 1);
    EXPECT_EQ(result.scenes[1].display_order, 2);
    EXPECT_EQ(result.scenes[2].display_order, 40);
}

TEST(WorkspaceOrder, SelectedFaceBlurNodesLeadTheirChainAndTheShorterIdWinsATie)
{
    DomainSnapshot snapshot;
    // The two face blur nodes have the highest numbers in the chain, yet take 0 (flt_f2, stored 8)
    // and 1 (flt_f1, stored 9): among themselves the number counts before the id. The sharpen
    // nodes tie at 0 and follow with flt_a at 2 and flt_ab at 3. flt_x has another owner and keeps
    // its 3.
    for (const auto& [id, kind, order, owner] :
         {std::tuple{L"flt_ab", L"orvex_sharpen", 0, L"src"}, std::tuple{L"flt_a", L"orvex_sharpen", 0, L"src"},
          std::tuple{L"flt_f2", SelectedFaceBlurFilterKind, 8, L"src"},
          std::tuple{L"flt_f1", SelectedFaceBlurFilterKind, 9, L"src"},
          std::tuple{L"flt_x", L"orvex_sharpen", 3, L"other"}})
    {
        FilterNodeRecord node;
        node.id = id;
        node.node_kind = kind;
        node.display_order = order;
        node.owner_id = owner;
        snapshot.filter_nodes.push_back(node);
    }
    const DomainSnapshot result = Normalized(snapshot, [](WorkspaceSession& session) {
        session.NormalizeFilterNodeOrder(FilterNodeOwnerKinds::Source, L"src");
    });
    std::vector<std::int64_t> orders;
    for (const auto& node : result.filter_nodes)
    {
        orders.push_back(node.display_order);
    }
    EXPECT_EQ(orders, (std::vector<std::int64_t>{3, 2, 0, 1, 3}));

    // The owner kind is part of the scope.
    const DomainSnapshot itemScope = Normalized(snapshot, [](WorkspaceSession& session) {
        session.NormalizeFilterNodeOrder(FilterNodeOwnerKinds::SceneItem, L"src");
    });
    // Index 2 is flt_f2, which went from 8 to 0 in the run above. The owner id is the same here,
    // so only the differing kind can have kept the 8.
    EXPECT_EQ(itemScope.filter_nodes[2].display_order, 8);
}

TEST(WorkspaceOrder, ExclusionsOfOnePanelAndCollectionFormOneSequence)
{
    DomainSnapshot snapshot;
    // Both sides get identical rows, so a run that touched the wrong side would show up in the
    // overlay numbers. The tie at 4 is settled by the scene id: s1 gets 0 and s2 gets 1.
    for (const auto& [scene, order] : {std::pair{L"s2", 4}, std::pair{L"s1", 4}})
    {
        SceneChannelExcludedSceneRecord row;
        row.collection_id = L"c1";
        row.scene_id = scene;
        row.display_order = order;
        snapshot.overlay_excluded_scenes.push_back(row);
        snapshot.underlay_excluded_scenes.push_back(row);
    }
    const DomainSnapshot result = Normalized(snapshot, [](WorkspaceSession& session) {
        session.NormalizeExcludedSceneOrder(SceneChannelPanelKind::Underlay, L"c1");
    });
    EXPECT_EQ(result.underlay_excluded_scenes[0].display_order, 1);
    EXPECT_EQ(result.underlay_excluded_scenes[1].display_order, 0);
    EXPECT_EQ(result.overlay_excluded_scenes[0].display_order, 4);
}

TEST(WorkspaceOrder, SceneItemsMultiviewsAndUnderlaysRenumberTheirScopeOnly)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SceneItemRecord first;
    first.id = L"itm_b";
    first.scene_id = L"scn_main";
    first.display_order = 7;
    // Copying keeps the scene and the number 7, so the two items differ in nothing but their ids
    // and itm_a has to win the tie.
    SceneItemRecord second = first;
    second.id = L"itm_a";
    snapshot.scene_items.push_back(first);
    snapshot.scene_items.push_back(second);
    snapshot.multiviews.front().display_order = 12;
    snapshot.underlay_channels.front().display_order = 3;
    const DomainSnapshot result = Normalized(snapshot, [](WorkspaceSession& session) {
        session.NormalizeSceneItemOrder(L"scn_main");
        session.NormalizeMultiviewOrder(L"col_main");
        session.NormalizeUnderlayChannelOrder(L"col_main");
    });
    // The fixture already brings two scene items, so the ones added here stand at indexes 2 and 3.
    EXPECT_EQ(result.scene_items[2].display_order, 1);
    EXPECT_EQ(result.scene_items[3].display_order, 0);
    EXPECT_EQ(result.scene_items[0].display_order, 0); // a replay item, another scene
    EXPECT_EQ(result.multiviews.front().display_order, 0);
    EXPECT_EQ(result.underlay_channels.front().display_order, 0);
}

} // namespace
} // namespace Orvex::Native::Core
