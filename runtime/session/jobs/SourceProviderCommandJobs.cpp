/*
 * Runs provider commands for previews and workspace sources on behalf of queued jobs. A job either
 * carries a finished command, which is forwarded as it stands, or only numbers, which are checked
 * against the accepted command kinds and then packed by Built. Every command leaves through the
 * session's ExecuteSourceProviderCommand, and refusals return before that call. The browser lane
 * adds a check against the current domain snapshot, so a job that waited in a queue is judged by
 * the workspace as it is when the job runs.
 */
#include "runtime/session/jobs/SourceProviderCommandJobs.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <memory>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

constexpr std::uint32_t kPlayingState = 2;
constexpr std::uint32_t kRestartCommand = 100;
constexpr std::uint32_t kBrowserInteractionCommand = 10;
constexpr std::uint32_t kBrowserInteractionFlag = 0x2000;
constexpr unsigned kBrowserLane = 6;

bool InRange(std::uint32_t kind, std::uint32_t first, std::uint32_t last) noexcept
{
    return kind >= first && kind <= last;
}

// Differs from IsSourceCommand at two points: 142 is accepted only here, and 1 only there. The
// three numeric ranges are the same in both and need to be changed together if they are to stay
// alike.
bool IsPreviewPlaybackCommand(std::uint32_t kind) noexcept
{
    return InRange(kind, 100, 105) || InRange(kind, 120, 124) || InRange(kind, 130, 134) || kind == 142;
}

bool IsSourceCommand(std::uint32_t kind) noexcept
{
    return kind == 1 || InRange(kind, 100, 105) || InRange(kind, 120, 124) || InRange(kind, 130, 134);
}

// A command of the job's own numbers: its kind, flags and both positions.
Providers::SourceProviderCommand Built(std::uint32_t kind, std::uint32_t flags, std::int64_t position)
{
    Providers::SourceProviderCommand command;
    command.kind = kind;
    command.flags = flags;
    command.position0 = position;
    command.position1 = position;
    return command;
}

bool IsBrowserInteraction(const WorkspaceJobRequest& request) noexcept
{
    // The attached command is tested first because it may be absent. A job that has only numbers
    // never counts as an interaction, even with a sub-kind of 10.
    return request.providerCommand && request.providerCommand->command.kind == kBrowserInteractionCommand &&
           (request.providerCommand->command.flags & kBrowserInteractionFlag) != 0;
}

} // namespace

bool IsBrowserSourceInActiveCollection(const Core::DomainSnapshot* snapshot, const std::wstring& collectionId,
                                       const std::wstring& sourceId)
{
    const Core::SourceTypeMetadataRecord* browser = Core::SourceTypeRegistry::FindByName(L"Browser");
    if (snapshot == nullptr || browser == nullptr || collectionId.empty())
    {
        return false;
    }
    const auto collection =
        std::find_if(snapshot->collections.begin(), snapshot->collections.end(),
                     [&](const Core::CollectionRecord& row) { return row.id == collectionId; });
    if (collection == snapshot->collections.end() || !collection->is_active)
    {
        return false;
    }
    // Id, type and availability must hold for one and the same row; a match spread over two rows
    // does not count.
    return std::any_of(snapshot->source_definitions.begin(), snapshot->source_definitions.end(),
                       [&](const Core::SourceDefinitionRecord& source)
                       {
                           return source.id == sourceId &&
                                  source.source_type_value == static_cast<std::uint32_t>(browser->value) &&
                                  Core::SourceAvailableInCollection(source, collectionId);
                       });
}

RuntimeResult ExecuteSourceProviderPreviewUpdateJob(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    RuntimeResult updated = session.UpdateSourceProviderPreviewSource(
        request.text8, request.text48, request.subKind, request.text40, request.sourceSettings, request.text24);
    // With number64 at 0 the job ends with the update's own result, and playback is not looked at.
    if (updated.Failed() || request.number64 == 0)
    {
        return updated;
    }
    Providers::SourceProviderPlaybackSnapshot playback;
    if (RuntimeResult copied = session.CopySourcePlaybackSnapshot(request.text8, playback); copied.Failed())
    {
        return copied;
    }
    // The state is read after the update, so it shows whether the preview still plays with its new
    // settings. A preview that does not play is a success, not an error.
    if (playback.state != kPlayingState)
    {
        return RuntimeOk();
    }
    return session.ExecuteSourceProviderCommand(request.text8, Built(kRestartCommand, 0, 0), false);
}

RuntimeResult ExecuteSourceProviderPreviewCommandJob(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    if (request.providerCommand)
    {
        return session.ExecuteSourceProviderCommand(request.text8, request.providerCommand->command, false);
    }
    if (!IsPreviewPlaybackCommand(request.subKind))
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.81e884d369b4df96"));
    }
    // For example, sub-kind 103 with number64 at 5000 gives kind 103, flags 0 and 5000 in both
    // positions.
    return session.ExecuteSourceProviderCommand(request.text8, Built(request.subKind, 0, request.number64), false);
}

RuntimeResult ExecuteSourceCommandJob(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    if (WorkspaceLane(request) == kBrowserLane && !IsBrowserInteraction(request))
    {
        Core::CoreSession* core = session.CoreSession();
        // The shared pointer keeps the snapshot alive during the check. Without a core the
        // snapshot is null, which the check answers with false, so the job ends as not found.
        const std::shared_ptr<const Core::DomainSnapshot> domain = core != nullptr ? core->AcquireDomainState() : nullptr;
        if (!IsBrowserSourceInActiveCollection(domain.get(), request.text24, request.text8))
        {
            return MakeResult(RuntimeCode::NotFound,
                              UiMessage(L"browser.interaction.unavailable.WorkspaceJobs.ExecuteWorkspaceJob2"));
        }
    }
    if (request.providerCommand)
    {
        return session.ExecuteSourceProviderCommand(request.text8, request.providerCommand->command, false);
    }
    // Only kind 1 may carry a flag: sub-kind 1 with number72 at 1 passes, while sub-kind 100 with
    // number72 at 1 is refused.
    const std::uint32_t maximumFlags = request.subKind == 1 ? 1 : 0;
    if (!IsSourceCommand(request.subKind) || request.number72 > maximumFlags)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.259c8ef115213e74.WorkspaceJobs.context10"));
    }
    return session.ExecuteSourceProviderCommand(
        request.text8, Built(request.subKind, static_cast<std::uint32_t>(request.number72), request.number64), false);
}

} // namespace Orvex::Native::Runtime::Jobs
