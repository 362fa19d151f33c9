/*
 * Starts one ffmpeg mux session for the coordinator and undoes its own partial work when the start
 * fails or the coordinator closes meanwhile. Under the coordinator's mutex the start checks the
 * request, marks the table entry as starting and copies what it needs. File, audio, LAN server and
 * session work then runs unlocked on that copy. The lock is taken again to register the session or
 * record a failure. A shared pending flag lets a closing coordinator cut the start short until
 * registration; after that the flag no longer stops the session's callbacks.
 */
#include "runtime/output/OutputCoordinator.h"

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/output/OutputAudioRouteReaders.h"
#include "runtime/output/OutputAudioRouter.h"
#include "runtime/output/OutputSenderCallbacks.h"
#include "runtime/output/OutputSessionFrameCapture.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingFileNames.h"
#include "runtime/output/RecordingPaths.h"
#include "runtime/output/ZadoRudHttpServer.h"

#include <atomic>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Output
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A session that started while the coordinator went away is stopped within this.
constexpr auto AbandonedStartStopTimeout = 5000ms;

// Gatekeeper for StartFfmpegMuxSession, which refuses a session whose kind is not listed here. A
// newly added kind falls into the default and stays refused until it gets a case.
bool IsMuxKind(OutputDestinationKind kind) noexcept
{
    switch (kind)
    {
    case OutputDestinationKind::Recording:
    case OutputDestinationKind::Streaming:
    case OutputDestinationKind::Srt:
    case OutputDestinationKind::Rist:
    case OutputDestinationKind::UdpMpegTs:
    case OutputDestinationKind::TcpMpegTs:
    case OutputDestinationKind::RtpMpegTs:
        return true;
    default:
        return false;
    }
}

// A sidecar audio file is needed only when all four conditions hold. Both the reservation list and
// the target check use this test, so they agree on when the extra file exists.
bool RequiresSeparateRecordingAudioFile(const OutputSessionSnapshot& snapshot)
{
    return snapshot.kind == OutputDestinationKind::Recording && snapshot.audioEnabled && snapshot.recordAudio &&
           IsRawVideoRecordingPath(snapshot.outputPath);
}

OutputResult Refusal(OutputErrorCode code, std::wstring_view key, const std::wstring& sessionId,
                     std::uint32_t nativeError = 0)
{
    return MakeLocalizedOutputResult(code, key, sessionId, nativeError);
}

// The cast keeps the bits, so code 5 stays 5, while a negative value wraps: -1 becomes 4294967295.
std::uint32_t ErrorValue(const std::error_code& error) noexcept
{
    return static_cast<std::uint32_t>(error.value());
}

// The files other active sessions write, which a new recording must not take.
ReservedOutputPaths ReservedRecordingPaths(const std::map<std::wstring, OutputSessionSnapshot>& table,
                                           const std::wstring& sessionId)
{
    ReservedOutputPaths reserved;
    for (const auto& [id, entry] : table)
    {
        // The session's own entry is skipped so that a restart does not collide with the path it
        // used before. Inactive sessions hold no claim on their files.
        if (id == sessionId || !IsActiveOutputSessionState(entry.state))
        {
            continue;
        }
        if (entry.kind == OutputDestinationKind::Recording)
        {
            reserved.push_back(entry.outputPath);
            if (!entry.chunkPathPattern.empty())
            {
                // Only the chunk path at index 1 is reserved for a segmented output, not the whole
                // sequence its pattern can produce.
                reserved.push_back(RecordingChunkPathAt(entry.chunkPathPattern, 1));
            }
            if (RequiresSeparateRecordingAudioFile(entry))
            {
                reserved.push_back(ComposeRecordingSidecarAudioPath(entry.outputPath));
            }
        }
        // Tested apart from the kind above, because an entry of another kind can also be writing a
        // backup recording.
        if (entry.broadcastBackupRecording)
        {
            reserved.push_back(entry.broadcastBackupOutputPath);
            if (!entry.broadcastBackupChunkPathPattern.empty())
            {
                reserved.push_back(RecordingChunkPathAt(entry.broadcastBackupChunkPathPattern, 1));
            }
        }
    }
    return reserved;
}

// Creates the target's folder if needed, then refuses when a file is already in the way. It
// touches the disk, so the caller runs it after releasing the mutex. An empty parent path, as with
// a bare file name, skips the folder step.
OutputResult CheckRecordingTarget(const OutputSessionSnapshot& snapshot)
{
    const std::wstring& id = snapshot.sessionId;
    std::error_code error;
    if (const fs::path folder = snapshot.outputPath.parent_path(); !folder.empty())
    {
        fs::create_directories(folder, error);
        if (error)
        {
            return Refusal(OutputErrorCode::InvalidArgument, L"native.e28fbf830fbe09a4", id, ErrorValue(error));
        }
    }
    // With overwriting allowed, neither the target nor its sidecar is examined. Segmentation mode
    // 1 is the exception: it goes on to the existence checks even when overwriting is set.
    if (snapshot.overwriteIfFileExists && snapshot.segmentationMode != 1)
    {
        return OkOutputResult();
    }
    // symlink_status looks at the link itself, so a link whose target is gone still counts as an
    // existing file and is refused.
    const fs::file_status status = fs::symlink_status(snapshot.outputPath, error);
    // A missing file is the wanted case here, yet it may be reported as an error code, so that one
    // code is let through. Others, such as denied access, end the start.
    if (error && error != std::errc::no_such_file_or_directory)
    {
        return Refusal(OutputErrorCode::InvalidArgument, L"native.8b5a30f56e8f2f03", id, ErrorValue(error));
    }
    if (!error && fs::exists(status))
    {
        return Refusal(OutputErrorCode::InvalidState, L"native.991e16cb7de13807", id);
    }
    if (RequiresSeparateRecordingAudioFile(snapshot))
    {
        // Drops a leftover "no such file" code from the check above before the sidecar is tested.
        error.clear();
        const bool exists = fs::exists(ComposeRecordingSidecarAudioPath(snapshot.outputPath), error);
        if (error)
        {
            return Refusal(OutputErrorCode::InvalidArgument, L"native.777286c6d87cc33f", id, ErrorValue(error));
        }
        if (exists)
        {
            return Refusal(OutputErrorCode::InvalidState, L"native.067ebb2f12ccbb80", id);
        }
    }
    return OkOutputResult();
}

// Leaves only what the LAN server's earlier runs did not write.
OutputResult PrepareLanHlsFolder(const OutputSessionSnapshot& snapshot)
{
    std::error_code error;
    fs::create_directories(snapshot.zadoRudFolder, error);
    if (error)
    {
        return Refusal(OutputErrorCode::InvalidState, L"native.cbc25049578dad35", snapshot.sessionId,
                       ErrorValue(error));
    }
    fs::directory_iterator entry(snapshot.zadoRudFolder, error);
    // The error code drives the loop: a failure to open the folder, to advance or to remove ends
    // it, and the check after the loop reports it. Files with other names are left in place.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error))
    {
        const std::wstring name = entry->path().filename().wstring();
        if (name == L"index.m3u8" || name == L"index.m3u8.tmp" || name.starts_with(L"segment-"))
        {
            fs::remove(entry->path(), error);
            if (error)
            {
                // Leaving at once keeps the removal error. Another pass would call increment with
                // the same error code and could overwrite it before the check below.
                break;
            }
        }
    }
    if (error)
    {
        return Refusal(OutputErrorCode::InvalidState, L"native.OutputCoordinator.5b929d0335ac", snapshot.sessionId,
                       ErrorValue(error));
    }
    return OkOutputResult();
}

} // namespace

// Records a failed start in the session table and hands the given result back unchanged, so
// callers can return it directly. It takes mutex_ itself and must be called without it. When the
// start was interrupted or the coordinator is stopping, the table is left alone.
OutputResult OutputCoordinator::ReportStartFailure(const std::wstring& sessionId, OutputResult result,
                                                   const std::function<bool()>& interrupted)
{
    if (interrupted())
    {
        return result;
    }
    const std::lock_guard lock(mutex_);
    // Interruption is tested again under the lock, since closing may have begun between the first
    // test and taking the mutex.
    if (started_ && !stopping_ && !interrupted())
    {
        if (const auto entry = sessionTable_.find(sessionId); entry != sessionTable_.end())
        {
            entry->second.state = OutputSessionState::Failed;
            entry->second.errorMessage = result.message;
            entry->second.errorMessageId = result.localizationKey;
        }
        // Frees the backup recording path this start may have claimed, so that other sessions can
        // use it again.
        reservedOutputPaths_.erase(sessionId);
    }
    return result;
}

// Runs in three stages: checks and preparation under mutex_, slow setup and Start without it, then
// registration under it again. Without a requested kind any mux kind is accepted; with one, it
// must match the stored kind. Success means the session is in muxSessions_; a failure after the
// taps are registered removes them again.
OutputResult OutputCoordinator::StartFfmpegMuxSession(const std::wstring& sessionId,
                                                      std::optional<OutputDestinationKind> requestedKind)
{
    ReapTerminalSessions();
    // The token lives until the function returns. Being declared before the session and its
    // callbacks, it is also released after they are destroyed.
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.5e4ec9991d11");
    }
    // True until the session is registered: until then a closing coordinator cancels
    // the start and everything the session was handed.
    const auto startPending = std::make_shared<std::atomic<bool>>(true);
    const std::function<bool()> cancelled = token->CancellationCallback();
    // Once the pending flag is cleared this stays false, even if the coordinator closes later. The
    // flag is shared because the callbacks holding it outlive this function.
    const std::function<bool()> interrupted = [startPending, cancelled] { return startPending->load() && cancelled(); };

    OutputSessionSnapshot working;
    fs::path ffmpegPath;
    bool tcpLocalAddress = false;
    Graphics::GraphicsSession* graphics = nullptr;
    Audio::AudioGraphSession* audioGraph = nullptr;
    Core::RecordingFileCatalog* catalog = nullptr;
    std::function<OutputStateCallback()> stateCallbackFactory;
    {
        const std::lock_guard lock(mutex_);
        if (!started_ || interrupted())
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.764b4dce7426");
        }
        if (IsBlank(sessionId))
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                             L"native.OutputCoordinator.b65f17e50704");
        }
        const auto entry = sessionTable_.find(sessionId);
        if (entry == sessionTable_.end())
        {
            return Refusal(OutputErrorCode::NotFound, L"native.OutputCoordinator.4f0fa5935c4b", sessionId);
        }
        if (requestedKind && *requestedKind != entry->second.kind)
        {
            return Refusal(OutputErrorCode::InvalidArgument, L"native.32dbb7f54ee0f2ff", sessionId);
        }
        if (!IsMuxKind(entry->second.kind))
        {
            return Refusal(OutputErrorCode::InvalidState, L"native.cf10be004758856d", sessionId);
        }
        // A session object may still be registered although its table state is no longer active,
        // so this is checked separately from the state below.
        if (muxSessions_.contains(sessionId))
        {
            return Refusal(OutputErrorCode::InvalidState, L"native.OutputCoordinator.6b6da80770dc", sessionId);
        }
        if (pendingStops_.contains(sessionId) || IsActiveOutputSessionState(entry->second.state))
        {
            return Refusal(OutputErrorCode::InvalidState, L"native.OutputCoordinator.94dcc7ec469e", sessionId);
        }
        if (OutputResult admitted = ValidateResourceAdmissionLocked(entry->second); admitted.Failed())
        {
            return admitted;
        }
        // A stored ffmpeg failure is passed on because it says more than the general "unavailable"
        // result, which is used only when nothing specific was recorded.
        if (!dependencies_.ffmpegAvailable)
        {
            return dependencies_.ffmpegResult.Failed()
                       ? dependencies_.ffmpegResult
                       : Refusal(OutputErrorCode::Unavailable, L"native.9b766c4a6b2a0b5b", sessionId);
        }
        if (entry->second.kind == OutputDestinationKind::Srt && !dependencies_.ffmpegSrtAvailable)
        {
            return Refusal(OutputErrorCode::Unavailable, L"native.145bfa010ec94f00", sessionId);
        }

        // From here the start works on a copy, so the later stages need no lock. Changes made to
        // the table entry meanwhile do not reach this copy.
        working = entry->second;
        working.state = OutputSessionState::Configured;
        if (working.kind == OutputDestinationKind::Recording)
        {
            if (OutputResult prepared =
                    PrepareRecordingForStart(working, ReservedRecordingPaths(sessionTable_, sessionId));
                prepared.Failed())
            {
                return prepared;
            }
            // Stored only after preparation succeeded; a refusal above leaves the table entry as
            // it was.
            entry->second = working;
        }
        entry->second.state = OutputSessionState::Starting;
        if (working.kind == OutputDestinationKind::Streaming && working.broadcastBackupEnabled)
        {
            ReservedOutputPaths reserved;
            for (const auto& [id, path] : reservedOutputPaths_)
            {
                // The session's own earlier reservation must not count against it, or a restart
                // could be kept from its previous backup path.
                if (id != sessionId)
                {
                    reserved.emplace_back(path);
                }
            }
            PrepareBroadcastBackupForStartInternal(working, &reserved);
            entry->second = working;
            // The assignment above copied the Configured state of the working snapshot over the
            // entry, so Starting has to be set again.
            entry->second.state = OutputSessionState::Starting;
            if (working.broadcastBackupRecording)
            {
                reservedOutputPaths_[sessionId] = working.broadcastBackupOutputPath.wstring();
            }
            else
            {
                // Clears a reservation left by an earlier start when this one writes no backup.
                reservedOutputPaths_.erase(sessionId);
            }
        }
        ffmpegPath = dependencies_.ffmpegPath;
        tcpLocalAddress = dependencies_.ffmpegTcpLocalAddressAvailable;
        graphics = config_.graphicsSession;
        audioGraph = config_.audioGraphSession;
        catalog = config_.recordingCatalog;
        stateCallbackFactory = config_.stateCallbackFactory;
        if (working.kind == OutputDestinationKind::Rist && !dependencies_.ffmpegRistAvailable)
        {
            return Refusal(OutputErrorCode::Unavailable, L"native.03fbdad89004c407", sessionId);
        }
    }

    if (working.kind == OutputDestinationKind::Recording)
    {
        if (OutputResult target = CheckRecordingTarget(working); target.Failed())
        {
            return ReportStartFailure(sessionId, std::move(target), interrupted);
        }
    }

    FfmpegMuxSessionStartConfig start;
    std::vector<OutputAudioRouteReader> routeReaders;
    std::shared_ptr<OutputAudioRouter> router;
    const bool audio = working.audioEnabled;
    // Undoes the tap registration on later failure paths. It does nothing when audio is off, so
    // those paths can call it without checking.
    const auto removeTaps = [&]
    {
        if (audio && audioGraph != nullptr)
        {
            RemoveSessionAudioTaps(audioGraph, working);
        }
    };
    if (audio)
    {
        if (audioGraph == nullptr)
        {
            return ReportStartFailure(
                sessionId, Refusal(OutputErrorCode::InvalidState, L"native.9858db71696e7c52", sessionId), interrupted);
        }
        std::wstring_view failureKey;
        try
        {
            if (working.audioRoutes.empty())
            {
                // Caught just below and turned into a localized failure, so this text does not
                // reach the caller. It also stops an empty route list before the first reader is
                // used.
                throw std::invalid_argument("Output audio routing requires at least one configured route.");
            }
            RegisterOutputAudioRouteReaders(audioGraph, working, routeReaders);
            // Separate streams take the format of the first reader and leave router null; other
            // modes mix through a router with one output format. The null router is what selects
            // the input layout further down.
            if (working.audioDeliveryMode == OutputAudioDeliveryMode::SeparateStreams)
            {
                start.audioFormat = routeReaders.front().format;
            }
            else
            {
                router = std::make_shared<OutputAudioRouter>(working.audioDeliveryMode, routeReaders);
                start.audioFormat = router->OutputFormat();
            }
        }
        catch (const std::exception&)
        {
            failureKey = L"native.OutputCoordinator.728e003a189f";
        }
        catch (...)
        {
            failureKey = L"native.OutputCoordinator.3acf130ee995";
        }
        if (!failureKey.empty())
        {
            // Runs even when registration itself threw, so taps added before the exception are not
            // left in the audio graph.
            RemoveSessionAudioTaps(audioGraph, working);
            return ReportStartFailure(sessionId, Refusal(OutputErrorCode::Failed, failureKey, sessionId), interrupted);
        }
        if (router == nullptr)
        {
            // One input per route: three readers give three inputs, each with its own track
            // number, delay and format.
            for (OutputAudioRouteReader& reader : routeReaders)
            {
                FfmpegMuxAudioInputConfig input;
                input.trackNumber = reader.route.trackNumber;
                input.delayMs = reader.route.delayMs;
                input.label = reader.tapId;
                input.format = reader.format;
                // The read function is moved into the callback, so the reader entry cannot be used
                // for reading afterwards. During an interrupted start the callback returns false
                // without touching the tap.
                input.reader = [interrupted, read = std::move(reader.read)](Audio::AudioOutputTapBlock& block)
                { return !interrupted() && read(block); };
                start.audioInputs.push_back(std::move(input));
            }
        }
        else
        {
            // All routes share this single input, so no track number or delay is set on it.
            FfmpegMuxAudioInputConfig input;
            input.format = router->OutputFormat();
            input.reader = [interrupted, read = MakeOutputRouterAudioReader(router)](Audio::AudioOutputTapBlock& block)
            { return !interrupted() && read(block); };
            // One delayed route is enough: delays of 0 and 250 ms give a streaming session a tail
            // reader, while a recording with the same delays gets none.
            const bool delayed = std::any_of(working.audioRoutes.begin(), working.audioRoutes.end(),
                                             [](const OutputAudioRouteConfig& route) { return route.delayMs != 0; });
            if (working.kind == OutputDestinationKind::Streaming && delayed)
            {
                input.readTail = [router](std::uint32_t firstFrame, std::uint32_t framesRead, std::span<float> out)
                { return router->ReadDelayedTail(firstFrame, framesRead, out); };
            }
            start.audioInputs.push_back(std::move(input));
        }
        start.primaryAudioReader = start.audioInputs.front().reader;
    }

    if (working.streamingProtocol == OutputStreamingProtocol::ZadoRud &&
        working.kind == OutputDestinationKind::Streaming)
    {
        // Old playlists and segments are removed before the server starts, so it cannot hand out
        // files from an earlier run.
        if (OutputResult prepared = PrepareLanHlsFolder(working); prepared.Failed())
        {
            removeTaps();
            return ReportStartFailure(sessionId, std::move(prepared), interrupted);
        }
        auto server = std::make_shared<ZadoRudHttpServer>();
        const ZadoRudHttpServerResult served =
            server->Start({working.zadoRudFolder, working.zadoRudBindAddress,
                           static_cast<std::uint16_t>(working.zadoRudPort), working.zadoRudMaximumClients});
        if (!served.started)
        {
            server.reset();
            removeTaps();
            return ReportStartFailure(sessionId,
                                      Refusal(OutputErrorCode::InvalidState, L"native.f52d444dbf96f6fa", sessionId,
                                              static_cast<std::uint32_t>(served.nativeError)),
                                      interrupted);
        }
        // The address is known only once the server runs. It goes into the working copy for the
        // session and into the table for anyone reading the entry during the start.
        working.zadoRudPlaybackUrl = served.playbackUrl;
        {
            const std::lock_guard lock(mutex_);
            if (started_ && !stopping_ && !cancelled())
            {
                if (const auto entry = sessionTable_.find(sessionId); entry != sessionTable_.end())
                {
                    entry->second.zadoRudPlaybackUrl = served.playbackUrl;
                }
            }
        }
        start.lanHlsServer = std::move(server);
    }

    start.snapshot = working;
    if (stateCallbackFactory)
    {
        start.stateObserver = stateCallbackFactory();
    }
    start.ffmpegRuntimeDirectory = ffmpegPath;
    start.tcpLocalAddressAvailable = tcpLocalAddress;
    start.finite = false;
    const bool pageFeed = working.feed.kind == 9;
    // The callback keeps raw pointers to this coordinator and to the graphics session, so both
    // must outlive the mux session. Feeds other than page feeds are captured with the snapshot
    // copied here.
    start.captureVideoFrame =
        [this, graphics, copy = working, cancelled, startPending, pageFeed](std::vector<std::byte>& scratch)
    {
        if (startPending->load() && cancelled())
        {
            OutputVideoFrameCapture refused;
            refused.ownerId = copy.sessionId;
            refused.result = Refusal(OutputErrorCode::Canceled, L"native.daca10248e4f7994", copy.sessionId);
            return refused;
        }
        // A page recording's area may move while it runs: read it each frame.
        return pageFeed ? CaptureSessionFrameInto(copy.sessionId, &scratch)
                        : CaptureOutputFrameForSession(copy, graphics, &scratch);
    };
    start.acquireGpuContext = MakeOutputGpuContextSource(graphics);
    start.interruptRequested = interrupted;
    start.recordingCatalog = catalog;
    // Drops the local references, leaving the callbacks inside the start configuration as the
    // owners of the readers and the router.
    routeReaders.clear();
    router.reset();

    auto session = std::make_unique<FfmpegMuxSession>(std::move(start));
    // Runs without mutex_, so other coordinator calls are not held up while the session starts.
    OutputResult started = session->Start();
    if (started.Failed())
    {
        const OutputSessionSnapshot failed = session->Snapshot();
        removeTaps();
        if (interrupted())
        {
            // The session saw its first frame refused because the coordinator stopped:
            // that stop is what the caller needs to hear.
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.f5dfd2ff9755");
        }
        {
            const std::lock_guard lock(mutex_);
            if (started_ && !stopping_ && !interrupted())
            {
                // The whole entry is replaced by the session's own snapshot, which carries its
                // failure details.
                sessionTable_[sessionId] = failed;
                reservedOutputPaths_.erase(sessionId);
            }
        }
        return started;
    }

    OutputResult abandoned;
    {
        const std::lock_guard lock(mutex_);
        // This check and the registration below share one hold of the lock. Either reason for
        // giving up fills abandoned and falls through to the cleanup at the end.
        if (!started_ || stopping_ || cancelled())
        {
            abandoned =
                MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.f5dfd2ff9755");
        }
        else
        {
            // Reads the table rather than the working copy, because the reconnect settings may
            // have been changed while Start ran unlocked.
            const OutputSessionSnapshot& entry = sessionTable_[sessionId];
            if (OutputResult policy = session->UpdateReconnectPolicy(
                    {entry.reconnectMaximumAttempts, entry.reconnectRetryDelayMs, entry.reconnectMaximumDelayMs});
                policy.Failed())
            {
                abandoned = std::move(policy);
            }
            else
            {
                startPending->store(false);
                // The snapshot must be taken before the next line moves the session away and
                // leaves the pointer null.
                sessionTable_[sessionId] = session->Snapshot();
                muxSessions_[sessionId] = std::move(session);
                return started;
            }
        }
    }

    // Reached only when Start succeeded but the session was not registered. No one else can stop
    // it, so it is stopped here, with mutex_ released during the wait.
    session->InterruptPendingStopForShutdown();
    const OutputResult stopped = session->Stop(AbandonedStartStopTimeout, 0);
    OutputSessionSnapshot last = session->Snapshot();
    if (stopped.Failed())
    {
        last.state = OutputSessionState::Failed;
        last.errorMessage = L"Output could not finish stopping.";
        last.errorMessageId = L"native.OutputCoordinator.9aac9a781d6a";
    }
    // The taps go only after the stop attempt, so they are not pulled away from a session that is
    // still reading.
    removeTaps();
    // A refused reconnect policy ends up here with the coordinator still running, so the final
    // state is recorded. When the coordinator is closing, the table is left alone.
    if (!cancelled())
    {
        const std::lock_guard lock(mutex_);
        if (started_ && !stopping_ && !cancelled())
        {
            sessionTable_[sessionId] = last;
            reservedOutputPaths_.erase(sessionId);
        }
    }
    // The caller gets the reason the start was given up, not the outcome of the stop.
    return abandoned;
}

} // namespace Orvex::Native::Output
