/*
 * Answers playback and browser state queries and carries out media preview requests for workspace
 * jobs. The two playback queries call the view preparers handed in and move each row they get,
 * with its byte count, into the job's outcome; an id answered with NotFound is left out instead of
 * failing the job. The preview job switches on the job kind and passes the request's fields to the
 * session, letting only a few transport commands through. The browser query checks the source
 * against the active collection before it asks the provider session for its state.
 */
#include "runtime/session/jobs/PreviewAndPlaybackJobs.h"

#include "runtime/core/CoreSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/SourceProviderCommandJobs.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

#include <memory>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

// The transport commands a media preview takes from a job: restart, play and pause.
bool IsMediaPreviewCommand(std::uint32_t kind) noexcept
{
    return kind == 100 || kind == 102 || kind == 103;
}

} // namespace

RuntimeResult ExecutePlaybackQueryJob(const ApplicationSession& session, WorkspaceJobRecord& record,
                                      const WorkspaceJobViewPreparers& prepare, WorkspaceJobOutcome& outcome)
{
    // The preparer is a callable that may be unset, so it is tested before the loop; without it
    // even an empty id list is refused.
    if (!prepare.playback)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.052cc4082b802008"));
    }
    for (const std::wstring& id : record.request.ids)
    {
        // The flag is read again before each id, so a cancel takes effect between rows, and the
        // job still returns success with a shorter list.
        if (record.progress.cancel_requested.load())
        {
            break;
        }
        std::shared_ptr<void> row;
        std::uint64_t bytes = 0;
        RuntimeResult prepared = prepare.playback(session, id, row, bytes);
        // A missing source costs only its own row: for ids A, B, C with B not found, the outcome
        // gets A and C. The host therefore can't match rows to ids by position.
        if (prepared.code == RuntimeCode::NotFound)
        {
            continue;
        }
        // Any other failure ends the job with that result; rows added for earlier ids remain in
        // the outcome.
        if (prepared.Failed())
        {
            return prepared;
        }
        // The owner and its bytes are added together, and only after both failure checks, so the
        // byte total covers exactly the rows pushed here.
        outcome.playbackSnapshotOwners.push_back(std::move(row));
        outcome.playbackSnapshotBytes += bytes;
    }
    return RuntimeOk();
}

RuntimeResult ExecuteAudioPreviewQueryJob(const ApplicationSession& session, const WorkspaceJobRequest& request,
                                          const WorkspaceJobViewPreparers& prepare, WorkspaceJobOutcome& outcome)
{
    // Both preparers are required up front, so the preview view is not filled in when its playback
    // row could not be asked for.
    if (!prepare.audioSourcePreview || !prepare.playback)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.052cc4082b802008"));
    }
    if (RuntimeResult viewed = prepare.audioSourcePreview(session, request.text8, outcome.audioSourcePreview);
        viewed.Failed())
    {
        return viewed;
    }
    std::shared_ptr<void> row;
    std::uint64_t bytes = 0;
    const RuntimeResult prepared = prepare.playback(session, request.text8, row, bytes);
    // A preview without a playback row is a normal answer: the job succeeds with the view alone
    // and the byte total unchanged.
    if (prepared.code == RuntimeCode::NotFound)
    {
        return RuntimeOk();
    }
    if (prepared.Failed())
    {
        return prepared;
    }
    outcome.playbackSnapshotOwners.push_back(std::move(row));
    outcome.playbackSnapshotBytes += bytes;
    return RuntimeOk();
}

RuntimeResult ExecuteMediaPreviewJob(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    switch (static_cast<WorkspaceJobKind>(request.kind))
    {
    case WorkspaceJobKind::OpenMediaPreview:
        return session.OpenMediaPreviewSource(request.text8, request.text32, request.number64 != 0,
                                              request.number72 != 0);
    case WorkspaceJobKind::CloseMediaPreview:
        return session.CloseMediaPreviewSource(request.text8);
    case WorkspaceJobKind::ConfigureMediaPreviewAudio:
        return session.ConfigureMediaPreviewAudio(request.text8, request.text24, request.value224,
                                                  request.number72 != 0);
    default:
        // The command pointer is tested before its kind is read. Unknown job kinds also land here,
        // and they pass only if they carry one of the allowed commands.
        if (!request.providerCommand || !IsMediaPreviewCommand(request.providerCommand->command.kind))
        {
            return MakeResult(RuntimeCode::InvalidArgument,
                              UiMessage(L"workspace.operations.busy.WorkspaceJobs.context3"));
        }
        return session.ExecuteSourceProviderCommand(request.text8, request.providerCommand->command, true);
    }
}

RuntimeResult ExecuteBrowserSourceQueryJob(const ApplicationSession& session, const WorkspaceJobRequest& request,
                                           WorkspaceJobOutcome& outcome)
{
    Core::CoreSession* core = session.CoreSession();
    // Without a core session the domain stays null and goes into the membership check that way.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core != nullptr ? core->AcquireDomainState() : nullptr;
    if (!IsBrowserSourceInActiveCollection(domain.get(), request.text24, request.text8))
    {
        return MakeResult(RuntimeCode::NotFound,
                          UiMessage(L"browser.interaction.unavailable.WorkspaceJobs.ExecuteWorkspaceJob"));
    }
    // Starts in its default state, which is also the answer when there is no provider catalog or
    // no session for this source; the query still succeeds then.
    Providers::SourceProviderBrowserSnapshot snapshot;
    if (Providers::SourceProviderCatalog* catalog = session.SourceProviders())
    {
        if (const std::shared_ptr<Providers::SourceProviderSession> found = catalog->FindSession(request.text8))
        {
            // A provider that reports nothing leaves the state a query starts from.
            (void)found->TryGetBrowserSnapshot(snapshot);
        }
    }
    outcome.browserSnapshot = std::move(snapshot);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime::Jobs
