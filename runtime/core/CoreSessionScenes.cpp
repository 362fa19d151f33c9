// The core session's scene edits: scenes and their notes, scene groups, the scene panel
// order and dynamic source groups.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>

namespace Orvex::Native::Core
{

namespace
{

// Most edits name a subject and a verb, while the three built from a NotOpenSentence use a whole
// fixed sentence instead. Several methods share kScenes, kSceneGroups and kDynamicSourceGroups, so
// changing one of these changes the refusal of each method that uses it.
constexpr NotOpenRefusal kScenes{EditSubject::Scenes, EditVerb::BeChanged};
constexpr NotOpenRefusal kCoreNotOpen{NotOpenSentence::CoreNotOpen};
constexpr NotOpenRefusal kNotesChange{NotOpenSentence::NotesChange};
constexpr NotOpenRefusal kNotesRead{NotOpenSentence::NotesRead};
constexpr NotOpenRefusal kSceneOrder{EditSubject::SceneOrder, EditVerb::BeChanged};
constexpr NotOpenRefusal kSceneHiddenState{EditSubject::SceneHiddenState, EditVerb::BeChanged};
constexpr NotOpenRefusal kSceneNormalPanel{EditSubject::SceneNormalPanelVisibility, EditVerb::BeChanged};
constexpr NotOpenRefusal kSceneSettings{EditSubject::SceneSettings, EditVerb::BeChanged};
constexpr NotOpenRefusal kSceneTransition{EditSubject::SceneTransitionOverride, EditVerb::BeChanged};
constexpr NotOpenRefusal kSceneGroups{EditSubject::SceneGroups, EditVerb::BeChanged};
constexpr NotOpenRefusal kSceneGroupExpansion{EditSubject::SceneGroupExpansion, EditVerb::BeChanged};
constexpr NotOpenRefusal kScenesGrouped{EditSubject::Scenes, EditVerb::BeGrouped};
constexpr NotOpenRefusal kScenePanelOrder{EditSubject::ScenePanelOrder, EditVerb::BeChanged};
constexpr NotOpenRefusal kDynamicSourceGroups{EditSubject::DynamicSourceGroups, EditVerb::BeChanged};

// Whether the group belongs to the snapshot's active collection (one with a non-empty
// id).
bool IsActiveDynamicSourceGroup(const DomainSnapshot& snapshot, std::wstring_view groupId)
{
    const std::wstring collectionId = ActiveCollectionId(snapshot);
    // Without the emptiness test, a group with an empty collection_id would count as active
    // whenever there is no active collection.
    return !collectionId.empty() &&
           std::any_of(snapshot.dynamic_source_groups.begin(), snapshot.dynamic_source_groups.end(),
                       [&](const DynamicSourceGroupRecord& group) {
                           // Both fields must match: a group with the right id in another
                           // collection is treated as not found.
                           return group.collection_id == collectionId && group.id == groupId;
                       });
}

// The dynamic source group edits' extra check.
auto ActiveGroupCheck(bool requireActiveCollection, const wchar_t* key, std::function<bool(const DomainSnapshot&)> holds)
{
    return [requireActiveCollection, key, holds = std::move(holds)](const DomainSnapshot& previous) {
        // When the active collection is not required, the predicate is never called and the check
        // passes. When it is required, a group of another collection gives NotFound under the
        // caller's key, and each caller passes its own key so the failure names the operation.
        if (!requireActiveCollection || holds(previous))
        {
            return CoreOk();
        }
        return Localization::Failure(CoreErrorCode::NotFound, key);
    };
}

} // namespace

// ---- Scenes -------------------------------------------------------------------------------

CoreResult CoreSession::CreateScene(std::wstring_view collectionId, std::wstring_view name, std::uint32_t sceneType,
                                    std::wstring_view transitionId, bool allowCardPreview, bool allowHoverPreview,
                                    bool allowSourceCardPreview, bool allowSourceHoverPreview, SceneRecord& created,
                                    const SceneCreateOptions& options)
{
    // Creating the scene and giving it a default background form one edit with one result, so a
    // scene whose background could not be added is reported as a failure rather than as created.
    return RunDomainEdit(kScenes, [&](WorkspaceSession& workspace) {
        CoreResult result =
            workspace.CreateScene(collectionId, name, sceneType, transitionId, allowCardPreview, allowHoverPreview,
                                  allowSourceCardPreview, allowSourceHoverPreview, created, options);
        // Needs the id that CreateScene has just written to created, so the order is fixed. After
        // a failed creation the second step is skipped and the first error is returned.
        return result.Failed() ? result : workspace.AddDefaultNormalBackground(created.id);
    });
}

// The short form for callers with no special wishes: scene type 0, an empty transition id and all
// four preview flags on.
CoreResult CoreSession::CreateScene(std::wstring_view collectionId, std::wstring_view name, SceneRecord& created)
{
    // Only accept_drop is set here. The other options keep the defaults of SceneCreateOptions, so
    // changing those defaults also changes the scenes made through this overload.
    SceneCreateOptions options;
    options.accept_drop = true;
    return CreateScene(collectionId, name, 0, {}, true, true, true, true, created, options);
}

// A plain read under the session lock, with no snapshot and no save. ownerKind and ownerId
// together name the owner of the note, here as in SetSceneSourceNote.
CoreResult CoreSession::ReadSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId,
                                            SceneSourceNoteRecord& note)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kNotesRead.Result();
    }
    return workspace_.ReadSceneSourceNote(ownerKind, ownerId, note);
}

// Carries out the edit by hand instead of through RunDomainEdit, because a further step has to
// follow a successful save.
CoreResult CoreSession::SetSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId,
                                           const SceneSourceNoteRecord& note)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kNotesChange.Result();
    }
    // Taken before the note changes, since it serves both as the state to restore when the change
    // fails and as the earlier state handed to the save.
    const DomainSnapshot previous = workspace_.Snapshot();
    CoreResult result = workspace_.SetSceneSourceNote(ownerKind, ownerId, note);
    if (result.Failed())
    {
        // Puts back whatever a failed change may have altered before it stopped, and does so still
        // under the lock.
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    result = SaveAndPublishDomain(previous, false);
    // The rebase waits for the save, so a note that was not saved does not find its way into the
    // earlier states.
    if (result.Succeeded())
    {
        // Undoing an earlier edit reinstalls one of these states and saves it: without
        // the note in them that would drop the note the user saved.
        workspace_.RebaseSceneSourceNote(ownerKind, ownerId);
    }
    return result;
}

CoreResult CoreSession::DeleteScene(std::wstring_view sceneId)
{
    return RunDomainEdit(kScenes, [&](WorkspaceSession& workspace) { return workspace.DeleteScene(sceneId); });
}

// Uses the general core sentence as its refusal, unlike DuplicateScene, which has the same
// parameters but calls a different workspace operation. The two are not interchangeable. Neither
// adds a default background here, as CreateScene does.
CoreResult CoreSession::CloneScene(std::wstring_view sceneId, std::wstring_view name, SceneRecord& created)
{
    return RunDomainEdit(kCoreNotOpen,
                         [&](WorkspaceSession& workspace) { return workspace.CloneScene(sceneId, name, created); });
}

CoreResult CoreSession::DuplicateScene(std::wstring_view sceneId, std::wstring_view name, SceneRecord& created)
{
    return RunDomainEdit(kScenes,
                         [&](WorkspaceSession& workspace) { return workspace.DuplicateScene(sceneId, name, created); });
}

// Identifies the move by kind alone, with no target scene. Placement relative to another entry
// goes through ReorderScenePanelItems, which has its own refusal.
CoreResult CoreSession::MoveScene(std::wstring_view sceneId, DomainMoveKind move)
{
    return RunDomainEdit(kSceneOrder, [&](WorkspaceSession& workspace) { return workspace.MoveScene(sceneId, move); });
}

// Takes the wanted state instead of flipping the present one, so a caller need not know whether
// the scene is hidden now.
CoreResult CoreSession::SetSceneHidden(std::wstring_view sceneId, bool hidden)
{
    return RunDomainEdit(kSceneHiddenState,
                         [&](WorkspaceSession& workspace) { return workspace.SetSceneHidden(sceneId, hidden); });
}

// Addressed by a layout id rather than a scene id, which is why no scene-specific refusal is used.
CoreResult CoreSession::ConfigureNormalOverlays(std::wstring_view layoutId,
                                                const std::vector<SourceSettingRecord>& settings)
{
    return RunDomainEdit(kCoreNotOpen, [&](WorkspaceSession& workspace) {
        return workspace.ConfigureNormalOverlays(layoutId, settings);
    });
}

// A separate setting from SetSceneHidden, with its own workspace call and refusal: changing one
// here does not pass through the other.
CoreResult CoreSession::SetSceneNormalPanelVisible(std::wstring_view sceneId, bool visible)
{
    return RunDomainEdit(kSceneNormalPanel, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneNormalPanelVisible(sceneId, visible);
    });
}

// Passes a full set of values in one edit, so a caller that wants to change one of the plain
// parameters must supply the present values of the rest.
CoreResult CoreSession::SetSceneSettings(
    std::wstring_view sceneId, std::wstring_view name, std::uint32_t type, std::wstring_view transitionId,
    bool allowCardPreview, bool allowHoverPreview, bool allowSourceCardPreview, bool allowSourceHoverPreview,
    std::wstring_view preferredItemId, bool excludeFromOverlays, bool excludeFromUnderlays, bool flexy,
    bool centerAndFit, bool acceptDrop, bool transformSync, std::uint32_t autoArrange, std::uint32_t margin,
    std::uint32_t padding, std::optional<std::uint32_t> transitionDurationMs,
    const std::optional<std::wstring>& contentTransition, const std::optional<std::wstring>& spotlightTransition,
    std::optional<std::uint32_t> spotlightDurationMs, std::optional<std::uint32_t> contentDurationMs)
{
    return RunDomainEdit(kSceneSettings, [&](WorkspaceSession& workspace) {
        // The arguments are matched by position only. Four preview flags stand side by side, then
        // six more flags, then three unsigned numbers, so two swapped neighbours of the same type
        // would still compile and store the wrong setting.
        return workspace.SetSceneSettings(sceneId, name, type, transitionId, allowCardPreview, allowHoverPreview,
                                          allowSourceCardPreview, allowSourceHoverPreview, preferredItemId,
                                          excludeFromOverlays, excludeFromUnderlays, flexy, centerAndFit, acceptDrop,
                                          transformSync, autoArrange, margin, padding, transitionDurationMs,
                                          contentTransition, spotlightTransition, spotlightDurationMs,
                                          contentDurationMs);
    });
}

// Changes only the transition values, leaving name, type and flags out of the call. Here
// transitionId is optional too, while SetSceneSettings always passes one. An absent value is
// forwarded as absent, not turned into an empty string or zero, so the workspace can tell the
// cases apart.
CoreResult CoreSession::SetSceneTransition(std::wstring_view sceneId, const std::optional<std::wstring>& transitionId,
                                           std::optional<std::uint32_t> transitionDurationMs,
                                           const std::optional<std::wstring>& contentTransition,
                                           const std::optional<std::wstring>& spotlightTransition,
                                           std::optional<std::uint32_t> spotlightDurationMs,
                                           std::optional<std::uint32_t> contentDurationMs)
{
    return RunDomainEdit(kSceneTransition, [&](WorkspaceSession& workspace) {
        // The order is easy to get wrong: the content transition comes before the spotlight one,
        // but the spotlight duration comes before the content one. Both durations have the same
        // type, so the compiler would not notice a swap.
        return workspace.SetSceneTransition(sceneId, transitionId, transitionDurationMs, contentTransition,
                                            spotlightTransition, spotlightDurationMs, contentDurationMs);
    });
}

// ---- Scene groups and the scene panel -------------------------------------------------------

CoreResult CoreSession::CreateSceneGroup(std::wstring_view collectionId, std::wstring_view name,
                                         SceneGroupRecord& created)
{
    return RunDomainEdit(kSceneGroups, [&](WorkspaceSession& workspace) {
        return workspace.CreateSceneGroup(collectionId, name, created);
    });
}

CoreResult CoreSession::RenameSceneGroup(std::wstring_view sceneGroupId, std::wstring_view name)
{
    return RunDomainEdit(kSceneGroups,
                         [&](WorkspaceSession& workspace) { return workspace.RenameSceneGroup(sceneGroupId, name); });
}

CoreResult CoreSession::DeleteSceneGroup(std::wstring_view sceneGroupId)
{
    return RunDomainEdit(kSceneGroups,
                         [&](WorkspaceSession& workspace) { return workspace.DeleteSceneGroup(sceneGroupId); });
}

// Takes no target state, so a caller that wants the group open must first know whether it is open
// now.
CoreResult CoreSession::ToggleSceneGroupExpanded(std::wstring_view sceneGroupId)
{
    return RunDomainEdit(kSceneGroupExpansion, [&](WorkspaceSession& workspace) {
        return workspace.ToggleSceneGroupExpanded(sceneGroupId);
    });
}

// Makes the group and assigns its scenes in one workspace call, so callers need no separate
// CreateSceneGroup first.
CoreResult CoreSession::GroupScenes(const std::vector<std::wstring>& sceneIds, std::wstring_view groupName,
                                    SceneGroupRecord& created)
{
    return RunDomainEdit(kScenesGrouped, [&](WorkspaceSession& workspace) {
        return workspace.GroupScenes(sceneIds, groupName, created);
    });
}

// Accepts several dragged ids at once, all placed relative to one target. The placement is an enum
// here, not the before-or-after flag that ReorderSceneItems takes for scene items.
CoreResult CoreSession::ReorderScenePanelItems(const std::vector<std::wstring>& draggedItemIds,
                                               std::wstring_view targetItemId, ScenePanelDropPlacement placement)
{
    return RunDomainEdit(kScenePanelOrder, [&](WorkspaceSession& workspace) {
        return workspace.ReorderScenePanelItems(draggedItemIds, targetItemId, placement);
    });
}

// ---- Dynamic source groups ------------------------------------------------------------------

CoreResult CoreSession::CreateDynamicSourceGroup(std::wstring_view collectionId, std::wstring_view name,
                                                 std::uint32_t behavior, DynamicSourceGroupRecord& created,
                                                 bool requireActiveCollection)
{
    return RunCheckedDomainEdit(
        kDynamicSourceGroups,
        ActiveGroupCheck(requireActiveCollection,
                         L"automation.dynamicSourceGroup.unavailable.CoreSession.CreateDynamicSourceGroup",
                         [collectionId](const DomainSnapshot& previous) {
                             // No group exists yet to look up, so the given collection itself is
                             // compared with the active one. Rename and delete look for the
                             // group's id instead.
                             return ActiveCollectionId(previous) == collectionId;
                         }),
        [&](WorkspaceSession& workspace) {
            return workspace.CreateDynamicSourceGroup(collectionId, name, behavior, created);
        });
}

// Name and behavior are set together, so a caller changing only the name must pass the present
// behavior along with it.
CoreResult CoreSession::RenameDynamicSourceGroup(std::wstring_view groupId, std::wstring_view name,
                                                 std::uint32_t behavior, bool requireActiveCollection)
{
    return RunCheckedDomainEdit(
        kDynamicSourceGroups,
        ActiveGroupCheck(requireActiveCollection,
                         L"automation.dynamicSourceGroup.unavailable.CoreSession.RenameDynamicSourceGroup",
                         [groupId](const DomainSnapshot& previous) {
                             // Looks the group up in the snapshot handed to the check, so an
                             // unknown id and a group of another collection end in the same
                             // NotFound result.
                             return IsActiveDynamicSourceGroup(previous, groupId);
                         }),
        [&](WorkspaceSession& workspace) { return workspace.RenameDynamicSourceGroup(groupId, name, behavior); });
}

// With requireActiveCollection false, the id goes to the workspace without any collection test
// here, so a group outside the active collection is not turned away by this method.
CoreResult CoreSession::DeleteDynamicSourceGroup(std::wstring_view groupId, bool requireActiveCollection)
{
    return RunCheckedDomainEdit(
        kDynamicSourceGroups,
        ActiveGroupCheck(requireActiveCollection,
                         L"automation.dynamicSourceGroup.unavailable.CoreSession.DeleteDynamicSourceGroup",
                         [groupId](const DomainSnapshot& previous) {
                             return IsActiveDynamicSourceGroup(previous, groupId);
                         }),
        [&](WorkspaceSession& workspace) { return workspace.DeleteDynamicSourceGroup(groupId); });
}

} // namespace Orvex::Native::Core
