/*
 * Runs one signaling and media attempt on the caller's thread while the guest engine reports
 * through a static callback. That callback hands frames straight to the sinks, but puts texts in a
 * bounded queue and faults in atomic flags, which the loop in Run picks up on its next pass.
 * Negotiation state is touched by that loop alone, so it needs no lock. Faults on the loop's side
 * travel as exceptions to one catch in Run, after which teardown follows in a fixed order. Besides
 * the queue's lock, one mutex guards the sink pair and another the pointer to the running attempt.
 */
#include "runtime/guest/RemoteStreamSession.h"

#include "runtime/guest/GuestServices.h"
#include "runtime/guest/RemoteMediaFrames.h"
#include "runtime/guest/WebRtcEngine.h"

#include "foundation/network/WebSocketClient.h"
#include "foundation/platform/DynamicModules.h"
#include "foundation/text/TextEncoding.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Orvex::Native::Guest
{

namespace
{

namespace Json = Core::Security;
namespace Network = Orvex::Platform::Network;
namespace PlatformModules = Orvex::Platform::Foundation;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kConnectTimeoutMs = 10'000;
constexpr std::uint32_t kReceiveWaitMs = 100;
constexpr std::uint64_t kSocketMessageLimit = 524'288;
// Larger than both the socket message limit and the event text limit, so texts within those limits
// are not refused by the parser for their length.
constexpr std::size_t kJsonTextLimit = 2'097'152;
constexpr std::size_t kEventTextLimit = 262'144;
constexpr std::int32_t kAnswerCapacity = 262'144;
constexpr std::size_t kInboundMessageLimit = 128;
// Counted in UTF-8 bytes. Four event texts of the largest size, 4 x 262,144, fill it exactly.
constexpr std::size_t kInboundByteLimit = 1'048'576;
// Applies separately to the two queues of early candidates, the local one and the remote one.
constexpr std::size_t kPendingCandidateLimit = 128;
constexpr std::int64_t kLargestMLineIndex = 1024;
constexpr std::size_t kPingStringLimit = 128;
constexpr std::size_t kConfigTextUnits = 127;

constexpr std::wstring_view kOversizeKey = L"native.c628399d8f3c1d1b";
constexpr std::wstring_view kInterruptedKey = L"native.ce32813a3b0a82d2";

// Any fault of an attempt: the attempt ends, and its text is never shown.
struct AttemptFault : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const char* what)
{
    throw AttemptFault(what);
}

// Treats every result but OK as fatal, including BUSY; a call that may be retried has to look at
// its result itself, as the media request in Run does.
void Check(std::int32_t result, const char* what)
{
    if (result != ORVEX_GUEST_WEBRTC_OK)
    {
        Fail(what);
    }
}

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    if (!Core::Text::TryWideToUtf8(text, out))
    {
        Fail("text is not Unicode");
    }
    return out;
}

// Copies `text` into a fixed UTF-16 field of 128 units: at most 127 and a 0.
void CopyConfigText(std::wstring_view text, std::uint16_t (&field)[128])
{
    std::u16string utf16;
    // The length is tested after conversion because the field counts UTF-16 units, not characters:
    // 63 characters outside the basic plane take 126 units and fit, 64 take 128 and fail. On
    // failure the field is left as it was.
    if (!Core::Text::TryWideToUtf16(text, utf16) || utf16.size() > kConfigTextUnits)
    {
        Fail("configuration text too long");
    }
    // Clearing the whole field first supplies the terminating 0, since the copy below writes none,
    // and leaves no old text behind a shorter one.
    std::fill(std::begin(field), std::end(field), std::uint16_t{0});
    std::copy(utf16.begin(), utf16.end(), field);
}

// Adds the surrounding quotes itself, so callers pass raw text and splice the result in as a
// complete JSON string.
std::string Quoted(std::string_view utf8)
{
    return '"' + Json::EscapeJsonString(utf8) + '"';
}

// Reads an event's text as UTF-8 from either of two places: the separate buffer with its explicit
// length when there is one, otherwise the array inside the event. Throws on malformed UTF-16,
// which OnEvent turns into a failed attempt.
std::string EventText(const OrvexGuestWebRtcEvent& event)
{
    std::u16string_view units;
    if (event.messageText != nullptr)
    {
        units = std::u16string_view(reinterpret_cast<const char16_t*>(event.messageText), event.messageLength);
    }
    else
    {
        const auto* inline_ = reinterpret_cast<const char16_t*>(event.message);
        std::size_t length = 0;
        // The bound is tested before the unit is read, so an inline text that fills the array
        // without a terminating 0 is taken whole and nothing past it is read.
        while (length < std::size(event.message) && inline_[length] != 0)
        {
            ++length;
        }
        units = std::u16string_view(inline_, length);
    }
    std::wstring wide;
    if (!Core::Text::TryUtf16ToWide(units, wide))
    {
        Fail("event text is not UTF-16");
    }
    return ToUtf8(wide);
}

} // namespace

// Everything one call of Run owns. It lives on Run's stack and its address is the engine's
// callback data, so the callback must be removed before Run returns. The atomics and the locked
// queue are the callback's way in; the flags and strings of the negotiation belong to Run's
// thread.
struct RemoteStreamSession::Attempt
{
    struct Message
    {
        std::int32_t kind = 0;
        std::string text;
    };

    // Lets the static callback, which receives only the attempt, reach the session's sinks.
    RemoteStreamSession* session = nullptr;
    std::shared_ptr<WebRtcEngine> engine;
    std::shared_ptr<Network::PlatformWebSocketClient> socket;
    OrvexGuestWebRtcSession mediaSession = nullptr;
    OrvexGuestWebRtcPeer peer = nullptr;
    // Zero means that no event is accepted: before the peer's id is known, and again from the
    // start of teardown.
    std::atomic<std::uint64_t> peerIdentity{0};
    std::atomic<bool> failed{false};
    // Tells the loop that the failure was a picture over the size limit, which has a result of its
    // own. Set before `failed`, so a loop that sees `failed` for this reason sees this too.
    std::atomic<bool> oversize{false};
    std::atomic<std::int32_t> route{ORVEX_GUEST_WEBRTC_ICE_ROUTE_UNKNOWN};

    std::mutex queueMutex;
    std::vector<Message> inbound; // under queueMutex
    std::size_t inboundBytes = 0; // under queueMutex

    bool video = false;
    // Derived from the requested size and used for the bitrate only; the limit on received
    // pictures is tested against each real frame.
    bool aboveFullHd = false;
    bool restrictToFullHd = false;
    bool callbackInstalled = false;
    std::string streamId;
    std::string publisherId;
    std::string signalingSession;
    // Two flags because the two directions open at different moments: remote candidates can be
    // added once the offer is applied, local ones go out only after the answer has been sent.
    bool offerApplied = false;
    bool answerSent = false;
    bool mediaRequestSent = false;
    std::deque<std::string> pendingLocalCandidates;
    std::deque<Json::JsonValue> pendingRemoteCandidates;

    const Core::Threading::StopToken* stopToken = nullptr;

    const WebRtcEngine::Functions& Api() const { return engine->Api(); }

    // `body` is a list of JSON members without outer braces, such as
    // "type":"remote","candidate":{...}; the ids are those known at the moment of the call.
    std::string Envelope(const std::string& body) const
    {
        return RemoteStreamEnvelope(streamId, publisherId, signalingSession, body);
    }

    void SendSocket(const std::string& text)
    {
        if (socket->SendText(text).code != Network::HttpResultCode::Success)
        {
            Fail("socket send failed");
        }
    }

    void SendChannel(const std::string& text) { Check(Api().sendDataMessage(peer, text.c_str()), "data send failed"); }

    // The candidate text is spliced in unquoted, so it has to be a complete JSON value already. It
    // goes over the socket even when the answer went over the data channel.
    void SendCandidate(const std::string& candidate)
    {
        SendSocket(Envelope("\"type\":\"remote\",\"candidate\":" + candidate));
    }

    // Reads the candidate line and its media position from one JSON object. A missing or empty
    // line is skipped without a fault. A missing index counts as 0 and a missing or empty mid as
    // "0", so an object holding only a line is added to the first media section.
    void AddIce(const Json::JsonValue& candidate)
    {
        const std::string* line = Json::JsonString(Json::JsonFind(&candidate, "candidate"));
        if (line == nullptr || line->empty())
        {
            return;
        }
        const std::string* mid = Json::JsonString(Json::JsonFind(&candidate, "sdpMid"));
        const std::int64_t* index = Json::JsonInteger(Json::JsonFind(&candidate, "sdpMLineIndex"));
        const std::int64_t mLine = index != nullptr ? *index : 0;
        // Tested on the 64-bit value, so the later cast to 32 bits cannot change it. 1024 is still
        // accepted; 1025 and -1 end the attempt.
        if (mLine < 0 || mLine > kLargestMLineIndex)
        {
            Fail("candidate line index out of range");
        }
        const std::string midText = mid != nullptr && !mid->empty() ? *mid : std::string("0");
        Check(Api().addRemoteIceCandidate(peer, line->c_str(), midText.c_str(), static_cast<std::int32_t>(mLine)),
              "candidate refused");
    }

    // Holds candidates that come before the offer, because they cannot be added to a peer without
    // a remote description. The 128 held are copies, as the parsed message dies with
    // HandleMessage; one more ends the attempt.
    void TakeRemoteCandidate(const Json::JsonValue& candidate)
    {
        if (offerApplied)
        {
            AddIce(candidate);
            return;
        }
        if (pendingRemoteCandidates.size() >= kPendingCandidateLimit)
        {
            Fail("too many early candidates");
        }
        pendingRemoteCandidates.push_back(candidate);
    }

    // Applies the publisher's offer, answers it and then releases both candidate queues. The order
    // matters: the ids must be stored before the envelope is built, and the queues may be emptied
    // only once the step each waits for has succeeded. A later offer passes through the same steps
    // with the queues normally empty.
    void HandleOffer(const Json::JsonValue& message, const Json::JsonValue& description, const std::string& uuid,
                     bool fromSocket)
    {
        const std::string* sdp = Json::JsonString(Json::JsonFind(&description, "sdp"));
        if (sdp == nullptr || sdp->empty())
        {
            Fail("offer without SDP");
        }
        // Only an offer from the socket names the publisher. One over the data channel comes from
        // the peer already connected, so the known id is kept.
        if (fromSocket && !uuid.empty())
        {
            publisherId = uuid;
        }
        if (publisherId.empty())
        {
            Fail("offer from an unknown publisher");
        }
        const std::string* sessionText = Json::JsonString(Json::JsonFind(&message, "session"));
        // An offer without a session keeps the previous one, and the answer below already carries
        // the new value.
        if (sessionText != nullptr && !sessionText->empty())
        {
            signalingSession = *sessionText;
        }
        static const std::u16string kOffer = u"offer";
        Check(Api().setRemoteDescription(peer, reinterpret_cast<const std::uint16_t*>(kOffer.c_str()), sdp->c_str()),
              "offer refused");
        offerApplied = true;
        std::vector<char> answer(static_cast<std::size_t>(kAnswerCapacity), '\0');
        Check(Api().createLocalAnswer(peer, answer.data(), kAnswerCapacity), "answer failed");
        // Guarantees an end for the text even if the engine filled the buffer to its last byte;
        // the quoting below reads up to the first 0.
        answer.back() = '\0';
        const std::string body = "\"description\":{\"type\":\"answer\",\"sdp\":" + Quoted(answer.data()) + "}";
        // The answer returns by the way the offer came.
        if (fromSocket)
        {
            SendSocket(Envelope(body));
        }
        else
        {
            SendChannel(Envelope(body));
        }
        // Set only after the send returned, so no local candidate can precede the answer it
        // belongs to.
        answerSent = true;
        while (!pendingRemoteCandidates.empty())
        {
            Json::JsonValue candidate = std::move(pendingRemoteCandidates.front());
            pendingRemoteCandidates.pop_front();
            AddIce(candidate);
        }
        while (!pendingLocalCandidates.empty())
        {
            std::string candidate = std::move(pendingLocalCandidates.front());
            pendingLocalCandidates.pop_front();
            SendCandidate(candidate);
        }
    }

    // Sorts one text from either transport: a data-channel ping first, then the stream and
    // publisher filters, then an offer, then candidates. Text that is not JSON ends the attempt,
    // while JSON it has no use for is passed over.
    void HandleMessage(const std::string& text, bool fromSocket)
    {
        Json::JsonValue message;
        std::wstring error;
        if (!Json::ParseJson(text, message, error, kJsonTextLimit))
        {
            Fail("message is not JSON");
        }
        // Pings are answered on the data channel only. A message with a "ping" member is used up
        // here, even when its value gets no reply, so other members in it are not read.
        if (!fromSocket)
        {
            if (const Json::JsonValue* ping = Json::JsonFind(&message, "ping"))
            {
                bool bad = false;
                const std::string value = RemoteStreamPongValue(*ping, bad);
                if (bad)
                {
                    Fail("ping cannot be answered");
                }
                if (!value.empty())
                {
                    SendChannel("{\"pong\":" + value + "}");
                }
                return;
            }
        }
        const std::string* stream = Json::JsonString(Json::JsonFind(&message, "streamID"));
        // Filters only on a stated id: a message without a stream id, or with an empty one, goes
        // on.
        if (stream != nullptr && !stream->empty() && *stream != streamId)
        {
            return; // another stream's traffic
        }
        const std::string* uuidText = Json::JsonString(Json::JsonFind(&message, "UUID"));
        const std::string uuid = uuidText != nullptr ? *uuidText : std::string();
        // Until an offer has set the publisher, each sender passes. Afterwards a different id is
        // dropped, but a message without an id is still taken.
        if (fromSocket && !publisherId.empty() && !uuid.empty() && uuid != publisherId)
        {
            return; // another connection than the publisher
        }
        if (const Json::JsonValue* description = Json::JsonFind(&message, "description"))
        {
            const std::string* type = Json::JsonString(Json::JsonFind(description, "type"));
            if (type != nullptr && *type == "offer")
            {
                HandleOffer(message, *description, uuid, fromSocket);
                return;
            }
        }
        // Two shapes are accepted. With {"candidate":{...}} the inner object carries the line, mid
        // and index. With {"candidate":"...","sdpMid":"0"} they are members of the message itself,
        // so the whole message is passed on.
        if (const Json::JsonValue* candidate = Json::JsonFind(&message, "candidate"))
        {
            if (candidate->ObjectValue() != nullptr)
            {
                TakeRemoteCandidate(*candidate);
            }
            else if (candidate->String() != nullptr)
            {
                TakeRemoteCandidate(message);
            }
        }
        if (const Json::JsonValue::Array* candidates = Json::JsonArrayValue(Json::JsonFind(&message, "candidates")))
        {
            for (const Json::JsonValue& candidate : *candidates)
            {
                TakeRemoteCandidate(candidate);
            }
        }
    }

    // Takes one event text for the attempt's loop; a text or queue over its limit
    // fails the attempt instead.
    void Enqueue(std::int32_t kind, std::string text)
    {
        // Measured after conversion to UTF-8, so it can be reached with fewer UTF-16 units than
        // the number suggests. The flag is set instead of throwing because this runs inside the
        // engine's callback.
        if (text.size() > kEventTextLimit)
        {
            failed = true;
            return;
        }
        std::lock_guard lock(queueMutex);
        // Both limits count what has gathered since the loop last emptied the queue. With
        // 1,000,000 bytes waiting, a text of 48,576 still fits and one of 48,577 fails the
        // attempt.
        if (inbound.size() >= kInboundMessageLimit || inboundBytes + text.size() > kInboundByteLimit)
        {
            failed = true;
            return;
        }
        inboundBytes += text.size();
        inbound.push_back(Message{kind, std::move(text)});
    }
};

// For the id cam1 the result is {"request":"play","streamID":"cam1"}.
std::string RemoteStreamPlayRequest(const std::string& streamId)
{
    return "{\"request\":\"play\",\"streamID\":" + Quoted(streamId) + "}";
}

// Ids not yet known are left out rather than sent empty. With stream cam1, publisher p7 and no
// session the result is {"streamID":"cam1","UUID":"p7",body}. The comma before the body is
// unconditional, so the body must not be empty.
std::string RemoteStreamEnvelope(const std::string& streamId, const std::string& publisherId,
                                 const std::string& signalingSession, const std::string& body)
{
    std::string text = "{\"streamID\":" + Quoted(streamId);
    if (!publisherId.empty())
    {
        text += ",\"UUID\":" + Quoted(publisherId);
    }
    if (!signalingSession.empty())
    {
        text += ",\"session\":" + Quoted(signalingSession);
    }
    text += ',';
    text += body;
    text += '}';
    return text;
}

// The first call is due at once, as the constructor sets the due time to the start. The next one
// counts from the call, not from a fixed grid: requests at 0 s and then at 3.1 s make the
// following one due at 6.1 s, so a delayed loop sends no burst.
bool RemoteStreamAttemptDeadlines::PlayRequestDue(Clock::time_point now, bool offerApplied)
{
    if (offerApplied || now < nextPlay_)
    {
        return false;
    }
    nextPlay_ = now + kPlayRepeat;
    return true;
}

// The first disconnected call only notes the time. If that is at 10 s, a call at 17.9 s gives
// false and one at 18 s true; a single call in another state between them starts the count afresh.
bool RemoteStreamAttemptDeadlines::DisconnectedTooLong(Clock::time_point now, bool disconnected)
{
    if (!disconnected)
    {
        disconnected_ = false;
        return false;
    }
    if (!disconnected_)
    {
        disconnected_ = true;
        disconnectedSince_ = now;
        return false;
    }
    return now - disconnectedSince_ >= kDisconnectedLimit;
}

// An empty result with `failed` unset means that no reply is sent; the caller depends on this
// difference from a fault.
std::string RemoteStreamPongValue(const Core::Security::JsonValue& ping, bool& failed)
{
    failed = false;
    // Tried before the floating-point form, so an integer comes back without passing through a
    // double.
    if (const std::int64_t* integer = ping.Integer())
    {
        return std::to_string(*integer);
    }
    if (const double* number = ping.Number())
    {
        // JSON has no form for infinity or NaN.
        if (!std::isfinite(*number))
        {
            failed = true;
            return {};
        }
        char buffer[64];
        // 17 significant digits are enough for a double to survive the round trip, at the price of
        // longer text: 0.1 becomes 0.10000000000000001. The longest such text is well below 64
        // characters.
        const auto written = std::to_chars(buffer, buffer + sizeof(buffer), *number, std::chars_format::general, 17);
        return std::string(buffer, written.ptr);
    }
    // The limit is in bytes before escaping. A longer string, like a value of another type, gets
    // the empty result.
    if (const std::string* text = ping.String(); text != nullptr && text->size() <= kPingStringLimit)
    {
        return Quoted(*text);
    }
    return {};
}

RemoteStreamSession::RemoteStreamSession(RemoteStreamConnectionConfig config) : config_(std::move(config)) {}

RemoteStreamSession::~RemoteStreamSession() = default;

void RemoteStreamSession::SetSinks(Runtime::Av::IRuntimeVideoSink* video, Runtime::Av::IRuntimeAudioSink* audio)
{
    // DeliverMedia holds the same mutex while it calls a sink, so this waits for a delivery in
    // progress. The mutex is not recursive: a sink must not call SetSinks from within a submit.
    std::lock_guard lock(sinkMutex_);
    videoSink_ = video;
    audioSink_ = audio;
}

void RemoteStreamSession::InterruptAttempt() noexcept
{
    // Held through both calls below. Run clears the pointer under this mutex before it tears
    // anything down, so the attempt, its socket and its peer stay alive here.
    std::lock_guard lock(attemptMutex_);
    if (running_ == nullptr)
    {
        return;
    }
    // Socket and peer appear at different stages of Run, so either may still be missing. Closing
    // alone does not mark a stop: without the token set, Run sees a lost connection and gives the
    // interrupted result.
    if (running_->socket)
    {
        running_->socket->Close();
    }
    if (running_->peer != nullptr && running_->engine)
    {
        running_->engine->Api().requestPeerCancellation(running_->peer);
    }
}

void RemoteStreamSession::OnEvent(const OrvexGuestWebRtcEvent* event, void* userData)
{
    auto* attempt = static_cast<Attempt*>(userData);
    // Drops events of a shorter structure than this code reads, and those of another peer or of
    // none. The test for 0 is needed on its own, because the stored id is also 0 outside the
    // peer's active time.
    if (event == nullptr || attempt == nullptr || event->size < sizeof(OrvexGuestWebRtcEvent) || event->peerId == 0 ||
        event->peerId != attempt->peerIdentity.load())
    {
        return;
    }
    // No exception may leave through the engine's callback, so each becomes the failure flag,
    // which the loop acts on.
    try
    {
        switch (event->kind)
        {
        case ORVEX_GUEST_WEBRTC_EVENT_DATA_MESSAGE:
        case ORVEX_GUEST_WEBRTC_EVENT_LOCAL_ICE_CANDIDATE:
            attempt->Enqueue(event->kind, EventText(*event));
            break;
        case ORVEX_GUEST_WEBRTC_EVENT_ERROR:
            attempt->failed = true;
            break;
        case ORVEX_GUEST_WEBRTC_EVENT_ICE_ROUTE:
            // An unknown code leaves the last valid route in place.
            if (event->code >= ORVEX_GUEST_WEBRTC_ICE_ROUTE_UNKNOWN && event->code <= ORVEX_GUEST_WEBRTC_ICE_ROUTE_INTERNET)
            {
                attempt->route = event->code;
            }
            break;
        // Delivered within the callback instead of being queued, so the time a sink takes is time
        // spent in the engine's call.
        case ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME:
        case ORVEX_GUEST_WEBRTC_EVENT_REMOTE_AUDIO_FRAME:
            attempt->session->DeliverMedia(*attempt, *event);
            break;
        default:
            break;
        }
    }
    catch (...)
    {
        attempt->failed = true;
    }
}

void RemoteStreamSession::DeliverMedia(Attempt& attempt, const OrvexGuestWebRtcEvent& event)
{
    // Held across the sink calls, which is what lets SetSinks promise that the old pair is no
    // longer reached once it returns.
    std::lock_guard lock(sinkMutex_);
    OrvexRuntimeGpuTextureFrameView view{};
    if (attempt.video && videoSink_ != nullptr && TryBuildRuntimeGpuVideoFrame(event, view))
    {
        // Comparing the longer and shorter sides makes the limit independent of orientation:
        // 1080x1920 passes, while 1920x1200 fails because its shorter side exceeds 1080.
        const std::uint32_t larger = std::max(view.format.width, view.format.height);
        const std::uint32_t smaller = std::min(view.format.width, view.format.height);
        if (attempt.restrictToFullHd && (larger > 1920 || smaller > 1080))
        {
            // This order matters: the loop tests `failed` first and then asks for the reason.
            attempt.oversize = true;
            attempt.failed = true;
            return;
        }
        videoSink_->SubmitBorrowedGpuTextureFrame(view, nullptr, Runtime::Av::GpuFrameRegion{}, nullptr);
    }
    OrvexRuntimeAudioBlockView block{};
    if (audioSink_ != nullptr && TryBuildRuntimeAudioBlock(event, block))
    {
        audioSink_->SubmitAudioBlock(block, nullptr);
    }
}

GuestResult RemoteStreamSession::Run(const std::wstring& sourceId, const std::wstring& streamId, bool video,
                                     bool restrictToFullHd, std::int32_t width, std::int32_t height,
                                     std::int32_t frameRate, const Core::Threading::StopToken& stopToken,
                                     const RemoteStreamRouteCallback& routeCallback)
{
    Attempt attempt;
    attempt.session = this;
    attempt.video = video;
    attempt.restrictToFullHd = restrictToFullHd;
    attempt.stopToken = &stopToken;
    // 1920x1080 and 1080x1920 are not above the limit; 2560x1080 is, by its longer side.
    attempt.aboveFullHd = std::max(width, height) > 1920 || std::min(width, height) > 1080;

    bool reportedConnected = false;
    std::int32_t reportedRoute = ORVEX_GUEST_WEBRTC_ICE_ROUTE_UNKNOWN;
    // Calls back only on a change from the last reported pair. The starting pair is disconnected
    // with an unknown route, so nothing is reported before the first connection.
    const auto report = [&](bool connected, std::int32_t route) {
        if (connected != reportedConnected || route != reportedRoute)
        {
            reportedConnected = connected;
            reportedRoute = route;
            if (routeCallback)
            {
                routeCallback(connected, route);
            }
        }
    };

    bool faulted = false;
    GuestResult ended = GuestOk();
    try
    {
        attempt.streamId = ToUtf8(streamId);

        std::filesystem::path library(L"Orvex.Guest.WebRtc.Native");
        library += std::wstring(PlatformModules::NativeModuleExtension());
        const std::filesystem::path libraryPath = config_.payloadRoot / "Tools" / "webrtc" / "runtime" /
                                                  std::wstring(PlatformModules::CurrentNativeArchitectureDirectoryName()) /
                                                  library;
        GuestResult acquired = WebRtcEngine::Acquire(libraryPath, config_.hardwareVideo, attempt.engine);
        // This return and the next need no teardown: the attempt is not yet published, and no
        // session, peer or socket exists.
        if (acquired.Failed())
        {
            return acquired;
        }
        if (stopToken.StopRequested())
        {
            return GuestOk();
        }
        {
            std::lock_guard lock(attemptMutex_);
            // From here InterruptAttempt can reach the attempt, so each later way out has to pass
            // through the teardown that clears this pointer.
            running_ = &attempt;
        }
        const WebRtcEngine::Functions& api = attempt.Api();

        OrvexGuestWebRtcSessionConfig sessionConfig{};
        sessionConfig.size = sizeof(sessionConfig);
        CopyConfigText(sourceId, sessionConfig.sessionLabel);
        CopyConfigText(L"", sessionConfig.roomId);
        CopyConfigText(L"OrvexStudio", sessionConfig.displayName);
        sessionConfig.maximumPeers = 1;
        sessionConfig.mode = 1;
        Check(api.createSession(&sessionConfig, &attempt.mediaSession), "session refused");
        Check(api.setEventCallback(attempt.mediaSession, &RemoteStreamSession::OnEvent, &attempt), "callback refused");
        // Set only after success, so teardown removes a callback only where one was installed.
        attempt.callbackInstalled = true;
        Check(api.startSession(attempt.mediaSession), "session did not start");

        OrvexGuestWebRtcPeerConfig peerConfig{};
        peerConfig.size = sizeof(peerConfig);
        CopyConfigText(streamId, peerConfig.participantId);
        CopyConfigText(L"Remote source", peerConfig.displayLabel);
        {
            // Created into a local and published under the lock, because InterruptAttempt may read
            // the member at the same time, and so that the lock is not held during the engine
            // call.
            OrvexGuestWebRtcPeer peer = nullptr;
            Check(api.createPeer(attempt.mediaSession, &peerConfig, &peer), "peer refused");
            std::lock_guard lock(attemptMutex_);
            attempt.peer = peer;
        }
        OrvexGuestWebRtcPeerState state{};
        state.size = sizeof(state);
        Check(api.queryPeerState(attempt.peer, &state), "peer state unavailable");
        // Opens the filter in OnEvent; events that arrive before this are dropped.
        attempt.peerIdentity = state.peerId;

        OrvexGuestWebRtcMediaPolicy policy{};
        policy.size = sizeof(policy);
        policy.receiveAudio = 1;
        policy.receiveVideo = video ? 1 : 0;
        // Sound alone asks for 128, a picture up to 1920x1080 for 8000, and a larger requested
        // size for 35000.
        policy.targetBitrate = !video ? 128 : (attempt.aboveFullHd ? 35000 : 8000);
        policy.targetWidth = width;
        policy.targetHeight = height;
        policy.targetFrameRate = frameRate;
        Check(api.setPeerMediaPolicy(attempt.peer, &policy), "policy refused");

        {
            auto socket = Network::CreatePlatformWebSocketClient();
            if (!socket)
            {
                Fail("no socket");
            }
            std::lock_guard lock(attemptMutex_);
            attempt.socket = std::move(socket);
        }
        // A stop that came before the socket existed had nothing to close: the
        // connect sees it through the token.
        const std::wstring endpoint = SignalingEndpoint(ReadGuestServices());
        Network::WebSocketConnectRequest connect;
        connect.url = endpoint;
        connect.timeoutMilliseconds = kConnectTimeoutMs;
        connect.receiveWaitMilliseconds = kReceiveWaitMs;
        connect.maxMessageBytes = kSocketMessageLimit;
        connect.stopToken = &stopToken;
        // A connect that fails because of a stop is no fault: control goes on to the loop, whose
        // first test leaves it.
        if (attempt.socket->Connect(connect).code != Network::HttpResultCode::Success && !stopToken.StopRequested())
        {
            Fail("signaling service unreachable");
        }

        const std::string mediaRequest =
            video ? std::string("\"audio\":true,\"video\":true") : std::string("\"audio\":true,\"video\":false");
        RemoteStreamAttemptDeadlines deadlines(Clock::now());
        std::vector<std::string> received;
        while (true)
        {
            if (stopToken.StopRequested())
            {
                break;
            }
            if (attempt.failed)
            {
                if (attempt.oversize)
                {
                    // Leaves by break, not by an exception, since the catch below would replace
                    // this result with the interrupted one.
                    ended = MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, kOversizeKey);
                    break;
                }
                Fail("engine reported a fault");
            }
            if (deadlines.PlayRequestDue(Clock::now(), attempt.offerApplied))
            {
                attempt.SendSocket(RemoteStreamPlayRequest(attempt.streamId));
            }

            std::vector<Attempt::Message> messages;
            {
                // Swapping keeps the lock short: the engine can queue more while the messages are
                // handled and answers are sent. The byte count is reset under the same lock so
                // that it matches the emptied queue.
                std::lock_guard lock(attempt.queueMutex);
                messages.swap(attempt.inbound);
                attempt.inboundBytes = 0;
            }
            for (Attempt::Message& message : messages)
            {
                if (message.kind == ORVEX_GUEST_WEBRTC_EVENT_LOCAL_ICE_CANDIDATE)
                {
                    // Before the answer they wait in order, and HandleOffer sends them right after
                    // it.
                    if (attempt.answerSent)
                    {
                        attempt.SendCandidate(message.text);
                    }
                    else if (attempt.pendingLocalCandidates.size() >= kPendingCandidateLimit)
                    {
                        Fail("too many early local candidates");
                    }
                    else
                    {
                        attempt.pendingLocalCandidates.push_back(std::move(message.text));
                    }
                }
                else
                {
                    attempt.HandleMessage(message.text, false);
                }
            }

            bool closed = false;
            const Network::HttpResult receive = attempt.socket->ReceiveAvailable(received, closed);
            if (receive.code != Network::HttpResultCode::Success || closed)
            {
                // A stop usually shows up here, as InterruptAttempt closes the socket; it must not
                // be taken for a lost connection.
                if (stopToken.StopRequested())
                {
                    break;
                }
                Fail("signaling connection lost");
            }
            for (const std::string& text : received)
            {
                attempt.HandleMessage(text, true);
            }

            state = OrvexGuestWebRtcPeerState{};
            state.size = sizeof(state);
            Check(api.queryPeerState(attempt.peer, &state), "peer state unavailable");
            const bool connected = state.connectionState == ORVEX_GUEST_WEBRTC_STATE_CONNECTED;
            if (connected && !attempt.mediaRequestSent)
            {
                // Called directly rather than through SendChannel, because BUSY is no fault here:
                // the flag stays unset and the next pass tries again. After one success the
                // request is not repeated.
                const std::int32_t sent = api.sendDataMessage(attempt.peer, attempt.Envelope(mediaRequest).c_str());
                if (sent == ORVEX_GUEST_WEBRTC_OK)
                {
                    attempt.mediaRequestSent = true;
                }
                else if (sent != ORVEX_GUEST_WEBRTC_BUSY)
                {
                    Fail("media request failed");
                }
            }
            // The route is passed on only while connected, so a value left from an earlier
            // connection is not shown for a lost one.
            report(connected, connected ? attempt.route.load() : ORVEX_GUEST_WEBRTC_ICE_ROUTE_UNKNOWN);

            // Tested after the report, so a listener that was told of a connection hears of its
            // loss before the attempt ends.
            if (state.connectionState == ORVEX_GUEST_WEBRTC_STATE_FAILED ||
                state.connectionState == ORVEX_GUEST_WEBRTC_STATE_CLOSED)
            {
                Fail("peer connection ended");
            }
            if (deadlines.DisconnectedTooLong(Clock::now(),
                                              state.connectionState == ORVEX_GUEST_WEBRTC_STATE_DISCONNECTED))
            {
                Fail("peer stayed disconnected");
            }
        }
    }
    catch (...)
    {
        faulted = true;
    }

    // Teardown, in an order that lets no engine event reach a finished attempt.
    {
        // Comes first: once this lock has been held, InterruptAttempt can no longer touch the
        // socket or peer released below.
        std::lock_guard lock(attemptMutex_);
        running_ = nullptr;
    }
    if (attempt.socket)
    {
        attempt.socket->Close();
    }
    // Makes OnEvent drop whatever arrives from now on, even before the callback is removed.
    attempt.peerIdentity = 0;
    if (attempt.engine)
    {
        const WebRtcEngine::Functions& api = attempt.Api();
        if (attempt.peer != nullptr)
        {
            api.requestPeerCancellation(attempt.peer);
        }
        // Removed while the media session still exists, and before the peer is destroyed, because
        // the callback data points into this stack frame.
        if (attempt.callbackInstalled)
        {
            api.setEventCallback(attempt.mediaSession, nullptr, nullptr);
        }
        if (attempt.peer != nullptr)
        {
            api.closePeer(attempt.peer);
            api.destroyPeer(attempt.peer);
        }
        if (attempt.mediaSession != nullptr)
        {
            api.stopSession(attempt.mediaSession);
            api.destroySession(attempt.mediaSession);
        }
        // Last, since the function table used above is reached through the engine.
        attempt.engine.reset();
    }
    if (faulted)
    {
        // A fault raised while a stop was under way, such as a send on the closed socket, counts
        // as an ordinary stop.
        return stopToken.StopRequested() ? GuestOk()
                                         : MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, kInterruptedKey);
    }
    // Reached with success only by a stopped attempt. It bypasses `report`, so the listener gets
    // this closing call even if the same state was the last one reported.
    if (ended.Succeeded() && routeCallback)
    {
        routeCallback(false, ORVEX_GUEST_WEBRTC_ICE_ROUTE_UNKNOWN);
    }
    return ended;
}

} // namespace Orvex::Native::Guest
