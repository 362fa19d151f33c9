// The one-button instant replay: the last seconds of the instant replay buffer cut into
// a file named after the layout, then played on channel A on program.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/output/OutputRenderProfileResolution.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayEventMarking.h"
#include "runtime/replay/ReplayExport.h"
#include "runtime/replay/ReplayInstantSave.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/session/ApplicationSessionReplayExport.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/ApplicationSessionReplayStart.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

// Turns the running instant replay buffer into a finished file and puts the same moment on air,
// within one blocking call. It checks the request, the layout, the settings and the buffer, marks
// the last seconds as an event, and waits until the recording can be read up to the event's end.
// The marked catalog then feeds both the export and playback. Marking and waiting go through
// `instantReplayBuffer`, while exporting and playing go through `replayBuffer`, so both sessions
// are needed.
constexpr std::wstring_view kInstantReplayBufferId = L"__orvex_instant_replay";
constexpr std::uint32_t kDefaultFinishTimeoutMs = 120'000;
// The two buffer states in which a save is accepted, compared with the plain number in the
// buffer's snapshot.
constexpr std::uint32_t kBufferStarting = 2;
constexpr std::uint32_t kBufferRecording = 3;

RuntimeResult Refused(RuntimeCode code, std::wstring message)
{
    return MakeResult(code, std::move(message), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

RuntimeResult RefusedKey(RuntimeCode code, std::wstring_view key)
{
    return Refused(code, UiMessage(key));
}

// The three folder failures read alike to the host.
RuntimeResult FolderRefused(std::wstring_view key)
{
    return RefusedKey(RuntimeCode::InvalidArgument, key);
}

// The result points into `catalog` and is valid only while that catalog lives unchanged; null when
// no event has the id.
const Replay::ReplayEventSnapshot* FindEvent(const Replay::ReplayCatalogSnapshot& catalog, std::wstring_view id)
{
    const auto found = std::find_if(catalog.events.begin(), catalog.events.end(),
                                    [&](const Replay::ReplayEventSnapshot& event) { return event.event_id == id; });
    return found == catalog.events.end() ? nullptr : &*found;
}

} // namespace

// Steps run in a fixed order, and the first failure ends the save. A failure after the export
// leaves the written file in place and its result in `out`, so an error returned here does not
// mean that no file exists.
RuntimeResult ApplicationSession::SaveInstantReplayBuffer(const InstantReplaySaveArguments& args,
                                                          Replay::ReplayExportResult& out)
{
    // Cleared first, so an early refusal does not leave the result of a previous save with the
    // caller.
    out = Replay::ReplayExportResult{};
    if (!replayBuffer)
    {
        return RefusedKey(RuntimeCode::Failed, L"native.ApplicationSession.8c38e8ddd90a");
    }
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return Refused(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (args.layoutId.empty() || args.reserved != 0)
    {
        return RefusedKey(RuntimeCode::InvalidArgument, L"native.37e1809bdf01a179");
    }
    // An id made only of spaces passes the check above and is caught after trimming.
    const std::wstring layoutId(Core::TrimWhitespaceView(args.layoutId));
    if (layoutId.empty())
    {
        return RefusedKey(RuntimeCode::InvalidArgument, L"native.ApplicationSession.d5d8e7a0d633");
    }
    // `layout` points into this snapshot. Holding the shared pointer until the function returns
    // keeps the layout valid even if the workspace changes during the wait or the export.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    const Core::LayoutRecord* layout = workspace ? Core::FindLayoutById(*workspace, layoutId) : nullptr;
    if (layout == nullptr)
    {
        return RefusedKey(RuntimeCode::NotFound, L"native.f084bb87ecaa7f05");
    }
    ReplaySettingsState settings;
    if (RuntimeResult copied = CopyReplaySettings(settings); copied.Failed())
    {
        return RefusedKey(copied.code, L"native.2272bf2fd7470609");
    }
    if (!settings.instant_replay_enabled)
    {
        return RefusedKey(RuntimeCode::InvalidArgument, L"native.a96c0834670368df");
    }
    // Taken once, so the id, state and session folder checked and used below belong to the same
    // moment. Without a buffer it stays empty and the next check refuses.
    const Replay::ReplayBufferSnapshot instant =
        instantReplayBuffer ? instantReplayBuffer->Snapshot() : Replay::ReplayBufferSnapshot{};
    if (!instantReplayBuffer || instant.bufferId != kInstantReplayBufferId ||
        (instant.state != kBufferStarting && instant.state != kBufferRecording))
    {
        return Refused(RuntimeCode::InvalidArgument, L"Start Replay Buffer before saving Instant Replay.");
    }
    if (instant.sessionFolder.empty())
    {
        return RefusedKey(RuntimeCode::InvalidArgument, L"native.3798187e7372923e");
    }

    std::filesystem::path folder(settings.instant_replay_output_folder);
    // Must come before the path is made absolute, which would resolve a relative folder against
    // the process's current directory. On Windows `Replays` and `C:Replays` are refused, while
    // `\Replays` passes and gets its drive below; an empty setting is refused too.
    if (!folder.has_root_directory())
    {
        return FolderRefused(L"native.8c68d8072a587405.ApplicationSession.context1");
    }
    std::error_code error;
    folder = std::filesystem::absolute(folder, error);
    if (error)
    {
        return FolderRefused(L"native.8c68d8072a587405.ApplicationSession.context2");
    }
    std::filesystem::create_directories(folder, error);
    // The second test also refuses a path at which something other than a folder exists.
    if (error || !std::filesystem::is_directory(folder, error))
    {
        return FolderRefused(L"native.ApplicationSession.d673e1a0a7d1");
    }
    // The one stem names the event, the export and the file; a layout without a name lends its id
    // instead.
    const std::wstring stem =
        Replay::SanitizeInstantReplayExportFileName(layout->name.empty() ? layout->id : layout->name);

    Replay::ReplayEventMarkRequest mark;
    mark.buffer_id = std::wstring(kInstantReplayBufferId);
    mark.name = stem;
    mark.tag = L"Instant Replay";
    mark.event_list_number = 1;
    mark.duration_seconds =
        static_cast<std::uint32_t>(Replay::InstantReplayMarkSeconds(settings.instant_replay_maximum_seconds));
    mark.kind = Replay::ReplayEventMarkKind::Whole;
    mark.time_source = Replay::ReplayEventMarkRequest::TimeSource::Automatic;
    // The mark goes into a fresh default catalog for the buffer's session folder, not into the
    // collection's catalog. `marked.catalog` is therefore the one that knows this event, and the
    // export and playback below must use it.
    Replay::ReplayEventMarkResult marked = instantReplayBuffer->MarkEvent(
        mark, Replay::CreateDefaultReplayCatalog(instant.sessionFolder, std::wstring(kInstantReplayBufferId)));
    if (marked.result.Failed())
    {
        return ReplayResultToRuntimeStatus(marked.result);
    }

    // The export has no output of its own to copy from, so its profile, size and frame rate are
    // resolved for the layout itself.
    Graphics::DisplayFeedDescriptor feed;
    feed.kind = 2;
    feed.layoutId = layout->id;
    Output::OutputRenderProfileState render;
    if (RuntimeResult resolved =
            ResolveReplayRecordingRenderState(*workspace, core->LayoutPresetOptions(), settings, feed, false, render);
        resolved.Failed())
    {
        return RefusedKey(resolved.code, L"native.5e5c904007e43b5f");
    }

    // The time counts twice: once for the whole wait below and again for finishing the file. With
    // 0 from the host, the wait may take up to 120 seconds and the export still receives the full
    // 120000 milliseconds.
    const std::uint32_t finishTimeoutMs = args.finishTimeoutMs == 0 ? kDefaultFinishTimeoutMs : args.finishTimeoutMs;
    // The newest fragment of the recording closes only at its next key frame: the cut
    // waits until the out point is readable, so its last frames are not the last
    // readable one repeated.
    if (const Replay::ReplayEventSnapshot* event = FindEvent(marked.catalog, marked.event_id))
    {
        // One deadline for all clips, not one per clip: with 120000 ms allowed and 3000 ms spent
        // on the first clip, the second has about 117000 ms left.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(finishTimeoutMs);
        for (const Replay::ReplayClipSnapshot& clip : event->clips)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // The out point is exclusive, so the wait asks for the nanosecond before it:
            // 4999999999 for an out point of 5000000000. Raising the remaining time to at least 0
            // matters because a negative value, say -5, would turn into 4294967291 ms as an
            // unsigned number.
            const Replay::ReplayResult readable = instantReplayBuffer->WaitUntilReadableThrough(
                clip.out_timestamp_ns - 1, clip.input_slot,
                static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0)));
            if (readable.Failed())
            {
                return ReplayResultToRuntimeStatus(readable);
            }
        }
    }

    Replay::ReplayExportRequest request;
    request.scope = static_cast<std::uint32_t>(Replay::ReplayExportScope::Event);
    request.sessionFolder = instant.sessionFolder;
    // Copied rather than moved, because the playback load below needs the same catalog.
    request.catalog = marked.catalog;
    // With the stem `Main` the file is `Main.mkv` in the output folder. Since `overwrite` is set
    // below, the next save of the same layout replaces it.
    request.outputFile = folder / (stem + L".mkv");
    request.exportName = stem;
    request.format = L"mkv";
    request.renderProfile = render.config;
    request.width = render.width;
    request.height = render.height;
    request.fpsNumerator = render.frameRateNumerator;
    request.fpsDenominator = render.frameRateDenominator;
    request.eventId = marked.event_id;
    request.includeAudio = true;
    request.overwrite = true;
    request.finishTimeoutMilliseconds = finishTimeoutMs;
    out = replayBuffer->ExportReplay(std::move(request));
    if (out.result.Failed())
    {
        return ReplayResultToRuntimeStatus(out.result);
    }

    // Playback reads the event from the buffer's session folder, not from the exported file.
    Replay::ReplayPlaybackLoadRequest load;
    load.channel = Replay::ReplayChannelId::A;
    load.session_directory = instant.sessionFolder;
    load.catalog = marked.catalog;
    load.event_id = marked.event_id;
    // The channel is loaded before it is pushed to program and started, so that program receives
    // the new event and not what the channel held before.
    if (Replay::ReplayResult loaded = replayBuffer->LoadPlaybackChannel(std::move(load)); loaded.Failed())
    {
        return ReplayResultToRuntimeStatus(loaded);
    }
    if (RuntimeResult pushed = PushReplayPlaybackChannelToProgram(1); pushed.Failed())
    {
        return pushed;
    }
    // Asks for forward playback at 100 percent, with audio and without a loop. The outcome of this
    // request is the outcome of the whole save.
    Replay::ReplayPlaybackChannelControlRequest play;
    play.channel = Replay::ReplayChannelId::A;
    play.value = 0;
    play.speed_percent = 100;
    play.restart_queue = true;
    play.loop_enabled = false;
    play.reverse = false;
    play.audio_enabled = true;
    return PlayReplayPlaybackChannel(play);
}

} // namespace Orvex::Native::Runtime
