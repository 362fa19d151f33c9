/*
 * Carries out the session's edits of the overlay and underlay panels. Each public method passes a
 * lambda to RunEdit, and the lambda calls the shared Locked method with its side. That method
 * checks its ids, changes the side's rows in state_ and ends with ValidateState, whose result
 * becomes the result of the edit. The Locked methods take no lock themselves and count on being
 * called with the session mutex held. Rows that refer to a panel scene, such as assignments and
 * exclusions, are kept in step in the same edit.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/PanelRows.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <string>

// The overlay and underlay scene panels of a collection: their scenes, exclusions and
// settings rows. Both sides run the same steps; only their rows and texts differ.
namespace Orvex::Native::Core
{
namespace
{

// Holds two sorts of strings: the members ending in Key are looked up through
// Localization::Failure, the others are passed to CoreFailure as finished text. Putting one in the
// place of the other would show a raw key or look up a sentence.
struct PanelTexts
{
    const wchar_t* addRefusedKey;
    const wchar_t* alreadyListed;
    const wchar_t* removeLayoutMissing;
    const wchar_t* removeSceneMissing;
    const wchar_t* moveLayoutMissing;
    const wchar_t* clearLayoutMissing;
    const wchar_t* exclusionItemUnavailableKey;
    const wchar_t* exclusionDuplicate;
    const wchar_t* removeExclusionLayoutMissing;
    const wchar_t* removeExclusionMissing;
    const wchar_t* settingsCollectionMissing;
};

// Filled by position, so the entries must follow the field order of PanelTexts. As every field has
// the same type, two swapped lines would still compile and report the wrong message.
constexpr PanelTexts kOverlayTexts{
    L"native.bcf045e6b12e31ca",
    L"Core overlay panel already contains this scene.",
    L"Core overlay panel layout was not found for remove.",
    L"Core overlay panel scene was not found for remove.",
    L"Core overlay panel layout was not found for move.",
    L"Core overlay panel layout was not found for clear.",
    L"exclusion.overlay.itemUnavailable",
    L"Core overlay exclusion already contains this scene.",
    L"Core overlay excluded-scene layout was not found for remove.",
    L"Core overlay excluded scene was not found for remove.",
    L"Core overlay panel settings collection was not found.",
};

constexpr PanelTexts kUnderlayTexts{
    L"native.de27b7e52e033d35",
    L"Core underlay panel already contains this scene.",
    L"Core underlay panel layout was not found for remove.",
    L"Core underlay panel scene was not found for remove.",
    L"Core underlay panel layout was not found for move.",
    L"Core underlay panel layout was not found for clear.",
    L"exclusion.underlay.itemUnavailable",
    L"Core underlay exclusion already contains this scene.",
    L"Core underlay excluded-scene layout was not found for remove.",
    L"Core underlay excluded scene was not found for remove.",
    L"Core underlay panel settings collection was not found.",
};

// Picks the side by the same rule as the row accessors, with everything but Overlay counting as
// underlay, so messages and rows always belong together.
const PanelTexts& TextsOf(SceneChannelPanelKind kind) noexcept
{
    return kind == SceneChannelPanelKind::Overlay ? kOverlayTexts : kUnderlayTexts;
}

constexpr SceneChannelPanelKind kOverlay = SceneChannelPanelKind::Overlay;
constexpr SceneChannelPanelKind kUnderlay = SceneChannelPanelKind::Underlay;

} // namespace

// Hidden scenes and managed channel scenes are refused, and a scene can be on a side's panel once
// per collection. The same scene may still be on the other side's panel, because only the rows of
// this kind are searched.
CoreResult WorkspaceSession::AddPanelSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                                 std::wstring_view sceneId)
{
    if (CoreResult result = ValidatePanelMutationScene(state_, layoutId, sceneId); result.Failed())
    {
        return result;
    }
    // Used without a null check because the validation above has already tied the scene to the
    // layout.
    const SceneRecord* scene = FindSceneById(state_, sceneId);
    if (scene->is_hidden || scene->scene_type == kSceneTypeManagedChannel)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, TextsOf(kind).addRefusedKey);
    }
    const std::wstring collectionId = FindLayoutById(state_, layoutId)->collection_id;
    if (PanelSceneExists(state_, kind, collectionId, sceneId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, TextsOf(kind).alreadyListed, std::wstring(sceneId));
    }
    // The new row is complete before push_back runs, so its display order counts the rows present
    // without it.
    PanelSceneRows(state_, kind).push_back(NewPanelSceneRow(state_, kind, collectionId, sceneId));
    return ValidateState();
}

// Takes the scene off the panel together with the rows that depend on its place there: its channel
// assignments and the exclusions that name it as their item.
CoreResult WorkspaceSession::RemovePanelSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                                    std::wstring_view sceneId)
{
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, TextsOf(kind).removeLayoutMissing, std::wstring(layoutId));
    }
    // A copy, so the steps below do not depend on the layout pointer while state_ is being
    // changed.
    const std::wstring collectionId = layout->collection_id;
    const auto ofScene = [&](const auto& row) { return row.collection_id == collectionId && row.scene_id == sceneId; };
    // The number of erased rows doubles as the existence check. With none erased the edit fails
    // here, before assignments or exclusions are touched.
    if (std::erase_if(PanelSceneRows(state_, kind), ofScene) == 0)
    {
        return CoreFailure(CoreErrorCode::NotFound, TextsOf(kind).removeSceneMissing, std::wstring(sceneId));
    }
    std::erase_if(ChannelAssignmentRows(state_, kind), ofScene);
    NormalizePanelSceneOrder(kind, collectionId);
    // Matches on the item, not on the scene that owns the exclusion. After removing panel scene p,
    // a row (scene s, item p) goes, while a row (scene p, item q) stays, since q can still be on
    // the panel.
    std::erase_if(ExcludedSceneRows(state_, kind), [&](const SceneChannelExcludedSceneRecord& row)
                  { return row.collection_id == collectionId && row.item_scene_id == sceneId; });
    NormalizeExcludedSceneOrder(kind, collectionId);
    return ValidateState();
}

// Looks up only the layout itself; an unknown scene is reported by MovePanelSceneRecord.
CoreResult WorkspaceSession::MovePanelSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                                  std::wstring_view sceneId, DomainMoveKind move)
{
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, TextsOf(kind).moveLayoutMissing, std::wstring(layoutId));
    }
    const std::wstring collectionId = layout->collection_id;
    // Runs before the move so that the move starts from the collection's normalized order.
    NormalizePanelSceneOrder(kind, collectionId);
    if (CoreResult result = MovePanelSceneRecord(state_, kind, collectionId, sceneId, move); result.Failed())
    {
        return result;
    }
    return ValidateState();
}

// Unlike removing a single scene, clearing succeeds when the panel is already empty. The
// collection's settings row is not touched, so its multiview choices outlive the clearing.
CoreResult WorkspaceSession::ClearPanelScenesLocked(SceneChannelPanelKind kind, std::wstring_view layoutId)
{
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, TextsOf(kind).clearLayoutMissing, std::wstring(layoutId));
    }
    const std::wstring collectionId = layout->collection_id;
    const auto ofCollection = [&](const auto& row) { return row.collection_id == collectionId; };
    std::erase_if(PanelSceneRows(state_, kind), ofCollection);
    std::erase_if(ChannelAssignmentRows(state_, kind), ofCollection);
    // Exclusions with an item go because the panel scene they name has just been removed. Those
    // with an empty item name no panel scene and stay: of (s, p) and (s, empty), only the second
    // is left.
    std::erase_if(ExcludedSceneRows(state_, kind), [&](const SceneChannelExcludedSceneRecord& row)
                  { return row.collection_id == collectionId && !row.item_scene_id.empty(); });
    // Closes the gaps the erased exclusions leave, since NextExcludedSceneOrder derives the next
    // order from the row count.
    NormalizeExcludedSceneOrder(kind, collectionId);
    return ValidateState();
}

// The scene has to belong to the layout but need not be on the panel itself. The item is the panel
// scene the exclusion names, and it may be empty.
CoreResult WorkspaceSession::AddExcludedSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                                    std::wstring_view sceneId, std::wstring_view itemSceneId)
{
    if (CoreResult result = ValidatePanelMutationScene(state_, layoutId, sceneId); result.Failed())
    {
        return result;
    }
    const std::wstring collectionId = FindLayoutById(state_, layoutId)->collection_id;
    // A named item must be on this side's panel in the same collection. This is the counterpart of
    // the cleanup in RemovePanelSceneLocked, which drops exclusions when their item leaves.
    if (!itemSceneId.empty() && !PanelSceneExists(state_, kind, collectionId, itemSceneId))
    {
        return Localization::Failure(CoreErrorCode::NotFound, TextsOf(kind).exclusionItemUnavailableKey);
    }
    // Compares the full triple, so one scene can have an exclusion with an empty item next to
    // others for single items.
    if (ExcludedSceneExists(state_, kind, collectionId, sceneId, itemSceneId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, TextsOf(kind).exclusionDuplicate, std::wstring(sceneId));
    }
    SceneChannelExcludedSceneRecord row;
    row.collection_id = collectionId;
    row.scene_id = std::wstring(sceneId);
    // Counted over all exclusions of the collection on this side, not per scene: if s1 has two
    // rows, the first row of s2 gets order 2.
    row.display_order = NextExcludedSceneOrder(state_, kind, collectionId);
    row.item_scene_id = std::wstring(itemSceneId);
    ExcludedSceneRows(state_, kind).push_back(std::move(row));
    NormalizePanelSceneOrder(kind, collectionId);
    return ValidateState();
}

// Needs the same scene and item pair the exclusion was added with. Passing an empty item removes
// the row with the empty item and leaves the scene's exclusions for single items in place.
CoreResult WorkspaceSession::RemoveExcludedSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                                       std::wstring_view sceneId, std::wstring_view itemSceneId)
{
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, TextsOf(kind).removeExclusionLayoutMissing, std::wstring(layoutId));
    }
    const std::wstring collectionId = layout->collection_id;
    const std::size_t removed = std::erase_if(
        ExcludedSceneRows(state_, kind), [&](const SceneChannelExcludedSceneRecord& row)
        { return row.collection_id == collectionId && row.scene_id == sceneId && row.item_scene_id == itemSceneId; });
    if (removed == 0)
    {
        return CoreFailure(CoreErrorCode::NotFound, TextsOf(kind).removeExclusionMissing, std::wstring(sceneId));
    }
    NormalizeExcludedSceneOrder(kind, collectionId);
    return ValidateState();
}

// Updates the collection's settings row or creates it on first use, which keeps this method from
// adding a second row for a collection. It takes a collection id directly, where the other edits
// here go through a layout.
CoreResult WorkspaceSession::SetPanelSettingsLocked(SceneChannelPanelKind kind, std::wstring_view collectionId,
                                                    bool alsoAddSourceToMultiview, bool confirmAddSourceToMultiview)
{
    if (!CollectionExists(state_, collectionId))
    {
        return CoreFailure(CoreErrorCode::NotFound, TextsOf(kind).settingsCollectionMissing,
                           std::wstring(collectionId));
    }
    std::vector<SceneChannelPanelSettingsRecord>& rows = PanelSettingsRows(state_, kind);
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const SceneChannelPanelSettingsRecord& candidate)
                            { return candidate.collection_id == collectionId; });
    if (row == rows.end())
    {
        SceneChannelPanelSettingsRecord added;
        added.collection_id = std::wstring(collectionId);
        rows.push_back(std::move(added));
        // push_back may move the elements to new storage and invalidates the old end iterator, so
        // the row is fetched again from the grown list.
        row = rows.end() - 1;
    }
    // Both flags are overwritten on each call, so a caller changing one has to pass the current
    // value of the other.
    row->also_add_source_to_multiview = alsoAddSourceToMultiview;
    row->confirm_add_source_to_multiview = confirmAddSourceToMultiview;
    return ValidateState();
}

CoreResult WorkspaceSession::AddOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId)
{
    // The lambda captures the arguments by reference, so it has to run before this method returns
    // and must not be stored.
    return RunEdit([&] { return AddPanelSceneLocked(kOverlay, layoutId, sceneId); });
}

CoreResult WorkspaceSession::AddUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId)
{
    return RunEdit([&] { return AddPanelSceneLocked(kUnderlay, layoutId, sceneId); });
}

CoreResult WorkspaceSession::RemoveOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId)
{
    return RunEdit([&] { return RemovePanelSceneLocked(kOverlay, layoutId, sceneId); });
}

CoreResult WorkspaceSession::RemoveUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId)
{
    return RunEdit([&] { return RemovePanelSceneLocked(kUnderlay, layoutId, sceneId); });
}

CoreResult WorkspaceSession::MoveOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                   DomainMoveKind move)
{
    return RunEdit([&] { return MovePanelSceneLocked(kOverlay, layoutId, sceneId, move); });
}

CoreResult WorkspaceSession::MoveUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                    DomainMoveKind move)
{
    return RunEdit([&] { return MovePanelSceneLocked(kUnderlay, layoutId, sceneId, move); });
}

CoreResult WorkspaceSession::ClearOverlayPanelScenes(std::wstring_view layoutId)
{
    // The layout stands for its whole collection: the panel rows removed are those of the
    // collection, whichever of its layouts is named.
    return RunEdit([&] { return ClearPanelScenesLocked(kOverlay, layoutId); });
}

CoreResult WorkspaceSession::ClearUnderlayPanelScenes(std::wstring_view layoutId)
{
    return RunEdit([&] { return ClearPanelScenesLocked(kUnderlay, layoutId); });
}

CoreResult WorkspaceSession::AddOverlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                     std::wstring_view itemSceneId)
{
    // With an empty itemSceneId the panel lookup is skipped, so such an exclusion can be added
    // while the overlay panel is still empty.
    return RunEdit([&] { return AddExcludedSceneLocked(kOverlay, layoutId, sceneId, itemSceneId); });
}

CoreResult WorkspaceSession::AddUnderlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                      std::wstring_view itemSceneId)
{
    return RunEdit([&] { return AddExcludedSceneLocked(kUnderlay, layoutId, sceneId, itemSceneId); });
}

CoreResult WorkspaceSession::RemoveOverlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                        std::wstring_view itemSceneId)
{
    return RunEdit([&] { return RemoveExcludedSceneLocked(kOverlay, layoutId, sceneId, itemSceneId); });
}

CoreResult WorkspaceSession::RemoveUnderlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                         std::wstring_view itemSceneId)
{
    return RunEdit([&] { return RemoveExcludedSceneLocked(kUnderlay, layoutId, sceneId, itemSceneId); });
}

CoreResult WorkspaceSession::SetOverlayPanelSettings(std::wstring_view collectionId, bool alsoAddSourceToMultiview,
                                                     bool confirmAddSourceToMultiview)
{
    return RunEdit(
        [&] {
            // The two flags are both bool and would swap without a compile error, so they must
            // keep the order of SetPanelSettingsLocked.
            return SetPanelSettingsLocked(kOverlay, collectionId, alsoAddSourceToMultiview,
                                          confirmAddSourceToMultiview);
        });
}

CoreResult WorkspaceSession::SetUnderlayPanelSettings(std::wstring_view collectionId, bool alsoAddSourceToMultiview,
                                                      bool confirmAddSourceToMultiview)
{
    return RunEdit(
        [&] {
            // Writes to the underlay settings list alone, so the same collection can hold
            // different choices for its overlay side.
            return SetPanelSettingsLocked(kUnderlay, collectionId, alsoAddSourceToMultiview,
                                          confirmAddSourceToMultiview);
        });
}

} // namespace Orvex::Native::Core
