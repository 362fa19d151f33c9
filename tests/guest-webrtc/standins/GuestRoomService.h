#pragma once

#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/guest-webrtc/standins/GuestStandIn.h"
#include "tests/support/ScopedEnvironment.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Tests::Guest
{

// A browser names its tracks in the offer ("a=msid:<stream> <track>"); webrtcbin only
// names them in its ssrc lines, so the service adds the camera's name to the video
// section it forwards.
inline constexpr std::string_view kCameraTrackId = "guest-camera";

// A guest of the room: a webrtcbin stand-in that publishes `streamId` under `uuid`.
struct RoomGuest
{
    std::string streamId;
    std::string uuid;
    std::unique_ptr<GuestStandIn> standIn;
    std::atomic<int> plays{0};
    std::atomic<bool> answered{false};
};

// The public signalling service on loopback (WebSocket over TLS with an authority of its
// own, named through ORVEX_GUEST_SERVICES as "signalingHost"): the studio's "joinroom"
// is answered with a listing of the guests present, a play request is routed to the
// guest that publishes the stream (its offer goes back with its UUID), and answers and
// candidates addressed to a stream id are handed to that guest; the guest's candidates
// follow every message.
class GuestRoomService
{
public:
    // Guests published from the start, as (stream id, UUID), with default stand-ins.
    explicit GuestRoomService(const std::vector<std::pair<std::string, std::string>>& published);
    ~GuestRoomService();
    GuestRoomService(const GuestRoomService&) = delete;
    GuestRoomService& operator=(const GuestRoomService&) = delete;

    // Publishes one more guest; the next "joinroom" lists it.
    RoomGuest& Publish(const std::string& streamId, const std::string& uuid, GuestStandIn::Options options = {});
    RoomGuest* Find(const std::string& streamId);
    // "127.0.0.1:<port>" and the authority its certificate chains to.
    std::string Host() const;
    const std::string& AuthorityPem() const { return pki_.authorityPem; }

    // Every guest published so far (stable: guests are never removed while it runs).
    std::vector<std::unique_ptr<RoomGuest>> guests;

private:
    void Handle(Network::WebSocketPeer& peer, const std::string& text);
    void FlushCandidates(Network::WebSocketPeer& peer, RoomGuest& guest);

    Network::TestPki pki_ = Network::MakeTestPki();
    std::recursive_mutex guestsMutex_;
    std::unique_ptr<Network::TestWebSocketServer> server_;
    std::filesystem::path file_;
    Orvex::Tests::ScopedEnvironment environment_;
};

} // namespace Orvex::Tests::Guest
