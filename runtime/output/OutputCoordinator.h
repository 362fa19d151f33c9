#pragma once

// The one owner of the engine's output sessions. Readers see a published table with
// one entry per known session id; a live session, or the background stop that is
// ending it, answers for its entry while it exists. The coordinator's long operations
// hold a token of its lifecycle gate, so a stop can close the gate, hurry every
// session and wait for what was already admitted without holding the table lock.
#include "runtime/output/FfmpegMuxSession.h"
#include "runtime/output/OutputCoordinatorLifecycleGate.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/output/OutputVideoFrameCapture.h"
#include "runtime/output/PendingOutputStopSession.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
class RecordingFileCatalog;
}

namespace Orvex::Native::Graphics
{
class GraphicsSession;
}

namespace Orvex::Native::Audio
{
class AudioGraphSession;
struct AudioOutputTapBlock;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Output
{

namespace Detail
{
struct SenderStartKeys;
}

using OutputStateCallback = std::function<void(const OutputSessionSnapshot&, bool republish)>;

struct OutputCoordinatorConfig
{
    // Empty: resolved at Start (left empty when the runtime cannot name its folder).
    std::filesystem::path runtimePayloadRoot;
    std::filesystem::path applicationDataRoot;
    Graphics::GraphicsSession* graphicsSession = nullptr;
    Audio::AudioGraphSession* audioGraphSession = nullptr;
    // Asked for the state callback whenever states are published.
    std::function<OutputStateCallback()> stateCallbackFactory;
    Core::RecordingFileCatalog* recordingCatalog = nullptr;
};

// One pinned media library file.
struct OutputLockedBinarySnapshot
{
    std::wstring relativePath;
    std::uint64_t byteSize = 0;
    std::wstring sha256;
};

// What output runtimes are usable.
struct OutputDependencySnapshot
{
    bool ffmpegAvailable = false;
    std::filesystem::path ffmpegPath;
    std::wstring ffmpegVersion;
    bool ffmpegSrtAvailable = false;
    bool ffmpegRistAvailable = false;
    // Whether RTMP and TCP streams can bind their local address or port.
    bool ffmpegTcpLocalAddressAvailable = false;
    bool ffmpegTcpLocalPortAvailable = false;
    std::vector<OutputLockedBinarySnapshot> ffmpegBinaries;
    OutputResult ffmpegResult;
    bool ndiAvailable = false;
    std::filesystem::path ndiBridgePath;
    std::filesystem::path ndiRuntimePath;
    std::wstring ndiVersion;
    std::vector<OutputLockedBinarySnapshot> ndiBinaries;
    OutputResult ndiResult;
    bool omtAvailable = false;
    std::filesystem::path omtLibraryPath;
    std::filesystem::path omtCodecLibraryPath;
    std::filesystem::path omtExtraLibraryPath;
    std::wstring omtVersion;
    std::vector<OutputLockedBinarySnapshot> omtBinaries;
    OutputResult omtResult;
    bool deckLinkAvailable = false;
    bool deckLinkOutputAvailable = false;
    std::filesystem::path deckLinkRuntimeRoot;
    std::wstring deckLinkComponentName;
    std::vector<std::wstring> deckLinkDevices;
    std::vector<OutputLockedBinarySnapshot> deckLinkBinaries;
    OutputResult deckLinkResult;
};

struct OutputResourcePressureRequest
{
    // 0 releases pressure; 1 and 2 impose it alike and are reported back unchanged.
    std::uint32_t level = 0;
    std::uint32_t maximumActiveSessions = 0;
    // 1..300000: handed to the stop of each session selected for stopping.
    std::uint64_t stopTimeoutMs = 0;
};

enum class OutputResourceSessionStatus : std::uint32_t
{
    Admitted = 1,
    Retained = 2,
    Selected = 3,
    Stopping = 4,
    Stopped = 5,
    StopFailed = 6,
    Rejected = 7,
    StartFailed = 8,
    Retrying = 9,
};

struct OutputResourceSessionSnapshot
{
    std::wstring sessionId;
    std::uint32_t priority = 0;
    OutputResourceSessionStatus status = OutputResourceSessionStatus::Admitted;
    OutputResult result;
};

enum class OutputResourcePressureMode : std::uint32_t
{
    None = 0,
    Manual = 1,
    Automatic = 2,
};

struct OutputResourcePressureSnapshot
{
    std::uint32_t level = 0;
    OutputResourcePressureMode mode = OutputResourcePressureMode::None;
    std::uint32_t maximumActiveSessions = 0;
    // Filled in snapshots handed out only.
    std::uint32_t activeSessionCount = 0;
    std::uint64_t generation = 0;
    std::uint64_t rejectedAdmissions = 0;
    std::uint64_t stopRequests = 0;
    std::uint64_t stoppedSessions = 0;
    std::uint64_t failedStops = 0;
    std::uint64_t resourceStartFailures = 0;
    std::uint64_t recoverySuccesses = 0;
    std::uint64_t recoveryFailures = 0;
    std::vector<std::wstring> stoppedSessionIds;
    // Filled in snapshots handed out only, in id order.
    std::vector<OutputResourceSessionSnapshot> sessions;
    OutputResult lastResult;
};

struct OutputFiniteVideoFormat
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
};

// One file written from the caller's frames and audio instead of a live feed (a
// replay clip's export).
struct OutputFiniteRecordingConfig
{
    std::wstring sessionId;
    // Absolute.
    std::filesystem::path outputPath;
    // The container; its extension names the muxer.
    std::wstring recordingFormat = L"mkv";
    OutputFiniteVideoFormat videoFormat;
    bool includeAudio = true;
    bool overwriteIfFileExists = false;
    OutputRenderProfileConfig renderProfile;
    // The blocks `audioBlockSource` delivers: 32-bit float interleaved.
    OrvexRuntimeAudioFormatDescriptor audioFormat{};
    // Called on the recording's own threads: the next frame, and the next audio block
    // (false when none is ready). The recording ends at the frame that ends the stream.
    std::function<OutputVideoFrameCapture(std::vector<std::byte>&)> videoFrameSource;
    std::function<bool(Audio::AudioOutputTapBlock&)> audioBlockSource;
    // True ends the recording early; none means only a coordinator shutdown does.
    std::function<bool()> cancelRequested;
    std::uint32_t finishTimeoutMs = 30000;
};

struct OutputFiniteRecordingResult
{
    OutputResult result;
    // The recording session as last seen; defaults when it never started.
    OutputSessionSnapshot snapshot;
};

class OutputCoordinator
{
public:
    OutputCoordinator();
    ~OutputCoordinator();
    OutputCoordinator(const OutputCoordinator&) = delete;
    OutputCoordinator& operator=(const OutputCoordinator&) = delete;

    OutputResult Start(OutputCoordinatorConfig config);
    // Ends every session within one shared budget (a session that overruns it is
    // waited for without limit) and closes the coordinator; repeated and concurrent
    // calls wait for the one that does the work.
    void Stop();

    OutputResult RefreshDependencies();
    OutputDependencySnapshot DependencySnapshot() const;

    // Moves sessions that ended by themselves into background stops and finishes the
    // stops that completed.
    void ReapTerminalSessions();
    std::vector<OutputSessionSnapshot> ReadStates() const;
    std::vector<OutputSessionSnapshot> Snapshot();
    void PublishStates() const;
    OutputResult UpdateNetworkReconnectPolicy(const OutputReconnectPolicy& policy);

    // Each configure operation checks and stores one session's configuration under its
    // id; an active session of that id keeps running and uses it at its next start.
    OutputResult ConfigureRecordingSession(RecordingSessionConfig config);
    OutputResult ConfigureStreamingSession(StreamingSessionConfig config);
    // The streaming checks without a target (a platform prepares it at start); stores
    // nothing.
    OutputResult ValidateStreamingProfile(StreamingSessionConfig config) const;
    OutputResult ConfigureSrtSession(SrtSessionConfig config);
    OutputResult ConfigureRistSession(RistSessionConfig config);
    OutputResult ConfigureExternalMonitorSession(ExternalMonitorSessionConfig config);
    OutputResult ConfigureNdiSession(NdiSessionConfig config);
    OutputResult ConfigureOmtSession(OmtSessionConfig config);
    OutputResult ConfigureDeckLinkSession(DeckLinkSessionConfig config);

    // Writes one file through a private recording session that no table lists and
    // blocks until it is finished or failed.
    OutputFiniteRecordingResult RunFiniteRecording(OutputFiniteRecordingConfig config);

    // Starts a configured session. When the start fails for resources, the one active
    // session of lowest priority below it is stopped and the start tried once more.
    OutputResult StartRecordingSession(const std::wstring& sessionId);
    OutputResult StartSession(const std::wstring& sessionId);
    // Starts a configured external monitor output: its window on the display it names,
    // drawn by the graphics session.
    OutputResult StartExternalMonitorSession(const std::wstring& sessionId);
    OutputResult PauseRecordingSession(const std::wstring& sessionId);
    OutputResult ResumeRecordingSession(const std::wstring& sessionId);
    // Switches a connected broadcast's backup recording on or off.
    OutputResult SetBroadcastBackupRecording(const std::wstring& sessionId, bool enabled);
    // Moves the recorded area of a built-in browser page recording to `left`, `top`
    // (fractions of the page), keeping its size; a recording that is not running keeps
    // the moved area for its next start.
    OutputResult MoveOBrowserRecording(const std::wstring& sessionId, double left, double top);

    // The current picture of a session, as its stored snapshot asks for it; the
    // buffer is accepted for callers that keep one and is not written.
    OutputVideoFrameCapture CaptureSessionFrameInto(const std::wstring& sessionId, std::vector<std::byte>* scratch);
    OutputVideoFrameCapture CaptureSessionFrame(const std::wstring& sessionId);

    // Keeps a configured session: the table shows it unless a live session of the id
    // is active, in which case the configuration waits for the next start.
    void StoreConfiguredSession(OutputSessionSnapshot snapshot);
    // Takes a started mux session into the live table, with the output file it holds.
    OutputResult AdoptStartedMuxSession(std::unique_ptr<FfmpegMuxSession> session, std::wstring reservedOutputPath);

    // Begins the stop of one session on a thread of its own and returns at once; the
    // entry reads Stopping until the session ended. `requestedAtNs` 0 is now; a
    // connected broadcast ends at the content of that moment.
    OutputResult StopSession(const std::wstring& sessionId, std::chrono::milliseconds timeout,
                             std::uint64_t requestedAtNs);
    // Forgets an id at once, or once its session left the active states.
    OutputResult RemoveSession(const std::wstring& sessionId);

    // Imposes or releases a limit of active sessions and stops the sessions above it,
    // lowest priority first.
    OutputResult ApplyResourcePressure(OutputResourcePressureRequest request);
    OutputResourcePressureSnapshot ResourcePressureSnapshot();
    // What a start asks before it creates its session: refused while manual pressure
    // allows no further active session.
    OutputResult ValidateResourceAdmission(const OutputSessionSnapshot& snapshot);

    // A token while the coordinator runs; empty once it stops.
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> TryAcquireOperation();

private:
    OutputResult StartSessionWithResourceRecovery(const std::wstring& sessionId,
                                                  std::optional<OutputDestinationKind> requestedKind);
    // One attempt with exceptions turned into results; a failed start marks its entry.
    OutputResult AttemptStart(const std::wstring& sessionId, std::optional<OutputDestinationKind> requestedKind);
    OutputResult StartConfiguredSessionOnce(const std::wstring& sessionId,
                                            std::optional<OutputDestinationKind> requestedKind);
    OutputResult StartFfmpegMuxSession(const std::wstring& sessionId,
                                       std::optional<OutputDestinationKind> requestedKind);
    // `requireKind` chooses the refusal of an entry of another kind: true for a start of
    // that kind asked for by the caller, false for a start that only tried this kind.
    OutputResult StartNdiSessionInternal(const std::wstring& sessionId, bool requireNdiKind);
    OutputResult StartOmtSessionInternal(const std::wstring& sessionId, bool requireOmtKind);
    OutputResult StartExternalMonitorSessionInternal(const std::wstring& sessionId, bool requireExternalMonitorKind);
    OutputResult StartDeckLinkSessionInternal(const std::wstring& sessionId, bool requireDeckLinkKind);
    // Marks the entry Failed with the reason DeckLink output cannot run.
    OutputResult RefuseUnavailableDeckLinkLocked(const std::wstring& sessionId);
    OutputResult StartNetworkSender(const std::wstring& sessionId, const Detail::SenderStartKeys& keys,
                                    bool requireKind);
    // The checks every sender start makes before it touches the table.
    OutputResult AdmitSenderStartLocked(const std::wstring& sessionId, const Detail::SenderStartKeys& keys,
                                        bool requireKind);
    OutputResult ValidateExternalMonitorConfigLocked(const ExternalMonitorSessionConfig& config) const;
    OutputResult ValidateDeckLinkConfigLocked(const DeckLinkSessionConfig& config) const;
    // Marks the entry Failed unless the coordinator went away or the start was cancelled.
    OutputResult ReportStartFailure(const std::wstring& sessionId, OutputResult result,
                                    const std::function<bool()>& interrupted);
    bool IsLiveLocked(const std::wstring& sessionId) const;
    OutputResult RecordingControl(const std::wstring& sessionId, bool pause);

    OutputResult RefreshDependenciesLocked();
    void StoreConfiguredSessionLocked(OutputSessionSnapshot snapshot);
    void ApplyDeferredSessionRemovalsLocked();
    void PublishFinalSnapshot(const OutputSessionSnapshot& snapshot);
    OutputResult ValidateResourceAdmissionLocked(const OutputSessionSnapshot& snapshot);
    std::uint32_t ResourceConsumingSessionCountLocked() const;
    void ClearAutomaticResourcePressureLocked();
    void ReevaluateAutomaticResourcePressureLocked();
    OutputResourcePressureSnapshot ResourcePressureSnapshotLocked() const;

    mutable std::mutex mutex_;
    // Serialises pressure applications; taken before `mutex_`.
    std::mutex pressureMutex_;
    std::condition_variable stopFinished_;
    bool started_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point stopDeadline_{};
    std::shared_ptr<Detail::OutputCoordinatorLifecycleGate> lifecycleGate_;
    OutputCoordinatorConfig config_;
    OutputDependencySnapshot dependencies_;
    OutputResourcePressureSnapshot resourcePressure_;
    std::map<std::wstring, OutputResourceSessionSnapshot> resourceSessions_;
    bool resourceRecoveryActive_ = false;
    std::wstring automaticPressureSessionId_;
    std::map<std::wstring, OutputSessionSnapshot> configuredSessions_;
    std::map<std::wstring, OutputSessionSnapshot> sessionTable_;
    std::set<std::wstring> deferredRemovals_;
    std::map<std::wstring, std::unique_ptr<FfmpegMuxSession>> muxSessions_;
    // The live NDI and OMT senders and external monitors, each under its id.
    std::map<std::wstring, PendingOutputStopSession::Session> senderSessions_;
    // The extra FFmpeg arguments of each DeckLink output, split when it was configured.
    std::map<std::wstring, std::vector<std::wstring>> deckLinkExtraArguments_;
    std::map<std::wstring, std::unique_ptr<PendingOutputStopSession>> pendingStops_;
    std::map<std::wstring, std::wstring> reservedOutputPaths_;
};

} // namespace Orvex::Native::Output
