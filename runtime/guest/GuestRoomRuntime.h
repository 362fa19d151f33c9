#pragma once

#include "runtime/guest/GuestRecords.h"
#include "runtime/guest/GuestResult.h"
#include "runtime/guest/GuestRoomMedia.h"
#include "runtime/guest/GuestViewerComments.h"
#include "runtime/guest/WebRtcEngine.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Platform::Network
{
class PlatformWebSocketClient;
}

// The media runtime of one active guest room: the engine session of the room, its
// signalling connection and its worker threads. A runtime is created running but
// unpublished; the session publishes it, and only then does the signalling thread
// connect. Teardown stops and joins every worker; a worker that does not end within
// 2 seconds, or any other break of that contract, ends the process rather than leave
// threads running into freed state.
namespace Orvex::Native::Guest
{

class GuestSession;
struct GuestDependencySnapshot;

// Every engine call on a peer or the session is made while this is held shared;
// teardown holds it exclusively while it closes and destroys them.
class GuestBridgeLifetimeGate
{
public:
    std::shared_mutex lock;
};

class GuestWebRtcRuntime
{
public:
    // A room record and the time at which the peer-work thread sends a new join
    // request (the service answers it with a fresh room listing).
    struct DeferredListingRefresh
    {
        GuestRoomRecord room;
        std::chrono::steady_clock::time_point due;
    };

    // One ICE candidate, remote or local.
    struct RemoteIceCandidate
    {
        std::string candidate; // never kept empty
        std::string sdpMid = "0";
        std::int32_t sdpMLineIndex = 0; // 0 to 2147483647
        std::string usernameFragment;   // travels in messages, not given to the engine
    };

    // The participant's engine peer: its handle, its token and the lock every engine
    // call on it is made under.
    struct PeerReturnAudioState
    {
        std::wstring roomId;
        std::wstring participantId;
        OrvexGuestWebRtcPeer peerHandle = nullptr;
        std::uint64_t peerToken = 0; // never 0 in a live entry
        std::recursive_mutex lock;
        std::uint32_t alphaWidth = 0;
        std::uint32_t alphaHeight = 0;
        bool packedAlpha = false;
        // The feature handshake admitted the guest and the reply went out.
        bool dataChannelReady = false;
        bool commentsEnabled = false;
        ViewerComments::Delivery commentDelivery;
        std::shared_ptr<const ViewerComments::RowList> lastDeliveredRows;
        // The guest was told its stage (the presence envelope) after the handshake.
        bool presenceSent = false;
        GuestParticipantStage lastPresenceStage = GuestParticipantStage::Waiting;
        GuestHostAudioBlock returnAudioBlock;
        std::uint64_t returnAudioSequence = 0;

        PeerReturnAudioState() { returnAudioBlock.samples.reserve(960 * 2); }
    };

    // One piece of queued peer work.
    struct DeferredControl
    {
        enum class Kind : std::uint8_t
        {
            DataMessage = 0,
            PeerRemoval = 1,
            LocalIceCandidate = 2,
        };
        Kind kind = Kind::DataMessage;
        std::wstring roomId;
        std::wstring participantId;
        std::uint64_t peerToken = 0;
        std::string payload;
    };

    // The signalling bookkeeping of one participant.
    struct PeerSignalingState
    {
        std::wstring participantId;
        std::wstring streamId;
        std::wstring peerUuid;
        std::wstring signalingSession;
        std::wstring displayLabel;
        bool readmittedAfterRemoval = false;
        bool remoteDescriptionApplied = false;
        bool offerOverDataChannel = false;
        bool playRequested = false;
        bool answerSent = false;
        std::uint64_t playRequestsSent = 0;
        std::uint64_t offersReceived = 0;
        std::uint64_t answersSent = 0;
        std::uint64_t remoteCandidatesReceived = 0;
        std::uint64_t remoteCandidatesApplied = 0;
        std::uint64_t localCandidatesGathered = 0;
        std::uint64_t localCandidatesSent = 0;
        std::wstring offerMediaSummary;
        std::wstring answerMediaSummary;
        std::wstring bridgeDiagnostics;
        std::uint64_t bridgeReports = 0;
        std::chrono::steady_clock::time_point lastPlayRequestTime{};
        std::set<std::string> playRequestKeys;
        std::vector<RemoteIceCandidate> pendingRemoteCandidates; // at most 128
        std::vector<RemoteIceCandidate> pendingLocalCandidates;  // at most 128
        std::set<std::string> remoteCandidateKeys;
        std::shared_ptr<PeerReturnAudioState> peer;
    };

    std::mutex stateMutex;
    std::mutex signalingClientMutex;
    std::timed_mutex signalingSendMutex;
    std::mutex deferredWorkMutex;
    std::mutex peerLifecycleMutex;
    std::array<std::mutex, 16> participantSignalingLocks;
    std::condition_variable peerWorkCondition;
    GuestBridgeLifetimeGate bridgeLifetimeGate;
    std::shared_ptr<WebRtcEngine> engine;
    OrvexGuestWebRtcSession session = nullptr;
    std::uint64_t sessionId = 0;
    std::shared_ptr<Platform::Network::PlatformWebSocketClient> signalingClient;
    std::map<std::wstring, OrvexGuestWebRtcPeer> peers;
    std::map<std::wstring, PeerSignalingState> peerSignaling;
    std::map<std::wstring, std::set<std::wstring>> retiredPeerUuids;
    std::map<std::uint64_t, std::wstring> nativePeerIdentities;
    std::map<std::wstring, std::wstring> participantIdsByStreamId;
    std::map<std::wstring, std::wstring> participantIdsByUuid;
    std::wstring roomId;
    std::wstring roomCode;
    std::wstring engineVersion;
    std::thread signalingThread;
    std::thread returnVideoThread;
    std::thread returnAudioThread;
    std::thread peerWorkThread;
    std::deque<DeferredControl> deferredControls; // at most 1024
    std::optional<DeferredListingRefresh> deferredListingRefresh;
    // The last published viewer comments (at most 64) and their rows.
    std::vector<GuestViewerComment> viewerComments;
    std::shared_ptr<const ViewerComments::RowList> viewerCommentRows =
        std::make_shared<const ViewerComments::RowList>();
    std::atomic<bool> published{false};
    std::atomic<bool> closing{false};
    // Teardown requests stop here; the signalling thread hands it to its connections.
    std::shared_ptr<std::atomic<bool>> stopSource = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> returnVideoStopRequested{false};
    std::atomic<bool> returnAudioStopRequested{false};
    std::atomic<bool> peerWorkStopRequested{false};
    std::atomic<bool> listingRefreshPending{false};
    std::mutex workerExitMutex;
    std::condition_variable workerExitCondition;
    std::atomic<bool> signalingExited{false};
    std::atomic<bool> returnVideoExited{false};
    std::atomic<bool> returnAudioExited{false};
    std::atomic<bool> peerWorkExited{false};
    bool eventCallbackRegistered = false;
    std::atomic<bool> destroyed{false};

    std::mutex& ParticipantLock(std::wstring_view participantId);
    // Sets a worker's exit flag and wakes everyone waiting for workers to end.
    void MarkWorkerExited(std::atomic<bool>& exitedFlag);
};

// Creates the room's runtime over the engine: acquires the engine, starts its session
// and the workers (peer work, then signalling). On failure nothing of it survives.
GuestResult CreateWebRtcRuntime(const GuestDependencySnapshot& dependency, const GuestRoomRecord& room,
                                bool hostAudioEnabled, bool hostVideoEnabled, GuestSession& guestSession,
                                std::shared_ptr<GuestWebRtcRuntime>& runtime);
// Tears a runtime down; an empty reference does nothing and a second call returns at
// once. Call it with no session state lock held.
void DestroyWebRtcRuntime(const std::shared_ptr<GuestWebRtcRuntime>& runtime);

// "Guest media operation failed." with the engine's result as native code.
GuestResult WebRtcFailure(const WebRtcEngine* engine, std::int32_t nativeCode, GuestErrorCode errorCode);
// NUL-terminated UTF-16 into a fixed engine field; a text that does not fit (or cannot
// be converted) becomes the empty text, never a cut one.
void CopyWebRtcText(std::uint16_t* destination, std::size_t capacity, std::wstring_view text);
// Waits up to 2 seconds for the worker's exit flag, then joins it; anything else ends
// the process.
void JoinGuestWorkerOrFailFast(GuestWebRtcRuntime& runtime, std::thread& thread, const std::atomic<bool>& exitedFlag);
[[noreturn]] void FailFastGuestLifecycle() noexcept;

inline constexpr std::size_t kMaximumDeferredControls = 1024;

// The participant's current peer entry while it still matches the runtime's maps.
std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState> SnapshotPeerCallTarget(
    const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId);
// The caller holds the runtime's stateMutex.
bool PeerCallTargetMatchesLocked(const GuestWebRtcRuntime& runtime,
                                 const GuestWebRtcRuntime::PeerReturnAudioState& peer);
bool IsCurrentNativePeerIdentity(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                                 std::uint64_t peerToken);
// Closes and destroys the participant's peer; token 0 means whichever peer is current.
GuestResult RemoveWebRtcPeer(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                             std::uint64_t peerToken);

// The peer-work thread: queued data messages, local candidates and peer removals in
// arrival order, and the deferred listing refresh when it is due.
void GuestPeerRemovalLoop(std::shared_ptr<GuestWebRtcRuntime> runtime, GuestSession* session);

} // namespace Orvex::Native::Guest
