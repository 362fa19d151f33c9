/*
 * Pins down how a workspace session renumbers the display_order of its lists. A test fills a
 * DomainSnapshot, passes it through a session with Renumbered and compares the order numbers that
 * come back, read row by row with Orders. The tests cover which rows belong to a scope, how ties
 * are broken, extreme values, and the filter kind that goes ahead of the others.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// The snapshot is taken by value and a new session is made for each call, so the caller's copy
// stays as it was and can serve for comparison or for another run.
DomainSnapshot Renumbered(DomainSnapshot snapshot, const std::function<void(WorkspaceSession&)>& normalize)
{
    WorkspaceSession session;
    session.RestoreSnapshot(std::move(snapshot));
    normalize(session);
    return session.Snapshot();
}

// Lists the numbers in the position of the rows, not sorted. Entry i is thus the new order of the
// row that the test put in at position i, as renumbering changes the number and leaves the row
// where it is.
template <typename Record> std::vector<std::int64_t> Orders(const std::vector<Record>& rows)
{
    std::vector<std::int64_t> orders;
    for (const Record& row : rows)
    {
        orders.push_back(row.display_order);
    }
    return orders;
}

// One row in scope of "c1" (or owner "src") and one row of each neighbouring scope, all
// at order 42: only the row in scope moves, to 0, and a scope without rows writes nothing.
TEST(OrderRenumbering, EveryListRenumbersItsOwnScopeOnly)
{
    // Works for any record that has collection_id and display_order. Filter nodes belong to an
    // owner instead of a collection, so their entry builds its rows by hand.
    const auto row = [](auto record, const wchar_t* collection) {
        record.collection_id = collection;
        record.display_order = 42;
        return record;
    };
    // Each entry needs the row in scope to come first in what orders returns, because the loop
    // expects only element 0 to change. NormalizeSceneOrder serves two entries, since it renumbers
    // the scenes and the scene groups of a collection.
    const struct
    {
        const char* name;
        std::function<void(DomainSnapshot&)> fill;
        std::function<void(WorkspaceSession&, const wchar_t*)> normalize;
        std::function<std::vector<std::int64_t>(const DomainSnapshot&)> orders;
    } lists[] = {
        {"overlay channels",
         [&](DomainSnapshot& s) {
             s.overlay_channels = {row(OverlayChannelRecord{}, L"c1"), row(OverlayChannelRecord{}, L"c2")};
             s.underlay_channels = {row(UnderlayChannelRecord{}, L"c1")};
         },
         [](WorkspaceSession& session, const wchar_t* scope) { session.NormalizeOverlayChannelOrder(scope); },
         [](const DomainSnapshot& s) {
             // The row of the sister list is appended, so that one comparison also shows that the
             // same collection id in the other list was not touched.
             auto orders = Orders(s.overlay_channels);
             orders.push_back(s.underlay_channels[0].display_order);
             return orders;
         }},
        {"underlay channels",
         [&](DomainSnapshot& s) {
             s.underlay_channels = {row(UnderlayChannelRecord{}, L"c1"), row(UnderlayChannelRecord{}, L"c2")};
             s.overlay_channels = {row(OverlayChannelRecord{}, L"c1")};
         },
         [](WorkspaceSession& session, const wchar_t* scope) { session.NormalizeUnderlayChannelOrder(scope); },
         [](const DomainSnapshot& s) {
             auto orders = Orders(s.underlay_channels);
             orders.push_back(s.overlay_channels[0].display_order);
             return orders;
         }},
        {"multiviews",
         [&](DomainSnapshot& s) { s.multiviews = {row(MultiviewRecord{}, L"c1"), row(MultiviewRecord{}, L"c2")}; },
         [](WorkspaceSession& session, const wchar_t* scope) { session.NormalizeMultiviewOrder(scope); },
         [](const DomainSnapshot& s) { return Orders(s.multiviews); }},
        {"dynamic source groups",
         [&](DomainSnapshot& s) {
             s.dynamic_source_groups = {row(DynamicSourceGroupRecord{}, L"c1"), row(DynamicSourceGroupRecord{}, L"c2")};
         },
         [](WorkspaceSession& session, const wchar_t* scope) { session.NormalizeDynamicSourceGroupOrder(scope); },
         [](const DomainSnapshot& s) { return Orders(s.dynamic_source_groups); }},
        {"scenes",
         [&](DomainSnapshot& s) { s.scenes = {row(SceneRecord{}, L"c1"), row(SceneRecord{}, L"c2")}; },
         [](WorkspaceSession& session, const wchar_t* scope) { session.NormalizeSceneOrder(scope); },
         [](const DomainSnapshot& s) { return Orders(s.scenes); }},
        {"scene groups",
         [&](DomainSnapshot& s) { s.scene_groups = {row(SceneGroupRecord{}, L"c1"), row(SceneGroupRecord{}, L"c2")}; },
         [](WorkspaceSession& session, const wchar_t* scope) { session.NormalizeSceneOrder(scope); },
         [](const DomainSnapshot& s) { return Orders(s.scene_groups); }},
        {"overlay exclusions",
         [&](DomainSnapshot& s) {
             s.overlay_excluded_scenes = {row(SceneChannelExcludedSceneRecord{}, L"c1"),
                                          row(SceneChannelExcludedSceneRecord{}, L"c2")};
             s.underlay_excluded_scenes = {row(SceneChannelExcludedSceneRecord{}, L"c1")};
         },
         [](WorkspaceSession& session, const wchar_t* scope) {
             session.NormalizeExcludedSceneOrder(SceneChannelPanelKind::Overlay, scope);
         },
         [](const DomainSnapshot& s) {
             auto orders = Orders(s.overlay_excluded_scenes);
             orders.push_back(s.underlay_excluded_scenes[0].display_order);
             return orders;
         }},
        {"underlay exclusions, any kind but overlay",
         [&](DomainSnapshot& s) {
             s.underlay_excluded_scenes = {row(SceneChannelExcludedSceneRecord{}, L"c1"),
                                           row(SceneChannelExcludedSceneRecord{}, L"c2")};
             s.overlay_excluded_scenes = {row(SceneChannelExcludedSceneRecord{}, L"c1")};
         },
         [](WorkspaceSession& session, const wchar_t* scope) {
             // A value that is not Overlay is handled as the underlay list, even one that names no
             // panel kind.
             session.NormalizeExcludedSceneOrder(static_cast<SceneChannelPanelKind>(7), scope);
         },
         [](const DomainSnapshot& s) {
             auto orders = Orders(s.underlay_excluded_scenes);
             orders.push_back(s.overlay_excluded_scenes[0].display_order);
             return orders;
         }},
        {"filter nodes",
         [](DomainSnapshot& s) {
             // The second node differs from the first in its owner and the third in its kind. Both
             // therefore have to match before a node is in scope.
             for (const auto& [kind, owner] : {std::pair{FilterNodeOwnerKinds::Source, L"c1"},
                                               std::pair{FilterNodeOwnerKinds::Source, L"c2"},
                                               std::pair{FilterNodeOwnerKinds::Scene, L"c1"}})
             {
                 FilterNodeRecord node;
                 node.owner_kind = kind;
                 node.owner_id = owner;
                 node.display_order = 42;
                 s.filter_nodes.push_back(node);
             }
         },
         [](WorkspaceSession& session, const wchar_t* scope) {
             session.NormalizeFilterNodeOrder(FilterNodeOwnerKinds::Source, scope);
         },
         [](const DomainSnapshot& s) { return Orders(s.filter_nodes); }},
    };
    for (const auto& list : lists)
    {
        DomainSnapshot snapshot;
        list.fill(snapshot);
        // Read before any run, this is 42 for each row. The scope c_none matches no row, so the
        // first comparison expects these same numbers back.
        const std::vector<std::int64_t> untouched = list.orders(snapshot);
        EXPECT_EQ(list.orders(Renumbered(snapshot, [&](WorkspaceSession& s) { list.normalize(s, L"c_none"); })),
                  untouched)
            << list.name;
        std::vector<std::int64_t> expected = untouched;
        // With two rows in the list and one in its sister, {42, 42, 42} has to become {0, 42, 42}.
        expected[0] = 0;
        EXPECT_EQ(list.orders(Renumbered(snapshot, [&](WorkspaceSession& s) { list.normalize(s, L"c1"); })), expected)
            << list.name;
    }
}

// With equal orders the channel id decides, compared by code unit and without regard to language.
// The empty text comes first, then B, which is before a because capitals have lower codes, then a,
// ab as the longer of the two, and é last.
TEST(OrderRenumbering, TiesBreakOnCodeUnitsAndTheShorterTextFirst)
{
    DomainSnapshot snapshot;
    for (const wchar_t* id : {L"a", L"B", L"ab", L"\u00e9", L""})
    {
        OverlayChannelRecord channel;
        channel.collection_id = L"c1";
        channel.channel_id = id;
        channel.display_order = 3;
        snapshot.overlay_channels.push_back(channel);
    }
    const DomainSnapshot result =
        Renumbered(snapshot, [](WorkspaceSession& session) { session.NormalizeOverlayChannelOrder(L"c1"); });
    // Read by position: a gets 2, B gets 1, ab gets 3, é gets 4 and the empty id gets 0.
    EXPECT_EQ(Orders(result.overlay_channels), (std::vector<std::int64_t>{2, 1, 3, 4, 0}));
}

// Orders at both ends of the 64-bit range must be compared and not subtracted, as their difference
// would overflow.
TEST(OrderRenumbering, ExtremeAndRepeatedOrdersComeOutDenseAndStayThatWay)
{
    DomainSnapshot snapshot;
    for (const auto& [id, order] : {std::pair<const wchar_t*, std::int64_t>{L"mv_a", LLONG_MAX}, {L"mv_b", LLONG_MIN},
                                    {L"mv_c", -1}, {L"mv_d", 0}, {L"mv_e", 0}, {L"mv_f", LLONG_MIN}})
    {
        MultiviewRecord multiview;
        multiview.id = id;
        multiview.collection_id = L"c1";
        multiview.display_order = order;
        snapshot.multiviews.push_back(multiview);
    }
    const auto normalize = [](WorkspaceSession& session) { session.NormalizeMultiviewOrder(L"c1"); };
    const DomainSnapshot once = Renumbered(snapshot, normalize);
    // Sorted, the rows are mv_b, mv_f, mv_c, mv_d, mv_e, mv_a. The two lowest values and the two
    // zeros are ties that the id settles, and the results run from 0 to 5 without a gap.
    EXPECT_EQ(Orders(once.multiviews), (std::vector<std::int64_t>{5, 0, 2, 3, 4, 1}));
    // Compares the whole snapshot, so a second run may change neither the orders nor anything
    // else.
    EXPECT_EQ(Renumbered(once, normalize), once);
}

// The node kind is weighed before the order, so a selected face blur at order 4 still precedes a
// sharpen node at -5. Within each of the two groups the order decides, and then the id.
TEST(OrderRenumbering, SelectedFaceBlurNodesGoFirstEvenAgainstNegativeOrders)
{
    DomainSnapshot snapshot;
    for (const auto& [id, kind, order] :
         {std::tuple{L"flt_c", L"orvex_blur_selected_face", 4}, std::tuple{L"flt_low", L"orvex_sharpen", -5},
          std::tuple{L"flt_a", L"orvex_blur_selected_face", 4}, std::tuple{L"flt_b", L"Orvex_blur_selected_face", -9},
          std::tuple{L"flt_first", L"orvex_blur_selected_face", 1}})
    {
        FilterNodeRecord node;
        node.id = id;
        node.node_kind = kind;
        node.owner_kind = FilterNodeOwnerKinds::SceneItem;
        node.owner_id = L"itm";
        node.display_order = order;
        snapshot.filter_nodes.push_back(node);
    }
    const DomainSnapshot result = Renumbered(snapshot, [](WorkspaceSession& session) {
        session.NormalizeFilterNodeOrder(FilterNodeOwnerKinds::SceneItem, L"itm");
    });
    // The kind is matched exactly: a capitalised one is an ordinary node.
    EXPECT_EQ(Orders(result.filter_nodes), (std::vector<std::int64_t>{2, 4, 1, 3, 0}));
}

} // namespace
} // namespace Orvex::Native::Core
