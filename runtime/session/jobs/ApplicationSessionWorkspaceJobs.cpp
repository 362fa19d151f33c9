// The application session's workspace jobs: its queue, the execution frame that
// dispatches a job by kind, and the shutdown step that stops the lane workers before
// the drain.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingValidation.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/FileBrowser.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/faces/RuntimeFaces.h"
#include "runtime/session/jobs/FilterWorkspaceCommand.h"
#include "runtime/session/jobs/PdfAndQrCodeSourceJob.h"
#include "runtime/session/jobs/PreviewAndPlaybackJobs.h"
#include "runtime/session/jobs/ScreenshotAndCameraJobs.h"
#include "runtime/session/jobs/SourceProviderCommandJobs.h"
#include "runtime/session/jobs/VirtualSetJobs.h"
#include "runtime/session/jobs/WorkspaceEditJobs.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "runtime/session/transitions/TransitionJobs.h"

#include "foundation/text/Paths.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{
namespace
{

// Carries a workspace job from the caller's request to the handler that runs it. BeginWorkspaceJob
// passes the request to a queue created on first use, the queue's execute hook calls
// ExecuteWorkspaceJob, and that picks a handler by kind and fills the outcome. Video size changes
// and finished zooms go into the same queue and come back through hooks of their own.
// workspaceJobsMutex guards the queue pointer and the installed view preparers; it is held just
// long enough to create or copy them, not while a job runs. At shutdown the queue must stop before
// the face gallery previews are released.
constexpr std::uint32_t kWorkspaceJobsStopOrder = 4;

// Builds a failing result from a message key; UiMessage turns the key into the text that the
// result carries.
RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// The shared answer for unassigned kinds, operations not run here and absent view preparers. All
// of them give the same code and text, so a caller cannot tell these cases apart.
RuntimeResult Unavailable()
{
    return Refusal(RuntimeCode::InvalidArgument, L"native.052cc4082b802008");
}

// Prepares one view into `slot`; the slot stays null when the preparation failed or
// the view is not prepared by this runtime (code 1, as an unavailable job answers).
RuntimeResult PrepareInto(const Jobs::WorkspaceJobViewPreparer& prepare, const ApplicationSession& session,
                          std::shared_ptr<void>& slot)
{
    // A preparer is empty until InstallWorkspaceJobViewPreparers has supplied one, so this is an
    // ordinary state that gets an answer, and the empty preparer is not called.
    if (!prepare)
    {
        return Unavailable();
    }
    // The view is built in a local and moved out on success only; a preparer that sets its output
    // and then fails cannot leave a half-made view in the job's outcome.
    std::shared_ptr<void> view;
    RuntimeResult result = prepare(session, view);
    if (result.Succeeded())
    {
        slot = std::move(view);
    }
    return result;
}

// The utility commands of settings and layouts; those whose operations this runtime
// lacks answer as an unavailable job does.
RuntimeResult ExecuteWorkspaceUtilityCommand(ApplicationSession& session, Core::CoreSession& core,
                                             const Jobs::WorkspaceJobRequest& request,
                                             Jobs::WorkspaceJobOutcome& outcome)
{
    switch (request.subKind)
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 26:
    case 45:
    case 46:
        return Unavailable();
    case 3:
    {
        // Bit 0 sets the GIPHY key, bit 1 the YouTube key; a key not chosen stays.
        if (request.number64 < 0 || request.number64 >= 4)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context17");
        }
        // The value passed the range check, so it is 0 to 3 and no unknown bit is dropped. For
        // example, 2 gives giphy false and youtube true, so SetApiKeys gets null for the first key
        // and text32 for the second. 0 is accepted too and passes null for both. Null means
        // "keep", which is different from a pointer to an empty text.
        const bool giphy = (request.number64 & 1) != 0;
        const bool youtube = (request.number64 & 2) != 0;
        return session.SetApiKeys(giphy ? &request.text40 : nullptr, youtube ? &request.text32 : nullptr);
    }
    case 9:
        return session.DeleteCoreOutputProfile(request.text8, std::wstring_view());
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
        return ExecuteTransitionBoardJob(session, request, outcome.resultId);
    case 40:
        return session.PreviewCoreSceneArrangement(request);
    case 44:
        return ExecuteSavedTransitionPropertiesJob(session, request, outcome.resultId);
    case 29:
        return session.SetCoreLayoutOutputDestinations(request.text8, request.ids, 0, std::wstring_view());
    case 43:
        return session.EditPreviewGuide(request.text16, request.number64, request.text40, outcome.affectedCount);
    case 39:
    {
        Graphics::GraphicsSession* graphics = session.GraphicsSession();
        if (graphics == nullptr)
        {
            return Refusal(RuntimeCode::Failed, L"native.ApplicationSession.6d3941856ab4.WorkspaceJobs.context1");
        }
        // A theme text is checked against the catalog's own rule for "appearance.theme", so a
        // preview accepts no value that the setting itself would refuse. A missing descriptor
        // counts as a refusal. An empty text skips the check and is handed on as it is.
        if (!request.text40.empty())
        {
            const Core::SettingDescriptor* descriptor = Core::FindCoreSettingDescriptor(L"appearance.theme");
            if (descriptor == nullptr ||
                Core::ValidateSettingValue(*descriptor, Core::SettingValue::Text(request.text40)).Failed())
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context15");
            }
        }
        graphics->PreviewApplicationTheme(request.text40);
        return RuntimeOk();
    }
    case 41:
        return session.CompleteCorePresentationOperation(
            core.SetCollectionPanelView(request.text8, request.text16, request.text40));
    case 42:
        // The number serves as a flag, and anything but 0 and 1 is refused. Without this check a 2
        // would reach the comparison with 1 below and quietly count as unfolded.
        if (request.number64 != 0 && request.number64 != 1)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context21");
        }
        return session.CompleteCorePresentationOperation(
            core.SetActionCardFolded(request.text8, request.text16, request.number64 == 1));
    default:
        // An unknown sub-kind gets another text than the known but unavailable ones at the top: 7
        // ends here, 5 answers through Unavailable. The code is InvalidArgument in both cases.
        return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context21");
    }
}

} // namespace

namespace Jobs
{
// Defined where the full queue type is included, because deleting through an incomplete type would
// not run its destructor properly. Code that merely holds the owning pointer can do with the
// declaration.
void WorkspaceJobQueueDeleter::operator()(WorkspaceJobQueue* queue) const noexcept
{
    delete queue;
}
} // namespace Jobs

// Creates the queue on the first call and returns the same one afterwards; the lock keeps two
// first callers from making two. The lock is released on return, so callers use the queue outside
// it. That works because this code never replaces a queue once it is set.
Jobs::WorkspaceJobQueue& ApplicationSession::WorkspaceJobs() const
{
    std::lock_guard lock(workspaceJobsMutex);
    if (!workspaceJobQueue)
    {
        // ReadWorkspaceJob is const and may be the first call to need the queue, yet the hooks
        // must change the session. The cast is valid as long as the session object itself was not
        // created const.
        auto* self = const_cast<ApplicationSession*>(this);
        Jobs::WorkspaceJobQueue::Hooks hooks;
        // The hooks capture the bare session pointer and do not keep the session alive. The
        // session must therefore outlive the workers, which is why StopWorkspaceJobs has to run
        // before it is destroyed.
        hooks.execute = [self](Jobs::WorkspaceJobRecord& record, Jobs::WorkspaceJobOutcome& outcome)
        { return self->ExecuteWorkspaceJob(record, outcome); };
        hooks.applyDimensions = [self](const Core::SourceVideoDimensionsChange& change)
        { self->ApplySourceVideoDimensions(change); };
        // A finished spotlight zoom settles only the zoom still pending under its key
        // with the same generation; an older report is ignored there.
        hooks.applyZoom = [self](const std::wstring& key, std::uint64_t generation)
        { self->ApplySpotlightZoomCompleted(key, generation); };
        hooks.reportError = [self](const std::wstring& category, const std::wstring& text)
        { (void)self->RecordOperationsManagedErrorEvent(category, text, std::wstring(), false, 0); };
        workspaceJobQueue.reset(new Jobs::WorkspaceJobQueue(std::move(hooks)));
    }
    return *workspaceJobQueue;
}

// Moves the request and the completion into the queue. The id written to jobId is what
// ReadWorkspaceJob and ReleaseWorkspaceJob take later.
RuntimeResult ApplicationSession::BeginWorkspaceJob(Jobs::WorkspaceJobRequest request, std::uint64_t& jobId,
                                                    std::function<void()> completion)
{
    return WorkspaceJobs().Begin(std::move(request), jobId, std::move(completion));
}

RuntimeResult ApplicationSession::ReadWorkspaceJob(std::uint64_t jobId, Jobs::WorkspaceJobView& view) const
{
    return WorkspaceJobs().Read(jobId, view);
}

RuntimeResult ApplicationSession::ReleaseWorkspaceJob(std::uint64_t jobId, bool cancel)
{
    return WorkspaceJobs().Release(jobId, cancel);
}

// The order matters here: first the source of new size changes is cut off, then the workers are
// stopped, then what they may have been using is released. It also works when no job was ever
// started or no graphics session exists.
void ApplicationSession::StopWorkspaceJobs() noexcept
{
    if (Graphics::GraphicsSession* graphics = GraphicsSession())
    {
        // No new size change is queued once the workers stop.
        graphics->SetSourceVideoDimensionsChanged(nullptr);
    }
    // The pointer is copied under the lock and Stop is called outside it. A running job takes the
    // same mutex in ExecuteWorkspaceJob to copy the view preparers, so waiting for the workers
    // with the mutex held could deadlock. WorkspaceJobs() is not used because it would create a
    // queue just to stop it.
    Jobs::WorkspaceJobQueue* queue = nullptr;
    {
        std::lock_guard lock(workspaceJobsMutex);
        queue = workspaceJobQueue.get();
    }
    if (queue != nullptr)
    {
        queue->Stop();
    }
    // Every worker is joined: the galleries' previews go with them.
    if (Graphics::GraphicsSession* graphics = GraphicsSession())
    {
        // The gallery map is walked without a lock, which relies on the workers having ended; do
        // not move this above the Stop call.
        for (const auto& [key, previews] : faceGalleries)
        {
            Faces::ReleasePreviews(*graphics, previews);
        }
    }
    // Cleared even without a graphics session, so no ids of released previews stay behind and a
    // second run finds nothing to release.
    faceGalleries.clear();
}

// The first set installed stays; later calls are ignored. The set is shared and const, so a job
// can copy the pointer under the lock and then use the preparers without it.
void ApplicationSession::InstallWorkspaceJobViewPreparers(Jobs::WorkspaceJobViewPreparers preparers)
{
    std::lock_guard lock(workspaceJobsMutex);
    if (!workspaceJobViews)
    {
        workspaceJobViews = std::make_shared<const Jobs::WorkspaceJobViewPreparers>(std::move(preparers));
    }
}

// Only queues the change. The core and render work happens in ApplySourceVideoDimensions, which
// the queue reaches through its applyDimensions hook.
void ApplicationSession::QueueSourceVideoDimensions(const Core::SourceVideoDimensionsChange& change)
{
    WorkspaceJobs().QueueSourceVideoDimensions(change);
}

void ApplicationSession::QueueSpotlightZoomCompleted(const std::wstring& key, std::uint64_t value)
{
    WorkspaceJobs().QueueSpotlightZoomCompleted(key, value);
}

// Brings the stored placement of a source in line with its new video size, then refreshes the
// render and edit state, then announces the change. It returns nothing, so failures are recorded
// as "SourceGeometry" error events.
void ApplicationSession::ApplySourceVideoDimensions(const Core::SourceVideoDimensionsChange& change)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr || GraphicsSession() == nullptr)
    {
        return;
    }
    // The local shared pointer keeps the snapshot alive while the source list and the iterator
    // below refer into it; using a temporary instead would leave them dangling.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const auto& sources = domain->source_definitions;
    const auto source =
        std::find_if(sources.begin(), sources.end(),
                     [&](const Core::SourceDefinitionRecord& record) { return record.id == change.sourceId; });
    // The source may have been deleted while the change waited in the queue, so not finding it is
    // no error. Source types that are not placed by their natural size are skipped just as
    // quietly.
    if (source == sources.end() || !Core::SourceTypeRegistry::UsesNaturalSizePlacement(source->source_type_value))
    {
        return;
    }
    const auto report = [this](const wchar_t* text)
    { (void)RecordOperationsManagedErrorEvent(L"SourceGeometry", text, std::wstring(), false, 0); };
    // This is the SourceGroups type of the same name, not the type of the parameter, hence the
    // copy field by field. The previous size goes along with the new one.
    Core::SourceGroups::SourceVideoDimensionsChange reconcile;
    reconcile.sourceId = change.sourceId;
    reconcile.previousWidth = change.previousWidth;
    reconcile.previousHeight = change.previousHeight;
    reconcile.width = change.width;
    reconcile.height = change.height;
    bool changed = false;
    if (core->ReconcileSourceVideoDimensions(reconcile, changed).Failed())
    {
        report(L"Source dimension reconciliation failed; prior placement retained.");
        return;
    }
    // The edit state is refreshed only if the render state succeeded, since the || stops at the
    // first failure. The refresh runs even when the reconciliation changed nothing.
    if (RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Failed() || RefreshGraphicsSceneEditState().Failed())
    {
        // There is no return here on purpose of the flow below: the core state may already have
        // changed, and listeners must hear of that even when the picture could not be updated.
        report(L"Source dimension render publication failed.");
    }
    // Raised only if the reconciliation altered stored state, so a size report without effect does
    // not make the host reload.
    if (changed)
    {
        RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    }
}

// Runs one job for the queue: the result tells success or failure, and the outcome receives
// whatever the kind produces. The checks at the top hold for every case below, which therefore
// need not test the core session or the kind's range again.
RuntimeResult ApplicationSession::ExecuteWorkspaceJob(Jobs::WorkspaceJobRecord& record,
                                                      Jobs::WorkspaceJobOutcome& outcome)
{
    if (CoreSession() == nullptr)
    {
        return Refusal(RuntimeCode::Failed, L"native.WorkspaceJobs.bf4a1bcc77d9");
    }
    const Jobs::WorkspaceJobRequest& request = record.request;
    const std::uint32_t kind = request.kind;
    // The number is checked before it is cast to the enum, including the unassigned gaps inside
    // the range. Assigned kinds without a case of their own fall to the default branch, which
    // gives the same answer.
    if (kind < Jobs::kFirstWorkspaceJobKind || kind > Jobs::kLastWorkspaceJobKind ||
        Jobs::IsUnassignedWorkspaceJobKind(kind))
    {
        return Unavailable();
    }
    std::shared_ptr<const Jobs::WorkspaceJobViewPreparers> views;
    {
        // Only the shared pointer is copied under the lock. Preparing a view can then take its
        // time without blocking callers that need the queue.
        std::lock_guard lock(workspaceJobsMutex);
        views = workspaceJobViews;
    }
    // An empty set stands in until preparers are installed, so the cases test single preparers and
    // never the set itself. It is a named local because the reference below may bind to it for the
    // rest of the method.
    const Jobs::WorkspaceJobViewPreparers none;
    const Jobs::WorkspaceJobViewPreparers& prepare = views ? *views : none;

    Core::CoreSession& core = *CoreSession();
    switch (static_cast<Jobs::WorkspaceJobKind>(kind))
    {
    case Jobs::WorkspaceJobKind::FindMissingSourceFiles:
        return FindCoreMissingSourceFiles(outcome.missingSourceFiles, &outcome.templateOptions);
    case Jobs::WorkspaceJobKind::MatchMissingSourceFiles:
        return MatchCoreMissingSourceFilesInDirectory(Core::Paths::FromWideText(request.text32),
                                                      outcome.missingSourceFileMatches, &record.progress,
                                                      request.replacements);
    case Jobs::WorkspaceJobKind::ApplyMissingSourceFileReplacements:
    {
        // The count is copied whatever the result, so a failed run still reports the number it was
        // given. The deletion of dynamic content items below sets its count on success only.
        std::uint64_t applied = 0;
        RuntimeResult result = ApplyCoreMissingSourceFileReplacements(request.replacements, applied);
        outcome.affectedCount = applied;
        return result;
    }
    case Jobs::WorkspaceJobKind::AddDynamicContentItems:
    case Jobs::WorkspaceJobKind::UpdateDynamicContentItem:
    case Jobs::WorkspaceJobKind::SetDynamicContentItemActive:
    case Jobs::WorkspaceJobKind::UpdateDynamicVideoContentRange:
    case Jobs::WorkspaceJobKind::MutateDynamicContentGroup:
        return Jobs::ExecuteDynamicContentJob(*this, record, outcome);
    case Jobs::WorkspaceJobKind::ImportDroppedMedia:
    case Jobs::WorkspaceJobKind::PlaceCatalogSource:
    case Jobs::WorkspaceJobKind::ConfigureNormalOverlays:
    case Jobs::WorkspaceJobKind::SyncDynamicCameraGridSettings:
        return Jobs::ExecutePlacementJob(*this, record, outcome);
    case Jobs::WorkspaceJobKind::SaveSettings:
        return Jobs::ExecuteSettingsSaveJob(*this, request, outcome);
    case Jobs::WorkspaceJobKind::EditMotionTemplateOverrides:
    case Jobs::WorkspaceJobKind::SetBrowserSourceAddress:
        return Jobs::ExecuteSourceSettingJob(*this, request);
    case Jobs::WorkspaceJobKind::PatchSettingTextSet:
    case Jobs::WorkspaceJobKind::DeleteMissingSourceFiles:
    case Jobs::WorkspaceJobKind::RemovePanelScene:
    case Jobs::WorkspaceJobKind::TogglePanelSceneItem:
    case Jobs::WorkspaceJobKind::ToggleSceneItemSourceSize:
    case Jobs::WorkspaceJobKind::ToggleActionCardChannel:
    case Jobs::WorkspaceJobKind::MutateSceneTabs:
        return Jobs::ExecuteSceneEditJob(*this, request, outcome);
    case Jobs::WorkspaceJobKind::OpenAudioSourcePreview:
        return OpenAudioSourcePreviewSource(request.text8, request.text48, request.subKind, request.text40,
                                            request.sourceSettings);
    case Jobs::WorkspaceJobKind::CloseAudioSourcePreview:
        return CloseAudioSourcePreviewSource(request.text8);
    case Jobs::WorkspaceJobKind::QueryBrowserSource:
        return Jobs::ExecuteBrowserSourceQueryJob(*this, request, outcome);
    case Jobs::WorkspaceJobKind::QueryPlayback:
        return Jobs::ExecutePlaybackQueryJob(*this, record, prepare, outcome);
    case Jobs::WorkspaceJobKind::QueryGuests:
        return PrepareInto(prepare.guests, *this, outcome.guests);
    case Jobs::WorkspaceJobKind::OpenMediaPreview:
    case Jobs::WorkspaceJobKind::CloseMediaPreview:
    case Jobs::WorkspaceJobKind::ConfigureMediaPreviewAudio:
    case Jobs::WorkspaceJobKind::MediaPreviewCommand:
        return Jobs::ExecuteMediaPreviewJob(*this, request);
    case Jobs::WorkspaceJobKind::UpdateSourceProviderPreview:
        return Jobs::ExecuteSourceProviderPreviewUpdateJob(*this, request);
    case Jobs::WorkspaceJobKind::CloseSourceProviderPreview:
        return CloseSourceProviderPreviewSource(request.text8);
    case Jobs::WorkspaceJobKind::SourceProviderPreviewCommand:
        return Jobs::ExecuteSourceProviderPreviewCommandJob(*this, request);
    case Jobs::WorkspaceJobKind::SourceCommand:
        return Jobs::ExecuteSourceCommandJob(*this, request);
    case Jobs::WorkspaceJobKind::ExportScreenshot:
        return Jobs::ExecuteScreenshotJob(*this, request);
    case Jobs::WorkspaceJobKind::QueryCameraDevices:
    case Jobs::WorkspaceJobKind::QueryCameraCapabilities:
        return Jobs::ExecuteCameraQueryJob(record, outcome);
    case Jobs::WorkspaceJobKind::ScanFaces:
    case Jobs::WorkspaceJobKind::OpenFaceGallery:
    case Jobs::WorkspaceJobKind::SetFaceSelection:
    case Jobs::WorkspaceJobKind::CloseFaceGallery:
        return ExecuteFaceWorkspaceJob(record, outcome);
    case Jobs::WorkspaceJobKind::FileBrowserThumbnail:
        // An unreadable file gives whatever bytes the thumbnail reader returns for it.
        outcome.resultBytes = Runtime::FileBrowserThumbnail(request.text32, 256);
        return RuntimeOk();
    case Jobs::WorkspaceJobKind::DeleteDynamicContentItems:
    {
        RuntimeResult result = CompleteCoreOperation(core.DeleteDynamicContentItems(request.ids));
        if (result.Succeeded())
        {
            // This counts the ids in the request, so three ids give 3; the core call's result is
            // used for success or failure alone.
            outcome.affectedCount = request.ids.size();
        }
        return result;
    }
    case Jobs::WorkspaceJobKind::ReorderDynamicContentItems:
    {
        // An empty list moves the single item named by the second text.
        const std::vector<std::wstring> moved =
            request.ids.empty() ? std::vector<std::wstring>{request.text16} : request.ids;
        return CompleteCoreOperation(core.ReorderDynamicContentItems(
            request.text8, moved, request.text24, static_cast<Core::ScenePanelDropPlacement>(request.subKind)));
    }
    case Jobs::WorkspaceJobKind::WorkspaceUtilityCommand:
        return ExecuteWorkspaceUtilityCommand(*this, core, request, outcome);
    case Jobs::WorkspaceJobKind::SoloSceneItemSourceProperties:
        // The sub-kind is the on/off flag, 0 or 1, and the item's id must be given. Larger values
        // are refused, because the conversion below would take any of them as "on".
        if (request.text16.empty() || request.subKind > 1)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.source.propertiesSolo.invalidRequest");
        }
        return CompleteCoreOperation(core.SetSceneItemSourcePropertiesSolo(request.text16, request.subKind != 0));
    case Jobs::WorkspaceJobKind::PdfAndQrCodeSourceCommand:
        return Jobs::ExecutePdfAndQrCodeSourceJob(*this, record, outcome);
    case Jobs::WorkspaceJobKind::FilterCommand:
        return Jobs::ExecuteFilterWorkspaceCommand(*this, request);
    case Jobs::WorkspaceJobKind::SetSceneEditSelection:
    {
        // Only modes 1 and 4 may pass through this job. The check must stay ahead of the cast,
        // which would turn any number into a mode.
        if (request.subKind != 1 && request.subKind != 4)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context11");
        }
        const Core::CoreResult selected = core.SetSceneEditSelection(
            request.text8, request.text24, request.ids, static_cast<Core::SceneEditSelectionMode>(request.subKind));
        // After a failed selection the edit state is left as it was. After a successful one the
        // refresh decides the job's result, so the job can fail although the core already holds
        // the new selection.
        if (selected.Failed())
        {
            return CoreResultToRuntimeStatus(selected);
        }
        return RefreshGraphicsSceneEditState();
    }
    case Jobs::WorkspaceJobKind::SetSceneSourceNote:
    {
        // The note is tested first because it is dereferenced below. An absent note is refused,
        // which is not the same as a note that is present but empty.
        if (!request.sceneSourceNote || request.subKind < 1 || request.subKind > 3 || request.text8.empty())
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.6afe253b5034a0df.WorkspaceJobs.context1");
        }
        return SetCoreSceneSourceNote(static_cast<std::int32_t>(request.subKind), request.text8,
                                      *request.sceneSourceNote);
    }
    case Jobs::WorkspaceJobKind::QueryWorkspace:
    {
        // Sub-kind 1 asks for the domain view alone; 0 asks for the domain, settings and studio
        // transition views, in that order. A missing settings preparer is skipped, but a missing
        // domain or studio transition preparer fails the job. Views prepared before a failure stay
        // in the outcome, so the result must be checked before they are used.
        if (request.subKind > 1)
        {
            return MakeResult(RuntimeCode::InvalidArgument, L"Workspace query is invalid.");
        }
        RuntimeResult result = PrepareInto(prepare.domain, *this, outcome.domain);
        if (result.Failed() || request.subKind == 1)
        {
            return result;
        }
        // The settings view is prepared where this runtime has one.
        if (prepare.settings)
        {
            result = PrepareInto(prepare.settings, *this, outcome.settings);
            if (result.Failed())
            {
                return result;
            }
        }
        // No replay settings view is prepared here: the job succeeds without it, as it
        // does when no replay settings exist.
        return PrepareInto(prepare.studioTransition, *this, outcome.studioTransition);
    }
    case Jobs::WorkspaceJobKind::QueryFilterCatalog:
    {
        // Without an id the whole filter catalog is prepared. With one, the quick filter preparer
        // delivers a catalog and a domain view from a single call.
        if (request.text8.empty())
        {
            return PrepareInto(prepare.filterCatalog, *this, outcome.filterCatalog);
        }
        if (!prepare.quickFilter)
        {
            return Unavailable();
        }
        // Both views wait in locals and are published together on success, so the outcome never
        // holds one of this pair without the other.
        std::shared_ptr<void> catalog;
        std::shared_ptr<void> domain;
        RuntimeResult result = prepare.quickFilter(*this, request.text8, request.text40, catalog, domain);
        if (result.Succeeded())
        {
            outcome.filterCatalog = std::move(catalog);
            outcome.domain = std::move(domain);
        }
        return result;
    }
    case Jobs::WorkspaceJobKind::ReadSceneSourceNote:
    {
        if (request.subKind < 1 || request.subKind > 3 || request.text8.empty())
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.8458d710c51881f3.WorkspaceJobs.context1");
        }
        if (!prepare.note)
        {
            return Unavailable();
        }
        // The note and its byte count belong together and reach the outcome only on success.
        std::shared_ptr<void> note;
        std::uint64_t bytes = 0;
        RuntimeResult result = prepare.note(*this, request.subKind, request.text8, note, bytes);
        if (result.Succeeded())
        {
            outcome.sceneSourceNote = std::move(note);
            outcome.sceneSourceNoteBytes = bytes;
        }
        return result;
    }
    case Jobs::WorkspaceJobKind::OutputCommand:
        // Output, replay, panel and guest jobs bring their own operation inside the request, and
        // this method merely runs it. Each is tested first, so a request without its operation is
        // refused and not called.
        if (!request.outputJob)
        {
            return Unavailable();
        }
        return request.outputJob(outcome);
    case Jobs::WorkspaceJobKind::ReplayCommand:
        if (!request.replayJob)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context23");
        }
        return request.replayJob(outcome);
    case Jobs::WorkspaceJobKind::PanelOperation:
        if (!request.panelJob)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context22");
        }
        return request.panelJob(outcome, record.progress);
    case Jobs::WorkspaceJobKind::OBrowserCommand:
        return ExecuteOBrowserJob(request, outcome);
    case Jobs::WorkspaceJobKind::ActivateScene:
        return ExecuteActivateSceneJob(*this, request);
    case Jobs::WorkspaceJobKind::ControlTransitionTBar:
        return ExecuteTransitionControlJob(*this, request);
    case Jobs::WorkspaceJobKind::SetStudioModeOptions:
        // The options are four bits, so 0 to 15 are valid and a higher bit is refused, not
        // ignored. For example, 5 is binary 0101: the first and third options are on, the second
        // and fourth off.
        if (request.subKind >= 16)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context3");
        }
        return SetStudioModeOptions((request.subKind & 1u) != 0, (request.subKind & 2u) != 0,
                                    (request.subKind & 4u) != 0, (request.subKind & 8u) != 0);
    case Jobs::WorkspaceJobKind::SetSavedSceneTransitionDefault:
        return SetCoreSavedSceneTransitionDefault(request.text8, request.text24);
    case Jobs::WorkspaceJobKind::SetSavedSceneTransitionDuration:
        return ExecuteSavedTransitionDurationJob(*this, request);
    case Jobs::WorkspaceJobKind::VirtualSetCommand:
        return Jobs::ExecuteVirtualSetJob(*this, request, outcome);
    case Jobs::WorkspaceJobKind::GuestCommand:
    {
        if (!request.guestJob)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context24");
        }
        // A command aimed at a collection runs only while that collection is active and
        // its guest configuration is the loaded one.
        if (!request.text24.empty())
        {
            // This is checked when the job runs, not when it is queued, because the active
            // collection may have changed while the job waited. Without a core session the
            // snapshot is null and the collection counts as inactive. A request that names no
            // collection skips the check.
            const std::shared_ptr<const Core::DomainSnapshot> domain =
                coreSession ? coreSession->AcquireDomainState() : nullptr;
            const bool active = domain && std::any_of(domain->collections.begin(), domain->collections.end(),
                                                      [&](const Core::CollectionRecord& collection)
                                                      { return collection.is_active && collection.id == request.text24; });
            // The guest session is tested for null before it is asked about its configuration, so
            // the order of these terms must stay. NotFound sets this case apart from a malformed
            // request, which gives InvalidArgument.
            if (!active || !guestSession || !guestSession->HasConfigurationFor(request.text24))
            {
                return Refusal(RuntimeCode::NotFound,
                               L"automation.guest.contextChanged.WorkspaceJobs.ExecuteWorkspaceJob2");
            }
        }
        return request.guestJob(outcome);
    }
    default:
        // The kinds whose operations this runtime does not run yet answer as an
        // unassigned kind does.
        return Unavailable();
    }
}

// Adds two shutdown steps to the table, both in the phase before the drain. The lambdas capture
// nothing and receive the session when they run, so the rows are not tied to one session.
void AppendWorkspaceJobSessionRows(ApplicationSessionTables& tables)
{
    ShutdownStep stop;
    stop.order = kWorkspaceJobsStopOrder;
    stop.name = L"Workspace jobs";
    stop.phase = ShutdownPhase::BeforeDrain;
    stop.run = [](ApplicationSession& session) { session.StopWorkspaceJobs(); };
    tables.shutdown.push_back(std::move(stop));
    // The built-in browser goes right after the jobs that drive it.
    ShutdownStep browser;
    // Both steps carry the same order value, 4, so only their position in the table puts the jobs
    // first. Keep the two push_back calls in this sequence: the browser must not be destroyed
    // while a job may still be driving it.
    browser.order = kWorkspaceJobsStopOrder;
    browser.name = L"Built-in browser";
    browser.phase = ShutdownPhase::BeforeDrain;
    browser.run = [](ApplicationSession& session) { session.DestroyOBrowserSession(); };
    tables.shutdown.push_back(std::move(browser));
}

} // namespace Orvex::Native::Runtime
