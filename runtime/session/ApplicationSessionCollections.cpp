// Creating, updating, renaming, duplicating, deleting and activating collections, and
// stopping the automatic switcher, with what each does to the running engine.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include "runtime/guest/GuestSession.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

// Applies collection changes to the core session and brings the running engine in line with them.
// Most operations take their locks, stop with this result when there is no core, call the core,
// and hand its result to CompleteCoreOperation; first-time setup and the coreOnly paths return a
// status directly. Where several locks are needed the order is workspaceEditMutex,
// workspaceSwitchMutex, autoSwitcherMutex, outputMutex, and new code has to keep it to avoid
// deadlock. Activating a collection may first stop the automatic switcher, and rolls the core back
// when the guest configuration cannot follow.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Takes a key for UiMessage, not finished text, and reports InvalidArgument even where the refusal
// comes from the current state, such as running outputs.
RuntimeResult Refused(const wchar_t* key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// Only video presets made for any consumer or for layouts can size a collection's
// first layout.
const Core::LayoutPresetOptionRecord* FindLayoutVideoPreset(const std::vector<Core::LayoutPresetOptionRecord>& options,
                                                            const std::wstring& presetId)
{
    for (const Core::LayoutPresetOptionRecord& option : options)
    {
        // Scope is compared by its number: values 0 and 1 pass, 2 and above do not. Reordering
        // that enum would silently change which presets are accepted here.
        if (option.kind == Core::LayoutPresetOptionKind::VideoPreset && option.id == presetId &&
            static_cast<std::uint32_t>(option.scope) < 2)
        {
            return &option;
        }
    }
    // Null stands for an unknown id as well as for a preset of the wrong kind or scope; the caller
    // reports them alike.
    return nullptr;
}

// The pointer leads into the snapshot, so it is valid only while the caller keeps that snapshot
// alive. Null means that no collection is marked active.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& domain)
{
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        if (collection.is_active)
        {
            return &collection;
        }
    }
    return nullptr;
}

} // namespace

// Has two paths: initialSetup completes the pending first-time setup, otherwise one more
// collection is added. The language is used by the setup path alone, and coreOnly by the other one
// alone.
RuntimeResult ApplicationSession::CreateCoreCollection(
    const std::wstring& name, const std::wstring& brandPrimaryColor, const std::wstring& brandSecondaryColor,
    const std::wstring& brandPrimaryTextColor, const std::wstring& brandSecondaryTextColor,
    const Core::CollectionProfileRecord& profile, std::uint32_t layoutWidth, std::uint32_t layoutHeight,
    bool initialSetup, const std::wstring& language, const std::wstring& layoutPresetId,
    bool withoutPreconfiguredScenes, bool coreOnly, std::uint32_t transitionDurationMs)
{
    std::lock_guard sessionLock(workspaceEditMutex);
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Both mismatches are refused: a setup request once setup is done, and an ordinary creation
    // while setup is still pending.
    if (initialSetup != core->IsInitialSetupPending())
    {
        return Refused(L"native.08fd004764c28ddb");
    }

    Core::LayoutRecord layout;
    layout.name = L"Main";
    layout.width = layoutWidth;
    layout.height = layoutHeight;
    if (!layoutPresetId.empty())
    {
        // The list is kept in a local because the preset found below points into it.
        const std::vector<Core::LayoutPresetOptionRecord> options = core->LayoutPresetOptions();
        const Core::LayoutPresetOptionRecord* preset = FindLayoutVideoPreset(options, layoutPresetId);
        if (preset == nullptr)
        {
            return Refused(L"collection.layout.presetUnavailable");
        }
        // A preset overrides the size passed in: a request for 1280 by 720 with a preset of 1920
        // by 1080 makes a layout of 1920 by 1080.
        layout.width = preset->width;
        layout.height = preset->height;
        layout.video_preset_id = preset->id;
    }

    if (initialSetup)
    {
        Core::CollectionRecord collection;
        // Assigns just the profile part of the record through its base type; the fields the
        // collection adds to it are filled one by one below, and the rest keep their defaults.
        static_cast<Core::CollectionProfileRecord&>(collection) = profile;
        collection.name = name;
        collection.brand_primary_color = brandPrimaryColor;
        collection.brand_secondary_color = brandSecondaryColor;
        collection.brand_primary_text_color = brandPrimaryTextColor;
        collection.brand_secondary_text_color = brandSecondaryTextColor;
        // The first stage of the user scenes counts as done when none are to be made,
        // as a collection created later records it.
        collection.normal_user_scenes_stage1 = withoutPreconfiguredScenes;
        const Core::CoreResult completed =
            core->CompleteInitialSetup(collection, layout, language, transitionDurationMs);
        if (completed.Failed())
        {
            return CoreResultToRuntimeStatus(completed);
        }
        // The new collection's guest configuration (its default room, stored) replaces
        // the one the guest session started with.
        if (guestSession && RestoreGuestConfigurationFromCore().Failed())
        {
            outcome.guestStartupFailed = true;
        }
        RefreshSharedGuestInfoGraphicForActiveCollection();
        // A failed refresh does not undo the setup. The caller gets the error although the
        // collection exists, and renderRefreshFailed keeps the fact for later.
        if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
        {
            renderRefreshFailed = true;
            return refreshed;
        }
        RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
        return RuntimeOk();
    }

    // Held from the check through the creation, so code that starts outputs under this mutex
    // cannot slip in between. The setup path above returns before it and never takes it.
    std::lock_guard outputLock(outputMutex);
    if (HasActiveOrTransitioningOutputs())
    {
        return Refused(L"native.e1fa40d19474ef1f");
    }
    Core::CollectionRecord stored;
    // The core fills in the stored record, which is not needed here. The scene flag is passed
    // inverted: the core is told whether to make the scenes, the caller says whether to leave them
    // out.
    const Core::CoreResult created = core->CreateCollection(
        name, brandPrimaryColor, brandSecondaryColor, brandPrimaryTextColor, brandSecondaryTextColor, stored, profile,
        std::optional<Core::LayoutRecord>(layout), !withoutPreconfiguredScenes, transitionDurationMs);
    if (coreOnly)
    {
        return CoreResultToRuntimeStatus(created);
    }
    return CompleteCoreOperation(created);
}

RuntimeResult ApplicationSession::UpdateCoreCollection(const std::wstring& collectionId, const std::wstring& name,
                                                       const std::wstring& brandPrimaryColor,
                                                       const std::wstring& brandSecondaryColor,
                                                       const std::wstring& brandPrimaryTextColor,
                                                       const std::wstring& brandSecondaryTextColor,
                                                       const Core::CollectionProfileRecord& profile,
                                                       bool changeAssetsFolder, std::uint32_t transitionDurationMs)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::CollectionProfileRecord updated = profile;
    // When the folder is not meant to change, the value in the caller's profile is ignored and the
    // one from the current snapshot is written back, because the update passes the whole profile
    // to the core.
    if (!changeAssetsFolder)
    {
        if (const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState())
        {
            for (const Core::CollectionRecord& collection : domain->collections)
            {
                if (collection.id == collectionId)
                {
                    updated.assets_directory = collection.assets_directory;
                    break;
                }
            }
        }
    }
    return CompleteCoreOperation(core->UpdateCollection(collectionId, name, brandPrimaryColor, brandSecondaryColor,
                                                        brandPrimaryTextColor, brandSecondaryTextColor, updated,
                                                        transitionDurationMs));
}

RuntimeResult ApplicationSession::SetCollectionMonitoringDefault(const std::wstring& collectionId, bool enabled)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed,
                          UiMessage(L"automation.workspace.collection.monitoringDefault.unavailable"));
    }
    return CompleteCoreOperation(core->SetCollectionMonitoringDefault(collectionId, enabled));
}

RuntimeResult ApplicationSession::RenameCoreCollection(const std::wstring& collectionId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->RenameCollection(collectionId, name));
}

// Takes the same two workspace locks as creation, deletion and activation, so none of these can
// interleave with the copying. The new record is filled in by the core and dropped here.
RuntimeResult ApplicationSession::DuplicateCoreCollection(const std::wstring& collectionId)
{
    std::lock_guard sessionLock(workspaceEditMutex);
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::CollectionRecord copy;
    return CompleteCoreOperation(core->DuplicateCollection(collectionId, copy));
}

RuntimeResult ApplicationSession::DeleteCoreCollection(const std::wstring& collectionId)
{
    std::lock_guard sessionLock(workspaceEditMutex);
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // No output and no virtual camera can run on a layout yet: both areas join the
    // session later and add their refusals here.
    std::vector<std::wstring> layoutIds;
    // The layout ids are gathered before the deletion, while the snapshot still ties them to the
    // collection; afterwards there would be nothing left to look them up by.
    if (const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState())
    {
        for (const Core::LayoutRecord& layout : domain->layouts)
        {
            if (layout.collection_id == collectionId)
            {
                layoutIds.push_back(layout.id);
            }
        }
    }
    const Core::CoreResult deleted = core->DeleteCollection(collectionId);
    // The dock entries go only when the core has really deleted the collection; after a refusal
    // its layouts still exist and keep them. The output lock is released before the operation is
    // completed.
    if (deleted.Succeeded())
    {
        std::lock_guard outputLock(outputMutex);
        for (const std::wstring& layoutId : layoutIds)
        {
            openOutputDockLayouts.erase(layoutId);
        }
    }
    return CompleteCoreOperation(deleted);
}

// Steps run in a fixed order: stop a switcher that belongs to another collection, call the hook,
// refuse if outputs are running, switch the core, then restore the guest configuration. With
// coreOnly the switcher is left alone and the work ends after the core switch.
RuntimeResult ApplicationSession::SetActiveCoreCollection(const std::wstring& collectionId, bool coreOnly)
{
    std::lock_guard sessionLock(workspaceEditMutex);
    std::lock_guard switchLock(workspaceSwitchMutex);
    std::lock_guard switcherLock(autoSwitcherMutex);
    {
        std::unique_lock stateLock(sessionStateMutex);
        // A switcher already running for the requested collection goes on undisturbed.
        if (!coreOnly && autoSwitcher.running && autoSwitcher.collectionId != collectionId)
        {
            // StopAutoSwitcher locks sessionStateMutex itself and joins a worker, so the lock must
            // be let go first. autoSwitcherMutex stays held and is locked a second time in there,
            // which requires a mutex that the same thread may lock again.
            stateLock.unlock();
            if (RuntimeResult stopped = StopAutoSwitcher(false); stopped.Failed())
            {
                return stopped;
            }
        }
    }
    // Taken after the switcher has stopped, so the join of its worker does not happen under
    // outputMutex.
    std::lock_guard outputLock(outputMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Runs with the workspace, switcher and output locks held, and before the checks below. A call
    // therefore announces an attempt, which may still be refused or fail.
    if (collectionSwitchHook)
    {
        collectionSwitchHook();
    }
    // The id is copied out because the snapshot it comes from is released at the end of the block
    // below, and it is needed later for the rollback.
    std::wstring previousId;
    if (const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState())
    {
        if (const Core::CollectionRecord* active = ActiveCollection(*domain))
        {
            previousId = active->id;
        }
    }
    // Activating the collection that is already active is allowed while outputs run, since their
    // layouts do not change.
    if (previousId != collectionId && HasActiveOrTransitioningOutputs())
    {
        return Refused(L"native.e1fa40d19474ef1f.ApplicationSession.context1");
    }
    const Core::CoreResult switched = core->SetActiveCollection(collectionId);
    if (switched.Failed())
    {
        return CompleteCoreOperation(switched);
    }
    if (coreOnly)
    {
        return CoreResultToRuntimeStatus(switched);
    }
    // The guest configuration of the new collection; when it cannot be restored the core
    // goes back to the previous collection with its configuration.
    if (previousId != collectionId && guestSession)
    {
        if (RuntimeResult restored = RestoreGuestConfigurationFromCore(); restored.Failed())
        {
            // Rolling back needs an earlier collection. Without one, or when the core refuses to
            // return, the new collection stays active without its guest configuration, and a
            // message of its own tells this case apart.
            if (previousId.empty() || core->SetActiveCollection(previousId).Failed())
            {
                return MakeResult(RuntimeCode::Failed, UiMessage(L"native.09c39e12a8e97164"));
            }
            if (RestoreGuestConfigurationFromCore().Failed())
            {
                return MakeResult(RuntimeCode::Failed, UiMessage(L"native.226f22d75c269eed"));
            }
            // The rollback worked, yet the first failure is returned: the caller must learn that
            // the requested collection is not active.
            return restored;
        }
    }
    openOutputDockLayouts.clear();
    return CompleteCoreOperation(switched);
}

// Asks the worker to stop, waits for it to end, then resets the run state. It also works as a
// plain reset when no worker exists, and must not be called from the worker itself, because a
// thread cannot join itself.
RuntimeResult ApplicationSession::StopAutoSwitcher(bool hostRequest)
{
    std::lock_guard switcherLock(autoSwitcherMutex);
    if (autoSwitcherWorker.joinable() && autoSwitcherWorker.get_id() == std::this_thread::get_id())
    {
        return Refused(L"native.3b5aadf856de175d");
    }
    bool wasRunning = false;
    {
        std::lock_guard stateLock(sessionStateMutex);
        wasRunning = autoSwitcher.running;
        // A host's stop of a running switcher that is not on hold is flagged separately for the
        // worker. Every other combination, including the internal stop made when collections
        // change, advances runGeneration and sets stopRequested.
        if (wasRunning && hostRequest && !autoSwitcher.hold)
        {
            autoSwitcher.hostStopRequested = true;
        }
        else
        {
            ++autoSwitcher.runGeneration;
            autoSwitcher.stopRequested = true;
        }
    }
    autoSwitcherWake.notify_all();
    if (autoSwitcherWorker.joinable())
    {
        if (autoSwitcherWorker.get_id() == std::this_thread::get_id())
        {
            return Refused(L"native.ApplicationSession.3a93cc47349f");
        }
        // sessionStateMutex is free during the join, so a worker that still needs it to finish can
        // take it.
        autoSwitcherWorker.join();
    }
    {
        std::lock_guard stateLock(sessionStateMutex);
        // Cleared after the join and not before: a worker still running could otherwise miss the
        // request and go on.
        autoSwitcher.running = false;
        autoSwitcher.stopRequested = false;
        autoSwitcher.hostStopRequested = false;
        autoSwitcher.pumpPending = false;
        autoSwitcher.pumpCount = 0;
        autoSwitcherRun.durationMilliseconds = 0;
        autoSwitcherRun.followingMedia = false;
        // State 3 survives the stop together with its status text; other states fall back to 0 and
        // the text set here.
        if (autoSwitcher.state != 3)
        {
            autoSwitcher.state = 0;
            autoSwitcher.statusText = UiMessage(L"native.0a0805a020e1bf86");
        }
    }
    SetAutoSwitcherRunning(false);
    // An idle switcher reports nothing.
    if (wasRunning)
    {
        StateObserver()->ObserveApplicationEvent(L"switcher.stopped");
    }
    autoSwitcherWake.notify_all();
    // Raised even when nothing was running. The host's callback runs on this thread with
    // autoSwitcherMutex held, and with the workspace locks too when the stop comes from
    // SetActiveCoreCollection.
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    return MakeResult(RuntimeCode::Success, UiMessage(L"native.0a0805a020e1bf86"));
}

// Copies the whole state under its lock, so the fields belong together; the copy can be out of
// date as soon as it is returned.
ApplicationSession::AutoSwitcherState ApplicationSession::CopyAutoSwitcherState() const
{
    std::lock_guard stateLock(sessionStateMutex);
    return autoSwitcher;
}

// Uses the lock that SetActiveCoreCollection holds while it calls the hook, so a hook cannot be
// replaced while running. An empty function turns it off.
void ApplicationSession::SetCollectionSwitchHook(std::function<void()> hook)
{
    std::lock_guard sessionLock(workspaceEditMutex);
    collectionSwitchHook = std::move(hook);
}

} // namespace Orvex::Native::Runtime
