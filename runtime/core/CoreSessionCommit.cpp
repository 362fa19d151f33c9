// The commit path every workspace edit ends in: the store by scope in one database
// transaction, the restore of the pre-edit state on failure, and on success the
// dependent sessions kept in step, the publication, the undo step and the observers.

#include "runtime/core/CoreSession.h"

#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{

namespace
{

// One collection at level 0 is enough; an empty list gives false.
bool HasReducedLevelCollection(const DomainSnapshot& snapshot)
{
    return std::any_of(snapshot.collections.begin(), snapshot.collections.end(),
                       [](const CollectionRecord& collection) { return collection.functionality_level == 0; });
}

// Whether the scene item the asset edit began on still exists in the edited scene.
bool AssetEditTargetExists(const DomainSnapshot& snapshot, const SceneEditSnapshot& edit)
{
    // front() needs at least one layout state, which the caller checks first. The item must match
    // by id and by scene, so an item that now belongs to another scene counts as gone.
    const std::wstring& itemId = edit.assetEditLayoutStates.front().scene_item_id;
    return std::any_of(snapshot.scene_items.begin(), snapshot.scene_items.end(), [&](const SceneItemRecord& item) {
        return item.id == itemId && item.scene_id == edit.assetEditItemId;
    });
}

} // namespace

std::shared_ptr<const CoreSession::PublishedDomainState> CoreSession::PublishedForSave() const
{
    return ReadPublishedDomain();
}

CoreResult CoreSession::SaveAgainstPublished()
{
    // The local shared_ptr keeps the published snapshot alive while Save reads it through a raw
    // pointer. Before anything is published, Save receives null.
    const std::shared_ptr<const PublishedDomainState> published = PublishedForSave();
    return workspace_.Save(persistence_, published ? &published->snapshot : nullptr);
}

// The workspace must already contain the edit, and `previous` the state before it. A failure puts
// `previous` back, so callers need no rollback of their own after this call. Pass a step or
// settings, not both.
CoreResult CoreSession::SaveDomainMutation(const DomainSnapshot& previous, DomainMutationScope scope,
                                           const std::function<CoreResult()>& step,
                                           const std::vector<SettingSnapshot>& settings)
{
    std::lock_guard lock(sessionMutex_);
    const auto restore = [&](CoreResult failure) {
        workspace_.RestoreSnapshot(previous);
        return failure;
    };

    // Runs before the snapshot so that the synchronized transforms are part of what is prepared,
    // checked and published below.
    CoreResult result = workspace_.SynchronizeSceneTransformState();
    if (result.Failed())
    {
        return restore(std::move(result));
    }
    DomainSnapshot current = workspace_.Snapshot();

    // Ensuring the scenes may change the workspace after the first synchronization, so the
    // transforms are synchronized again and `current` is taken anew. Selection and unrecorded
    // scopes skip this.
    if (scope == DomainMutationScope::Edit && HasReducedLevelCollection(current))
    {
        result = workspace_.EnsureNormalWorkspaceScenes(false, &previous);
        if (result.Succeeded())
        {
            result = workspace_.SynchronizeSceneTransformState();
        }
        if (result.Failed())
        {
            return restore(std::move(result));
        }
        current = workspace_.Snapshot();
    }
    if (workspace_.ResetSourceSpotlightAfterSceneSelection(previous))
    {
        current = workspace_.Snapshot();
    }

    // Only the ids count: going from "a" to "b" is a change, while renaming "a" is not.
    const std::wstring previousCollectionId = ActiveCollectionId(previous);
    const std::wstring currentCollectionId = ActiveCollectionId(current);
    const bool collectionChanged = previousCollectionId != currentCollectionId;
    PreparedCollectionSettings prepared;
    if (collectionChanged)
    {
        // Prepared before the store so that a failure costs no write. The result is held in
        // `prepared` and takes effect only after the commit.
        result = settings_.PrepareCollection(persistence_, currentCollectionId, current, prepared);
        if (result.Failed())
        {
            return restore(std::move(result));
        }
    }

    // The narrow path: it stores just the active collection's record and does not look at `step`
    // or `settings`. That is why a missing or changed active collection is refused, since one
    // record could not carry the switch.
    if (scope == DomainMutationScope::SceneSelection || scope == DomainMutationScope::StudioSceneSelection)
    {
        const CollectionRecord* active = FindActiveCollection(current);
        if (active == nullptr || collectionChanged)
        {
            return restore(
                CoreFailure(CoreErrorCode::InvalidState, L"Core scene selection requires the current active collection."));
        }
        result = persistence_.SaveSceneSelection(*active);
    }
    else if (settings.empty() && !step)
    {
        result = SaveAgainstPublished();
    }
    else if (settings.empty())
    {
        // The domain is saved first so that the step can write rows for records the same edit
        // created, such as the settings of a duplicated collection.
        result = persistence_.ExecuteTransaction([&]() -> CoreResult {
            CoreResult body = SaveAgainstPublished();
            if (body.Failed())
            {
                return body;
            }
            body = step();
            // Without a collection change there is nothing to prepare, and the step's result is
            // final.
            if (body.Failed() || !collectionChanged)
            {
                return body;
            }
            // The step may have written rows the new collection's settings read.
            return settings_.PrepareCollection(persistence_, currentCollectionId, current, prepared);
        });
    }
    else if (step || collectionChanged)
    {
        // For example, one setting together with a switch from "a" to "b" ends here: nothing is
        // stored and the workspace goes back to `previous`.
        result = CoreFailure(CoreErrorCode::InvalidArgument, L"Related settings require one active workspace transaction.");
    }
    else
    {
        // The domain save is handed over as a callback, so the settings code decides when it runs
        // within its own commit.
        result = settings_.ApplyAndCommit(persistence_, settings, [this] { return SaveAgainstPublished(); });
    }
    if (result.Failed())
    {
        return restore(std::move(result));
    }

    // From here on nothing fails.
    const SceneEditSnapshot edit = sceneEdit_.Snapshot();
    // The empty check must come first, as AssetEditTargetExists reads the front element.
    if (!edit.assetEditLayoutStates.empty() && (collectionChanged || !AssetEditTargetExists(current, edit)))
    {
        sceneEdit_.FinishAssetEdit();
    }
    // Read before SynchronizeDomain, which may alter the transition state; the later reading is
    // compared with this one.
    const bool studioBefore = studioTransition_.Snapshot(previous).enabled;
    studioTransition_.SynchronizeDomain(current, scope == DomainMutationScope::StudioSceneSelection);
    // `current` is moved from here, so the code below has to use `committed`.
    PublishDomainState(std::move(current));
    // The published record holds the committed snapshot; the observers read it there.
    const std::shared_ptr<const PublishedDomainState> committed = ReadPublishedDomain();
    // An unrecorded edit is still stored, published and observed; it just leaves no undo step.
    if (scope != DomainMutationScope::UnrecordedEdit)
    {
        workspace_.RecordDomainMutation(previous);
    }
    const bool studioAfter = studioTransition_.Snapshot(committed->snapshot).enabled;
    if (studioAfter != studioBefore && studioModeObserver_)
    {
        studioModeObserver_(studioAfter, false);
    }
    // The new settings are applied after publication but before the domain observer, which
    // therefore runs with them in place.
    if (collectionChanged)
    {
        sceneEdit_.SetNormalSceneEditing(std::wstring());
        settings_.ApplyPreparedCollection(prepared);
    }
    if (domainObserver_)
    {
        // Called with sessionMutex_ still held, so an observer must not wait for another thread
        // that needs this lock.
        domainObserver_(previous, committed->snapshot);
    }
    return CoreOk();
}

// Succeeds without doing anything when neither a move nor a drag is active. If cancelling the move
// fails, the drag is left untouched.
CoreResult CancelActiveSceneEditTransaction(SceneEditSession& sceneEdit)
{
    if (sceneEdit.Snapshot().moveActive)
    {
        CoreResult result = sceneEdit.CancelMove();
        if (result.Failed())
        {
            return result;
        }
    }
    // Takes a fresh snapshot, so the check sees the state after the move was cancelled.
    if (sceneEdit.Snapshot().transformDragActive)
    {
        CoreResult result = sceneEdit.CancelTransformDrag();
        if (result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

CoreResult CoreSession::RenameScene(std::wstring_view sceneIdOrName, std::wstring_view newName)
{
    // The views do not own their text, so the caller's strings must stay valid until the edit
    // returns.
    return RunDomainEdit(NotOpenRefusal(EditSubject::Scenes, EditVerb::BeChanged),
                         [&](WorkspaceSession& workspace) { return workspace.RenameScene(sceneIdOrName, newName); });
}

} // namespace Orvex::Native::Core
