#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/guest/GuestResult.h"

#include "foundation/json/Json.h"
#include "foundation/threading/JoiningThread.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// One remote stream received from the signaling service: each Run is one connection
// attempt (a media session and a peer in the guest engine, a WebSocket to the service,
// the play request, the publisher's offer answered, candidates both ways) that hands
// the stream's pictures and sound to the attached sinks until it is stopped or fails.
namespace Orvex::Native::Guest
{

struct RemoteStreamConnectionConfig
{
    std::filesystem::path payloadRoot; // the engine library lies below it
    OrvexGuestWebRtcHardwareVideoCallbacks hardwareVideo{};
};

// Called on the attempt's thread when the connection or its media route changes.
using RemoteStreamRouteCallback = std::function<void(bool connected, OrvexGuestWebRtcIceRoute route)>;

class RemoteStreamSession
{
public:
    explicit RemoteStreamSession(RemoteStreamConnectionConfig config);
    ~RemoteStreamSession();
    RemoteStreamSession(const RemoteStreamSession&) = delete;
    RemoteStreamSession& operator=(const RemoteStreamSession&) = delete;

    // Borrowed; either may be null. After the call returns nothing reaches the old pair.
    void SetSinks(Runtime::Av::IRuntimeVideoSink* video, Runtime::Av::IRuntimeAudioSink* audio);

    // Blocks until the attempt ends. Success for a stopped attempt; otherwise the
    // engine binding's failure, the picture-too-large result or the interrupted one.
    GuestResult Run(const std::wstring& sourceId, const std::wstring& streamId, bool video, bool restrictToFullHd,
                    std::int32_t width, std::int32_t height, std::int32_t frameRate,
                    const Core::Threading::StopToken& stopToken, const RemoteStreamRouteCallback& routeCallback);

    // Wakes a running attempt at once after its stop token was set: closes its socket
    // and cancels its peer's pending engine calls. Safe from any thread.
    void InterruptAttempt() noexcept;

    struct Attempt;

private:
    static void OnEvent(const OrvexGuestWebRtcEvent* event, void* userData);
    void DeliverMedia(Attempt& attempt, const OrvexGuestWebRtcEvent& event);

    RemoteStreamConnectionConfig config_;
    std::mutex sinkMutex_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    std::mutex attemptMutex_;
    Attempt* running_ = nullptr; // under attemptMutex_
};

// The two deadlines of an attempt: the play request is repeated every 3 s until the
// publisher's offer has been applied, and a peer that stays disconnected for 8 s ends
// the attempt (a shorter dip is ridden out). Times come from the caller, so the rules
// hold on any clock.
class RemoteStreamAttemptDeadlines
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPlayRepeat = std::chrono::seconds(3);
    static constexpr Clock::duration kDisconnectedLimit = std::chrono::seconds(8);

    explicit RemoteStreamAttemptDeadlines(Clock::time_point start) : nextPlay_(start) {}

    // True when a play request is due now; the next one is then due 3 s later.
    bool PlayRequestDue(Clock::time_point now, bool offerApplied);
    // Notes the peer's state at `now`; true once it has been disconnected for the limit.
    bool DisconnectedTooLong(Clock::time_point now, bool disconnected);

private:
    Clock::time_point nextPlay_;
    bool disconnected_ = false;
    Clock::time_point disconnectedSince_{};
};

// The signaling service's messages of a remote stream, exact to the byte.
std::string RemoteStreamPlayRequest(const std::string& streamId);
std::string RemoteStreamEnvelope(const std::string& streamId, const std::string& publisherId,
                                 const std::string& signalingSession, const std::string& body);
// The answer to a data-channel ping's value, as JSON text; empty when none is given.
// Sets `failed` for a value that cannot be answered (a non-finite number).
std::string RemoteStreamPongValue(const Core::Security::JsonValue& ping, bool& failed);

} // namespace Orvex::Native::Guest
