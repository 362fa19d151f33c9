/*
 * Takes a prepared YouTube broadcast live, ends it, and deletes broadcasts or streams. Activation
 * is a polling loop: it reads the broadcast, then its stream, asks for a transition when the
 * platform will not start by itself, and pauses before the next round. Reads and transitions write
 * into the same summary, so the checks that follow judge the newest state. Completion reads the
 * state first, because that decides whether a request is needed. The JSON mapping comes from
 * ParseBroadcastList and MapBroadcastSummary in the reading code.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastClock.h"
#include "runtime/core/accounts/DesktopOAuthRequests.h"
#include "runtime/core/accounts/YouTubeClientTransport.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Orvex::Native::Core::Security
{
namespace YouTube
{
namespace
{

constexpr std::uint32_t kLifecycleTimeoutMs = 60000;
// Activation polls for this long, and once more from the moment the platform sees
// the stream or begins going live.
constexpr std::int64_t kActivationWindowMs = 75000;
// Upper limit for one request during activation, so a single slow answer cannot use up the whole
// window.
constexpr std::int64_t kMaxRequestBudgetMs = 10000;
constexpr std::int64_t kRoundPauseMs = 1000;
// The pause between rounds is slept in slices of this length, so a cancellation is noticed after
// about 100 ms instead of a full second.
constexpr std::int64_t kPauseSliceMs = 100;
// Counted from the answer to the "complete" request. With instant answers and a poll each second
// this allows 15 reads.
constexpr std::int64_t kCompletionConfirmMs = 15000;
constexpr std::uint32_t kCompletionPollMs = 1000;

constexpr std::wstring_view kReconnect = L"YouTube account needs to be reconnected.";
constexpr std::wstring_view kSelectBroadcast = L"Select a YouTube broadcast.";
constexpr std::wstring_view kCanceled = L"Broadcast startup was canceled.";
constexpr std::wstring_view kEnded =
    L"This YouTube broadcast has ended. Select or create another broadcast before starting.";
constexpr std::wstring_view kUnreadableStream = L"YouTube returned an unreadable stream status.";

bool Success(std::uint32_t status) noexcept
{
    return status >= 200 && status <= 299;
}

// The comparison is exact. A state that could not be read is mapped to "unknown", which does not
// count as ended, so activation goes on polling.
bool Ended(std::wstring_view state) noexcept
{
    return state == L"complete" || state == L"revoked";
}

// The function object is tested first because calling an empty std::function throws.
bool Canceled(const DesktopOAuthCancelCheck& isCanceled)
{
    return isCanceled && isCanceled();
}

// Activation decides by the status alone; the health goes into the diagnostic line.
struct StreamState
{
    std::wstring status;
    std::wstring health;
};

// The stream fields are written after the last check that can fail, so a false result leaves the
// values of the previous call in place.
bool LoadStreamState(std::wstring_view accessToken, std::wstring_view streamId, StreamState& stream,
                     std::wstring& error, std::uint32_t timeoutMs, const DesktopOAuthCancelCheck& isCanceled)
{
    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"GET", ApiPath(L"/liveStreams?part=id,status&id=" + UrlEncode(streamId)), {}, accessToken,
                         response.text, status, error, kJsonContentType, timeoutMs, isCanceled))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, L"YouTube stream status could not be checked. Try again.");
        return false;
    }
    JsonValue document;
    if (!ParseJsonObject(response.text, document))
    {
        error = kUnreadableStream;
        return false;
    }
    // A missing or empty list is reported as a stream that is gone, while a document that does not
    // parse is reported as unreadable.
    const JsonValue::Array* items = JsonArrayValue(document.FindInsensitive("items"));
    if (items == nullptr || items->empty() || JsonObjectValue(&items->front()) == nullptr)
    {
        error = L"The YouTube stream is no longer available. Reconnect the account and try again.";
        return false;
    }
    const JsonValue* streamStatus = items->front().FindInsensitive("status");
    if (JsonObjectValue(streamStatus) == nullptr)
    {
        error = kUnreadableStream;
        return false;
    }
    stream.status = ReadString(*streamStatus, "streamStatus");
    stream.health = ReadNestedJsonString(*streamStatus, "healthStatus", "status");
    if (BroadcastDiagnosticsEnabled())
    {
        std::fprintf(stderr, "[broadcast-state] stream=%s health=%s\n",
                     std::string(BroadcastDiagnosticState(stream.status)).c_str(),
                     std::string(BroadcastDiagnosticState(stream.health)).c_str());
    }
    return true;
}

// Shared by the two delete methods, which differ in the path and in the texts for a missing id and
// a failed request. The path ends in "id=", so the encoded id is appended directly.
bool DeleteResource(std::wstring accessToken, const std::wstring& id, std::wstring_view path,
                    std::wstring_view emptyIdText, std::wstring_view fallback, std::wstring& error)
{
    const WipeOnExit tokenGuard{accessToken};
    if (accessToken.empty())
    {
        Fail(kReconnect, error);
        return false;
    }
    // Trimming comes before the test, so an id made of spaces counts as missing and no DELETE
    // without an id is sent.
    const std::wstring trimmed(Text::TrimWideSpace(id));
    if (trimmed.empty())
    {
        Fail(emptyIdText, error);
        return false;
    }
    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"DELETE", ApiPath(std::wstring(path) + UrlEncode(trimmed)), {}, accessToken, response.text,
                         status, error, kJsonContentType, kLifecycleTimeoutMs, {}))
    {
        return false;
    }
    // A status outside 200 to 299 is a failure, including a 404, so deleting something already
    // gone returns false.
    if (!Success(status))
    {
        error = SafeServiceError(response.text, fallback);
        return false;
    }
    error.clear();
    return true;
}

} // namespace

// Reads the answer of a transition, which is one broadcast object and not a list. An answer
// without an id fails as well, and the summary is reset so that no partial state is judged.
bool ParseSingleBroadcast(std::string_view body, YouTubeBroadcastSummary& summary, std::wstring& error)
{
    JsonValue document;
    if (!ParseJsonObject(body, document) || !MapBroadcastSummary(document, summary))
    {
        summary = YouTubeBroadcastSummary{};
        error = L"YouTube returned an unreadable broadcast response.";
        return false;
    }
    return true;
}

bool LoadBroadcastState(std::wstring_view accessToken, std::wstring_view broadcastId,
                        YouTubeBroadcastSummary& broadcast, std::wstring& error, std::uint32_t timeoutMs,
                        const DesktopOAuthCancelCheck& isCanceled)
{
    // Reset before the request, so a failed read cannot leave the state of an earlier round
    // behind.
    broadcast = YouTubeBroadcastSummary{};
    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(
            L"GET",
            ApiPath(L"/liveBroadcasts?part=id,snippet,status,contentDetails,monetizationDetails&id=" +
                    UrlEncode(broadcastId)),
            {}, accessToken, response.text, status, error, kJsonContentType, timeoutMs, isCanceled))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, L"YouTube broadcast status could not be checked. Try again.");
        return false;
    }
    std::vector<YouTubeBroadcastSummary> listed;
    std::wstring listError;
    // Items without an id are dropped by the parser, so a list with nothing usable ends here just
    // like an empty or unreadable one, with one text for the three cases.
    if (!ParseBroadcastList(response.text, listed, listError) || listed.empty())
    {
        error = L"The selected YouTube broadcast is no longer available. Refresh the list and choose again.";
        return false;
    }
    broadcast = std::move(listed.front());
    if (BroadcastDiagnosticsEnabled())
    {
        std::fprintf(stderr, "[broadcast-state] lifecycle=%s auto_start=%u\n",
                     std::string(BroadcastDiagnosticState(broadcast.lifeCycleStatus)).c_str(),
                     broadcast.enableAutoStart ? 1u : 0u);
    }
    return true;
}

// True means the platform answered, not that the requested state is reached. After asking for
// "live" the summary may hold "liveStarting", so callers have to look at lifeCycleStatus.
bool TransitionBroadcast(std::wstring_view accessToken, std::wstring_view broadcastId, std::wstring_view status,
                         YouTubeBroadcastSummary& broadcast, std::wstring& error, std::uint32_t timeoutMs,
                         const DesktopOAuthCancelCheck& isCanceled)
{
    WipedResponse response;
    std::uint32_t httpStatus = 0;
    if (!SendJsonRequest(L"POST",
                         ApiPath(L"/liveBroadcasts/transition?broadcastStatus=" + UrlEncode(status) +
                                 L"&part=id,snippet,status,contentDetails&id=" + UrlEncode(broadcastId)),
                         {}, accessToken, response.text, httpStatus, error, kJsonContentType, timeoutMs, isCanceled))
    {
        return false;
    }
    if (Success(httpStatus))
    {
        return ParseSingleBroadcast(response.text, broadcast, error);
    }
    if (Text::EqualsIgnoringAsciiCase(std::string_view(ServerErrorReason(response.text)), "redundantTransition"))
    {
        // Already in (or past) the requested state: judge the state as it is now.
        return LoadBroadcastState(accessToken, broadcastId, broadcast, error, timeoutMs, isCanceled);
    }
    // A failed "testing" request gets the same fallback text as a failed "live" request.
    error = SafeServiceError(response.text, status == L"complete"
                                                ? L"YouTube could not finish this broadcast. Try stopping it from "
                                                  L"YouTube Studio."
                                                : L"YouTube could not make this broadcast live. Wait a moment and "
                                                  L"try again.");
    return false;
}

} // namespace YouTube

// Returns true once a read or a transition answer shows "live". A failed request, an ended
// broadcast, a stream error, a cancellation or the end of the window returns false. A failed read
// is not retried; the rounds repeat while the state is not yet decisive.
bool YouTubeOAuthClient::ActivateBroadcast(std::wstring accessToken, const std::wstring& broadcastId,
                                           const std::wstring& streamId, YouTubeBroadcastSummary& broadcast,
                                           std::wstring& error, const DesktopOAuthCancelCheck& isCanceled) const
{
    using namespace YouTube;
    broadcast = YouTubeBroadcastSummary{};
    const WipeOnExit tokenGuard{accessToken};
    if (accessToken.empty())
    {
        Fail(kReconnect, error);
        return false;
    }
    const std::wstring id(Text::TrimWideSpace(broadcastId));
    const std::wstring stream(Text::TrimWideSpace(streamId));
    if (id.empty() || stream.empty())
    {
        Fail(L"YouTube broadcast preparation is incomplete. Try starting again.", error);
        return false;
    }

    BroadcastClock& clock = CurrentBroadcastClock();
    std::int64_t deadline = clock.SteadyMilliseconds() + kActivationWindowMs;
    bool extended = false;
    // The two flags limit a call to one "testing" and one "live" request. Without them, the rounds
    // that wait for the platform to move on would send the same transition again.
    bool testingRequested = false;
    bool liveRequested = false;
    StreamState streamState;
    // Restarts the window at the first sign of progress. If that comes 50 s after the start, the
    // deadline moves from 75 s to 125 s; later signs change nothing, so the deadline stays within
    // 150 s of the start.
    const auto extendOnce = [&]
    {
        if (!extended)
        {
            deadline = clock.SteadyMilliseconds() + kActivationWindowMs;
            extended = true;
        }
    };
    // With 30000 ms left a request gets 10000, with 4000 left it gets 4000. The lower bound of 1
    // matters once the deadline has passed: a negative rest would turn into a huge unsigned
    // timeout.
    const auto requestBudget = [&]
    {
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(deadline - clock.SteadyMilliseconds(), 1, kMaxRequestBudgetMs));
    };
    const auto canceled = [&]
    {
        if (Canceled(isCanceled))
        {
            error = kCanceled;
            return true;
        }
        return false;
    };

    while (clock.SteadyMilliseconds() < deadline)
    {
        // Cancellation is tested first, so a cancelled call sends no further request.
        if (canceled() || !LoadBroadcastState(accessToken, id, broadcast, error, requestBudget(), isCanceled))
        {
            return false;
        }
        // Tested before the stream is looked at, since with automatic start the platform goes live
        // without a request from here.
        if (broadcast.lifeCycleStatus == L"live")
        {
            error.clear();
            return true;
        }
        if (Ended(broadcast.lifeCycleStatus))
        {
            error = kEnded;
            return false;
        }
        if (canceled())
        {
            return false;
        }
        // The extension comes before the deadline test below, so a broadcast seen starting at the
        // last moment still gets its second window.
        if (broadcast.lifeCycleStatus == L"liveStarting")
        {
            extendOnce();
        }
        if (clock.SteadyMilliseconds() >= deadline)
        {
            break;
        }
        if (!LoadStreamState(accessToken, stream, streamState, error, requestBudget(), isCanceled))
        {
            return false;
        }
        // Other inactive states are waited out until the deadline; this one ends the attempt at
        // once.
        if (streamState.status == L"error")
        {
            error = L"YouTube is not receiving a usable stream. Review the output settings and try again.";
            return false;
        }
        const bool streamActive = streamState.status == L"active";
        if (streamActive)
        {
            extendOnce();
        }

        // With automatic start the platform makes the transition, so the loop just watches. In
        // "liveStarting" the move to live is already under way and another request would be
        // redundant.
        if (streamActive && !broadcast.enableAutoStart && !liveRequested &&
            broadcast.lifeCycleStatus != L"liveStarting")
        {
            if (canceled())
            {
                return false;
            }
            // With the monitor stream on, the broadcast goes through "testing" first.
            const bool requestLive = !broadcast.enableMonitorStream || broadcast.lifeCycleStatus == L"testing";
            // With the monitor stream on, a "ready" broadcast gets the "testing" request in one
            // round. Later rounds poll through "testStarting" and ask for "live" when they read
            // "testing". Because requestLive was computed before this request, an answer that
            // already says "testing" still waits for the next round.
            if (!requestLive && !testingRequested && broadcast.lifeCycleStatus != L"testStarting")
            {
                testingRequested = true;
                if (!TransitionBroadcast(accessToken, id, L"testing", broadcast, error, requestBudget(), isCanceled))
                {
                    return false;
                }
            }
            if (requestLive)
            {
                liveRequested = true;
                if (!TransitionBroadcast(accessToken, id, L"live", broadcast, error, requestBudget(), isCanceled))
                {
                    return false;
                }
            }
            // The answer of a request, or the last state read while testing starts.
            if (broadcast.lifeCycleStatus == L"live")
            {
                error.clear();
                return true;
            }
            if (Ended(broadcast.lifeCycleStatus))
            {
                error = kEnded;
                return false;
            }
        }

        // Measured again because the requests of this round took time. With 250 ms left the loop
        // below sleeps 100, 100 and 50.
        const std::int64_t left = deadline - clock.SteadyMilliseconds();
        if (left >= 1)
        {
            for (std::int64_t pause = std::min(kRoundPauseMs, left); pause > 0; pause -= kPauseSliceMs)
            {
                if (canceled())
                {
                    return false;
                }
                clock.SleepMilliseconds(static_cast<std::uint32_t>(std::min(kPauseSliceMs, pause)));
            }
        }
    }
    // The flag tells how far the attempt got: it is set if the stream was active or the broadcast
    // was starting in some round.
    error = extended ? L"YouTube received the stream but did not confirm that the broadcast is live. Try again."
                     : L"YouTube did not begin receiving this stream. Check the connection and try again.";
    return false;
}

// Returns true when the broadcast is complete, or when it is active and set to stop automatically.
// A transition is requested just for a broadcast in "testing"; one that is live without automatic
// stop is refused.
bool YouTubeOAuthClient::CompleteBroadcast(std::wstring accessToken, const std::wstring& broadcastId,
                                           std::wstring& error) const
{
    using namespace YouTube;
    const WipeOnExit tokenGuard{accessToken};
    if (accessToken.empty())
    {
        Fail(kReconnect, error);
        return false;
    }
    const std::wstring id(Text::TrimWideSpace(broadcastId));
    if (id.empty())
    {
        Fail(kSelectBroadcast, error);
        return false;
    }
    YouTubeBroadcastSummary broadcast;
    if (!LoadBroadcastState(accessToken, id, broadcast, error, kLifecycleTimeoutMs, {}))
    {
        return false;
    }
    // Captures the summary by reference, so the same check sees the new state after each reload
    // below.
    const auto isState = [&broadcast](std::wstring_view state)
    { return Text::EqualsIgnoringAsciiCase(std::wstring_view(broadcast.lifeCycleStatus), state); };
    // Makes a repeated call harmless: a broadcast that has already ended succeeds without another
    // transition.
    if (isState(L"complete"))
    {
        error.clear();
        return true;
    }
    if (!isState(L"live") && !isState(L"testing") && !isState(L"liveStarting"))
    {
        Fail(L"The YouTube broadcast is no longer live.", error);
        return false;
    }
    // Tested after the state filter, so automatic stop does not turn a broadcast that never
    // started into a success. True here means nothing is left to request, not that the end was
    // confirmed.
    if (broadcast.enableAutoStop)
    {
        // The platform ends it by itself once its stream stops.
        error.clear();
        return true;
    }
    if (!isState(L"testing"))
    {
        // A live broadcast without automatic ending is the user's to end, after its
        // final video has played.
        Fail(Localization::Text(L"en-US", L"broadcast.ending.manualRequired"), error);
        return false;
    }
    if (!TransitionBroadcast(accessToken, id, L"complete", broadcast, error, kLifecycleTimeoutMs, {}))
    {
        return false;
    }
    BroadcastClock& clock = CurrentBroadcastClock();
    const std::int64_t deadline = clock.SteadyMilliseconds() + kCompletionConfirmMs;
    // If the transition answer already says "complete", no poll is made. The deadline is tested
    // before the sleep, so the last read may finish after it.
    while (!isState(L"complete") && clock.SteadyMilliseconds() < deadline)
    {
        clock.SleepMilliseconds(kCompletionPollMs);
        if (!LoadBroadcastState(accessToken, id, broadcast, error, kLifecycleTimeoutMs, {}))
        {
            return false;
        }
    }
    // The state decides, not the clock: a confirmation from a read that ended past the deadline
    // still counts.
    if (isState(L"complete"))
    {
        error.clear();
        return true;
    }
    Fail(L"YouTube has not confirmed that the broadcast ended. Check its status in YouTube Studio.", error);
    return false;
}

bool YouTubeOAuthClient::DeleteBroadcast(std::wstring accessToken, const std::wstring& broadcastId,
                                         std::wstring& error) const
{
    return YouTube::DeleteResource(
        std::move(accessToken), broadcastId, L"/liveBroadcasts?id=", YouTube::kSelectBroadcast,
        L"The unused YouTube broadcast could not be removed. Remove it from YouTube Studio.", error);
}

// Removes the stream alone; the broadcast needs its own DeleteBroadcast call.
bool YouTubeOAuthClient::DeleteStream(std::wstring accessToken, const std::wstring& streamId,
                                      std::wstring& error) const
{
    return YouTube::DeleteResource(std::move(accessToken), streamId, L"/liveStreams?id=",
                                   L"YouTube stream settings are missing.",
                                   L"Unused YouTube stream settings could not be removed.", error);
}

} // namespace Orvex::Native::Core::Security
