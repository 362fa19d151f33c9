// Moving through the undo history durably, taking back a just-recorded change when a
// later runtime step fails, and the two commits that bypass the ordinary edit entry
// points: the scene selection of a finished studio transition and measured source
// video sizes.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

namespace Orvex::Native::Core
{

namespace
{

// The keys of the two compensations that could not be completed, per direction.
struct HistoryDirection
{
    // Plain text given to CoreFailure as it stands, while the two fields below are catalog keys
    // for Localization::Failure.
    const wchar_t* notOpen;
    const wchar_t* preparationCompensationFailed;
    const wchar_t* saveCompensationFailed;
};

constexpr HistoryDirection kUndo{L"Core domain cannot undo before Core opens.", L"native.d883f075ed3eea67",
                                 L"native.CoreSession.377afebc8c6c"};
constexpr HistoryDirection kRedo{L"Core domain cannot redo before Core opens.", L"native.CoreSession.124e393f2d67",
                                 L"native.CoreSession.2507c16309e8"};

// Tells ReconcileSourceVideoDimensions whether new sizes also moved scene items, which decides if
// an open scene edit must end.
bool SameSceneItemLayoutStates(const DomainSnapshot& left, const DomainSnapshot& right)
{
    return left.scene_item_layout_states == right.scene_item_layout_states;
}

} // namespace

CoreResult CoreSession::UndoDomainMutation()
{
    return StepDomainHistory(true);
}

CoreResult CoreSession::RedoDomainMutation()
{
    return StepDomainHistory(false);
}

// Moves the workspace first, then saves, and publishes last. A failure before the save is done
// takes the step back, so observers hear only of steps that were saved.
CoreResult CoreSession::StepDomainHistory(bool undo)
{
    std::lock_guard lock(sessionMutex_);
    const HistoryDirection& direction = undo ? kUndo : kRedo;
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, direction.notOpen);
    }
    // Takes the direction as an argument so that the compensation below can run the opposite step
    // with the same code.
    const auto step = [this](bool back) { return back ? workspace_.UndoDomainMutation() : workspace_.RedoDomainMutation(); };

    DomainSnapshot before = workspace_.Snapshot();
    CoreResult result = step(undo);
    // A failed step counts as not having moved, so there is nothing to compensate.
    if (result.Failed())
    {
        return result;
    }
    DomainSnapshot after = workspace_.Snapshot();
    const std::wstring afterCollectionId = ActiveCollectionId(after);
    const bool collectionChanged = ActiveCollectionId(before) != afterCollectionId;

    // Takes the history step back; when even that fails the change cannot be undone
    // safely and the workspace stays where the opposite step left it.
    const auto compensate = [&](CoreResult failure, const wchar_t* key) {
        // The opposite step is needed because restoring the snapshot alone would not move the
        // position in the history back. After a failed redo, for example, this undoes once and
        // then reinstalls `before`.
        if (step(!undo).Failed())
        {
            return Localization::Failure(CoreErrorCode::InternalError, key);
        }
        workspace_.RestoreSnapshot(before);
        return failure;
    };

    PreparedCollectionSettings prepared;
    // Undoing a switch of collections makes another collection active, and its settings must come
    // along. They are only loaded here and applied after the save, so a failed load or save leaves
    // the current settings in place.
    if (collectionChanged)
    {
        result = settings_.PrepareCollection(persistence_, afterCollectionId, after, prepared);
        if (result.Failed())
        {
            return compensate(std::move(result), direction.preparationCompensationFailed);
        }
    }
    // Must run before PublishDomainState, while the published state is still the one from before
    // the step.
    result = SaveAgainstPublished();
    if (result.Failed())
    {
        return compensate(std::move(result), direction.saveCompensationFailed);
    }

    if (collectionChanged)
    {
        settings_.ApplyPreparedCollection(prepared);
    }
    // Read before SynchronizeDomain, which may change the answer; the comparison below needs the
    // old value.
    const bool studioBefore = studioTransition_.Snapshot(before).enabled;
    studioTransition_.SynchronizeDomain(after, false);
    PublishDomainState(std::move(after));
    // `after` was moved into the published state and must not be read again. The shared pointer
    // also keeps that state alive while the observers run.
    const std::shared_ptr<const PublishedDomainState> committed = ReadPublishedDomain();
    const bool studioAfter = studioTransition_.Snapshot(committed->snapshot).enabled;
    if (studioAfter != studioBefore && studioModeObserver_)
    {
        studioModeObserver_(studioAfter, false);
    }
    if (domainObserver_)
    {
        domainObserver_(before, committed->snapshot);
    }
    return CoreOk();
}

// `recorded` is the snapshot the change was recorded with. The order is that of StepDomainHistory:
// workspace, prepared settings, save, then publish.
CoreResult CoreSession::RollbackRecordedDomainMutation(const DomainSnapshot& recorded)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core domain cannot roll back before Core opens.");
    }
    DomainSnapshot before = workspace_.Snapshot();
    CoreResult result = workspace_.RollbackRecordedDomainMutation(recorded);
    if (result.Failed())
    {
        return result;
    }
    DomainSnapshot after = workspace_.Snapshot();
    const std::wstring afterCollectionId = ActiveCollectionId(after);
    const bool collectionChanged = ActiveCollectionId(before) != afterCollectionId;
    // The rollback also took the change out of the history, so after the content is back it has to
    // be recorded again; otherwise it would stay in the workspace with no way to undo it.
    const auto restore = [&](CoreResult failure) {
        workspace_.RestoreSnapshot(before);
        workspace_.RecordDomainMutation(recorded);
        return failure;
    };

    PreparedCollectionSettings prepared;
    if (collectionChanged)
    {
        result = settings_.PrepareCollection(persistence_, afterCollectionId, after, prepared);
        if (result.Failed())
        {
            return restore(std::move(result));
        }
    }
    result = SaveAgainstPublished();
    if (result.Failed())
    {
        return restore(std::move(result));
    }

    if (collectionChanged)
    {
        settings_.ApplyPreparedCollection(prepared);
    }
    // Passed without a move because the studio transition and the observer still need `after`.
    PublishDomainState(after);
    studioTransition_.SynchronizeDomain(after, false);
    if (domainObserver_)
    {
        domainObserver_(before, after);
    }
    return CoreOk();
}

CoreResult CoreSession::ApplyStudioTransitionCompletion(const DomainSnapshot& previous,
                                                        const StudioTransitionCompletion& completion)
{
    std::lock_guard lock(sessionMutex_);
    // `applyScenes` says the step changes the scenes; `completed` that a transition ran
    // to its end (only then may the former program move to preview).
    if (!completion.applyScenes)
    {
        return CoreOk();
    }
    // Judged by the state from before the completion, so the choice of scenes and the commit scope
    // below agree on one mode.
    const bool studioMode = studioTransition_.Snapshot(previous).enabled;
    const std::wstring& target = completion.programSceneId;
    const std::wstring& previousProgram = completion.previousProgramSceneId;
    CoreResult result;
    if (!studioMode)
    {
        // Without studio mode, preview and program show the same scene, so both are set to the
        // target.
        result = workspace_.SetPreviewProgramScenes(target, target);
    }
    else if (completion.completed && !previousProgram.empty() && previousProgram != target &&
             ReadBooleanSettingOrDefault(settings_, L"studioMode.swapPreviewProgramScenesAfterTransition", true))
    {
        // The swap: with program A and target B, preview becomes A and program B. It needs a
        // completed transition, a former program that differs from the target, and the setting,
        // which counts as on when it cannot be read.
        result = workspace_.SetPreviewProgramScenes(previousProgram, target);
    }
    else
    {
        // Covers a transition that did not finish, a missing or equal former program, and a swap
        // that is switched off. Only the program scene is set.
        result = workspace_.SetProgramScene(target);
    }
    if (result.Failed())
    {
        return result;
    }
    return SaveDomainMutation(previous,
                              studioMode ? DomainMutationScope::StudioSceneSelection : DomainMutationScope::SceneSelection,
                              {}, {});
}

CoreResult CoreSession::ReconcileSourceVideoDimensions(const SourceGroups::SourceVideoDimensionsChange& change,
                                                       bool& changed)
{
    std::lock_guard lock(sessionMutex_);
    // Cleared before the first exit, so a closed session reports no change. After a failure
    // further down the flag may still be true, so read it only on success.
    changed = false;
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core is not open.");
    }
    const DomainSnapshot before = workspace_.Snapshot();
    CoreResult result = workspace_.ReconcileSourceVideoDimensions(change, changed);
    // Sizes equal to the known ones end here, without a save.
    if (result.Failed() || !changed)
    {
        return result;
    }
    if (!SameSceneItemLayoutStates(before, workspace_.Snapshot()))
    {
        // An open scene edit started from the old layout, so it is cancelled before the new one is
        // saved. If that fails, the new sizes are dropped too.
        result = CancelActiveSceneEditTransaction(sceneEdit_);
        if (result.Failed())
        {
            workspace_.RestoreSnapshot(before);
            return result;
        }
    }
    result = SaveDomainMutation(before, DomainMutationScope::UnrecordedEdit, {}, {});
    if (result.Succeeded())
    {
        // The sizes got no undo step of their own, so the history is given the same change. This
        // waits for a successful save, or the history would hold sizes that were not saved.
        workspace_.RebaseSourceVideoDimensionHistory(change);
    }
    return result;
}

} // namespace Orvex::Native::Core
