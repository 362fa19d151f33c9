// The host's replay export: its arguments turned into one export request (folder mode,
// or catalog mode with a recording output profile) and run on the caller's thread.

#include "runtime/session/ApplicationSession.h"

#include "foundation/core/RandomIdentifier.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/output/OutputRenderProfileResolution.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayExport.h"
#include "runtime/replay/ReplayRecordingProfile.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/ApplicationSessionReplayExport.h"
#include "runtime/session/ApplicationSessionReplayPlaybackOutput.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{
namespace
{

// Turns the host's export arguments into a complete request and hands it to the replay buffer. The
// request starts from the catalog and from the size, rate and quality in the session's manifest; a
// named output profile then replaces the format, the render settings, the size and the rate. A
// non-empty collection id selects the mode in which the profile also decides the destination,
// while without one the caller's folder and file names are used. ExportReplay runs the request
// only when all of the preparation has succeeded.
constexpr std::uint64_t kMaximumExportEventIds = 1'000'000;
constexpr std::int32_t kRecordingProfileKind = 2;
constexpr auto kPlaylistScope = static_cast<std::uint32_t>(Replay::ReplayExportScope::Playlist);
constexpr auto kAllPlaylistsScope = static_cast<std::uint32_t>(Replay::ReplayExportScope::AllPlaylists);

RuntimeResult NotValid()
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ApplicationSession.d056bfcebf9a"));
}

// The two modes exclude each other's fields. With a collection id a profile is required, and the
// folder, the output names, overwriting and the timeout must be left empty or zero. Without one
// the session folder is required, and a saved session id is refused because it has meaning only
// within a collection.
bool ArgumentsValid(const ReplayExportArguments& a)
{
    if (!a.collectionId.empty())
    {
        if (!a.sessionFolder.empty() || !a.outputFile.empty() || !a.outputFolder.empty() || !a.outputName.empty() ||
            Core::TrimWhitespaceView(a.profileId).empty() || a.overwrite != 0 || a.finishTimeoutMs != 0)
        {
            return false;
        }
    }
    else if (a.sessionFolder.empty() || !a.savedSessionId.empty())
    {
        return false;
    }
    // Audio source 2 goes with channel choices 1 to 3, source 1 only with 1 and 2: source 2 with
    // choice 3 passes, source 1 with choice 3 does not. Switches must be exactly 0 or 1, so other
    // numbers are refused instead of being read as on.
    return a.reserved == 0 && a.includeAudio <= 1 && (a.audioSource == 1 || a.audioSource == 2) &&
           a.audioChannels >= 1 && a.audioChannels <= 3 && !(a.audioSource == 1 && a.audioChannels == 3) &&
           a.overwrite <= 1 && a.separateFiles <= 1 && a.scope >= 1 && a.scope <= 6;
}

} // namespace

RuntimeResult ApplicationSession::PrepareReplayExportRequest(const ReplayExportArguments& args,
                                                             Replay::ReplayExportRequest& out)
{
    // ExportReplay uses the buffer without a check of its own and relies on this one.
    if (!replayBuffer)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.65e03e2e268f"));
    }
    if (!ArgumentsValid(args))
    {
        return NotValid();
    }
    // `out` is reset and then filled step by step, so after a failure it is only partly filled and
    // must not be run.
    out = Replay::ReplayExportRequest{};
    out.scope = args.scope;
    out.sessionFolder = args.sessionFolder;
    out.outputFile = args.outputFile;
    out.outputFolder = args.outputFolder;
    out.exportName = args.outputName;
    out.eventId = args.eventId;
    out.clipId = args.clipId;
    out.playlistId = args.playlistId;
    out.playlistItemId = args.playlistItemId;
    out.tag = args.tagFilter;
    // Checked before the list is copied. Exactly 1,000,000 ids still pass.
    if (args.eventIdCount > kMaximumExportEventIds)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.cb18d9b92891e7e3"));
    }
    out.eventIds = args.eventIds;
    const std::wstring profileId(Core::TrimWhitespaceView(args.profileId));
    out.includeAudio = args.includeAudio == 1;
    out.audioSource = args.audioSource == 2 ? 2 : 1;
    out.audioChannels = args.audioChannels == 2 || args.audioChannels == 3 ? args.audioChannels : 1;
    out.overwrite = args.overwrite == 1;
    out.separateFiles = args.separateFiles == 1;
    out.finishTimeoutMilliseconds = args.finishTimeoutMs;

    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    std::wstring collectionId;
    // In collection mode the folder is empty, and the loader finds it from the saved session or
    // the recording folder. The last argument is false, so an export never creates a catalog.
    if (RuntimeResult loaded = LoadActiveReplayCatalog(core, out.sessionFolder, collectionId, out.catalog,
                                                       args.collectionId, args.savedSessionId, false);
        loaded.Failed())
    {
        return loaded;
    }
    // Replaces a folder that may have been empty with the one the loader settled on; the manifest
    // below is read from there.
    out.sessionFolder = out.catalog.session_directory;
    const Replay::ReplayManifestReadResult manifest =
        Replay::ReadReplayBufferManifest(out.sessionFolder / "session.oxrbmanifest");
    if (manifest.result.Failed())
    {
        return ReplayResultToRuntimeStatus(manifest.result);
    }
    const Replay::ReplayBufferManifest& recorded = manifest.manifest;
    // The size and rate are used for the render profile and the layout below, and a zero among
    // them would give no picture or no valid rate.
    if (recorded.width == 0 || recorded.height == 0 || recorded.fpsNumerator == 0 || recorded.fpsDenominator == 0)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.f96bf95e2026562b"));
    }
    out.width = recorded.width;
    out.height = recorded.height;
    out.fpsNumerator = recorded.fpsNumerator;
    out.fpsDenominator = recorded.fpsDenominator;
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    // A playlist written as one file runs the transitions its items name; files of one
    // item each have nothing to go between.
    if ((out.scope == kPlaylistScope || out.scope == kAllPlaylistsScope) && !out.separateFiles && workspace)
    {
        if (RuntimeResult resolved =
                ResolveReplayPlaylistItemTransitions(*workspace, out.catalog, out.playlistId, out.playlistItemTransitions);
            resolved.Failed())
        {
            return resolved;
        }
    }
    out.format = L"mkv";
    // The result without a profile: an mkv at the recorded size, rate and quality. It stands as it
    // is when no profile is named and is overwritten further down otherwise.
    out.renderProfile = Replay::ResolveReplayRecordedGpuProfile(
        Output::OutputRenderProfileConfig{}, recorded.width, recorded.height, recorded.fpsNumerator,
        recorded.fpsDenominator, recorded.settings.quality, false, false);
    if (profileId.empty())
    {
        return RuntimeOk();
    }

    const Core::OutputProfileRecord* profile = workspace ? Core::FindOutputProfileById(*workspace, profileId) : nullptr;
    // An unknown profile, one of another kind and one of another collection all give the same
    // answer. A missing workspace also ends here, so the code below may use it without a test.
    if (profile == nullptr || profile->kind != kRecordingProfileKind || profile->collection_id != collectionId)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.2302aaaadec5cf9c"));
    }
    // This layout exists only for the call and is not stored. It carries the recorded size and
    // rate, so a session of 1920 by 1080 at 60000/1001 has its profile resolved against those
    // numbers and not against a layout of the workspace.
    Core::LayoutRecord layout;
    layout.id = L"ReplayExport";
    layout.collection_id = collectionId;
    layout.name = L"Replay Export";
    layout.width = recorded.width;
    layout.height = recorded.height;
    layout.frame_rate_num = static_cast<std::int32_t>(recorded.fpsNumerator);
    layout.frame_rate_den = static_cast<std::int32_t>(recorded.fpsDenominator);
    Output::OutputRenderProfileState render;
    if (RuntimeResult resolved =
            ResolveOutputProfileRenderState(*workspace, layout, core->LayoutPresetOptions(), *profile, render);
        resolved.Failed())
    {
        // The code of the inner failure is kept, but its message is replaced by one for the
        // export.
        return MakeResult(resolved.code, UiMessage(L"native.190ec46fff524bf7"));
    }
    if (!profile->record_video)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.f664611b229b5962"));
    }
    const std::wstring format(Core::TrimWhitespaceView(profile->recording_format));
    out.format = format.empty() ? L"mkv" : format;
    out.renderProfile = render.config;
    // From here the profile's resolved size and rate count, which may differ from the recorded
    // ones set above.
    out.width = render.width;
    out.height = render.height;
    out.fpsNumerator = render.frameRateNumerator;
    out.fpsDenominator = render.frameRateDenominator;
    // The profile can only take audio away: a request without audio stays silent even when both
    // profile switches are on.
    out.includeAudio = out.includeAudio && profile->include_audio && profile->record_audio;
    if (args.collectionId.empty())
    {
        // Either side can allow overwriting here. In collection mode this line is not reached, and
        // since the arguments had to have overwriting off, it stays off.
        out.overwrite = out.overwrite || profile->overwrite_if_file_exists;
        return RuntimeOk();
    }
    out.outputFolder = std::filesystem::path(std::wstring(Core::TrimWhitespaceView(profile->output_folder)));
    // A relative folder such as exports/replay would depend on the process's current directory, so
    // it is refused, and so is an empty one.
    if (!out.outputFolder.has_root_directory())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"automation.replay.exportDestination"));
    }
    std::wstring name;
    // The caller could not give a name in this mode and existing files may not be overwritten, so
    // each export gets a random name to keep it apart from earlier ones in the profile's folder.
    if (!Core::Platform::TryCreateRandomIdentifier(L"ReplayExport", name))
    {
        return MakeResult(RuntimeCode::Failed,
                          UiMessage(L"automation.replay.exportRejected.ApplicationSession.PrepareReplayExportRequest"));
    }
    out.exportName = std::move(name);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::ExportReplay(const ReplayExportArguments& args, Replay::ReplayExportResult& out)
{
    Replay::ReplayExportRequest request;
    // When the preparation fails, `out` is left untouched; when the export itself fails, it holds
    // that export's result.
    if (RuntimeResult prepared = PrepareReplayExportRequest(args, request); prepared.Failed())
    {
        return prepared;
    }
    out = replayBuffer->ExportReplay(std::move(request));
    return out.result.Failed() ? ReplayResultToRuntimeStatus(out.result) : RuntimeOk();
}

} // namespace Orvex::Native::Runtime
