/*
 * Gives the rows of one scope dense positions without moving or copying the records. Each upkeep
 * member gathers pointers to the display_order fields of the matching rows in state_, and Renumber
 * sorts that small list and writes the new numbers back through the pointers. The pointers and
 * text views reach into the state's vectors, so no row may be added or removed until the numbering
 * is done. MovedPosition stands apart: it only computes a target index and touches no state.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

// The order upkeep of the session: each member takes the rows of one list in scope,
// sorts them by the list's keys and numbers them 0, 1, 2, ... in that order. The rows
// keep their places in their vectors; only display_order changes.
namespace Orvex::Native::Core
{
namespace
{

// A sortable handle on one record of any type, which lets scenes and scene groups be ordered in
// one list.
struct OrderedRow
{
    std::int64_t* order;
    // Borrows the record's own text, so it must not be built from a temporary string.
    std::wstring_view tieBreak;
    bool pinned = false;
};

// Orders 5, 2, 2 with tie breaks "a", "c", "b" become 2, 1, 0: "b" comes first, then "c", then
// "a". Gaps and duplicates disappear, and an empty list is left alone.
void Renumber(std::vector<OrderedRow>& rows)
{
    // The sort is not stable, so rows equal in all three keys may end up either way round.
    std::sort(rows.begin(), rows.end(), [](const OrderedRow& left, const OrderedRow& right) {
        if (left.pinned != right.pinned)
        {
            return left.pinned;
        }
        if (*left.order != *right.order)
        {
            return *left.order < *right.order;
        }
        return left.tieBreak < right.tieBreak;
    });
    // Writing starts only after the sort, because the comparison reads the old orders through the
    // same pointers.
    std::int64_t next = 0;
    for (const OrderedRow& row : rows)
    {
        *row.order = next++;
    }
}

template <typename Record, typename InScope, typename TieBreak>
void RenumberWhere(std::vector<Record>& records, InScope inScope, TieBreak tieBreak)
{
    std::vector<OrderedRow> rows;
    for (Record& record : records)
    {
        if (inScope(record))
        {
            // Leaves pinned at false, so lists that need a pinned row build their handles
            // themselves.
            rows.push_back(OrderedRow{&record.display_order, tieBreak(record)});
        }
    }
    Renumber(rows);
}

} // namespace

std::size_t MovedPosition(std::size_t position, std::size_t count, DomainMoveKind move) noexcept
{
    switch (move)
    {
    case kDomainMoveFirst:
        return 0;
    case kDomainMoveLast:
        // With a count of 0 this would wrap to the largest size_t, hence the need for at least one
        // row.
        return count - 1;
    case kDomainMoveEarlier:
        return position > 0 ? position - 1 : position;
    case kDomainMoveLater:
        // Compares position + 1 rather than count - 1, which cannot wrap. With 3 rows, 1 becomes 2
        // and 2 stays 2.
        return position + 1 < count ? position + 1 : position;
    default:
        return position;
    }
}

void WorkspaceSession::NormalizeOverlayChannelOrder(std::wstring_view collectionId)
{
    RenumberWhere(
        state_.overlay_channels, [&](const OverlayChannelRecord& row) { return row.collection_id == collectionId; },
        [](const OverlayChannelRecord& row) { return std::wstring_view(row.channel_id); });
}

void WorkspaceSession::NormalizeUnderlayChannelOrder(std::wstring_view collectionId)
{
    RenumberWhere(
        state_.underlay_channels, [&](const UnderlayChannelRecord& row) { return row.collection_id == collectionId; },
        [](const UnderlayChannelRecord& row) { return std::wstring_view(row.channel_id); });
}

void WorkspaceSession::NormalizeMultiviewOrder(std::wstring_view collectionId)
{
    RenumberWhere(
        state_.multiviews, [&](const MultiviewRecord& row) { return row.collection_id == collectionId; },
        [](const MultiviewRecord& row) { return std::wstring_view(row.id); });
}

// The default group is pinned, so it gets 0 even if it held order 7. Equal orders among the others
// fall back to the group name, not an id.
void WorkspaceSession::NormalizeDynamicSourceGroupOrder(std::wstring_view collectionId)
{
    std::vector<OrderedRow> rows;
    for (DynamicSourceGroupRecord& group : state_.dynamic_source_groups)
    {
        if (group.collection_id == collectionId)
        {
            rows.push_back(
                OrderedRow{&group.display_order, group.name, EqualIgnoreCase(group.name, kDefaultDynamicSourceGroupName)});
        }
    }
    Renumber(rows);
}

// Scene orders 0 and 2 with a group at 1 keep that interleaving. Whether a scene sits inside a
// group is not looked at here.
void WorkspaceSession::NormalizeSceneOrder(std::wstring_view collectionId)
{
    std::vector<OrderedRow> rows;
    for (SceneRecord& scene : state_.scenes)
    {
        if (scene.collection_id == collectionId)
        {
            rows.push_back(OrderedRow{&scene.display_order, scene.id});
        }
    }
    for (SceneGroupRecord& group : state_.scene_groups)
    {
        if (group.collection_id == collectionId)
        {
            rows.push_back(OrderedRow{&group.display_order, group.id});
        }
    }
    Renumber(rows);
}

void WorkspaceSession::NormalizeExcludedSceneOrder(SceneChannelPanelKind kind, std::wstring_view collectionId)
{
    // Every kind other than Overlay selects the underlay rows.
    auto& rows = kind == SceneChannelPanelKind::Overlay ? state_.overlay_excluded_scenes : state_.underlay_excluded_scenes;
    RenumberWhere(
        rows, [&](const SceneChannelExcludedSceneRecord& row) { return row.collection_id == collectionId; },
        [](const SceneChannelExcludedSceneRecord& row) { return std::wstring_view(row.scene_id); });
}

void WorkspaceSession::NormalizePanelSceneOrder(SceneChannelPanelKind kind, std::wstring_view collectionId)
{
    auto& rows = kind == SceneChannelPanelKind::Overlay ? state_.overlay_panel_scenes : state_.underlay_panel_scenes;
    RenumberWhere(
        rows, [&](const SceneChannelPanelSceneRecord& row) { return row.collection_id == collectionId; },
        [](const SceneChannelPanelSceneRecord& row) { return std::wstring_view(row.scene_id); });
}

// Owner kind and id must both match, so a chain of another kind under the same id keeps its
// numbers. Nodes of SelectedFaceBlurFilterKind go to the front whatever order they held.
void WorkspaceSession::NormalizeFilterNodeOrder(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId)
{
    std::vector<OrderedRow> rows;
    for (FilterNodeRecord& node : state_.filter_nodes)
    {
        if (node.owner_kind == ownerKind && node.owner_id == ownerId)
        {
            rows.push_back(OrderedRow{&node.display_order, node.id, node.node_kind == SelectedFaceBlurFilterKind});
        }
    }
    Renumber(rows);
}

void WorkspaceSession::NormalizeSceneItemOrder(std::wstring_view sceneId)
{
    RenumberWhere(
        state_.scene_items, [&](const SceneItemRecord& row) { return row.scene_id == sceneId; },
        [](const SceneItemRecord& row) { return std::wstring_view(row.id); });
}

} // namespace Orvex::Native::Core
