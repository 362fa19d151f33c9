/*
 * Reads broadcasts, videos and live counts from YouTube and turns their JSON into the summaries
 * used elsewhere. Broadcast answers go through ParseBroadcastList, which maps item by item with
 * MapBroadcastSummary and sorts the result; the lifecycle code uses the same path for its polls.
 * The video resource is fetched separately because category and tags are taken from there.
 * Statistics have their own parser, which keeps an unknown count apart from zero. The public
 * methods check the token before they send anything.
 */
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastClock.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/core/accounts/DesktopOAuthRequests.h"
#include "runtime/core/accounts/YouTubeClientTransport.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Orvex::Native::Core::Security
{
namespace YouTube
{
namespace
{

constexpr std::uint32_t kReadTimeoutMs = 60000;
constexpr std::uint32_t kStatisticsTimeoutMs = 8000;
// GetLiveStatistics refuses a longer list instead of splitting it, so the caller has to form the
// groups.
constexpr std::size_t kMaxStatisticsIds = 50;
constexpr std::int64_t kRetryPauseMs = 500;
constexpr std::wstring_view kReconnect = L"YouTube account needs to be reconnected.";
constexpr std::wstring_view kUnreadableVideo = L"YouTube returned unreadable video details.";
constexpr std::wstring_view kVideoNotLoaded = L"YouTube video details could not be loaded. Try again.";

bool Success(std::uint32_t status) noexcept
{
    return status >= 200 && status <= 299;
}

// Later scheduled starts first, unscheduled last; equal starts by title ignoring case.
bool ListedBefore(const YouTubeBroadcastSummary& left, const YouTubeBroadcastSummary& right)
{
    // The times are compared as text, which gives time order as long as they share one ISO format
    // and zone. An empty time is smaller than any other text, which puts unscheduled broadcasts
    // last.
    if (left.scheduledStartTime != right.scheduledStartTime)
    {
        return left.scheduledStartTime > right.scheduledStartTime;
    }
    // Equal titles give false in both directions, as std::sort requires. Their order among
    // themselves is not fixed, because that sort is not stable.
    return Text::AsciiLowered(left.title) < Text::AsciiLowered(right.title);
}

} // namespace

// A document without an "items" array is a success with an empty list. Callers that asked for one
// broadcast therefore test for an empty result as well as for false.
bool ParseBroadcastList(std::string_view body, std::vector<YouTubeBroadcastSummary>& broadcasts, std::wstring& error)
{
    broadcasts.clear();
    JsonValue document;
    if (!ParseJsonObject(body, document))
    {
        error = L"YouTube returned an unreadable broadcast list.";
        return false;
    }
    if (const JsonValue::Array* items = JsonArrayValue(document.FindInsensitive("items")))
    {
        for (const JsonValue& item : *items)
        {
            YouTubeBroadcastSummary summary;
            // An item without an id is skipped, so one bad entry does not lose the rest of the
            // list.
            if (MapBroadcastSummary(item, summary))
            {
                broadcasts.push_back(std::move(summary));
            }
        }
    }
    std::sort(broadcasts.begin(), broadcasts.end(), ListedBefore);
    return true;
}

// Fills the summary from one broadcast object and fails just when the id is missing. Parts that
// are absent keep the defaults of a fresh summary or get the fallbacks below.
bool MapBroadcastSummary(const JsonValue& broadcast, YouTubeBroadcastSummary& summary)
{
    summary = YouTubeBroadcastSummary{};
    const std::wstring id = ReadString(broadcast, "id");
    // The id is required because it identifies the broadcast in later requests, stands in for an
    // empty title and forms both URLs.
    if (id.empty())
    {
        return false;
    }
    summary.broadcastId = id;
    summary.title = ReadNestedJsonString(broadcast, "snippet", "title");
    if (summary.title.empty())
    {
        summary.title = id;
    }
    summary.privacyStatus = ReadNestedJsonString(broadcast, "status", "privacyStatus");
    if (summary.privacyStatus.empty())
    {
        summary.privacyStatus = L"unknown";
    }
    // "unknown" matches none of the states tested by the lifecycle code: activation keeps waiting
    // on it and completion refuses it.
    summary.lifeCycleStatus = ReadNestedJsonString(broadcast, "status", "lifeCycleStatus");
    if (summary.lifeCycleStatus.empty())
    {
        summary.lifeCycleStatus = L"unknown";
    }
    // Copied after the fallback, so both fields start out equal, even when the status is
    // "unknown".
    summary.listedPrivacyStatus = summary.privacyStatus;
    summary.description = ReadNestedJsonString(broadcast, "snippet", "description");
    summary.scheduledStartTime = ReadNestedJsonString(broadcast, "snippet", "scheduledStartTime");
    const JsonValue* status = broadcast.FindInsensitive("status");
    summary.madeForKids = JsonObjectValue(status) != nullptr && ReadJsonBool(*status, "selfDeclaredMadeForKids", false);

    if (const JsonValue* details = broadcast.FindInsensitive("contentDetails"); JsonObjectValue(details) != nullptr)
    {
        if (std::wstring latency = ReadString(*details, "latencyPreference"); !latency.empty())
        {
            summary.latencyPreference = std::move(latency);
        }
        // A missing DVR flag counts as on, the other flags as off. This steers activation: without
        // the auto-start flag it sends the transitions itself, and without the monitor flag it
        // asks for "live" directly, skipping "testing".
        summary.enableDvr = ReadJsonBool(*details, "enableDvr", true);
        summary.enableAutoStart = ReadJsonBool(*details, "enableAutoStart", false);
        summary.enableAutoStop = ReadJsonBool(*details, "enableAutoStop", false);
        const JsonValue* monitor = details->FindInsensitive("monitorStream");
        summary.enableMonitorStream =
            JsonObjectValue(monitor) != nullptr && ReadJsonBool(*monitor, "enableMonitorStream", false);
        summary.projection360 = Text::EqualsIgnoringAsciiCase(ReadString(*details, "projection"), L"360");
    }

    const JsonValue* schedule =
        JsonFindInsensitive(broadcast.FindInsensitive("monetizationDetails"), "cuepointSchedule");
    // A value found here also shows that the schedule exists, which is what allows it to be
    // dereferenced below.
    const bool* enabled = JsonBoolean(JsonFindInsensitive(schedule, "enabled"));
    if (enabled != nullptr && *enabled)
    {
        // The platform's "LOW" becomes "low", the spelling that YouTubeLiveAdsSchedule compares
        // with. A disabled schedule or an unlisted level leaves the default of the summary.
        const std::wstring level = Text::AsciiLowered(ReadString(*schedule, "ytOptimizedCuepointConfig"));
        if (level == L"low" || level == L"medium" || level == L"high" || level == L"none")
        {
            summary.adsCuepointSchedule = level;
        }
    }

    const BroadcastServicesConfig services = CurrentBroadcastServicesConfig();
    summary.studioUrl = services.youTubeStudioBase + L"/video/" + id + L"/livestreaming";
    summary.thumbnailUrl = services.youTubeImageBase + L"/vi/" + id + L"/hqdefault.jpg";
    return true;
}

// Without a wait budget this is one attempt with a 60 s timeout. With one, a 404 or an empty list
// means the video of a new broadcast is not ready yet, and the request is repeated until the
// budget is used. Other failures end the call at once. The video and the category are written on
// success.
bool LoadVideoResource(std::wstring_view accessToken, std::wstring_view videoId, JsonValue& video,
                       std::wstring& categoryId, std::wstring& error, std::int64_t waitBudgetMs)
{
    BroadcastClock& clock = CurrentBroadcastClock();
    // One deadline covers requests and pauses together, so retries do not lengthen the wait.
    const std::int64_t deadline = clock.SteadyMilliseconds() + waitBudgetMs;
    const std::wstring_view notFound =
        waitBudgetMs > 0 ? L"YouTube is still preparing the new broadcast. Try starting again shortly."
                         : L"The selected YouTube broadcast is no longer available. Refresh the list and choose again.";
    const std::wstring url = ApiPath(L"/videos?part=snippet,status&id=" + UrlEncode(videoId));
    // The loop has no end condition of its own: each pass either returns or continues after a
    // pause, and the flag is true from the second pass on.
    for (bool retry = false;; retry = true)
    {
        std::uint32_t timeoutMs = kReadTimeoutMs;
        if (waitBudgetMs > 0)
        {
            const std::int64_t left = deadline - clock.SteadyMilliseconds();
            // A retry that the last pause brought to the deadline would run with no
            // time to answer and report the platform unreachable instead of not ready.
            if (retry && left < 1)
            {
                error = notFound;
                return false;
            }
            // With a budget of 5000 ms, a first answer after 300 ms and a pause of 500 ms, the
            // second request gets 4200. The bounds keep the cast from wrapping a negative or very
            // large rest.
            timeoutMs = static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(left, 1, std::numeric_limits<std::uint32_t>::max()));
        }
        WipedResponse response;
        std::uint32_t status = 0;
        if (!SendJsonRequest(L"GET", url, {}, accessToken, response.text, status, error, kJsonContentType, timeoutMs,
                             {}))
        {
            return false;
        }
        // A 404 is let through here because the code below treats it like an empty list.
        if (status != 404 && !Success(status))
        {
            error = SafeServiceError(response.text, kVideoNotLoaded);
            return false;
        }
        JsonValue document;
        const bool parsed = status != 404 && ParseJsonObject(response.text, document);
        const JsonValue::Array* items = JsonArrayValue(document.FindInsensitive("items"));
        // A list that is missing altogether is not retried; it falls through to the unreadable
        // case.
        if (status == 404 || (items != nullptr && items->empty()))
        {
            const std::int64_t left = deadline - clock.SteadyMilliseconds();
            if (waitBudgetMs > 0 && left > 0)
            {
                // The pause is cut to the time left. With 200 ms left it sleeps 200, and the test
                // at the top of the next pass then reports the video as not ready.
                clock.SleepMilliseconds(static_cast<std::uint32_t>(std::min(kRetryPauseMs, left)));
                continue;
            }
            error = notFound;
            return false;
        }
        // Taking the first element is valid here because an empty list has already been handled
        // above.
        const JsonValue* item = parsed && items != nullptr ? &items->front() : nullptr;
        if (item == nullptr || JsonObjectValue(item) == nullptr ||
            JsonObjectValue(item->FindInsensitive("snippet")) == nullptr)
        {
            error = kUnreadableVideo;
            return false;
        }
        // Copied out, since the item points into a document that ends with this pass of the loop.
        video = *item;
        categoryId = ReadNestedJsonString(*item, "snippet", "categoryId");
        error.clear();
        return true;
    }
}

// Empty and non-text elements are skipped without leaving a separator: "a", "" and "b" give "a,
// b".
std::wstring JoinJsonStringArray(const JsonValue& object, std::string_view name)
{
    std::wstring joined;
    if (const JsonValue::Array* elements = JsonArrayValue(object.FindInsensitive(name)))
    {
        for (const JsonValue& element : *elements)
        {
            const std::string* text = element.String();
            if (text != nullptr && !text->empty())
            {
                joined += joined.empty() ? Utf8ToWide(*text) : L", " + Utf8ToWide(*text);
            }
        }
    }
    return joined;
}

// The fallback lets the caller choose what an absent flag means, so a missing member is not
// mistaken for false.
bool ReadJsonBool(const JsonValue& object, std::string_view name, bool fallback)
{
    const bool* value = JsonBoolean(object.FindInsensitive(name));
    return value != nullptr ? *value : fallback;
}

std::wstring ReadNestedJsonString(const JsonValue& object, std::string_view outer, std::string_view inner)
{
    const JsonValue* member = object.FindInsensitive(outer);
    return JsonObjectValue(member) != nullptr ? ReadString(*member, inner) : std::wstring{};
}

// Case and outer spaces are ignored, so " Public " gives "public". Unknown text becomes "private",
// the narrowest choice, so a bad value cannot widen who sees the broadcast.
std::wstring NormalizePrivacyStatus(std::wstring_view privacy)
{
    std::wstring lowered = Text::AsciiLowered(Text::TrimWideSpace(privacy));
    return lowered == L"public" || lowered == L"unlisted" || lowered == L"private" ? lowered : L"private";
}

// Adds one tag per call and does not split at commas. A tag that differs from a stored one just in
// ASCII case is dropped, so the first spelling stays.
void ParseTags(std::wstring_view tag, std::vector<std::wstring>& tags)
{
    const std::wstring_view trimmed = Text::TrimWideSpace(tag);
    if (trimmed.empty())
    {
        return;
    }
    for (const std::wstring& existing : tags)
    {
        if (Text::EqualsIgnoringAsciiCase(std::wstring_view(existing), trimmed))
        {
            return;
        }
    }
    tags.emplace_back(trimmed);
}

} // namespace YouTube

// Reads a single page of at most 50 broadcasts and does not follow further pages.
bool YouTubeOAuthClient::ListBroadcasts(std::wstring accessToken, std::vector<YouTubeBroadcastSummary>& broadcasts,
                                        std::wstring& error) const
{
    broadcasts.clear();
    if (accessToken.empty())
    {
        YouTube::Fail(YouTube::kReconnect, error);
        return false;
    }
    YouTube::WipedResponse response;
    std::uint32_t status = 0;
    const bool sent = YouTube::SendJsonRequest(
        L"GET",
        YouTube::ApiPath(L"/liveBroadcasts?part=id,snippet,status,contentDetails,monetizationDetails&mine=true"
                         L"&broadcastType=all&maxResults=50"),
        {}, accessToken, response.text, status, error, YouTube::kJsonContentType, YouTube::kReadTimeoutMs, {});
    // Placed before the result is looked at, so the token is cleared on success and failure alike.
    SecureClear(accessToken);
    if (!sent)
    {
        return false;
    }
    if (!YouTube::Success(status))
    {
        error = YouTube::SafeServiceError(response.text, L"YouTube broadcasts could not be loaded. Try again.");
        return false;
    }
    return YouTube::ParseBroadcastList(response.text, broadcasts, error);
}

// Needs two answers: the broadcast itself, then the video with the same id for category, tags and
// the children flag. If the second one fails, the summary already holds the first part, so it
// counts just when the method returns true.
bool YouTubeOAuthClient::GetBroadcast(std::wstring accessToken, const std::wstring& broadcastId,
                                      YouTubeBroadcastSummary& broadcast, std::wstring& error) const
{
    broadcast = YouTubeBroadcastSummary{};
    const YouTube::WipeOnExit tokenGuard{accessToken};
    if (accessToken.empty())
    {
        YouTube::Fail(YouTube::kReconnect, error);
        return false;
    }
    const std::wstring id(Text::TrimWideSpace(broadcastId));
    if (id.empty())
    {
        YouTube::Fail(L"Select a YouTube broadcast.", error);
        return false;
    }
    YouTube::WipedResponse response;
    std::uint32_t status = 0;
    if (!YouTube::SendJsonRequest(
            L"GET",
            YouTube::ApiPath(L"/liveBroadcasts?part=id,snippet,status,contentDetails,monetizationDetails&id=" +
                             UrlEncode(id)),
            {}, accessToken, response.text, status, error, YouTube::kJsonContentType, YouTube::kReadTimeoutMs, {}))
    {
        return false;
    }
    if (!YouTube::Success(status))
    {
        error = YouTube::SafeServiceError(response.text, L"The YouTube broadcast could not be loaded. Try again.");
        return false;
    }
    std::vector<YouTubeBroadcastSummary> listed;
    std::wstring listError;
    if (!YouTube::ParseBroadcastList(response.text, listed, listError) || listed.empty())
    {
        // An empty text here means the list was read but had no usable item.
        error = listError.empty() ? L"The selected YouTube broadcast is no longer available." : listError;
        return false;
    }
    broadcast = std::move(listed.front());

    // The buffer is reused for the second request, so the first answer is cleared before it is
    // sent.
    SecureClear(response.text);
    if (!YouTube::SendJsonRequest(L"GET", YouTube::ApiPath(L"/videos?part=snippet,status&id=" + UrlEncode(id)), {},
                                  accessToken, response.text, status, error, YouTube::kJsonContentType,
                                  YouTube::kReadTimeoutMs, {}))
    {
        return false;
    }
    if (!YouTube::Success(status))
    {
        error = YouTube::SafeServiceError(response.text, YouTube::kVideoNotLoaded);
        return false;
    }
    JsonValue document;
    if (!YouTube::ParseJsonObject(response.text, document))
    {
        error = L"YouTube returned unreadable broadcast details.";
        return false;
    }
    const JsonValue::Array* items = JsonArrayValue(document.FindInsensitive("items"));
    if (items == nullptr || items->empty() || JsonObjectValue(&items->front()) == nullptr)
    {
        error = L"The selected YouTube broadcast is no longer available.";
        return false;
    }
    const JsonValue& item = items->front();
    const JsonValue* snippet = item.FindInsensitive("snippet");
    if (JsonObjectValue(snippet) == nullptr)
    {
        error = YouTube::kUnreadableVideo;
        return false;
    }
    broadcast.categoryId = ReadString(*snippet, "categoryId");
    broadcast.tags = YouTube::JoinJsonStringArray(*snippet, "tags");
    if (const JsonValue* videoStatus = item.FindInsensitive("status"); JsonObjectValue(videoStatus) != nullptr)
    {
        // The video's flag takes precedence; the value from the broadcast answer remains if the
        // video does not give one.
        broadcast.madeForKids = YouTube::ReadJsonBool(*videoStatus, "selfDeclaredMadeForKids", broadcast.madeForKids);
    }
    return true;
}

// Reports no error text. On false, a zero httpStatus means the input was refused or the request
// failed, while a set one means the platform answered; with a 2xx status it was the body that
// could not be read.
bool YouTubeOAuthClient::GetLiveStatistics(std::wstring accessToken, const std::vector<std::wstring>& videoIds,
                                           std::vector<YouTubeLiveStatistics>& statistics, std::uint32_t& httpStatus,
                                           const DesktopOAuthCancelCheck& isCanceled) const
{
    statistics.clear();
    httpStatus = 0;
    // No guard holds the token in this method, so this early return clears it as well.
    if (accessToken.empty() || videoIds.empty() || videoIds.size() > YouTube::kMaxStatisticsIds)
    {
        SecureClear(accessToken);
        return false;
    }
    std::wstring joined;
    for (const std::wstring& id : videoIds)
    {
        // The ids are encoded one by one and the comma is added outside, so the separator itself
        // stays unencoded.
        joined += (joined.empty() ? L"" : L",") + UrlEncode(id);
    }
    YouTube::WipedResponse response;
    std::uint32_t status = 0;
    std::wstring ignored;
    const bool sent = YouTube::SendJsonRequest(
        L"GET", YouTube::ApiPath(L"/videos?part=statistics,liveStreamingDetails&id=" + joined), {}, accessToken,
        response.text, status, ignored, YouTube::kJsonContentType, YouTube::kStatisticsTimeoutMs, isCanceled);
    SecureClear(accessToken);
    if (!sent)
    {
        return false;
    }
    // Stored before the success test, so the caller can also see the status of a refused request.
    httpStatus = status;
    return YouTube::Success(status) && ParseYouTubeLiveStatistics(response.text, statistics);
}

// Unlike the broadcast list, a missing "items" array is a failure here. An empty array succeeds,
// and items without an id are skipped, so results have to be matched by videoId and not by
// position.
bool ParseYouTubeLiveStatistics(std::string_view body, std::vector<YouTubeLiveStatistics>& statistics)
{
    statistics.clear();
    JsonValue document;
    std::wstring parseError;
    if (!ParseJson(body, document, parseError, YouTube::kMaxJsonBytes))
    {
        return false;
    }
    const JsonValue::Array* items = JsonArrayValue(document.Find("items"));
    if (items == nullptr)
    {
        return false;
    }
    for (const JsonValue& item : *items)
    {
        const std::string* id = JsonString(item.Find("id"));
        if (id == nullptr || id->empty())
        {
            continue;
        }
        YouTubeLiveStatistics entry;
        // Widens character by character, which suits video ids because they are plain ASCII.
        entry.videoId.assign(id->begin(), id->end());
        const JsonValue* live = item.Find("liveStreamingDetails");
        const std::string* endTime = JsonString(JsonFind(live, "actualEndTime"));
        entry.ended = endTime != nullptr && !endTime->empty();
        // For an ended stream the viewer count stays unset, so it does not read as zero viewers.
        if (!entry.ended)
        {
            entry.concurrentViewers = ReadYouTubeCount(live, "concurrentViewers");
        }
        const JsonValue* counts = item.Find("statistics");
        entry.likeCount = ReadYouTubeCount(counts, "likeCount");
        entry.dislikeCount = ReadYouTubeCount(counts, "dislikeCount");
        entry.viewCount = ReadYouTubeCount(counts, "viewCount");
        statistics.push_back(std::move(entry));
    }
    return true;
}

// Accepts a JSON integer or decimal text, the form the API uses for its counts. An absent,
// negative or malformed count gives no value, which callers can tell from a real zero.
std::optional<std::uint64_t> ReadYouTubeCount(const JsonValue* object, std::string_view name)
{
    const JsonValue* member = JsonFind(object, name);
    if (const std::int64_t* integer = JsonInteger(member))
    {
        return *integer >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*integer)) : std::nullopt;
    }
    const std::string* text = JsonString(member);
    if (text == nullptr || text->empty())
    {
        return std::nullopt;
    }
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : *text)
    {
        if (!Text::IsAsciiDigit(c))
        {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, because unsigned overflow would wrap silently. The maximum
        // ends in 1615: after 1844674407370955161 a digit 5 still fits, while a 6 lowers the limit
        // to 1844674407370955160 and is rejected.
        if (value > (kMax - digit) / 10)
        {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Builds the JSON for the monetization settings from the lower-case level that MapBroadcastSummary
// stores. Text other than "none", "low" and "medium" gives "HIGH".
std::string YouTubeLiveAdsSchedule(std::wstring_view schedule)
{
    if (schedule == L"none")
    {
        return R"({"cuepointSchedule":{"enabled":false}})";
    }
    const std::string_view level = schedule == L"low" ? "LOW" : schedule == L"medium" ? "MEDIUM" : "HIGH";
    // The inserted level is one of three fixed words, so it needs no JSON escaping.
    return R"({"adsMonetizationStatus":"on","cuepointSchedule":{"enabled":true,"ytOptimizedCuepointConfig":")" +
           std::string(level) + "\"}}";
}

} // namespace Orvex::Native::Core::Security
