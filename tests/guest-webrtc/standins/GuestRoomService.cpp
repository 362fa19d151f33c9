/*
 * Plays a room's signaling service on loopback TLS. Handle takes each message: a join gets the
 * listing, a guest's first play request gets its offer, and answers and candidates go to the guest
 * found by stream id. The constructor starts the server before it writes the services file,
 * because the file holds the server's port. The guest list is guarded by a recursive mutex, since
 * Handle holds it while it calls Find. Guest candidates go back only while a message is being
 * handled.
 */
#include "tests/guest-webrtc/standins/GuestRoomService.h"

#include "foundation/network/HttpTrust.h"
#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestSignalingJson.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace Orvex::Tests::Guest
{

namespace
{

using namespace std::chrono_literals;
using namespace Orvex::Native::Guest;

// Adds the track line after the first "a=mid:" of the video section: "a=mid:1" is then followed by
// "a=msid:guest-stream guest-camera". Searching from "m=video" passes over the mid of an audio
// section ahead of it. Without a video section, a mid or its line end, the SDP comes back
// unchanged.
std::string WithVideoTrackId(const std::string& sdp)
{
    const std::size_t video = sdp.find("m=video");
    const std::size_t mid = video == std::string::npos ? std::string::npos : sdp.find("a=mid:", video);
    const std::size_t end = mid == std::string::npos ? std::string::npos : sdp.find("\r\n", mid);
    if (end == std::string::npos)
    {
        return sdp;
    }
    return sdp.substr(0, end + 2) + "a=msid:guest-stream " + std::string(kCameraTrackId) + "\r\n" + sdp.substr(end + 2);
}

// A missing field reads as empty text, which as a stream id finds no guest unless one was
// published with an empty id.
std::string Field(const std::string& text, std::string_view name)
{
    const std::array<std::string_view, 1> names{name};
    return ReadJsonString(text, names).value_or("");
}

std::string CandidateMessage(const RoomGuest& guest, std::uint32_t line, const std::string& candidate)
{
    return R"({"UUID":")" + guest.uuid + R"(","streamID":")" + guest.streamId + R"(","candidate":{"candidate":")" +
           JsonEscape(candidate) + R"(","sdpMid":")" + std::to_string(line) + R"(","sdpMLineIndex":)" +
           std::to_string(line) + "}}";
}

} // namespace

GuestRoomService::GuestRoomService(const std::vector<std::pair<std::string, std::string>>& published)
{
    // Published before the server starts, so even the first join lists them.
    for (const auto& [streamId, uuid] : published)
    {
        Publish(streamId, uuid);
    }
    // A fatal assertion cannot be used in a constructor, so a failure is recorded and construction
    // goes on.
    EXPECT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki_.authorityPem));
    server_ = std::make_unique<Network::TestWebSocketServer>(
        [this](Network::WebSocketPeer& peer, const std::string& text) { Handle(peer, text); },
        Network::TlsIdentity{pki_.serverCertificatePem, pki_.serverKeyPem});
    file_ = std::filesystem::temp_directory_path() / ("orvex-guest-e2e-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file_) << R"({"signalingHost":")" << Host() << R"("})";
    environment_.Set("ORVEX_GUEST_SERVICES", file_.string());
}

GuestRoomService::~GuestRoomService()
{
    // The server goes first, so its handler is not left running while the guests are torn down.
    server_.reset();
    std::filesystem::remove(file_);
}

RoomGuest& GuestRoomService::Publish(const std::string& streamId, const std::string& uuid, GuestStandIn::Options options)
{
    auto guest = std::make_unique<RoomGuest>();
    guest->streamId = streamId;
    guest->uuid = uuid;
    guest->standIn = std::make_unique<GuestStandIn>(std::move(options));
    std::lock_guard lock(guestsMutex_);
    guests.push_back(std::move(guest));
    return *guests.back();
}

// With duplicate stream ids the guest published first wins.
RoomGuest* GuestRoomService::Find(const std::string& streamId)
{
    std::lock_guard lock(guestsMutex_);
    for (const auto& guest : guests)
    {
        if (guest->streamId == streamId)
        {
            return guest.get();
        }
    }
    return nullptr;
}

std::string GuestRoomService::Host() const
{
    return "127.0.0.1:" + std::to_string(server_->Port());
}

void GuestRoomService::FlushCandidates(Network::WebSocketPeer& peer, RoomGuest& guest)
{
    for (const auto& [line, candidate] : guest.standIn->TakeCandidates())
    {
        peer.SendText(CandidateMessage(guest, line, candidate));
    }
}

void GuestRoomService::Handle(Network::WebSocketPeer& peer, const std::string& text)
{
    // Held for the whole message, waits included, so Publish and Find on other threads can block
    // for seconds.
    std::lock_guard lock(guestsMutex_);
    if (RequestEquals(text, "joinroom"))
    {
        std::string list;
        for (const auto& guest : guests)
        {
            // Ids go in unescaped, so they must not contain quotes or backslashes. An empty room
            // gives "list":[].
            list += (list.empty() ? "" : ",") + std::string(R"({"streamID":")") + guest->streamId + R"(","UUID":")" +
                    guest->uuid + R"("})";
        }
        peer.SendText(R"({"request":"listing","list":[)" + list + "]}");
    }
    else if (RequestEquals(text, "play"))
    {
        RoomGuest* guest = Find(Field(text, "streamID"));
        std::string sdp;
        // The old count is 0 only for the first request. Later ones are counted but get no reply,
        // even if the first wait brought no offer.
        if (guest != nullptr && guest->plays.fetch_add(1) == 0 && guest->standIn->WaitForOffer(sdp))
        {
            peer.SendText(R"({"UUID":")" + guest->uuid + R"(","streamID":")" + guest->streamId +
                          R"(","description":{"type":"offer","sdp":")" + JsonEscape(WithVideoTrackId(sdp)) +
                          R"("}})");
        }
    }
    else if (RoomGuest* guest = Find(Field(text, "streamID")))
    {
        const std::array<std::string_view, 1> description{"description"};
        if (const std::optional<std::string> answer = ReadJsonObject(text, description);
            answer && Field(*answer, "type") == "answer")
        {
            guest->answered = guest->standIn->ApplyAnswer(Field(*answer, "sdp"));
            // The guest gathers from its offer on; wait (bounded) for its first candidates.
            const auto end = std::chrono::steady_clock::now() + 5s;
            // Keeps the first batch that is not empty. After 5 s without one, nothing is sent
            // here, and later candidates wait for the flush below.
            std::vector<std::pair<std::uint32_t, std::string>> early;
            while (early.empty() && std::chrono::steady_clock::now() < end)
            {
                early = guest->standIn->TakeCandidates();
                if (early.empty())
                {
                    std::this_thread::sleep_for(10ms);
                }
            }
            for (const auto& [line, candidate] : early)
            {
                peer.SendText(CandidateMessage(*guest, line, candidate));
            }
        }
        else if (const RemoteIceCandidate candidate = ReadRemoteIceCandidate(text); !candidate.candidate.empty())
        {
            // Reached only when the message holds no answer; an empty candidate is skipped.
            guest->standIn->AddCandidate(static_cast<std::uint32_t>(candidate.sdpMLineIndex), candidate.candidate);
        }
    }
    // Covers each answered guest, not just the one addressed, and sends to the peer whose message
    // is being handled.
    for (const auto& guest : guests)
    {
        if (guest->answered)
        {
            FlushCandidates(peer, *guest);
        }
    }
}

} // namespace Orvex::Tests::Guest
