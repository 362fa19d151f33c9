#include "runtime/guest/GuestSignaling.h"

#include "foundation/network/WebSocketClient.h"
#include "foundation/security/CryptoPrimitives.h"
#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSignalingJson.h"

#include <algorithm>
#include <array>
#include <condition_variable>

namespace Orvex::Native::Guest
{

namespace
{

namespace Net = ::Orvex::Platform::Network;

constexpr std::uint32_t kConnectTimeoutMilliseconds = 5000;
constexpr std::uint32_t kReceiveWaitMilliseconds = 100;
constexpr std::uint64_t kMaximumMessageBytes = 4194304;
constexpr std::chrono::milliseconds kListingRefreshAfterJoin{350};

constexpr std::array<std::string_view, 5> kPresenceWords{"videoaddedtoroom", "someonejoined", "added", "seed",
                                                         "joined"};
constexpr std::array<std::string_view, 7> kLeaveWords{"bye",     "hangup",  "leave", "leaving",
                                                      "disconnect", "removed", "closed"};

bool IsKeptRoomIdCharacter(wchar_t c) noexcept
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

bool IsPresenceRequest(std::string_view message)
{
    return std::any_of(kPresenceWords.begin(), kPresenceWords.end(),
                       [&](std::string_view word) { return RequestEquals(message, word); });
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

void AppendMember(std::string& out, std::string_view name, std::string_view value)
{
    if (out.size() > 1)
    {
        out.push_back(',');
    }
    out += '"';
    out += name;
    out += "\":\"";
    out += JsonEscape(value);
    out += '"';
}

void ReportFailure(GuestSession* session, const GuestResult& result)
{
    if (session != nullptr && result.Failed() && result.code != GuestErrorCode::NotFound)
    {
        session->UpdateDependencyMessage(result.message, result.detail);
    }
}

// One message of the service, dispatched by what it carries.
void DispatchSignalingMessage(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession* session,
                              const GuestRoomRecord& room, std::string_view message)
{
    static constexpr std::array<std::string_view, 1> kVector{"vector"};
    static constexpr std::array<std::string_view, 3> kSignal{"description", "candidate", "candidates"};
    if (ReadJsonString(message, kVector) && ReadJsonString(message, kSignal))
    {
        session->UpdateDependencyMessage(L"Guest connection needs to reconnect.",
                                         L"Ask the guest to reconnect before changing room security.");
        return;
    }
    if (RequestEquals(message, "listing"))
    {
        runtime->listingRefreshPending.store(false);
        static constexpr std::array<std::string_view, 1> kList{"list"};
        if (const std::optional<std::string> list = ReadJsonArray(message, kList))
        {
            for (const std::string& entry : ReadJsonObjectsFromArray(*list))
            {
                ReportFailure(session, HandleSigraAnnouncement(runtime, *session, room, entry));
            }
        }
        return;
    }
    const std::optional<std::string> sender = ReadSigraJsonString(message, kSigraSenderNames, true);
    if (sender && !ReadSigraJsonString(message, kSigraStreamIdNames, true) && IsPresenceRequest(message))
    {
        ReportFailure(session, RefreshSigraListingAfterPresenceSignal(runtime, room, kListingRefreshAfterJoin));
        return;
    }
    if (IsSigraLeaveSignal(message))
    {
        ReportFailure(session, HandleSigraLeave(runtime, *session, message, L"", 0));
        return;
    }
    if (IsPresenceRequest(message))
    {
        ReportFailure(session, HandleSigraAnnouncement(runtime, *session, room, message));
        return;
    }
    static constexpr std::array<std::string_view, 1> kDescription{"description"};
    static constexpr std::array<std::string_view, 1> kCandidate{"candidate"};
    static constexpr std::array<std::string_view, 1> kCandidates{"candidates"};
    if (ReadJsonObject(message, kDescription))
    {
        ReportFailure(session, HandleSigraOffer(runtime, *session, message, false, L"", 0));
        return;
    }
    if (ReadJsonObject(message, kCandidate) || ReadJsonString(message, kCandidate) ||
        ReadJsonArray(message, kCandidates))
    {
        ReportFailure(session, HandleSigraIce(runtime, *session, message, L"", 0));
    }
}

} // namespace

std::wstring SigraRoomIdOfCode(std::wstring_view roomCode)
{
    const std::wstring code = TrimGuestText(roomCode);
    std::wstring id;
    bool previousOther = false;
    for (const wchar_t c : code)
    {
        if (id.size() >= 30)
        {
            break;
        }
        if (IsKeptRoomIdCharacter(c))
        {
            id.push_back(c);
            previousOther = false;
        }
        else
        {
            if (!previousOther)
            {
                id.push_back(L'_');
            }
            previousOther = true;
        }
    }
    return id;
}

std::string CreateJoinRoomRequest(const GuestRoomRecord& room, const GuestServices& services)
{
    const std::wstring roomId = SigraRoomIdOfCode(room.roomCode);
    const std::wstring password = room.passwordEnabled ? TrimGuestText(room.password) : std::wstring(L"false");
    std::string idSent;
    if (!roomId.empty())
    {
        const std::string lowered = LowerAscii(WideToUtf8Text(password));
        idSent = WideToUtf8Text(roomId);
        const bool open = lowered == "false" || lowered == "0" || lowered == "off" || lowered == "none" ||
                          lowered == "nopassword";
        if (!open)
        {
            const std::string secret =
                idSent + WideToUtf8Text(password.empty() ? services.roomPasswordDefault : password) +
                WideToUtf8Text(services.roomPasswordSalt);
            std::vector<std::byte> digest;
            const auto hashed = Platform::Security::Sha256(
                std::as_bytes(std::span<const char>(secret.data(), secret.size())), digest);
            if (hashed.succeeded && digest.size() >= 8)
            {
                static constexpr char kHex[] = "0123456789abcdef";
                idSent.clear();
                for (std::size_t i = 0; i < 8; ++i)
                {
                    const auto byte = static_cast<unsigned char>(digest[i]);
                    idSent.push_back(kHex[byte >> 4]);
                    idSent.push_back(kHex[byte & 0xF]);
                }
            }
        }
    }
    return "{\"request\":\"joinroom\",\"roomid\":\"" + JsonEscape(idSent) + "\",\"claim\":true}";
}

std::string CreateJoinRoomRequest(const GuestRoomRecord& room) { return CreateJoinRoomRequest(room, ReadGuestServices()); }

std::string CreatePlayRequestKey(std::string_view streamId, std::string_view peerUuid, std::string_view session)
{
    std::string key(streamId);
    key += '|';
    key += peerUuid;
    key += '|';
    key += session;
    return key;
}

std::string CreatePlayRequest(std::string_view streamId, std::string_view participantId, std::string_view peerUuid,
                              std::string_view session, std::string_view label)
{
    std::string out = "{";
    AppendMember(out, "request", "play");
    for (const std::string_view name : {"play", "streamID", "streamId", "viewId", "guestKey"})
    {
        AppendMember(out, name, streamId);
    }
    AppendMember(out, "orvexGuestKey", participantId);
    if (!peerUuid.empty())
    {
        for (const std::string_view name : {"UUID", "uuid", "target"})
        {
            AppendMember(out, name, peerUuid);
        }
    }
    if (!session.empty())
    {
        AppendMember(out, "session", session);
        AppendMember(out, "sessionId", session);
    }
    if (!label.empty())
    {
        AppendMember(out, "label", label);
    }
    out += '}';
    return out;
}

bool IsSigraLeaveSignal(std::string_view message)
{
    static constexpr std::array<std::string_view, 1> kType{"type"};
    const std::string type = ReadJsonString(message, kType).value_or(std::string());
    return std::any_of(kLeaveWords.begin(), kLeaveWords.end(), [&](std::string_view word) {
        return RequestEquals(message, word) || EqualsAsciiIgnoreCase(type, word);
    });
}

std::chrono::milliseconds SigraReconnectBackoff::Next() noexcept
{
    const std::chrono::milliseconds wait = wait_;
    wait_ = std::min(wait_ * 2, kLongest);
    return wait;
}

GuestResult SendSigraSignalingText(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::string_view text)
{
    if (!runtime || text.empty())
    {
        return GuestOk();
    }
    std::lock_guard send(runtime->signalingSendMutex);
    std::shared_ptr<Net::PlatformWebSocketClient> client;
    {
        std::lock_guard lock(runtime->signalingClientMutex);
        if (runtime->destroyed.load() || runtime->closing.load() || !runtime->signalingClient)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.d900a3f5574913d1");
        }
        client = runtime->signalingClient;
    }
    const Net::HttpResult sent = client->SendText(text);
    if (sent.code == Net::HttpResultCode::Success)
    {
        return GuestOk();
    }
    {
        std::lock_guard lock(runtime->signalingClientMutex);
        if (runtime->signalingClient == client)
        {
            runtime->signalingClient.reset();
        }
    }
    client->Close();
    return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.27315373e66cded7", {},
                                    sent.nativeCode);
}

GuestResult RefreshSigraListingAfterPresenceSignal(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                   const GuestRoomRecord& room, std::chrono::milliseconds delay)
{
    if (!runtime)
    {
        return GuestOk();
    }
    bool expected = false;
    if (!runtime->listingRefreshPending.compare_exchange_strong(expected, true))
    {
        return GuestOk(); // one is scheduled; its due time stands
    }
    {
        std::lock_guard lock(runtime->deferredWorkMutex);
        if (runtime->peerWorkStopRequested.load() || runtime->destroyed.load())
        {
            runtime->listingRefreshPending.store(false);
            return GuestOk();
        }
        runtime->deferredListingRefresh =
            GuestWebRtcRuntime::DeferredListingRefresh{room, std::chrono::steady_clock::now() + delay};
    }
    runtime->peerWorkCondition.notify_one();
    return GuestOk();
}

void SigraSignalingLoop(std::shared_ptr<GuestWebRtcRuntime> runtime, GuestSession* session, GuestRoomRecord room)
{
    if (!runtime || session == nullptr)
    {
        if (runtime)
        {
            runtime->MarkWorkerExited(runtime->signalingExited);
        }
        return;
    }
    runtime->published.wait(false);
    const Orvex::Native::Core::Threading::StopToken stop(runtime->stopSource);
    std::mutex waitMutex;
    std::condition_variable waitWake;
    SigraReconnectBackoff backoff;
    while (!stop.StopRequested())
    {
        const std::wstring url = SignalingEndpoint(ReadGuestServices());
        std::shared_ptr<Net::PlatformWebSocketClient> created = Net::CreatePlatformWebSocketClient();
        GuestResult attempt;
        if (!created)
        {
            attempt = MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.623b9d5af5ef");
        }
        else
        {
            Net::WebSocketConnectRequest request;
            request.url = url;
            request.timeoutMilliseconds = kConnectTimeoutMilliseconds;
            request.receiveWaitMilliseconds = kReceiveWaitMilliseconds;
            request.maxMessageBytes = kMaximumMessageBytes;
            request.stopToken = &stop;
            const Net::HttpResult connected = created->Connect(request);
            if (connected.code != Net::HttpResultCode::Success)
            {
                created->Close();
                attempt = MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable,
                                                   L"native.GuestSession.3937473a7a28", {}, connected.nativeCode);
            }
            else
            {
                std::lock_guard lock(runtime->signalingClientMutex);
                if (runtime->destroyed.load() || runtime->closing.load() || runtime->signalingClient)
                {
                    created->Close();
                    attempt = MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable,
                                                       L"native.GuestSession.59510939877a");
                }
                else
                {
                    runtime->signalingClient = created;
                }
            }
        }
        if (attempt.Succeeded())
        {
            attempt = SendSigraSignalingText(runtime, CreateJoinRoomRequest(room));
        }
        std::shared_ptr<Net::PlatformWebSocketClient> client;
        {
            std::lock_guard lock(runtime->signalingClientMutex);
            client = runtime->signalingClient;
        }
        if (attempt.Succeeded() && client)
        {
            session->UpdateDependencyMessage(L"Guest connection is ready.", L"");
            RefreshSigraListingAfterPresenceSignal(runtime, room, kListingRefreshAfterJoin);
            std::vector<std::string> messages;
            while (!stop.StopRequested())
            {
                bool closed = false;
                const Net::HttpResult received = client->ReceiveAvailable(messages, closed);
                for (const std::string& message : messages)
                {
                    if (stop.StopRequested())
                    {
                        break;
                    }
                    backoff.Reset();
                    if (!message.empty())
                    {
                        DispatchSignalingMessage(runtime, session, room, message);
                    }
                }
                if (received.code != Net::HttpResultCode::Success || closed)
                {
                    break;
                }
            }
            attempt = GuestOk(); // the connection had been made and the join sent
        }
        if (stop.StopRequested())
        {
            break;
        }
        {
            std::lock_guard lock(runtime->signalingClientMutex);
            if (runtime->signalingClient == client)
            {
                runtime->signalingClient.reset();
            }
        }
        if (client)
        {
            client->Close();
        }
        session->UpdateDependencyMessage(L"Guest connection was interrupted.", attempt.detail);
        // The wait ends early when teardown asks the thread to stop.
        const auto until = std::chrono::steady_clock::now() + backoff.Next();
        std::unique_lock lock(waitMutex);
        while (!stop.StopRequested() && std::chrono::steady_clock::now() < until)
        {
            waitWake.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
        }
    }
    runtime->MarkWorkerExited(runtime->signalingExited);
}

} // namespace Orvex::Native::Guest
