/*
 * Holds the row-level steps behind the panel edits: choosing a side's mutable lists, checking ids,
 * building and moving panel rows, and listing scenes on a multiview. The functions work directly
 * on the snapshot they are given and report problems as a CoreResult, testing before they write.
 * An edit typically validates its layout and scene first, then changes rows through the list
 * accessors. Display orders are counted per collection, although the rows of all collections share
 * one list per side.
 */
#include "runtime/core/workspace/PanelRows.h"

#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

// In milliseconds, and used when the collection lookup finds nothing.
constexpr std::uint32_t kDurationSeedWithoutCollection = 300;

// Works for any record with a collection_id. The rows of other collections in the same list are
// not counted.
template <typename Record>
std::int64_t CountForCollection(const std::vector<Record>& rows, std::wstring_view collectionId)
{
    return std::count_if(rows.begin(), rows.end(),
                         [&](const Record& row) { return row.collection_id == collectionId; });
}

} // namespace

std::vector<SceneChannelPanelSceneRecord>& PanelSceneRows(DomainSnapshot& snapshot, SceneChannelPanelKind kind) noexcept
{
    // A kind other than Overlay selects the underlay list, as in the other accessors here. The
    // reference is to the snapshot's own list, so adding or erasing through it changes the
    // snapshot.
    return kind == SceneChannelPanelKind::Overlay ? snapshot.overlay_panel_scenes : snapshot.underlay_panel_scenes;
}

std::vector<SceneChannelExcludedSceneRecord>& ExcludedSceneRows(DomainSnapshot& snapshot,
                                                                SceneChannelPanelKind kind) noexcept
{
    return kind == SceneChannelPanelKind::Overlay ? snapshot.overlay_excluded_scenes
                                                  : snapshot.underlay_excluded_scenes;
}

const std::vector<SceneChannelExcludedSceneRecord>& ExcludedSceneRows(const DomainSnapshot& snapshot,
                                                                      SceneChannelPanelKind kind) noexcept
{
    return kind == SceneChannelPanelKind::Overlay ? snapshot.overlay_excluded_scenes
                                                  : snapshot.underlay_excluded_scenes;
}

std::vector<SceneChannelAssignmentRecord>& ChannelAssignmentRows(DomainSnapshot& snapshot,
                                                                 SceneChannelPanelKind kind) noexcept
{
    return kind == SceneChannelPanelKind::Overlay ? snapshot.overlay_scene_channel_assignments
                                                  : snapshot.underlay_scene_channel_assignments;
}

std::vector<SceneChannelPanelSettingsRecord>& PanelSettingsRows(DomainSnapshot& snapshot,
                                                                SceneChannelPanelKind kind) noexcept
{
    return kind == SceneChannelPanelKind::Overlay ? snapshot.overlay_panel_settings : snapshot.underlay_panel_settings;
}

// The layout is checked first, so an unknown layout is reported with the layout id even if the
// scene is wrong too. Callers lean on success here: AddPanelSceneLocked dereferences the layout
// and scene lookups afterwards without a null check.
CoreResult ValidatePanelMutationScene(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                      std::wstring_view sceneId)
{
    if (FindLayoutById(snapshot, layoutId) == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene-channel panel layout was not found.",
                           std::wstring(layoutId));
    }
    if (!SceneBelongsToLayout(snapshot, sceneId, layoutId))
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core scene-channel panel scene was not found in the requested layout.",
                           std::wstring(sceneId));
    }
    return CoreOk();
}

// The count is the next free order while the rows are numbered 0 to n-1: orders 0, 1, 2 give 3,
// and an empty panel gives 0. With gaps it can fall among existing orders, so removals should be
// followed by a renumbering.
std::int64_t NextPanelSceneOrder(const DomainSnapshot& snapshot, SceneChannelPanelKind kind,
                                 std::wstring_view collectionId)
{
    return CountForCollection(PanelScenes(snapshot, kind), collectionId);
}

std::int64_t NextExcludedSceneOrder(const DomainSnapshot& snapshot, SceneChannelPanelKind kind,
                                    std::wstring_view collectionId)
{
    return CountForCollection(ExcludedSceneRows(snapshot, kind), collectionId);
}

std::uint32_t CollectionDurationSeed(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const CollectionRecord* collection = FindCollectionById(snapshot, collectionId);
    return collection == nullptr ? kDurationSeedWithoutCollection : collection->transition_duration_seed_ms;
}

// Builds the row without adding it to the snapshot. The order is counted while the row is still
// outside the list, so the first scene of a panel gets 0. The ids are copied out of the views, and
// the row does not depend on the caller's strings afterwards.
SceneChannelPanelSceneRecord NewPanelSceneRow(const DomainSnapshot& snapshot, SceneChannelPanelKind kind,
                                              std::wstring_view collectionId, std::wstring_view sceneId)
{
    SceneChannelPanelSceneRecord row;
    row.collection_id = std::wstring(collectionId);
    row.scene_id = std::wstring(sceneId);
    row.display_order = NextPanelSceneOrder(snapshot, kind, collectionId);
    row.in_duration_ms = CollectionDurationSeed(snapshot, collectionId);
    row.out_duration_ms = row.in_duration_ms;
    return row;
}

// Reorders a sorted list of pointers and then writes the new positions back as display orders. The
// rows keep their places in the snapshot's vector, so readers have to sort by display_order. An
// unknown scene fails before any order is written.
CoreResult MovePanelSceneRecord(DomainSnapshot& snapshot, SceneChannelPanelKind kind, std::wstring_view collectionId,
                                std::wstring_view sceneId, DomainMoveKind move)
{
    // Only orders change below, so pointers into the list stay valid.
    std::vector<SceneChannelPanelSceneRecord*> rows;
    for (SceneChannelPanelSceneRecord& row : PanelSceneRows(snapshot, kind))
    {
        if (row.collection_id == collectionId)
        {
            rows.push_back(&row);
        }
    }
    // Rows with equal orders are settled by scene id, which makes the outcome independent of how
    // they happen to be stored, since std::sort does not keep the order of equal elements.
    std::sort(rows.begin(), rows.end(),
              [](const auto* left, const auto* right)
              {
                  if (left->display_order != right->display_order)
                  {
                      return left->display_order < right->display_order;
                  }
                  return left->scene_id < right->scene_id;
              });
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const auto* row) { return row->scene_id == sceneId; });
    if (found == rows.end())
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene-channel panel scene was not found for move.",
                           std::wstring(sceneId));
    }
    const std::size_t position = static_cast<std::size_t>(found - rows.begin());
    // The target is an index into the list after the row has been taken out. For a, b, c with a
    // going from 0 to 2, the erase leaves b, c and the insert at 2 gives b, c, a, renumbered 0, 1,
    // 2. The target must therefore lie between 0 and n-1.
    const std::size_t target = MovedPosition(position, rows.size(), move);
    SceneChannelPanelSceneRecord* moved = rows[position];
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(position));
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(target), moved);
    std::int64_t next = 0;
    for (SceneChannelPanelSceneRecord* row : rows)
    {
        row->display_order = next++;
    }
    return CoreOk();
}

// All three ids have to match exactly. An empty item scene id is a value of its own, not a
// wildcard, so it finds only a row whose item is empty.
bool ExcludedSceneExists(const DomainSnapshot& snapshot, SceneChannelPanelKind kind, std::wstring_view collectionId,
                         std::wstring_view sceneId, std::wstring_view itemSceneId)
{
    const std::vector<SceneChannelExcludedSceneRecord>& rows = ExcludedSceneRows(snapshot, kind);
    return std::any_of(rows.begin(), rows.end(),
                       [&](const SceneChannelExcludedSceneRecord& row) {
                           return row.collection_id == collectionId && row.scene_id == sceneId &&
                                  row.item_scene_id == itemSceneId;
                       });
}

CoreResult FindMultiviewTarget(DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view multiviewId,
                               MultiviewRecord*& multiview)
{
    // Cleared first, so a failure never leaves an old pointer behind. Success with null means that
    // no target was asked for, and callers have to tell that apart from a found multiview.
    multiview = nullptr;
    const std::wstring_view trimmed = TrimWhitespaceView(multiviewId);
    if (trimmed.empty())
    {
        return CoreOk();
    }
    const auto found = std::find_if(snapshot.multiviews.begin(), snapshot.multiviews.end(),
                                    [&](const MultiviewRecord& record) { return record.id == trimmed; });
    if (found == snapshot.multiviews.end())
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core overlay source target multiview was not found.",
                           std::wstring(trimmed));
    }
    // Checked after the lookup so that an id from another collection gives InvalidState, while an
    // unknown id gives NotFound.
    if (found->collection_id != collectionId)
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core overlay source target multiview belongs to a different collection.",
                           std::wstring(trimmed));
    }
    // Points into the snapshot's multiview list and is valid only until that list is next resized.
    multiview = &*found;
    return CoreOk();
}

CoreResult AppendSceneToMultiview(DomainSnapshot& snapshot, std::wstring_view collectionId,
                                  std::wstring_view multiviewId, std::wstring_view sceneId)
{
    MultiviewRecord* multiview = nullptr;
    // One return covers both early exits: the failure is passed on, and a null target returns the
    // success result without checking the scene.
    if (CoreResult result = FindMultiviewTarget(snapshot, collectionId, multiviewId, multiview);
        result.Failed() || multiview == nullptr)
    {
        return result;
    }
    if (!SceneBelongsToCollection(snapshot, sceneId, collectionId))
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core overlay source target scene does not belong to the multiview collection.",
                           std::wstring(sceneId));
    }
    const bool listed = std::any_of(multiview->scenes.begin(), multiview->scenes.end(),
                                    [&](const MultiviewSceneRecord& scene) { return scene.scene_id == sceneId; });
    // A scene already on the multiview is left as it is and the call still succeeds, so repeating
    // it adds no second row.
    if (!listed)
    {
        MultiviewSceneRecord scene;
        scene.scene_id = std::wstring(sceneId);
        // Taken before the push, so a multiview with two scenes gives the new one order 2.
        scene.display_order = static_cast<std::int64_t>(multiview->scenes.size());
        multiview->scenes.push_back(std::move(scene));
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
