#pragma once

#include "guest-webrtc/src/HardwareVideo.h"
#include "guest-webrtc/src/ReturnAudioBuffer.h"
#include "orvex/guest_webrtc/guest_webrtc.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

// The engine's process-wide state: sessions, peers, the environment with its signaling
// thread, the host's codec callbacks, the last error and event delivery.
namespace Orvex::GuestWebRtc
{

class PeerPipeline;

constexpr std::uint32_t kSessionTag = 'O' | ('G' << 8) | ('S' << 16) | (static_cast<std::uint32_t>('W') << 24);
constexpr std::uint32_t kPeerTag = 'O' | ('G' << 8) | ('P' << 16) | (static_cast<std::uint32_t>('W') << 24);

// One engine start: the signaling thread (a GLib main loop on a context of its own, on
// which peer observer events are raised) and the mutex that serializes pipeline
// building. The network and media threads are GStreamer's and libnice's own.
class GuestWebRtcEnvironment
{
public:
    GuestWebRtcEnvironment() = default;
    ~GuestWebRtcEnvironment();
    bool Start();
    void Stop();
    // Runs `work` on the signaling thread; false when the thread is not running.
    bool Post(std::function<void()> work);
    GMainContext* Context() const noexcept { return context_; }
    bool OnSignalingThread() const noexcept;
    std::mutex factoryMutex;
    std::string stunServer; // "stun://host:port" or empty

private:
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    std::thread::id threadId_;
};

struct EventCallbackRegistration
{
    OrvexGuestWebRtcEventCallback callback = nullptr;
    void* userData = nullptr;
    std::mutex mutex;
    std::condition_variable drained;
    std::uint64_t inFlight = 0;
    bool active = true;
};

struct EventCallbackSlot
{
    std::mutex slotMutex;
    std::mutex updateMutex;
    std::shared_ptr<EventCallbackRegistration> current;
    std::shared_ptr<EventCallbackRegistration> retiring;
    bool closed = false;
};

struct PeerContext;

struct SessionContext
{
    std::uint32_t tag = kSessionTag;
    std::uint64_t id = 0;
    std::wstring label;
    std::wstring roomId;
    std::wstring displayName;
    std::int32_t maximumPeers = 0;
    std::int32_t mode = 0;
    std::shared_ptr<EventCallbackSlot> slot = std::make_shared<EventCallbackSlot>();
    bool returnVideo = false;
    bool returnAudio = false;
    bool started = false;
    bool signalingConnected = false;
    bool closing = false;
    std::int32_t signalingStatus = 0;
    std::wstring signalingText;
    std::wstring signalingThirdText;
    std::map<PeerContext*, std::shared_ptr<PeerContext>> peers;
    std::uint64_t pendingPeers = 0;
};

struct PeerContext
{
    std::uint32_t tag = kPeerTag;
    std::uint64_t id = 0;
    SessionContext* session = nullptr;
    std::wstring participant;
    std::wstring label;
    std::int32_t signalingState = 1;
    std::int32_t networkState = 1;
    std::int32_t connectionState = 1;
    std::uint64_t remoteVideoSequence = 0;
    std::uint64_t remoteAudioSequence = 0;
    std::uint64_t remoteVideoTracks = 0;
    std::uint64_t remoteAudioTracks = 0;
    bool remoteVideoPresent = false;
    bool remoteAudioPresent = false;
    bool closed = false;
    bool receiveVideo = true;
    bool receiveAudio = true;
    std::atomic<bool> cancellationRequested{false};
    std::int32_t targetBitrate = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    std::int32_t targetFrameRate = 0;
    std::int32_t lastRemoteWidth = 0;
    std::int32_t lastRemoteHeight = 0;
    std::int32_t remoteFrameRate = 0;
    std::uint64_t returnVideoFramesSent = 0;
    std::uint64_t remoteVideoFramesReceived = 0;
    std::int64_t frameRateWindowStart = 0;
    std::uint64_t framesInWindow = 0;
    std::shared_ptr<HardwareVideoDiagnostics> diagnostics;
    std::shared_ptr<ReturnAudioBuffer> returnAudio;
    std::shared_ptr<GuestWebRtcEnvironment> environment;
    std::shared_ptr<PeerPipeline> pipeline;
    std::uint64_t dataChannelGeneration = 0;
    std::uint64_t videoGeneration = 0;
    std::uint64_t audioGeneration = 0;
    // The screen-share track the host named, and its generation.
    std::string screenTrackId;
    std::uint64_t screenGeneration = 0;
    // The SDP of the last answer applied, kept until another offer is applied, so that
    // an answer cut by a small buffer can still be collected.
    std::string keptAnswer;
    bool remoteDescriptionApplied = false;
    std::mutex mediaMutex;
};

// Guarded by g_stateMutex unless told otherwise.
struct EngineGlobals
{
    std::mutex stateMutex;
    std::mutex shutdownMutex;
    std::mutex errorMutex;
    std::map<SessionContext*, std::unique_ptr<SessionContext>> sessions;
    std::unordered_set<PeerContext*> peers;
    std::wstring lastError; // errorMutex
    std::shared_ptr<GuestWebRtcEnvironment> environment;
    OrvexGuestWebRtcLogCallback logCallback = nullptr;
    void* logUserData = nullptr;
    bool initialized = false;
    bool shutdownInProgress = false;
    std::uint64_t pendingPeerCreations = 0;
    OrvexGuestWebRtcHardwareVideoCallbacks hardwareVideoCallbacks{};
    std::atomic<std::uint64_t> nextSessionId{1};
    std::atomic<std::uint64_t> nextPeerId{1};
};

EngineGlobals& Engine();

void SetLastErrorMessage(std::wstring text);
void ClearThreadLastError();
std::wstring CurrentLastError();
bool ValidateSize(std::uint32_t size, std::uint32_t expected, const wchar_t* name);
// Both under g_stateMutex; a failure sets the last-error text.
SessionContext* ResolveSession(void* handle);
PeerContext* ResolvePeer(void* handle);
bool EnsureInitialized();
void Log(std::int32_t level, const std::wstring& text);
// The session map's owning reference to a registered peer.
std::shared_ptr<PeerContext> OwningReference(PeerContext* peer);
bool IsLivePeer(const PeerContext* peer);
std::int64_t MonotonicNs() noexcept;

// Where an event goes, captured under g_stateMutex and raised after it is released.
class CapturedEventTarget
{
public:
    CapturedEventTarget() = default;
    ~CapturedEventTarget();
    CapturedEventTarget(const CapturedEventTarget&) = delete;
    CapturedEventTarget& operator=(const CapturedEventTarget&) = delete;

    std::uint64_t sessionId = 0;
    std::uint64_t peerId = 0;
    std::wstring participant;
    std::shared_ptr<EventCallbackRegistration> registration;
    bool counted = false;
};

bool CaptureEventTargetLocked(SessionContext* session, PeerContext* peer, CapturedEventTarget& target);
// Raises an event; `fill` may add the media fields. No engine lock may be held.
void DispatchCapturedEvent(CapturedEventTarget& target, std::int32_t kind, std::int32_t code,
                           const std::wstring& message,
                           const std::function<void(OrvexGuestWebRtcEvent&)>& fill = {});
// Captures and raises for a peer; nothing when the peer is gone or closed (unless
// `evenWhenClosed`).
void RaisePeerEvent(PeerContext* peer, std::int32_t kind, std::int32_t code, const std::wstring& message,
                    bool evenWhenClosed = false);

std::int32_t UpdateEventCallbackSlot(const std::shared_ptr<EventCallbackSlot>& slot,
                                     std::shared_ptr<EventCallbackRegistration> registration, bool close);
// Takes a peer's media objects apart; safe on a null reference and on a detached peer.
void DetachPeerWebRtc(const std::shared_ptr<PeerContext>& peer);

} // namespace Orvex::GuestWebRtc
