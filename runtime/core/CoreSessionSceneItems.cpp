// The core session's edits of a scene's item structure: grouping, ungrouping, order,
// duplication, show and hide transitions, removal with the clean-up of the sources it
// leaves behind, and the source clipboard.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace Orvex::Native::Core
{

namespace
{

// Each refusal pairs the subject of an edit with the verb it is refused with. The methods below
// either hand one to the edit runner or return its Result() themselves when IsOpen() is false, so
// a new kind of edit needs its own pair here for its wording to fit.
constexpr NotOpenRefusal kItemsGrouped{EditSubject::SceneItems, EditVerb::BeGrouped};
constexpr NotOpenRefusal kItemsUngrouped{EditSubject::SceneItems, EditVerb::BeUngrouped};
constexpr NotOpenRefusal kItemGroupExpansion{EditSubject::SceneItemGroupExpansion, EditVerb::BeChanged};
constexpr NotOpenRefusal kItems{EditSubject::SceneItems, EditVerb::BeChanged};
constexpr NotOpenRefusal kItemOrder{EditSubject::SceneItemOrder, EditVerb::BeChanged};
constexpr NotOpenRefusal kItemTransition{EditSubject::SceneItemTransition, EditVerb::BeChanged};
constexpr NotOpenRefusal kSourceCopied{EditSubject::SceneItemSource, EditVerb::BeCopied};
constexpr NotOpenRefusal kSourcePasted{EditSubject::SceneItemSource, EditVerb::BePasted};
constexpr NotOpenRefusal kSourceDuplicatePasted{EditSubject::SceneItemSource, EditVerb::BeDuplicatePasted};

// Matched as a prefix, so "overls_assets_1" and "overls_assets_x" both count, while the names in
// the list below must match in full and in the same case: "underlay_assets_1" does not count.
constexpr std::wstring_view kOverlayAssetPrefix = L"overls_assets_";
constexpr std::array<std::wstring_view, 5> kSystemAssetSceneNames = {
    L"underlay_assets", L"content_master", L"video_master", L"sound_master", L"music_master",
};

// Whether removing an item from the scene also removes its source everywhere: a normal
// background, or a system scene holding assets. Unlike the reduced level's asset scenes
// this asks no functionality level and accepts any overlay slot name.
bool IsRemovalAssetScene(const SceneRecord& scene)
{
    // Tested before the system flag, so a normal background counts even when the system does not
    // manage it and whatever its name is.
    if (scene.normal_background)
    {
        return true;
    }
    // Keeps the name rules away from user scenes: one that a user happens to call "content_master"
    // loses only the chosen items, not every placement of their sources.
    if (!scene.managed_by_system)
    {
        return false;
    }
    return scene.name.starts_with(kOverlayAssetPrefix) ||
           std::find(kSystemAssetSceneNames.begin(), kSystemAssetSceneNames.end(), scene.name) !=
               kSystemAssetSceneNames.end();
}

// Puts the previous snapshot back when the removal ends without a successful commit.
class RemovalRollback
{
public:
    // Both arguments are kept as references, so the workspace and the snapshot must outlive the
    // guard. The snapshot therefore has to be declared before it.
    RemovalRollback(WorkspaceSession& workspace, const DomainSnapshot& previous)
        : workspace_(workspace), previous_(previous)
    {
    }
    // A copy would bring a second destructor, which could restore the old snapshot after the first
    // guard had been told of the commit.
    RemovalRollback(const RemovalRollback&) = delete;
    RemovalRollback& operator=(const RemovalRollback&) = delete;
    ~RemovalRollback()
    {
        if (!committed_)
        {
            workspace_.RestoreSnapshot(previous_);
        }
    }
    void SetCommitted(bool committed) noexcept { committed_ = committed; }

private:
    WorkspaceSession& workspace_;
    const DomainSnapshot& previous_;
    // Starts as false so that leaving early counts as failure. Only an explicit SetCommitted(true)
    // keeps the changes.
    bool committed_ = false;
};

// The source placement check: a visible, user-managed, non-channel scene of the active
// collection.
CoreResult CheckTransitionPlacement(const DomainSnapshot& previous, std::wstring_view sceneId)
{
    // An empty id means there is no active collection. It is refused outright, because otherwise a
    // scene with an empty collection_id would compare equal and pass.
    const std::wstring collectionId = ActiveCollectionId(previous);
    const SceneRecord* scene = FindSceneById(previous, sceneId);
    if (!collectionId.empty() && scene != nullptr && scene->collection_id == collectionId && !scene->is_hidden &&
        !scene->managed_by_system && scene->scene_type != kSceneTypeManagedChannel)
    {
        return CoreOk();
    }
    // All the reasons share this one result, so a caller cannot tell an unknown scene from a
    // hidden or system-managed one.
    return Localization::Failure(CoreErrorCode::InvalidState,
                                 L"automation.sourceTransition.unavailable.CoreSession.SetSceneItemTransition");
}

} // namespace

// The new group comes back in two parts, its source definition and the item that places it in the
// scene. Both are filled through references captured by the lambda, so the lambda must not outlive
// this call.
CoreResult CoreSession::GroupSceneItems(std::wstring_view sceneId, std::wstring_view groupName,
                                        const std::vector<std::wstring>& itemIds, SourceDefinitionRecord& groupSource,
                                        SceneItemRecord& groupItem)
{
    return RunDomainEdit(kItemsGrouped, [&](WorkspaceSession& workspace) {
        return workspace.GroupSceneItems(sceneId, groupName, itemIds, groupSource, groupItem);
    });
}

// Takes the ids of the group items, not of their members, and several groups can be dissolved in
// one edit.
CoreResult CoreSession::UngroupSceneItems(std::wstring_view sceneId, const std::vector<std::wstring>& groupItemIds)
{
    return RunDomainEdit(kItemsUngrouped,
                         [&](WorkspaceSession& workspace) { return workspace.UngroupSceneItems(sceneId, groupItemIds); });
}

CoreResult CoreSession::ToggleSceneItemGroupExpanded(std::wstring_view sceneId, std::wstring_view groupItemId)
{
    return RunDomainEdit(kItemGroupExpansion, [&](WorkspaceSession& workspace) {
        return workspace.ToggleSceneItemGroupExpanded(sceneId, groupItemId);
    });
}

CoreResult CoreSession::DuplicateSceneItem(std::wstring_view sceneId, std::wstring_view itemId,
                                           SceneItemRecord& duplicated)
{
    return RunDomainEdit(kItems, [&](WorkspaceSession& workspace) {
        return workspace.DuplicateSceneItem(sceneId, itemId, duplicated);
    });
}

// Moves a single item by a DomainMoveKind, whereas ReorderSceneItems places a set of items before
// or after a target. Both share one refusal.
CoreResult CoreSession::MoveSceneItem(std::wstring_view sceneId, std::wstring_view itemId, DomainMoveKind move)
{
    return RunDomainEdit(kItemOrder,
                         [&](WorkspaceSession& workspace) { return workspace.MoveSceneItem(sceneId, itemId, move); });
}

CoreResult CoreSession::ReorderSceneItems(std::wstring_view sceneId, const std::vector<std::wstring>& draggedItemIds,
                                          std::wstring_view targetItemId, bool placeAfter)
{
    return RunDomainEdit(kItemOrder, [&](WorkspaceSession& workspace) {
        return workspace.ReorderSceneItems(sceneId, draggedItemIds, targetItemId, placeAfter, true);
    });
}

CoreResult CoreSession::SetSceneItemTransition(std::wstring_view sceneId, std::wstring_view itemId, bool isShow,
                                               const SceneItemTransitionRecord& transition, bool checkPlacement)
{
    // The placement check gets the snapshot as it was before the edit and is separate from the
    // change itself. With checkPlacement false it returns success without looking at the scene.
    return RunCheckedDomainEdit(
        kItemTransition,
        [&](const DomainSnapshot& previous) {
            return checkPlacement ? CheckTransitionPlacement(previous, sceneId) : CoreOk();
        },
        [&](WorkspaceSession& workspace) {
            return workspace.SetSceneItemTransition(sceneId, itemId, isShow, transition);
        });
}

CoreResult CoreSession::RemoveSceneItem(std::wstring_view sceneId, std::wstring_view itemId)
{
    // Wraps the id in a one-element list so that single removal gets the same source clean-up and
    // rollback.
    return RemoveSceneItems(sceneId, {std::wstring(itemId)});
}

CoreResult CoreSession::RemoveSceneItems(std::wstring_view sceneId, const std::vector<std::wstring>& itemIds)
{
    // Declared first, so it is destroyed last: the rollback guard's restore still runs under the
    // session lock.
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kItems.Result();
    }
    // This copy has three uses: the state to restore on failure, the record of what the removed
    // items showed, and the base for the final clean-up and save.
    const DomainSnapshot previous = workspace_.Snapshot();
    RemovalRollback rollback(workspace_, previous);
    CoreResult result = workspace_.RemoveSceneItems(sceneId, itemIds);
    if (result.Failed())
    {
        return result;
    }
    const SceneRecord* scene = FindSceneById(previous, sceneId);
    if (scene != nullptr && IsRemovalAssetScene(*scene))
    {
        // A set, so that two removed items showing the same source lead to one pass of the loop
        // below.
        std::set<std::wstring> sourceIds;
        // Searches the old snapshot because the chosen items have already been removed from the
        // workspace. The scene test ignores listed ids that belong to another scene.
        for (const SceneItemRecord& item : previous.scene_items)
        {
            if (item.scene_id == scene->id && std::find(itemIds.begin(), itemIds.end(), item.id) != itemIds.end())
            {
                sourceIds.insert(item.source_id);
            }
        }
        for (const std::wstring& sourceId : sourceIds)
        {
            // Taken anew for each source, since the previous pass may have removed items. Being a
            // copy, it also keeps the inner loop's iteration valid while the workspace changes.
            const DomainSnapshot current = workspace_.Snapshot();
            for (const SceneItemRecord& item : current.scene_items)
            {
                if (item.source_id != sourceId)
                {
                    continue;
                }
                // Uses the item's own scene, not sceneId, because the source may be placed in
                // several scenes. If it was also in scenes B and C, both placements go here.
                result = workspace_.RemoveSceneItems(item.scene_id, {item.id});
                if (result.Failed())
                {
                    return result;
                }
            }
            // Must follow the loop above: while an item still refers to the source, it is not
            // unused.
            result = workspace_.DeleteUnusedSourceDefinitionInActiveCollection(sourceId);
            if (result.Failed())
            {
                return result;
            }
        }
    }
    // Runs for every kind of scene, asset or not, and gets the old snapshot to compare with the
    // state after removal.
    result = workspace_.DeleteUnusedSourceDefinitionsAfterItemRemoval(previous);
    if (result.Failed())
    {
        return result;
    }
    result = SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
    // A failed save leaves the flag false, so the guard undoes the removal in memory as well.
    rollback.SetCommitted(result.Succeeded());
    return result;
}

CoreResult CoreSession::CopySceneItemSource(std::wstring_view sceneId, std::wstring_view itemId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourceCopied.Result();
    }
    // Copying reads a snapshot and goes through sceneEdit_ with no domain edit or save. The paste
    // methods name no source item, so what they paste comes from sceneEdit_.
    return sceneEdit_.CopySource(workspace_.Snapshot(), sceneId, itemId);
}

CoreResult CoreSession::PasteSceneItemSourceReference(std::wstring_view sceneId, SceneItemRecord& pasted)
{
    // Held until the method returns, so the state cannot change between preparing the paste and
    // applying it. It is thus already held when RunDomainEdit is called, which matters to anyone
    // changing the locking there.
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourcePasted.Result();
    }
    SceneItemRecord item;
    std::vector<SceneItemLayoutStateRecord> layoutStates;
    std::vector<FilterNodeRecord> itemFilters;
    std::vector<SceneItemCopyRecord> children;
    // Preparation fills the local records before any edit begins, so a failure here returns with
    // nothing to undo.
    CoreResult result =
        sceneEdit_.PrepareSourceReferencePaste(workspace_.Snapshot(), sceneId, item, layoutStates, itemFilters, children);
    if (result.Failed())
    {
        return result;
    }
    return RunDomainEdit(kSourcePasted, [&](WorkspaceSession& workspace) {
        return workspace.PasteSceneItemReference(sceneId, item, layoutStates, itemFilters, children, pasted);
    });
}

CoreResult CoreSession::PasteSceneItemSourceDuplicate(std::wstring_view sceneId, SourceDefinitionRecord& pastedSource,
                                                      SceneItemRecord& pasted)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourceDuplicatePasted.Result();
    }
    // Unlike a reference paste, a duplicate also carries a source definition and that source's own
    // filters, because the pasted item gets a source of its own.
    SourceDefinitionRecord source;
    SceneItemRecord item;
    std::vector<SceneItemLayoutStateRecord> layoutStates;
    std::vector<FilterNodeRecord> sourceFilters;
    std::vector<FilterNodeRecord> itemFilters;
    std::vector<SceneItemCopyRecord> children;
    CoreResult result = sceneEdit_.PrepareSourceDuplicatePaste(workspace_.Snapshot(), sceneId, source, item,
                                                               layoutStates, sourceFilters, itemFilters, children);
    if (result.Failed())
    {
        return result;
    }
    // Returns two records: the new source and the item that shows it.
    return RunDomainEdit(kSourceDuplicatePasted, [&](WorkspaceSession& workspace) {
        return workspace.PasteSceneItemDuplicate(sceneId, source, item, layoutStates, sourceFilters, itemFilters,
                                                 children, pastedSource, pasted);
    });
}

} // namespace Orvex::Native::Core
