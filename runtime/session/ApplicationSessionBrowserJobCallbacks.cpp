/*
 * Sends two commands to the built-in browser as workspace jobs and fills a recording configuration
 * from the active layout. The commands are started and then released, so callers learn at most
 * whether a job was admitted, not how it ended. The recording part reads a domain snapshot,
 * resolves the layout's presets into a render profile and copies the result into the caller's
 * configuration.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputRenderProfileResolution.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// The built-in browser's command that ends a capture countdown of one generation.
constexpr std::uint32_t kOBrowserCountdownEndedCommand = 131;
// The built-in browser's command that recomputes what its capture must render.
constexpr std::uint32_t kOBrowserCaptureDemandCommand = 137;

} // namespace

Jobs::WorkspaceJobRequest ApplicationSession::MakeOBrowserCountdownRequest(std::uint64_t generation)
{
    Jobs::WorkspaceJobRequest request;
    request.kind = static_cast<std::uint32_t>(Jobs::WorkspaceJobKind::OBrowserCommand);
    request.subKind = kOBrowserCountdownEndedCommand;
    // The generation is written as a bare JSON number, so 7 gives {"generation":7}.
    request.text40 = L"{\"generation\":" + std::to_wstring(generation) + L"}";
    return request;
}

// True means the job was admitted, not that the countdown has ended. False means no job was
// started.
bool ApplicationSession::ContinueOBrowserCountdown(std::uint64_t generation)
{
    std::uint64_t jobId = 0;
    if (BeginWorkspaceJob(MakeOBrowserCountdownRequest(generation), jobId, {}).Failed())
    {
        return false;
    }
    // Nobody waits for the answer: the job runs to its end and is erased then.
    (void)ReleaseWorkspaceJob(jobId, false);
    return true;
}

void ApplicationSession::RefreshOBrowserCaptureDemand()
{
    Jobs::WorkspaceJobRequest request;
    request.kind = static_cast<std::uint32_t>(Jobs::WorkspaceJobKind::OBrowserCommand);
    request.subKind = kOBrowserCaptureDemandCommand;
    std::uint64_t jobId = 0;
    if (BeginWorkspaceJob(std::move(request), jobId, {}).Failed())
    {
        // The method returns nothing, so this log entry is its only sign of a refused job.
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Info, L"OBrowserCapture",
                                                     L"Capture demand refresh was not admitted.");
        return;
    }
    (void)ReleaseWorkspaceJob(jobId, false);
}

Core::CoreResult ApplicationSession::ProvideOBrowserRecordingConfiguration(Output::RecordingSessionConfig& config) const
{
    // The layout pointer below points into this snapshot, so the shared pointer must stay alive
    // until the last read of the layout.
    const std::shared_ptr<const Core::DomainSnapshot> domain =
        coreSession ? coreSession->AcquireDomainState() : std::shared_ptr<const Core::DomainSnapshot>{};
    const Core::LayoutRecord* layout = nullptr;
    if (domain)
    {
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
        layout = active == domain->layouts.end() ? nullptr : &*active;
    }
    // Covers a missing core session, a missing snapshot and no active layout alike. Past this
    // point coreSession is known to be set, which the preset lookup relies on.
    if (layout == nullptr)
    {
        return Core::Localization::Failure(Core::CoreErrorCode::NotFound, L"oBrowser.capture.layoutUnavailable");
    }
    Output::OutputRenderProfileState state;
    const Output::OutputResult resolved = Output::ResolveOutputRenderProfileStateFromPresetIds(
        coreSession->LayoutPresetOptions(), *layout, layout->video_preset_id, layout->audio_preset_id,
        layout->codec_profile_id, layout->video_color_profile_id, layout->resize_policy_id, true, state);
    if (resolved.Failed())
    {
        return Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument,
                                           L"oBrowser.capture.layoutRenderUnavailable");
    }
    // Replaces the resolved profile id with the default one, and must happen before the config is
    // moved out below.
    state.config.renderProfileId = Core::kDefaultRenderProfileId;
    // The caller's configuration is first touched here, after both failure returns, so a failed
    // call leaves it unchanged.
    config.layoutName = layout->name;
    config.feed.layoutId = layout->id;
    config.frameRateNumerator = state.frameRateNumerator;
    config.frameRateDenominator = state.frameRateDenominator;
    config.renderProfile = std::move(state.config);
    return {};
}

} // namespace Orvex::Native::Runtime
