// The core session's construction, its staged opening and its closing, and the root
// snapshot it reports about itself.

#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/core/CoreSessionServices.h"
#include "runtime/core/CoreSessionSettings.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <initializer_list>

namespace Orvex::Native::Core
{

namespace
{

// Both openings append these in order to a base folder: Open to the database's own folder,
// OpenDefault to the application data root. For a database at D:\Work\core.db, Open gives
// D:\Work\Temp\Broadcasts\broadcast-create-details.xml.
constexpr const wchar_t* kDraftSegments[] = {L"Temp", L"Broadcasts", L"broadcast-create-details.xml"};

// The failure of a named opening stage: its message and key stay, the detail names
// the stage first.
CoreResult InStage(const wchar_t* stage, CoreResult failure)
{
    // A failure with the detail "x" in the stage "Settings.Load" leaves with "Stage=Settings.Load;
    // x".
    failure.detail = std::wstring(L"Stage=") + stage + L"; " + failure.detail;
    return failure;
}

// Collections exist, but none of them is active.
bool WithoutActiveCollection(const DomainSnapshot& snapshot)
{
    // A workspace with no collections at all answers false: that is the state before the initial
    // setup, not broken data.
    return !snapshot.collections.empty() && FindActiveCollection(snapshot) == nullptr;
}

CoreResult NoActiveCollection()
{
    return CoreFailure(CoreErrorCode::InvalidData, L"Core workspace has no active collection.");
}

// One collection at level 0 is enough. An empty workspace answers false, so an opening before the
// initial setup skips the scene step.
bool HasReducedLevelCollection(const DomainSnapshot& snapshot)
{
    return std::any_of(snapshot.collections.begin(), snapshot.collections.end(),
                       [](const CollectionRecord& collection) { return collection.functionality_level == 0; });
}

} // namespace

// Both sessions need the dimensions function: the workspace's callback copies it, the scene edit's
// takes it by move. This relies on workspace_ being declared before sceneEdit_, because members
// are initialised in declaration order; swapped, the workspace would copy a moved-from function.
CoreSession::CoreSession(SourceVideoDimensions sourceVideoDimensions, ClipDurationResolver clipDurationResolver)
    : workspace_(std::move(clipDurationResolver),
                 [dimensions = sourceVideoDimensions](std::wstring_view sourceId) {
                     // Calling an empty std::function throws, so a session built without a
                     // resolver reports 0 by 0 instead.
                     return dimensions ? dimensions(std::wstring(sourceId)) : std::pair<std::uint32_t, std::uint32_t>{};
                 },
                 [this](const DomainSnapshot& snapshot, const SceneItemRecord& item, std::wstring_view layoutId) {
                     // sceneEdit_ is constructed after workspace_, so this callback may only run
                     // once the constructor has finished.
                     return IsSceneItemInEdit(snapshot, item, layoutId);
                 }),
      sceneEdit_([dimensions = std::move(sourceVideoDimensions)](std::wstring_view sourceId) {
          return dimensions ? dimensions(std::wstring(sourceId)) : std::pair<std::uint32_t, std::uint32_t>{};
      })
{
}

CoreSession::~CoreSession()
{
    static_cast<void>(Close());
}

bool CoreSession::IsSceneItemInEdit(const DomainSnapshot& snapshot, const SceneItemRecord& item,
                                    std::wstring_view layoutId) const
{
    // One snapshot serves all the checks below, so the layout and the selection are judged on the
    // same moment.
    const SceneEditSnapshot edit = sceneEdit_.Snapshot();
    if (edit.layoutId != layoutId)
    {
        return false;
    }
    // Being selected counts as an edit only in an asset scene; in other scenes only an active card
    // edit does.
    if (NormalAssetEdit::IsAssetScene(snapshot, item.scene_id) && NormalAssetEdit::IsSelected(edit, item))
    {
        return true;
    }
    return NormalAssetEdit::IsActiveCardEdit(edit, item);
}

CoreResult CoreSession::OpenDefault()
{
    std::filesystem::path database;
    CoreResult resolved = PersistenceSession::ResolveDevelopmentMasterDatabasePath(database);
    if (resolved.Failed())
    {
        return resolved;
    }
    std::filesystem::path draftFile;
    try
    {
        draftFile = ::Orvex::Platform::Foundation::ResolveApplicationDataRoot();
        for (const wchar_t* segment : kDraftSegments)
        {
            draftFile /= Paths::FromWideText(Paths::NormalizeApplicationDataPathSegment(segment));
        }
    }
    catch (...)
    {
        // Nothing is open yet at this point, so a throwing folder lookup or path step needs no
        // cleanup and becomes an ordinary storage failure.
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.68b8e4b3b53077e8");
    }
    return OpenWithDraftPath(database, draftFile);
}

CoreResult CoreSession::Open(const std::filesystem::path& database)
{
    std::filesystem::path draftFile = database.parent_path();
    for (const wchar_t* segment : kDraftSegments)
    {
        draftFile /= segment;
    }
    return OpenWithDraftPath(database, draftFile);
}

CoreResult CoreSession::OpenWithDraftPath(const std::filesystem::path& database, const std::filesystem::path& draftFile)
{
    std::lock_guard lock(sessionMutex_);
    if (IsOpen())
    {
        // Refused before any stage touches the members, so a second opening leaves the running
        // session as it is.
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core session is already open.");
    }

    CoreResult result = persistence_.Open(database);
    if (result.Failed())
    {
        return InStage(L"Persistence.Open", std::move(result));
    }
    // Every failure from here until the draft store opens closes the database again.
    const auto closeWith = [this](CoreResult failure) {
        persistence_.Close();
        return failure;
    };
    result = persistence_.LoadRecovery(recovery_);
    if (result.Failed())
    {
        return closeWith(InStage(L"Persistence.LoadRecovery", std::move(result)));
    }
    // Set after LoadRecovery has filled the record, and read before MarkStartupInProgress writes
    // this run's own mark.
    recovery_.previousRunWasClean = persistence_.PreviousRunWasClean();
    result = persistence_.MarkStartupInProgress();
    if (result.Failed())
    {
        return closeWith(InStage(L"Persistence.MarkStartupInProgress", std::move(result)));
    }
    InstallCoreReferenceServices(workspace_, persistence_);
    // The opening reads the state through its own copy, which the load gives.
    DomainSnapshot snapshot;
    result = workspace_.Load(persistence_, snapshot);
    if (result.Failed())
    {
        // The workspace's own check refuses collections without an active one before
        // the opening gets to ask; the session keeps what it read, so the opening
        // still reports that case as its own.
        if (WithoutActiveCollection(workspace_.Snapshot()))
        {
            return closeWith(NoActiveCollection());
        }
        return closeWith(InStage(L"Workspace.Load", std::move(result)));
    }

    if (HasReducedLevelCollection(snapshot))
    {
        result = workspace_.EnsureNormalWorkspaceScenes(true, nullptr);
        if (result.Succeeded())
        {
            result = persistence_.ExecuteTransaction([this] { return SaveAgainstPublished(); });
        }
        if (result.Failed())
        {
            // The scene step has already changed the model in memory, so the loaded state is moved
            // back before the database closes. `snapshot` is not read again on this path.
            workspace_.RestoreSnapshot(std::move(snapshot));
            return closeWith(InStage(L"Workspace.Normal", std::move(result)));
        }
        // Emptied first, so the old copy is released before the new one is made.
        snapshot = DomainSnapshot();
        snapshot = workspace_.Snapshot();
    }

    // This points into `snapshot` and dangles as soon as the snapshot is replaced or moved. Every
    // use of it has to stay above the reassignment that follows the program scene step.
    const CollectionRecord* active = FindActiveCollection(snapshot);
    const bool setupPending = snapshot.collections.empty();
    setupPending_.store(setupPending, std::memory_order_release);
    if (WithoutActiveCollection(snapshot))
    {
        return closeWith(NoActiveCollection());
    }
    // Empty before the initial setup; the settings are then loaded without a collection.
    const std::wstring collectionId = active != nullptr ? active->id : std::wstring();
    result = settings_.Load(persistence_, collectionId, snapshot);
    if (result.Failed())
    {
        return closeWith(InStage(L"Settings.Load", std::move(result)));
    }
    result = draftStore_.Open(draftFile);
    if (result.Failed())
    {
        return closeWith(InStage(L"BroadcastDrafts.Open", std::move(result)));
    }

    floatingAppearance_.store(active != nullptr && active->use_floating_ui, std::memory_order_release);
    studioTransition_ = StudioTransitionSession();

    if (!setupPending)
    {
        // A stored pair the options refuse (sources without the scene) reads as sources off.
        const StudioDuplicationOptions options = ReadStudioDuplicationOptions(settings_);
        result = studioTransition_.ConfigureOptions(snapshot, options.duplicateScene, options.duplicateSources);
        if (result.Failed())
        {
            // closeWith closes only the database, and the draft store is open from here on, so it
            // has to be closed as well.
            draftStore_.Close();
            return closeWith(std::move(result));
        }
    }

    // `active` cannot be null here: collections exist, and the check above has refused a workspace
    // where none of them is active.
    if (!setupPending && active->functionality_level != 0)
    {
        const wchar_t* studioKey = floatingAppearance_.load() ? L"studioMode.floating.enabled" : L"studioMode.enabled";
        if (ReadBooleanSettingOrDefault(settings_, studioKey, false))
        {
            result = studioTransition_.EnableStudioMode(snapshot);
            if (result.Failed())
            {
                return FailLateOpening(std::move(result));
            }
        }
    }

    // Without studio mode the program scene follows the preview. With preview A and program B
    // stored, the program becomes A and is saved before anything is published, with no undo step
    // and no observer call.
    if (!setupPending && !studioTransition_.Snapshot(snapshot).enabled &&
        active->preview_scene_id != active->program_scene_id)
    {
        result = workspace_.SetProgramScene(active->preview_scene_id);
        if (result.Succeeded())
        {
            result = SaveAgainstPublished();
        }
        if (result.Failed())
        {
            return FailLateOpening(std::move(result));
        }
        // The opening's copy follows the state, one copy at a time.
        snapshot = DomainSnapshot();
        snapshot = workspace_.Snapshot();
    }

    // From here the opening's copy is the state itself: the shortcut step reads it and
    // keeps it current, and it becomes the published state without another copy.
    result = InitializeNumberedSceneShortcuts(settings_, persistence_, workspace_, snapshot);
    if (result.Failed())
    {
        return FailLateOpening(InStage(L"Shortcuts.Initialize", std::move(result)));
    }

    settings_.CaptureRestartRequiredStartupSettings();
    // Published before the open flag is set, so a reader that sees IsOpen() return true already
    // finds a state. The release store pairs with the acquire load in IsOpen.
    PublishDomainState(std::move(snapshot));
    open_.store(true, std::memory_order_release);
    // Arms the mark again; without this, a session opened a second time would close without
    // writing it.
    cleanShutdownMarked_ = false;
    return CoreOk();
}

// For failures after the draft store has opened. The studio session is reset too, because the
// options or studio mode may already have been applied to it.
CoreResult CoreSession::FailLateOpening(CoreResult failure)
{
    studioTransition_ = StudioTransitionSession();
    draftStore_.Close();
    persistence_.Close();
    return failure;
}

CoreResult CoreSession::Close()
{
    std::lock_guard lock(sessionMutex_);
    // The steps up to the open check run on every call, so CloseCount also rises when a session
    // that is not open is closed.
    filterClipboardFlags_.store(0, std::memory_order_release);
    closeCounter_.fetch_add(1, std::memory_order_acq_rel);
    sceneEdit_.SetNormalSceneEditing(std::wstring());
    sceneEdit_.FinishAssetEdit();

    // The stores are closed here as well, and the call succeeds; the destructor takes this path
    // after an explicit Close.
    if (!IsOpen())
    {
        studioTransition_ = StudioTransitionSession();
        draftStore_.Close();
        persistence_.Close();
        return CoreOk();
    }

    // With false, secrets that only undo history still references are not kept.
    CoreResult result = PruneOutputProfileSecrets(false);
    // Tokens of accounts deleted or disconnected meanwhile go too; until now an undo
    // could still bring such an account back with working tokens.
    if (result.Succeeded())
    {
        result = PruneBroadcastAccountSecrets(workspace_.Snapshot(), persistence_);
    }
    // The steps form a chain: a failed prune skips the mark, and its failure is what Close
    // returns.
    if (result.Succeeded() && !cleanShutdownMarked_)
    {
        result = persistence_.MarkCleanShutdown();
        cleanShutdownMarked_ = result.Succeeded();
    }
    // From here on nothing depends on `result`: the session ends up closed even when a step above
    // failed.
    persistence_.Close();
    draftStore_.Close();
    studioTransition_ = StudioTransitionSession();
    open_.store(false, std::memory_order_release);
    // Declared outside the lock's scope so that the last reference, and with it a possibly large
    // snapshot, is released after the publish mutex is free. Readers that still hold the record
    // keep it alive.
    std::shared_ptr<const PublishedDomainState> released;
    {
        std::lock_guard publishLock(publishMutex_);
        released.swap(published_);
    }
    return result;
}

RootSnapshot CoreSession::Snapshot() const
{
    std::lock_guard lock(sessionMutex_);
    RootSnapshot snapshot;
    // The same number is the default in RootSnapshot; the two have to change together.
    snapshot.schemaVersion = 131;
    snapshot.databasePath = persistence_.DatabasePath();
    snapshot.recovery = recovery_;
    snapshot.settings = settings_.Snapshot();
    snapshot.pendingRestart = settings_.HasPendingRestart();
    return snapshot;
}

std::filesystem::path CoreSession::DatabasePath() const
{
    std::lock_guard lock(sessionMutex_);
    return persistence_.DatabasePath();
}

} // namespace Orvex::Native::Core
