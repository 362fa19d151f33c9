// The application session's two replay recorders: their start-up stage and shutdown,
// their snapshots and stops, and the operator's marks on the replay recorder, which
// land in the active collection's catalog of the recording folder.

#include "runtime/session/ApplicationSession.h"

#include "foundation/text/Paths.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayMuxInputRecordings.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/ApplicationSessionReplayPlaybackSettings.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/StateFeedback.h"
#include "runtime/session/UiLocalization.h"

#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

// Both numbers are places in the session tables that AppendReplaySessionRows fills. The shutdown
// order serves two rows, told apart by their phase.
constexpr std::uint32_t kReplayStartupOrder = 14;
constexpr std::uint32_t kReplayShutdownOrder = 25;
constexpr std::wstring_view kReplayStartupFailed = L"Replay startup failed.";

// Turns a raw number from a caller into a known enumerator. Values outside 2 to 4 fall back to
// Automatic, so 3 gives Position while 0, 1 and 9 all give Automatic, and no unnamed value travels
// on into a mark request.
Replay::ReplayEventMarkRequest::TimeSource TimeSourceOf(std::uint32_t value) noexcept
{
    using Source = Replay::ReplayEventMarkRequest::TimeSource;
    switch (value)
    {
    case 2:
        return Source::Newest;
    case 3:
        return Source::Position;
    case 4:
        return Source::NewestAndSeek;
    default:
        return Source::Automatic;
    }
}

} // namespace

// StartReplayBuffers fills both members together as its last step, so a failed start-up leaves
// this false and no single recorder looks like a usable pair.
bool ApplicationSession::ReplayRecordersAvailable() const noexcept
{
    return replayBuffer != nullptr && instantReplayBuffer != nullptr;
}

// Looks at the replay recorder only, not the instant one. Without a recorder the state goes back
// as constructed, so callers read exists before they trust recorderState.
ReplayRunningBufferState ApplicationSession::ReplayBufferRunningState() const
{
    ReplayRunningBufferState state;
    if (replayBuffer)
    {
        state.exists = true;
        state.recorderState = replayBuffer->Snapshot().state;
    }
    return state;
}

RuntimeResult ApplicationSession::PushReplayMarkSettings(const ReplaySettingsState& saved)
{
    // Having no recorder counts as success: there is nothing to push to, and StartReplayBuffers
    // reads the saved settings itself when it creates one.
    if (!replayBuffer)
    {
        return RuntimeOk();
    }
    const Replay::ReplayResult pushed = ApplyReplayPlaybackSettingsChange(*replayBuffer, saved);
    return pushed.Failed() ? ReplayResultToRuntimeStatus(pushed) : RuntimeOk();
}

// Builds and starts both recorders in local pointers and moves them into the members only when
// everything has worked. Each failure stops what is already running, reports the Replay area as
// failed and returns with the members untouched.
void ApplicationSession::StartReplayBuffers(StartupContext& context)
{
    // Builds a fresh configuration for each recorder. The two differ only in playback, which the
    // replay recorder has and the instant one lacks.
    const auto sessionConfig = [this](bool enablePlayback)
    {
        Replay::ReplayBufferSessionConfig config;
        config.applicationRoot = Core::Paths::ToWideText(PayloadRoot());
        config.graphics = GraphicsSession();
        config.audioGraph = AudioGraph();
        config.enablePlayback = enablePlayback;
        // Recorder and playback channel changes reach the host's state feedback and the
        // trigger rules watching them through the pump (the recorder reports under its
        // own lock); recorder changes may also change which sources must run.
        config.recorderStateCallbackFactory = MakeReplayRecorderFeedbackFactory(stateFacts, SourceDemand());
        if (enablePlayback)
        {
            config.playbackStateCallbackFactory = MakeReplayPlaybackFeedbackFactory(stateFacts);
        }
        config.reportFeedbackFailure = []
        {
            Runtime::Ops::CrashDumpService::AppendDiagnosticEvent(
                L"Signal", L"Replay feedback could not be prepared. Refresh Signal.");
        };
        Output::OutputCoordinator* coordinator = OutputCoordinator();
        // Without a coordinator the recovery block keeps its defaults and no media location is
        // installed, but the recordings factory below is still made.
        if (coordinator != nullptr)
        {
            const Output::OutputDependencySnapshot dependencies = coordinator->DependencySnapshot();
            config.recovery.available = true;
            // The flag alone is not enough: a found FFmpeg with an empty path counts as
            // unavailable. These recovery values are fixed at start-up, unlike the callbacks,
            // which ask the coordinator again at each call.
            config.recovery.ffmpegAvailable = dependencies.ffmpegAvailable && !dependencies.ffmpegPath.empty();
            config.recovery.ffmpegFolder = dependencies.ffmpegPath;
            // Playback decodes with the FFmpeg the coordinator finds when it is asked.
            config.mediaRuntimeLocation = [coordinator]() -> std::optional<std::filesystem::path>
            { return coordinator->DependencySnapshot().ffmpegPath; };
        }
        // The input recordings write through the output layer's mux sessions with the
        // FFmpeg the coordinator found; the recorders stop before the coordinator goes.
        Replay::ReplayMuxRecordingsConfig recordings;
        recordings.graphics = GraphicsSession();
        recordings.audioGraph = AudioGraph();
        recordings.dependencies = [coordinator]() -> std::optional<Output::OutputDependencySnapshot>
        {
            // The null test sits inside the callback because it is installed with or without a
            // coordinator; with none, the recordings get nullopt for their dependencies.
            if (coordinator == nullptr)
            {
                return std::nullopt;
            }
            return coordinator->DependencySnapshot();
        };
        config.recordings = Replay::MakeReplayMuxInputRecordingsFactory(std::move(recordings));
        return config;
    };
    auto main = std::make_shared<Replay::ReplayBufferSession>();
    if (main->Start(sessionConfig(true)).Failed())
    {
        context.Fail(StartupArea::Replay, std::wstring(kReplayStartupFailed));
        return;
    }
    auto instant = std::make_shared<Replay::ReplayBufferSession>();
    if (instant->Start(sessionConfig(false)).Failed())
    {
        // The replay recorder is already running but held only by this local pointer, so
        // StopReplayBuffers could not reach it. It has to be stopped here.
        main->Stop();
        context.Fail(StartupArea::Replay, std::wstring(kReplayStartupFailed));
        return;
    }
    // The saved playback settings reach the replay recorder before anything plays; a
    // first run keeps the defaults.
    ReplaySettingsState settings;
    // Starts as success so that a first run, which skips the copy, passes the test below with
    // default settings. Only a core that reports its initial setup as pending skips it; with no
    // core at all CopyReplaySettings still runs and its result decides.
    RuntimeResult copied = RuntimeOk();
    if (Core::CoreSession* core = CoreSession(); core == nullptr || !core->IsInitialSetupPending())
    {
        copied = CopyReplaySettings(settings);
    }
    // A failed copy ends the test before the settings are applied. Only the replay recorder
    // receives them, since the instant one was started without playback.
    if (copied.code != RuntimeCode::Success || ApplyReplayPlaybackStartupSettings(*main, settings).Failed())
    {
        instant->Stop();
        main->Stop();
        context.Fail(StartupArea::Replay, std::wstring(kReplayStartupFailed));
        return;
    }
    replayBuffer = std::move(main);
    instantReplayBuffer = std::move(instant);
}

// May run more than once, from the stage's reset and from both shutdown rows. The first call
// empties the members, so later ones find no recorder to stop.
void ApplicationSession::StopReplayBuffers() noexcept
{
    // The export job and the output worker read the replay recorder; they go first.
    StopReplayExportJobNoThrow();
    StopReplayOutputLifecycleWorkerNoThrow();
    std::shared_ptr<Replay::ReplayBufferSession> main;
    std::shared_ptr<Replay::ReplayBufferSession> instant;
    {
        // Taking the lock waits for a stop or mark already in progress. It covers only the moves:
        // the recorders stop after it is released, and calls that take the lock meanwhile find
        // null members and return Failed instead of waiting.
        std::lock_guard replayLock(replayMutex);
        main = std::move(replayBuffer);
        instant = std::move(instantReplayBuffer);
    }
    // The instant recorder stops first, the reverse of the start order.
    if (instant)
    {
        instant->Stop();
    }
    if (main)
    {
        main->Stop();
    }
}

// Adds one start-up stage and two shutdown rows. The stage's reset and both rows lead to
// StopReplayBuffers, so there is one teardown path to maintain.
void AppendReplaySessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kReplayStartupOrder;
    stage.name = L"Replay buffers";
    // StartReplayBuffers draws on each of these: saved settings from the core, the graphics
    // session, the audio graph and the output coordinator.
    stage.requiredAreas = {StartupArea::Core, StartupArea::Graphics, StartupArea::Audio, StartupArea::Output};
    stage.area = StartupArea::Replay;
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = std::wstring(kReplayStartupFailed);
    stage.run = [](StartupContext& context) { context.Session().StartReplayBuffers(context); };
    stage.reset = [](ApplicationSession& session) { session.StopReplayBuffers(); };
    tables.startup.push_back(std::move(stage));

    ShutdownStep stop;
    stop.order = kReplayShutdownOrder;
    stop.name = L"Replay buffers";
    stop.phase = ShutdownPhase::AfterDrain;
    stop.run = [](ApplicationSession& session) { session.StopReplayBuffers(); };
    // Copied rather than moved, because the same step is changed to the Release phase and added
    // again below.
    tables.shutdown.push_back(stop);
    // The recorders hold the graphics and audio sessions, which go with the session's
    // later members: a destroy whose drain failed must not leave them running either.
    stop.phase = ShutdownPhase::Release;
    tables.shutdown.push_back(std::move(stop));
}

// Any kind other than the instant one selects the replay recorder, so an unknown number is
// answered rather than refused.
Replay::ReplayBufferSnapshot ApplicationSession::ReplayBufferSnapshot(std::uint32_t recorderKind) const
{
    const bool instant = recorderKind == Replay::kInstantReplayKind;
    const std::shared_ptr<Replay::ReplayBufferSession>& recorder = instant ? instantReplayBuffer : replayBuffer;
    Replay::ReplayBufferSnapshot snapshot;
    if (recorder)
    {
        snapshot = recorder->Snapshot();
    }
    else
    {
        // A missing recorder is reported as a stopped one, which spares callers a separate case
        // for it.
        snapshot.state = Replay::kReplayRecorderStopped;
    }
    // Set last, over whatever the recorder filled in, so the answer names the selected recorder
    // even when none exists.
    snapshot.kind = instant ? Replay::kInstantReplayKind : Replay::kReplayBufferKind;
    return snapshot;
}

// Stops the recorder's current buffer and leaves the recorder itself in place. The lock is held
// while StopBuffer runs, so marks and StopReplayBuffers wait for it.
RuntimeResult ApplicationSession::StopReplayBuffer(std::uint32_t recorderKind, std::wstring_view bufferId,
                                                   std::uint32_t timeoutMilliseconds)
{
    const std::lock_guard replayLock(replayMutex);
    const std::shared_ptr<Replay::ReplayBufferSession>& recorder =
        recorderKind == Replay::kInstantReplayKind ? instantReplayBuffer : replayBuffer;
    if (!recorder)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.c4b4f51d0423"));
    }
    // An empty id means whichever buffer is current. A given id must match it, so a late request
    // for buffer A cannot stop buffer B that has since replaced it.
    if (!bufferId.empty() && bufferId != recorder->Snapshot().bufferId)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.7a2cea34a543"));
    }
    const Replay::ReplayResult stopped = recorder->StopBuffer(timeoutMilliseconds);
    return stopped.Failed() ? ReplayResultToRuntimeStatus(stopped) : RuntimeOk();
}

// A short form of MarkReplayEvent for In marks: it builds the request from plain values and
// returns the status alone.
RuntimeResult ApplicationSession::MarkReplayIn(std::uint32_t recorderKind, std::wstring_view bufferId,
                                               std::uint32_t eventListNumber, std::uint32_t timeSource)
{
    const std::lock_guard replayLock(replayMutex);
    if (!replayBuffer)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.5fcf454cd60f"));
    }
    // Marks belong to the replay recorder, so the instant kind is refused. The missing recorder is
    // tested first and gives Failed whatever the kind.
    if (recorderKind != Replay::kReplayBufferKind)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.f0179ef2713147f4"));
    }
    Replay::ReplayEventMarkRequest request;
    request.buffer_id = std::wstring(bufferId);
    request.event_list_number = eventListNumber;
    request.kind = Replay::ReplayEventMarkKind::In;
    request.time_source = TimeSourceOf(timeSource);
    Replay::ReplayEventMarkResult discarded;
    return CommitReplayEventMark(std::move(request), discarded);
}

RuntimeResult ApplicationSession::MarkReplayEvent(std::uint32_t recorderKind, Replay::ReplayEventMarkRequest request,
                                                  Replay::ReplayEventMarkResult& result)
{
    // Cleared before the first return, so a refused call cannot leave an earlier mark's data with
    // the caller.
    result = {};
    const std::lock_guard replayLock(replayMutex);
    if (!replayBuffer)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.5ded1924565f"));
    }
    if (recorderKind != Replay::kReplayBufferKind)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ApplicationSession.a46169c45285"));
    }
    // The field arrives as an enumeration but may hold any number. Passing it through TimeSourceOf
    // applies the same fallback as MarkReplayIn, so a raw 7 becomes Automatic.
    request.time_source = TimeSourceOf(static_cast<std::uint32_t>(request.time_source));
    return CommitReplayEventMark(std::move(request), result);
}

// Both callers hold replayMutex, which this method relies on and does not take itself. It then
// takes replayCatalogMutex, so code needing both must lock them in that order.
RuntimeResult ApplicationSession::CommitReplayEventMark(Replay::ReplayEventMarkRequest request,
                                                        Replay::ReplayEventMarkResult& result)
{
    result = {};
    if (!replayBuffer)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.5ded1924565f"));
    }
    // The position is captured before the settings and catalog are read, so the time spent on them
    // does not shift the mark. The same request goes on to MarkEvent.
    if (const Replay::ReplayResult captured = replayBuffer->CaptureEventMarkPosition(request); captured.Failed())
    {
        return ReplayResultToRuntimeStatus(captured);
    }
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // A recorder without a session folder has no recording for the mark to belong to.
    if (replayBuffer->Snapshot().sessionFolder.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.e3c1b2188b6d7461"));
    }
    ReplaySettingsState settings;
    if (RuntimeResult copied = CopyReplaySettings(settings); copied.code != RuntimeCode::Success)
    {
        return copied;
    }
    // Trimming makes a folder setting of spaces alone count as empty, which the next test refuses.
    const std::filesystem::path folder(std::wstring(Core::Text::TrimWideSpace(settings.recording_folder)));
    if (folder.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.92f2cac361ee585d"));
    }
    // Held from the load to the save, so another holder of this lock cannot change the catalog in
    // between and have its edit overwritten.
    const std::lock_guard catalogLock(replayCatalogMutex);
    std::wstring collection;
    Replay::ReplayCatalogSnapshot catalog;
    if (RuntimeResult loaded = LoadActiveReplayCatalog(core, folder, collection, catalog, {}, {}, true);
        loaded.code != RuntimeCode::Success)
    {
        return loaded;
    }
    // MarkEvent takes over the loaded catalog and hands the changed one back in the result. If it
    // fails, nothing is saved.
    result = replayBuffer->MarkEvent(std::move(request), std::move(catalog));
    if (result.result.Failed())
    {
        return ReplayResultToRuntimeStatus(result.result);
    }
    // The result is already filled when the save runs, so only the returned status tells whether
    // the mark was stored.
    return SaveReplayCatalogSnapshot(*core, collection, result.catalog);
}

} // namespace Orvex::Native::Runtime
