// The core session's edits of layered sources: placing or updating a virtual set or
// multilayer source, and its presets. Both cancel a scene-edit gesture first.
#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{

// The steps run in a fixed order: cancel the gesture, copy the workspace, check the draft's
// inputs, change the workspace, save, then move the editor's selection. A failure in any step up
// to the save returns at once and leaves the selection alone.
CoreResult CoreSession::SetVirtualSetSource(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                            const std::wstring& setId, const std::wstring& sourceName,
                                            const std::wstring& draftText, const std::wstring& itemId, bool enabled,
                                            const std::vector<VirtualSets::Placement>& placements,
                                            const VirtualSets::Draft* draft, std::wstring* resultItemId,
                                            const VirtualSets::Set* set, bool reseed)
{
    // Held to the end, so other calls that take this mutex cannot come between the copy of the
    // workspace, its change and the save.
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"virtualSet.error.scene.CoreSession.SetVirtualSetSource");
    }
    if (CoreResult cancelled = CancelActiveSceneEditTransaction(sceneEdit_); cancelled.Failed())
    {
        return cancelled;
    }
    // This copy serves three purposes: the draft's inputs are looked up in it, the save receives
    // it as the state before the change, and the selection's routes are resolved from it.
    const DomainSnapshot previous = workspace_.Snapshot();
    // Without a draft there are no import sources to check. With one, each missing layer input
    // must name an existing source definition, and this is tested before the workspace is touched.
    if (draft != nullptr)
    {
        for (const std::wstring& input :
             VirtualSets::MissingLayerInputs(previous, sceneIdOrName, placements, draft->ImportSources))
        {
            if (FindSourceDefinition(previous, input) == nullptr)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"virtualSet.error.source");
            }
        }
    }
    if (CoreResult applied = workspace_.SetVirtualSetSource(sceneIdOrName, layoutId, setId, sourceName, draftText,
                                                            itemId, enabled, placements, draft, resultItemId, set,
                                                            reseed);
        applied.Failed())
    {
        return applied;
    }
    CoreResult committed = SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
    if (committed.Failed())
    {
        return committed;
    }

    // The editor's selection follows the layers to the items that edit them.
    const SceneEditSnapshot edit = sceneEdit_.Snapshot();
    // The selection is only moved when the editor shows this very scene, compared by id, and
    // something is selected. Otherwise the save's result is already the answer.
    if (edit.sceneId != sceneIdOrName || edit.selectedItemIds.empty())
    {
        return committed;
    }
    // The routes come from the state before the change, but whether a target still exists is
    // decided by the state after it.
    const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(previous);
    const DomainSnapshot current = workspace_.Snapshot();
    std::vector<std::wstring> selection;
    std::unordered_set<std::wstring> seen;
    for (const std::wstring& selected : edit.selectedItemIds)
    {
        const std::wstring& target = routes.EditTarget(selected);
        const bool present = std::any_of(current.scene_items.begin(), current.scene_items.end(),
                                         [&](const SceneItemRecord& item) {
                                             return item.id == target && item.scene_id == sceneIdOrName;
                                         });
        // Two selected layers can lead to the same item: if A and B both route to S, the selection
        // becomes just S. Targets missing from the scene are dropped, and the order of first
        // appearance is kept.
        if (present && seen.insert(target).second)
        {
            selection.push_back(target);
        }
    }
    (void)sceneEdit_.SetSelection(current, sceneIdOrName, edit.layoutId, selection,
                                  selection.empty() ? SceneEditSelectionMode::Clear : SceneEditSelectionMode::Replace);
    // The change is already saved at this point, so the outcome of moving the selection is
    // discarded and the save's result is returned.
    return committed;
}

// Follows the same order as SetVirtualSetSource (lock, open check, cancel, copy, change, save) but
// leaves the editor's selection as it is. A refused command returns before anything is saved.
CoreResult CoreSession::ChangeMultilayerPreset(const VirtualSets::PresetCommand& command, std::wstring& resultId,
                                               const VirtualSets::Set* set)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"virtualSet.error.scene");
    }
    if (CoreResult cancelled = CancelActiveSceneEditTransaction(sceneEdit_); cancelled.Failed())
    {
        return cancelled;
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    if (CoreResult changed = workspace_.ChangeMultilayerPreset(command, resultId, set); changed.Failed())
    {
        return changed;
    }
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

} // namespace Orvex::Native::Core
