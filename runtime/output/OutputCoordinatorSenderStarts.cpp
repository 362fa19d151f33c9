// Starting the configured NDI, OMT and DeckLink senders and external monitors: the same admission as every
// output, the session's own audio routing, and a rollback that leaves the entry Failed
// with the reason, or discards a session that started while the coordinator stopped.
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/output/DeckLinkSenderSession.h"
#include "runtime/output/ExternalMonitorSession.h"
#include "runtime/output/MuxDestinationOptions.h"
#include "runtime/output/NdiSenderSession.h"
#include "runtime/output/OmtSenderSession.h"
#include "runtime/output/OutputAudioRouteReaders.h"
#include "runtime/output/OutputAudioRouter.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputDisplayFeed.h"
#include "runtime/output/OutputSenderCallbacks.h"
#include "runtime/output/OutputText.h"

#include <stdexcept>
#include <string_view>

namespace Orvex::Native::Output
{

// The result keys of one sender kind's start.
struct Detail::SenderStartKeys
{
    // Filled by position in the tables below. All members after the kind have the same type, so a
    // key in the wrong place compiles and only shows up as a wrong message.
    OutputDestinationKind kind;
    std::wstring_view gateClosed;
    std::wstring_view notStarted;
    std::wstring_view blankId;
    std::wstring_view notFound;
    // AdmitSenderStartLocked picks between this key and the next through requireKind: this one
    // when the caller insists on the kind, the next when it does not.
    std::wstring_view otherKindRequired;
    std::wstring_view otherKindTried;
    std::wstring_view alreadyOwned;
    std::wstring_view activeOrStopping;
    std::wstring_view noAudioGraph;
    std::wstring_view audioException;
    std::wstring_view audioUnknownException;
    std::wstring_view overtakenByStop;
    // Read only where FillSenderStart is called, that is for NDI and OMT, so the DeckLink and
    // monitor tables leave it empty.
    std::wstring_view renderUnavailable;
};

namespace
{

using namespace std::chrono_literals;

// A session that started while the coordinator went away is stopped within this.
constexpr auto AbandonedStartStopTimeout = 5000ms;

// The tables are constants made of string literals, so references to them and the views inside
// them stay valid for as long as a session may need them.
constexpr Detail::SenderStartKeys NdiKeys{
    OutputDestinationKind::Ndi,
    L"native.OutputCoordinator.1b86cfe8fdd6",
    L"native.OutputCoordinator.e4bdc5af55fd",
    L"native.OutputCoordinator.3c6cab624ded",
    L"native.OutputCoordinator.a838d8077072",
    L"native.0271b506578c3553",
    L"native.cb576a81205c1d87",
    L"native.ad123680db779e2d",
    L"native.OutputCoordinator.5519b1bafcf8",
    L"native.ff3a2591d7e1ce5e",
    L"native.a27c1cdb52ffaacf",
    L"native.OutputCoordinator.43160bc8052e",
    L"native.OutputCoordinator.d0ad341b173d",
    L"native.NdiSender.RenderUnavailable",
};

constexpr Detail::SenderStartKeys OmtKeys{
    OutputDestinationKind::Omt,
    L"native.OutputCoordinator.1adde985127d",
    L"native.OutputCoordinator.001a7b97bd70",
    L"native.OutputCoordinator.51c6c18ae2b3",
    L"native.OutputCoordinator.a45043a3835b",
    L"native.74e978a8fc13bbf6",
    L"native.9bf5277f7f2a761f",
    L"native.d044cb68ca9bddb2",
    L"native.OutputCoordinator.a898167dc784",
    L"native.f1abe6dbc10c9a56",
    L"native.dfced3dbd377562c",
    L"native.OutputCoordinator.e5e15f92432c",
    L"native.OutputCoordinator.a93f86e70bb3",
    L"native.OmtSender.RenderUnavailable",
};

constexpr Detail::SenderStartKeys DeckLinkKeys{
    OutputDestinationKind::DeckLink,
    L"native.OutputCoordinator.92716ef7f15d",
    L"native.OutputCoordinator.b5ff4d85b583",
    L"native.OutputCoordinator.469a003e54c7",
    L"native.OutputCoordinator.daf0b6945c93",
    L"native.5821041ec90e307a",
    L"native.OutputCoordinator.cb366e324343",
    L"native.17c623c6b73616cd",
    L"native.OutputCoordinator.7760851b1aac",
    L"native.d54eaefc0d58dfb6",
    L"native.6d28e929b84cc549",
    L"native.55b3953ac5a3f106",
    L"native.OutputCoordinator.6cd375202bdc",
    {},
};

constexpr Detail::SenderStartKeys MonitorKeys{
    OutputDestinationKind::ExternalMonitor,
    L"native.OutputCoordinator.1f99c14272a5",
    L"native.OutputCoordinator.c8b70685f7da",
    L"native.OutputCoordinator.f68d8a77cfc7",
    L"native.OutputCoordinator.183bac5c15e1",
    L"native.de062a4f8775011e",
    L"native.c5336752e24c3e6a",
    L"native.6d75d80e5b9bd216",
    L"native.56450d42dbbc4ccf",
    L"native.d5148e7766492100",
    L"native.3a8405c0ba56450f",
    L"native.OutputCoordinator.b3ad054cf0f4",
    L"native.18d558d8349a25e1",
    {},
};

// The display kind a monitor window is attached as, from what its output shows: the
// preview, a source's provider preview, a source feed, else the program.
std::uint32_t MonitorDisplayKind(std::uint32_t feedKind) noexcept
{
    // Feed kinds and display kinds are numbered differently, so a feed kind must not be passed on
    // as it is: feed kind 2 becomes display kind 1, while display kind 2 is what every feed kind
    // not listed gets.
    switch (feedKind)
    {
    case 2:
        return 1;
    case 8:
        return 8;
    case 9:
        return 11;
    default:
        return 2;
    }
}

// Sets the state together with both forms of the reason, the text and its message id, so they
// never describe different failures. settledState is not touched; the starts set it themselves
// when a session's Start has failed.
void MarkFailed(OutputSessionSnapshot& entry, const OutputResult& failure)
{
    entry.state = OutputSessionState::Failed;
    entry.errorMessage = failure.message;
    entry.errorMessageId = failure.localizationKey;
}

// What both network senders are started with.
template <typename StartConfig>
void FillSenderStart(StartConfig& start, const OutputSessionSnapshot& copy, const OutputStateCallback& observer,
                     std::function<OutputVideoFrameCapture(std::vector<std::byte>&)> capture,
                     Graphics::GraphicsSession* graphics, std::wstring_view renderUnavailable,
                     const std::shared_ptr<OutputAudioRouter>& router)
{
    // StartConfig can be any type with these members, which lets NDI and OMT share this code; each
    // caller then adds its own library paths. The graphics pointer is handed on without ownership.
    start.snapshot = copy;
    start.stateObserver = observer;
    start.captureVideoFrame = std::move(capture);
    start.waitForPublishedFrame = MakeOutputFrameWait(graphics, renderUnavailable);
    start.acquireGpuContext = MakeOutputGpuContextSource(graphics);
    // A silent output gets no route key and keeps the default audio format. With sound, session
    // "cam1" gets the key "output:cam1".
    if (copy.audioEnabled)
    {
        start.audioRouteKey = L"output:" + copy.sessionId;
        if (router)
        {
            start.audioFormat = router->OutputFormat();
        }
    }
    // The reader is made from the shared pointer itself, so the session can keep the router alive
    // after the start method drops its own reference. For a silent output that pointer is null.
    start.readAudioBlock = MakeOutputRouterAudioReader(router);
}

// The audio router a sender start hands its session when the output carries sound, or
// the failure that rolls the start back.
OutputResult BuildSenderAudioRouter(Audio::AudioGraphSession* audioGraph, const OutputSessionSnapshot& copy,
                                    const Detail::SenderStartKeys& keys, const std::wstring& sessionId,
                                    std::shared_ptr<OutputAudioRouter>& router)
{
    // No sound means no router: the result is not a failure and the pointer stays null, which
    // later code tests before asking for a format.
    if (!copy.audioEnabled)
    {
        return {};
    }
    // An output with sound cannot start without the audio graph, so this is a failure and not a
    // silent start.
    if (audioGraph == nullptr)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.noAudioGraph, sessionId);
    }
    // Exceptions stop here and become a Failed result, so the caller can take its rollback path.
    // An escaping one would leave the session's entry standing at Starting.
    std::wstring_view failureKey;
    try
    {
        std::vector<OutputAudioRouteReader> readers;
        RegisterOutputAudioRouteReaders(audioGraph, copy, readers);
        // The caller's pointer is assigned only once construction has succeeded, so after an
        // exception it is still null.
        router = std::make_shared<OutputAudioRouter>(copy.audioDeliveryMode, readers);
    }
    catch (const std::exception&)
    {
        failureKey = keys.audioException;
    }
    catch (...)
    {
        failureKey = keys.audioUnknownException;
    }
    if (!failureKey.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::Failed, failureKey, sessionId);
    }
    return {};
}

} // namespace

// The gate before every start in this file. The caller must hold mutex_ and keep it until it has
// marked the entry Starting, or a second start of the same session could pass in between.
OutputResult OutputCoordinator::AdmitSenderStartLocked(const std::wstring& sessionId,
                                                       const Detail::SenderStartKeys& keys, bool requireKind)
{
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.notStarted);
    }
    if (IsBlank(sessionId))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, keys.blankId);
    }
    const auto entry = sessionTable_.find(sessionId);
    if (entry == sessionTable_.end())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::NotFound, keys.notFound, sessionId);
    }
    // The same mismatch gives two different errors: InvalidArgument when the caller asked for this
    // kind in particular, InvalidState when it was only trying the kind.
    if (entry->second.kind != keys.kind)
    {
        return requireKind ? MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, keys.otherKindRequired, sessionId)
                           : MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.otherKindTried, sessionId);
    }
    // Ownership is tested apart from the recorded state: a session still held in the map blocks a
    // new start even if its entry no longer reads as active. Starting anyway would replace the
    // held session.
    if (senderSessions_.contains(sessionId))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.alreadyOwned, sessionId);
    }
    // A stop still in progress also blocks the start, since the old session may not have let go of
    // what it uses.
    if (pendingStops_.contains(sessionId) || IsActiveOutputSessionState(entry->second.state))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.activeOrStopping, sessionId);
    }
    // Resource limits come last, so they are weighed only for an entry that could otherwise start.
    return ValidateResourceAdmissionLocked(entry->second);
}

// NDI and OMT starts differ in their key table alone; the kind stored in that table selects the
// branches in StartNetworkSender.
OutputResult OutputCoordinator::StartNdiSessionInternal(const std::wstring& sessionId, bool requireNdiKind)
{
    return StartNetworkSender(sessionId, NdiKeys, requireNdiKind);
}

OutputResult OutputCoordinator::StartOmtSessionInternal(const std::wstring& sessionId, bool requireOmtKind)
{
    return StartNetworkSender(sessionId, OmtKeys, requireOmtKind);
}

// Runs in three steps: admit and copy under the lock, build and start the session without it, then
// publish the outcome under the lock again. DeckLink comes through here as well, after its own
// availability check.
OutputResult OutputCoordinator::StartNetworkSender(const std::wstring& sessionId, const Detail::SenderStartKeys& keys,
                                                   bool requireKind)
{
    ReapTerminalSessions();
    // The token is held until the method returns, and its cancellation callback is asked again
    // before anything is written back. If the gate gives none, the start ends before any entry is
    // touched.
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.gateClosed, sessionId);
    }
    const std::function<bool()> cancelled = token->CancellationCallback();

    // Everything the unlocked middle part needs is copied into these locals first, because the
    // table and the configuration may only be read under mutex_.
    OutputSessionSnapshot copy;
    std::filesystem::path payloadRoot;
    std::filesystem::path ffmpegTools;
    std::filesystem::path pipeRoot;
    std::vector<std::wstring> extraArguments;
    Graphics::GraphicsSession* graphics = nullptr;
    Audio::AudioGraphSession* audioGraph = nullptr;
    std::function<OutputStateCallback()> stateCallbackFactory;
    {
        const std::lock_guard lock(mutex_);
        if (OutputResult admitted = AdmitSenderStartLocked(sessionId, keys, requireKind); admitted.Failed())
        {
            return admitted;
        }
        // The session works from a copy set to Configured, whatever an earlier run left there,
        // while the table entry goes to Starting. From here on each failure has to go through
        // rollback or the final write, or the entry would stay at Starting.
        OutputSessionSnapshot& entry = sessionTable_[sessionId];
        copy = entry;
        copy.state = OutputSessionState::Configured;
        entry.state = OutputSessionState::Starting;
        payloadRoot = config_.runtimePayloadRoot;
        ffmpegTools = dependencies_.ffmpegPath;
        pipeRoot = config_.applicationDataRoot;
        // Only DeckLink configurations store extra arguments. Using find keeps the lookup from
        // adding an empty entry for the other kinds.
        if (const auto extra = deckLinkExtraArguments_.find(sessionId); extra != deckLinkExtraArguments_.end())
        {
            extraArguments = extra->second;
        }
        graphics = config_.graphicsSession;
        audioGraph = config_.audioGraphSession;
        stateCallbackFactory = config_.stateCallbackFactory;
    }

    // Before a session exists a failure only marks the entry, unless the coordinator
    // went away meanwhile: then the stop's record stands.
    const auto rollback = [&](OutputResult failure)
    {
        const std::lock_guard lock(mutex_);
        if (started_ && !stopping_ && !cancelled())
        {
            // The table was unlocked in the meantime, so the entry may be gone; operator[] then
            // creates a blank one. The empty session id gives that away, and the copy is put back
            // so the failure is recorded on a complete entry.
            OutputSessionSnapshot& entry = sessionTable_[sessionId];
            if (entry.sessionId.empty())
            {
                entry = copy;
            }
            MarkFailed(entry, failure);
        }
        // The failure is returned whether or not it was recorded, so callers can write "return
        // rollback(...)".
        return failure;
    };

    std::filesystem::path ndiBridge;
    std::filesystem::path ndiRuntime;
    Media::OmtRuntimePaths omtPaths;
    // Only the runtime files of the kind being started are looked up. DeckLink skips this, as it
    // is given the FFmpeg directory instead.
    if (keys.kind != OutputDestinationKind::DeckLink)
    {
        const Media::MediaResult resolved =
            keys.kind == OutputDestinationKind::Ndi
                ? Media::ResolveLockedNdiBridgeRuntimePaths(payloadRoot, ndiBridge, ndiRuntime)
                : Media::ResolveLockedOmtRuntimePaths(payloadRoot, omtPaths);
        if (!resolved.Succeeded())
        {
            return rollback(FromMediaResult(resolved, L""));
        }
    }

    // Built before the session, because the start configuration needs both the router's format and
    // a reader on it.
    std::shared_ptr<OutputAudioRouter> router;
    if (OutputResult routed = BuildSenderAudioRouter(audioGraph, copy, keys, sessionId, router); routed.Failed())
    {
        return rollback(std::move(routed));
    }

    // The factory may be empty, in which case the session gets an empty observer.
    const OutputStateCallback observer = stateCallbackFactory ? stateCallbackFactory() : OutputStateCallback{};
    // The id is captured by value because the session calls this after the method has returned,
    // when a reference to the parameter could be dangling. The coordinator is captured as a plain
    // pointer, so it has to outlive its sessions.
    auto capture = [this, id = sessionId](std::vector<std::byte>& buffer) { return CaptureSessionFrameInto(id, &buffer); };
    // One holder for whichever session type is built below, so the code after the branches can
    // treat all three alike.
    PendingOutputStopSession::Session owned;
    OutputResult started;
    if (keys.kind == OutputDestinationKind::Ndi)
    {
        NdiSenderSessionStartConfig start;
        FillSenderStart(start, copy, observer, std::move(capture), graphics, keys.renderUnavailable, router);
        start.bridgeLibraryPath = ndiBridge;
        start.ndiRuntimeLibraryPath = ndiRuntime;
        auto session = std::make_unique<NdiSenderSession>(std::move(start));
        started = session->Start();
        // Moved into the holder even when Start failed, because the snapshot read below comes from
        // the session itself.
        owned = std::move(session);
    }
    else if (keys.kind == OutputDestinationKind::DeckLink)
    {
        // Filled in by hand, not through FillSenderStart: this session gets FFmpeg directories, a
        // pipe directory and extra arguments, and is given no published-frame wait and no audio
        // route key.
        DeckLinkSenderSessionConfig start;
        start.snapshot = copy;
        start.stateObserver = observer;
        start.ffmpegRuntimeDirectory = ffmpegTools;
        start.pipeRootDirectory = pipeRoot;
        start.captureVideoFrame = std::move(capture);
        start.acquireGpuContext = MakeOutputGpuContextSource(graphics);
        if (router)
        {
            start.audioFormat = router->OutputFormat();
        }
        start.readAudioBlock = MakeOutputRouterAudioReader(router);
        start.extraArguments = std::move(extraArguments);
        // The same FFmpeg directory serves as the runtime directory and as the only place given
        // for library searches.
        start.librarySearchDirectories = {ffmpegTools};
        auto session = std::make_unique<DeckLinkSenderSession>(std::move(start));
        started = session->Start();
        owned = std::move(session);
    }
    else
    {
        OmtSenderSessionStartConfig start;
        FillSenderStart(start, copy, observer, std::move(capture), graphics, keys.renderUnavailable, router);
        start.runtimePaths = omtPaths;
        auto session = std::make_unique<OmtSenderSession>(std::move(start));
        started = session->Start();
        owned = std::move(session);
    }
    // Drops this method's reference, so the router lives exactly as long as the session's reader
    // and does not wait for this method to end.
    router.reset();
    // Read from the session and not from the earlier copy, since Start may have changed its state.
    // The id is then set again, so the entry always matches its key in the table.
    OutputSessionSnapshot last = OwnedOutputSessionSnapshot(owned);
    last.sessionId = sessionId;
    // The reason returned by Start overrides what the session reports about itself, so the table
    // and the caller tell the same story.
    if (started.Failed())
    {
        MarkFailed(last, started);
        last.settledState = OutputSessionState::Failed;
    }

    {
        const std::lock_guard lock(mutex_);
        // Tested under the same lock as the writes below. If a stop has begun, neither the table
        // nor the session map is touched.
        const bool current = started_ && !stopping_ && !cancelled();
        if (current)
        {
            // Written for a failed start as well; that is how the entry gets from Starting to
            // Failed with its reason.
            sessionTable_[sessionId] = last;
        }
        if (current && started.Succeeded())
        {
            // The map now owns the session, and AdmitSenderStartLocked refuses another start for
            // this id while it is there. Returning here also skips the cleanup below, so the audio
            // taps of a running session stay.
            senderSessions_[sessionId] = std::move(owned);
            return started;
        }
    }
    // Reached in two cases: Start failed, or it succeeded but the coordinator is stopping. The
    // lock is already released, so waiting for a session to stop does not block others.
    OutputResult result = started;
    if (started.Succeeded())
    {
        // The coordinator began to stop while the session started: it never runs.
        (void)StopOwnedOutputSession(owned, AbandonedStartStopTimeout, 0);
        // The caller must not see success for a session that was just stopped, so the good result
        // is replaced by an InvalidState one.
        result = MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.overtakenByStop, sessionId);
    }
    // Takes back what BuildSenderAudioRouter registered, using the same copy so that the same
    // routes are meant. An overtaken session has been told to stop before its taps go.
    if (copy.audioEnabled && audioGraph != nullptr)
    {
        RemoveSessionAudioTaps(audioGraph, copy);
    }
    return result;
}

// Checks that DeckLink output is usable at all before handing over to the common start. Admission
// comes first, so an unavailable device is recorded only on an entry that could have started,
// never on a running one.
OutputResult OutputCoordinator::StartDeckLinkSessionInternal(const std::wstring& sessionId, bool requireDeckLinkKind)
{
    const Detail::SenderStartKeys& keys = DeckLinkKeys;
    ReapTerminalSessions();
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.gateClosed, sessionId);
    }
    {
        // This scope has to end before StartNetworkSender is called, because that method locks
        // mutex_ itself.
        const std::lock_guard lock(mutex_);
        if (OutputResult admitted = AdmitSenderStartLocked(sessionId, keys, requireDeckLinkKind); admitted.Failed())
        {
            return admitted;
        }
        if (!dependencies_.ffmpegAvailable || !dependencies_.deckLinkAvailable || !dependencies_.deckLinkOutputAvailable)
        {
            return RefuseUnavailableDeckLinkLocked(sessionId);
        }
    }
    // Usable: the start goes the way of every sender's, which admits it again.
    token.reset();
    // Neither token nor lock is held at this moment, so a stop or another start may slip in. That
    // is why the checks made above cannot be relied on and are repeated there.
    return StartNetworkSender(sessionId, keys, requireDeckLinkKind);
}

// Called under mutex_ after admission, so the entry is known to exist. The first missing piece is
// reported: with both FFmpeg and DeckLink missing, the user is told about FFmpeg.
OutputResult OutputCoordinator::RefuseUnavailableDeckLinkLocked(const std::wstring& sessionId)
{
    OutputSessionSnapshot& entry = sessionTable_[sessionId];
    OutputResult unavailable;
    if (!dependencies_.ffmpegAvailable)
    {
        // The failure stored with the dependencies is preferred, since it can say why; the general
        // message is used only if none was stored. The DeckLink branch below does the same.
        unavailable = dependencies_.ffmpegResult.Failed()
                          ? dependencies_.ffmpegResult
                          : MakeLocalizedOutputResult(OutputErrorCode::Unavailable, L"native.35b5039cdbf87794", sessionId);
    }
    else if (!dependencies_.deckLinkAvailable)
    {
        unavailable = dependencies_.deckLinkResult.Failed()
                          ? dependencies_.deckLinkResult
                          : MakeLocalizedOutputResult(OutputErrorCode::Unavailable,
                                                      L"native.OutputCoordinator.a6b01186b901", sessionId);
    }
    else
    {
        // Only the output flag is left at this point: FFmpeg and DeckLink are both present, but
        // DeckLink output is not available.
        unavailable = MakeLocalizedOutputResult(OutputErrorCode::Unavailable, L"native.d90d56fbf208d273", sessionId);
    }
    // The entry goes straight to Failed; it has not been set to Starting, so there is nothing to
    // roll back.
    MarkFailed(entry, unavailable);
    return unavailable;
}

OutputResult OutputCoordinator::StartExternalMonitorSession(const std::wstring& sessionId)
{
    return StartSessionWithResourceRecovery(sessionId, OutputDestinationKind::ExternalMonitor);
}

// Follows the same three steps as StartNetworkSender, on its own because the window is given the
// graphics session and a display feed directly and has no frame capture callback.
OutputResult OutputCoordinator::StartExternalMonitorSessionInternal(const std::wstring& sessionId,
                                                                    bool requireExternalMonitorKind)
{
    const Detail::SenderStartKeys& keys = MonitorKeys;
    ReapTerminalSessions();
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.gateClosed, sessionId);
    }
    const std::function<bool()> cancelled = token->CancellationCallback();

    OutputSessionSnapshot copy;
    Graphics::GraphicsSession* graphics = nullptr;
    Audio::AudioGraphSession* audioGraph = nullptr;
    std::function<OutputStateCallback()> stateCallbackFactory;
    {
        const std::lock_guard lock(mutex_);
        if (OutputResult admitted = AdmitSenderStartLocked(sessionId, keys, requireExternalMonitorKind);
            admitted.Failed())
        {
            return admitted;
        }
        // Tested before the entry is changed, so this refusal leaves its state and message as they
        // were.
        if (config_.graphicsSession == nullptr)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.d7755694d01049ae", sessionId);
        }
        // As with the senders, the copy is set to Configured and the entry to Starting while still
        // under the lock that admitted it.
        OutputSessionSnapshot& entry = sessionTable_[sessionId];
        copy = entry;
        copy.state = OutputSessionState::Configured;
        entry.state = OutputSessionState::Starting;
        graphics = config_.graphicsSession;
        audioGraph = config_.audioGraphSession;
        stateCallbackFactory = config_.stateCallbackFactory;
    }

    // No session exists yet: a failure only marks the entry, unless the coordinator
    // went away meanwhile.
    const auto rollback = [&](OutputResult failure)
    {
        const std::lock_guard lock(mutex_);
        if (started_ && !stopping_ && !cancelled())
        {
            MarkFailed(sessionTable_[sessionId], failure);
        }
        return failure;
    };

    std::shared_ptr<OutputAudioRouter> router;
    if (OutputResult routed = BuildSenderAudioRouter(audioGraph, copy, keys, sessionId, router); routed.Failed())
    {
        return rollback(std::move(routed));
    }

    ExternalMonitorSessionStartConfig start;
    start.snapshot = copy;
    start.stateObserver = stateCallbackFactory ? stateCallbackFactory() : OutputStateCallback{};
    start.graphicsSession = graphics;
    // What the window shows and the kind it is attached as both come from the copied feed, so they
    // cannot disagree even if the entry is changed during the start.
    start.feed = ToGraphicsDisplayFeed(copy.feed);
    start.displayKind = MonitorDisplayKind(copy.feed.kind);
    if (router)
    {
        start.audioFormat = router->OutputFormat();
    }
    // The router lives as long as the session's reader.
    start.audioReader = MakeOutputRouterAudioReader(router);
    router.reset();
    auto session = std::make_unique<ExternalMonitorSession>(std::move(start));
    const OutputResult started = session->Start();
    // Taken after Start whether it worked or not, because this snapshot replaces the Starting
    // entry in the table.
    OutputSessionSnapshot last = session->Snapshot();
    last.sessionId = sessionId;
    if (started.Failed())
    {
        MarkFailed(last, started);
        last.settledState = OutputSessionState::Failed;
    }

    {
        const std::lock_guard lock(mutex_);
        // The stop may have begun while the window was opening, so the test is made again under
        // the lock that guards the writes.
        const bool current = started_ && !stopping_ && !cancelled();
        if (current)
        {
            sessionTable_[sessionId] = last;
        }
        if (current && started.Succeeded())
        {
            // Monitors share this map with the senders, so the ownership check in
            // AdmitSenderStartLocked covers them too.
            senderSessions_[sessionId] = std::move(session);
            return started;
        }
    }
    // From here on the session still belongs to this method and is destroyed on return; only a
    // start that was published has left it.
    OutputResult result = started;
    if (started.Succeeded())
    {
        // The coordinator began to stop while the window opened: it never runs.
        static_cast<void>(session->Stop(AbandonedStartStopTimeout.count()));
        result = MakeLocalizedOutputResult(OutputErrorCode::InvalidState, keys.overtakenByStop, sessionId);
    }
    // Removes the taps registered for this start, after the window has been stopped if it had
    // opened. A silent output registered none.
    if (copy.audioEnabled && audioGraph != nullptr)
    {
        RemoveSessionAudioTaps(audioGraph, copy);
    }
    return result;
}

} // namespace Orvex::Native::Output
