/*
 * Resolves where an encoder must send for one YouTube broadcast: ingestion address, stream key and
 * stream id. PrepareStreamTarget runs the steps in a fixed order: it makes sure automatic ending
 * is on, looks for a stream already bound to the broadcast, creates one if none is bound, and
 * binds what it created. The helpers share one LiveStreamTarget record, and the caller's target is
 * filled only after the last step has succeeded. A stream created here is deleted again if it
 * can't be used or bound, while a stream that was bound before is never deleted.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/core/accounts/DesktopOAuthRequests.h"
#include "runtime/core/accounts/YouTubeClientTransport.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include <array>
#include <string>

namespace Orvex::Native::Core::Security
{
namespace YouTube
{
namespace
{

// Applied to each request in turn, so a preparation that makes several calls can take longer than
// this in total.
constexpr std::uint32_t kStreamTimeoutMs = 60000;
constexpr std::wstring_view kUnusableIngestion = L"YouTube did not return usable stream ingestion details.";

// SendJsonRequest returning true does not mean the service agreed, so callers test the status as
// well. Both ends are included: 200 and 299 pass, 301 and 404 fail, and so does the initial 0.
bool Success(std::uint32_t status) noexcept
{
    return status >= 200 && status <= 299;
}

// Looks the key up under en-US whatever language the user has chosen, which matches the English
// literals used for the other messages here.
std::wstring English(std::wstring_view key)
{
    return Localization::Text(L"en-US", key);
}

// The working record of a preparation; holds the stream key until it is handed on.
struct LiveStreamTarget
{
    std::wstring streamId;
    std::wstring title;
    std::wstring ingestionAddress;
    std::wstring streamKey;
    bool isDefaultStream = false;
    bool streamCreated = false;
    YouTubeIngestionProtocol protocol = YouTubeIngestionProtocol::Rtmp;

    LiveStreamTarget() = default;
    LiveStreamTarget(const LiveStreamTarget&) = delete;
    LiveStreamTarget& operator=(const LiveStreamTarget&) = delete;
    ~LiveStreamTarget() { SecureClear(streamKey); }

    // Wipes the key before the rest is cleared, since a plain clear() only sets the length to zero
    // and leaves the characters in the buffer.
    void Reset()
    {
        SecureClear(streamKey);
        streamId.clear();
        title.clear();
        ingestionAddress.clear();
        isDefaultStream = false;
        streamCreated = false;
        protocol = YouTubeIngestionProtocol::Rtmp;
    }
};

// The key has to be wiped before the assignment, which would otherwise release or reuse its buffer
// with old characters still in it.
void ResetTarget(YouTubeLiveStreamTarget& target)
{
    SecureClear(target.streamKey);
    target = YouTubeLiveStreamTarget{};
}

// Fills the record from one liveStreams resource and succeeds only when id, key and address are
// all non-empty and the type fits `protocol`. A false return can leave the record partly filled,
// so both callers reset it afterwards.
bool TryMapLiveStreamTarget(const JsonValue& stream, bool streamCreated, YouTubeIngestionProtocol protocol,
                            LiveStreamTarget& target)
{
    target.Reset();
    target.streamId = ReadString(stream, "id");
    if (target.streamId.empty())
    {
        return false;
    }
    if (const JsonValue* snippet = stream.FindInsensitive("snippet"); JsonObjectValue(snippet) != nullptr)
    {
        target.title = ReadString(*snippet, "title");
        target.isDefaultStream = ReadJsonBool(*snippet, "isDefaultStream", false);
    }
    const JsonValue* cdn = stream.FindInsensitive("cdn");
    // Only "hls", in any ASCII case, counts as HLS; any other value, or a missing one, counts as
    // RTMP. So "HLS" fits an HLS request, while a stream without a type is refused for HLS and
    // accepted for RTMP.
    const std::string* ingestionType = JsonString(JsonFindInsensitive(cdn, "ingestionType"));
    const YouTubeIngestionProtocol kind = ingestionType != nullptr && Text::EqualsIgnoringAsciiCase(*ingestionType, "hls")
                                              ? YouTubeIngestionProtocol::Hls
                                              : YouTubeIngestionProtocol::Rtmp;
    const JsonValue* ingestion = JsonFindInsensitive(cdn, "ingestionInfo");
    if (cdn == nullptr || kind != protocol || JsonObjectValue(ingestion) == nullptr)
    {
        return false;
    }
    target.streamKey = ReadString(*ingestion, "streamName");
    if (target.streamKey.empty())
    {
        return false;
    }
    // The address is chosen in steps, each tried only while it is still empty. RTMP prefers the
    // RTMPS address, then the plain one, then the configured ingest URL. HLS has only the plain
    // address and no configured fallback, so an HLS stream without one is refused.
    if (protocol == YouTubeIngestionProtocol::Rtmp)
    {
        target.ingestionAddress = ReadString(*ingestion, "rtmpsIngestionAddress");
    }
    if (target.ingestionAddress.empty())
    {
        target.ingestionAddress = ReadString(*ingestion, "ingestionAddress");
    }
    if (target.ingestionAddress.empty() && protocol == YouTubeIngestionProtocol::Rtmp)
    {
        target.ingestionAddress = CurrentBroadcastServicesConfig().primaryRtmpIngestUrl;
    }
    if (target.ingestionAddress.empty())
    {
        return false;
    }
    // Set only once everything else is in place, so after a failed mapping the record never claims
    // a created stream. CreateStream therefore takes the id for its cleanup from the response and
    // not from the record.
    target.streamCreated = streamCreated;
    target.protocol = protocol;
    return true;
}

// Only needed for a stream created in this run, as an existing one was found through its binding.
// On failure `error` holds the message and the caller deletes the stream.
bool BindBroadcastToStream(std::wstring_view accessToken, std::wstring_view broadcastId, std::wstring_view streamId,
                           std::wstring& error)
{
    WipedResponse response;
    std::uint32_t status = 0;
    // Both ids are URL-encoded so that a character such as & inside one can't start another query
    // parameter.
    if (!SendJsonRequest(L"POST",
                         ApiPath(L"/liveBroadcasts/bind?part=id,contentDetails,status&id=" + UrlEncode(broadcastId) +
                                 L"&streamId=" + UrlEncode(streamId)),
                         {}, accessToken, response.text, status, error, kJsonContentType, kStreamTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, L"The YouTube broadcast could not be linked to its stream. Try again.");
        return false;
    }
    return true;
}

// Best effort cleanup: neither the result nor the status is looked at. The request writes its
// message to a local string, so the error that led to the cleanup is still the one the user sees.
void DeleteUnusedLiveStream(std::wstring_view accessToken, std::wstring_view streamId)
{
    if (streamId.empty())
    {
        return;
    }
    WipedResponse response;
    std::uint32_t status = 0;
    std::wstring ignored;
    SendJsonRequest(L"DELETE", ApiPath(L"/liveStreams?id=" + UrlEncode(streamId)), {}, accessToken, response.text,
                    status, ignored, kJsonContentType, kStreamTimeoutMs, {});
}

// The body that switches automatic ending on and sends every other content setting
// back with the value the broadcast has now.
std::string AutoStopPayload(std::wstring_view broadcastId, const JsonValue& details)
{
    JsonBodyWriter body;
    body.Text("id", broadcastId).Open("contentDetails").Bool("enableAutoStop", true);
    constexpr std::array<std::string_view, 7> kFlags{"enableAutoStart", "enableClosedCaptions",
                                                     "enableContentEncryption", "enableDvr",
                                                     "enableEmbed", "recordFromStart",
                                                     "startWithSlate"};
    for (std::string_view name : kFlags)
    {
        if (const bool* value = JsonBoolean(details.FindInsensitive(name)))
        {
            body.Bool(name, *value);
        }
    }
    constexpr std::array<std::string_view, 4> kTexts{"latencyPreference", "projection", "closedCaptionsType",
                                                     "stereoscopicType"};
    for (std::string_view name : kTexts)
    {
        if (const std::string* value = JsonString(details.FindInsensitive(name)))
        {
            body.Utf8(name, *value);
        }
    }
    // enableLowLatency is sent only when the broadcast has no latencyPreference member, so the
    // body never carries two statements about latency that could disagree.
    if (details.FindInsensitive("latencyPreference") == nullptr)
    {
        if (const bool* lowLatency = JsonBoolean(details.FindInsensitive("enableLowLatency")))
        {
            body.Bool("enableLowLatency", *lowLatency);
        }
    }
    // The monitor object is written even when the broadcast has none, and then says false. The
    // delay is added only if it was present as an integer.
    const JsonValue* monitor = details.FindInsensitive("monitorStream");
    const bool* monitorOn = JsonBoolean(JsonFindInsensitive(monitor, "enableMonitorStream"));
    body.Open("monitorStream").Bool("enableMonitorStream", monitorOn != nullptr && *monitorOn);
    if (const std::int64_t* delay = JsonInteger(JsonFindInsensitive(monitor, "broadcastStreamDelayMs")))
    {
        body.Integer("broadcastStreamDelayMs", *delay);
    }
    return body.Finish();
}

// Makes sure the broadcast ends by itself when its stream stops.
bool EnsureAutomaticEnding(std::wstring_view accessToken, std::wstring_view broadcastId, std::wstring& error)
{
    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"GET", ApiPath(L"/liveBroadcasts?part=id,status,contentDetails&id=" + UrlEncode(broadcastId)),
                         {}, accessToken, response.text, status, error, kJsonContentType, kStreamTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, English(L"broadcast.ending.prepareFailed"));
        return false;
    }
    JsonValue document;
    std::wstring parseError;
    if (!ParseJson(response.text, document, parseError, kMaxJsonBytes))
    {
        error = parseError;
        return false;
    }
    const JsonValue::Array* items = JsonArrayValue(document.FindInsensitive("items"));
    if (items == nullptr || items->empty())
    {
        Fail(L"The selected YouTube broadcast is no longer available.", error);
        return false;
    }
    const JsonValue& broadcast = items->front();
    const JsonValue* details = broadcast.FindInsensitive("contentDetails");
    if (JsonObjectValue(details) == nullptr)
    {
        Fail(English(L"broadcast.ending.settingsIncomplete"), error);
        return false;
    }
    // This test has to come before the state check: a broadcast that is already live passes if
    // automatic ending is on, although it could no longer be switched on at that point.
    if (ReadJsonBool(*details, "enableAutoStop", false))
    {
        return true;
    }
    const std::wstring state = ReadNestedJsonString(broadcast, "status", "lifeCycleStatus");
    if (!Text::EqualsIgnoringAsciiCase(std::wstring_view(state), L"created") &&
        !Text::EqualsIgnoringAsciiCase(std::wstring_view(state), L"ready"))
    {
        // Past these states the platform no longer accepts the change.
        Fail(English(L"broadcast.ending.beforeStartRequired"), error);
        return false;
    }
    WipedResponse written;
    if (!SendJsonRequest(L"PUT", ApiPath(L"/liveBroadcasts?part=contentDetails"),
                         AutoStopPayload(broadcastId, *details), accessToken, written.text, status, error,
                         kJsonContentType, kStreamTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(written.text, English(L"broadcast.ending.enableFailed"));
        return false;
    }
    // A 2xx status alone is not taken as proof. The broadcast returned by the update must itself
    // report the setting as on, otherwise the preparation stops.
    YouTubeBroadcastSummary scratch;
    if (!ParseSingleBroadcast(written.text, scratch, error))
    {
        return false;
    }
    if (!scratch.enableAutoStop)
    {
        Fail(English(L"broadcast.ending.enableUnconfirmed"), error);
        return false;
    }
    return true;
}

// The stream already bound to the broadcast, when it fits `protocol`; `boundStreamId`
// is empty when none is bound.
bool LoadBoundStream(std::wstring_view accessToken, std::wstring_view broadcastId, YouTubeIngestionProtocol protocol,
                     std::wstring& boundStreamId, LiveStreamTarget& record, std::wstring& error)
{
    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"GET",
                         ApiPath(L"/liveBroadcasts?part=id,contentDetails,monetizationDetails&id=" +
                                 UrlEncode(broadcastId)),
                         {}, accessToken, response.text, status, error, kJsonContentType, kStreamTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text,
                                 L"The selected YouTube broadcast could not be loaded. Refresh it and try again.");
        return false;
    }
    JsonValue document;
    if (!ParseJsonObject(response.text, document))
    {
        error = L"YouTube returned an unreadable broadcast response.";
        return false;
    }
    const JsonValue::Array* items = JsonArrayValue(document.FindInsensitive("items"));
    if (items == nullptr || items->empty())
    {
        error = L"The selected YouTube broadcast is no longer available. Refresh the list and choose again.";
        return false;
    }
    const JsonValue* details = items->front().FindInsensitive("contentDetails");
    // Missing or malformed contentDetails are treated like a broadcast with no bound stream.
    boundStreamId = JsonObjectValue(details) != nullptr ? ReadString(*details, "boundStreamId") : std::wstring{};
    if (boundStreamId.empty())
    {
        return true;
    }

    WipedResponse streams;
    if (!SendJsonRequest(L"GET", ApiPath(L"/liveStreams?part=id,snippet,cdn,status&id=" + UrlEncode(boundStreamId)),
                         {}, accessToken, streams.text, status, error, kJsonContentType, kStreamTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(streams.text, L"The selected YouTube stream settings could not be loaded. Try again.");
        return false;
    }
    JsonValue streamDocument;
    if (!ParseJsonObject(streams.text, streamDocument))
    {
        error = L"YouTube returned an unreadable stream response.";
        return false;
    }
    const JsonValue::Array* found = JsonArrayValue(streamDocument.FindInsensitive("items"));
    // Passing false for streamCreated marks the stream as existing, which keeps
    // PrepareStreamTarget from binding it again or deleting it. An empty list, as for a stream
    // that no longer exists, also counts as not reusable.
    const bool reusable = found != nullptr && !found->empty() && TryMapLiveStreamTarget(found->front(), false, protocol, record);
    // Must follow the mapping, which copies the key into the record; wiping first would leave
    // nothing to copy. It runs whether or not the mapping succeeded.
    WipeStreamKeys(streamDocument);
    if (!reusable)
    {
        record.Reset();
        error = L"The selected YouTube broadcast uses an incompatible stream type. Choose a matching output or create "
                L"a new broadcast.";
        return false;
    }
    return true;
}

// The title is trimmed before use, so "  Quiz " gives a description ending in "for Quiz." and a
// title of only white space gives the shorter sentence without a name.
std::string NewStreamPayload(std::wstring_view broadcastTitle, YouTubeIngestionProtocol protocol)
{
    const std::wstring_view title = Text::TrimWideSpace(broadcastTitle);
    JsonBodyWriter body;
    body.Open("snippet")
        .Text("title", L"Orvex Default Stream")
        .Text("description", title.empty() ? std::wstring(L"Stream generated by Orvex.")
                                           : L"Stream generated by Orvex for " + std::wstring(title) + L".")
        .Close()
        .Open("cdn")
        .Text("frameRate", L"variable")
        .Text("ingestionType", protocol == YouTubeIngestionProtocol::Hls ? L"hls" : L"rtmp")
        .Text("resolution", L"variable")
        .Close()
        .Open("contentDetails")
        .Bool("isReusable", false);
    return body.Finish();
}

// On success the record has streamCreated set, which obliges the caller to bind the stream or
// delete it. Here it is deleted only when the answer could be parsed but not mapped.
bool CreateStream(std::wstring_view accessToken, std::wstring_view broadcastTitle, YouTubeIngestionProtocol protocol,
                  LiveStreamTarget& record, std::wstring& error)
{
    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"POST", ApiPath(L"/liveStreams?part=id,snippet,cdn,contentDetails,status"),
                         NewStreamPayload(broadcastTitle, protocol), accessToken, response.text, status, error,
                         kJsonContentType, kStreamTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, L"YouTube stream settings could not be created. Try again.");
        return false;
    }
    JsonValue document;
    if (!ParseJsonObject(response.text, document))
    {
        error = kUnusableIngestion;
        return false;
    }
    const bool mapped = TryMapLiveStreamTarget(document, true, protocol, record);
    WipeStreamKeys(document);
    if (!mapped)
    {
        // A stream nobody can send to is of no use; take it away again.
        DeleteUnusedLiveStream(accessToken, ReadString(document, "id"));
        record.Reset();
        error = kUnusableIngestion;
        return false;
    }
    return true;
}

} // namespace

// Handles both shapes of answer: a single stream resource, and a list with its streams under
// "items". Each shape simply finds nothing in the other's place. The parameter is const, yet the
// strings inside are overwritten, so read the keys first.
void WipeStreamKeys(const JsonValue& answer)
{
    const auto wipe = [](const JsonValue& stream)
    {
        if (const JsonValue* ingestion = JsonFindInsensitive(stream.FindInsensitive("cdn"), "ingestionInfo"))
        {
            WipeStringMember(*ingestion, "streamName");
        }
    };
    wipe(answer);
    if (const JsonValue::Array* items = JsonArrayValue(answer.FindInsensitive("items")))
    {
        for (const JsonValue& item : *items)
        {
            wipe(item);
        }
    }
}

} // namespace YouTube

// The token is taken by value so that this function has its own copy to wipe without touching the
// caller's string.
bool YouTubeOAuthClient::PrepareStreamTarget(std::wstring accessToken, const std::wstring& broadcastId,
                                             const std::wstring& broadcastTitle, YouTubeIngestionProtocol protocol,
                                             YouTubeLiveStreamTarget& target, std::wstring& error) const
{
    using namespace YouTube;
    // Declared before the first return so that it covers every way out.
    const WipeOnExit tokenGuard{accessToken};
    // Emptied before the first check, so a failure at any step leaves the caller without an
    // address or key from an earlier call.
    ResetTarget(target);
    if (accessToken.empty())
    {
        Fail(L"YouTube account needs to be reconnected.", error);
        return false;
    }
    const std::wstring id(Text::TrimWideSpace(broadcastId));
    if (id.empty())
    {
        Fail(L"YouTube broadcast is required before resolving the stream key.", error);
        return false;
    }
    if (!EnsureAutomaticEnding(accessToken, id, error))
    {
        return false;
    }

    LiveStreamTarget record;
    std::wstring boundStreamId;
    if (!LoadBoundStream(accessToken, id, protocol, boundStreamId, record, error))
    {
        return false;
    }
    // An existing stream skips creation, since LoadBoundStream has already filled the record or
    // failed.
    if (boundStreamId.empty() && !CreateStream(accessToken, broadcastTitle, protocol, record, error))
    {
        return false;
    }
    if (record.streamId.empty() || record.ingestionAddress.empty() || record.streamKey.empty())
    {
        Fail(kUnusableIngestion, error);
        return false;
    }
    // For an existing stream the flag is false and nothing is sent. If binding fails, the new
    // stream would stay behind unused in the account, so it is deleted while `error` keeps the
    // binding message.
    if (record.streamCreated && !BindBroadcastToStream(accessToken, id, record.streamId, error))
    {
        DeleteUnusedLiveStream(accessToken, record.streamId);
        return false;
    }
    // The key is copied, not moved, and the record wipes its own copy when it goes out of scope.
    // From here the caller is responsible for the copy in `target`.
    target.ingestionAddress = record.ingestionAddress;
    target.streamKey = record.streamKey;
    target.streamId = record.streamId;
    target.streamCreated = record.streamCreated;
    return true;
}

} // namespace Orvex::Native::Core::Security
