/*
 * Creates and edits live broadcasts through YouTube's liveBroadcasts and videos resources. Both
 * entry points check the input and prepare the thumbnail before the first request, then write the
 * broadcast, its ads setting, the details of the video with the same id, and the thumbnail, in
 * that order. Creation is all or nothing: once the broadcast exists, a later failure sends a
 * delete for it. An edit has nothing to undo to, so problems with video details or the thumbnail
 * become warnings on the returned summary. JsonBodyWriter builds the request bodies, and failures
 * reach the caller as false plus text in the error argument.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastClock.h"
#include "runtime/core/accounts/BroadcastPublishing.h"
#include "runtime/core/accounts/DesktopOAuthRequests.h"
#include "runtime/core/accounts/YouTubeClientTransport.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"
#include "runtime/core/accounts/YouTubeThumbnails.h"

#include <ctime>
#include <string>

namespace Orvex::Native::Core::Security
{
namespace YouTube
{
namespace
{

// Applies to each request sent from here, the reads that precede a write included.
constexpr std::uint32_t kWriteTimeoutMs = 60000;
// A new broadcast's video resource appears on the platform a little later.
constexpr std::int64_t kNewVideoWaitMs = 15000;
// Added to the current time when the caller gives no start, because the create request always
// carries a scheduledStartTime.
constexpr std::int64_t kUnscheduledStartDelaySeconds = 60;
constexpr std::wstring_view kReconnect = L"YouTube account needs to be reconnected.";
constexpr std::wstring_view kTitleRequired = L"Broadcast title is required.";
// Used when a list answer holds no item, which is how a lookup by id reports that nothing matches.
constexpr std::wstring_view kGone = L"The selected YouTube broadcast is no longer available.";
constexpr std::wstring_view kUnreadableDetails = L"YouTube returned unreadable broadcast details.";
// Starts with a space because it is appended directly to an error sentence that is already
// complete.
constexpr std::wstring_view kCleanupSentence = L" The unused broadcast could not be removed. Remove it from YouTube Studio.";

bool Success(std::uint32_t status) noexcept
{
    // The whole 2xx range counts, so a delete answered with 204 and no body passes as well as a
    // 200.
    return status >= 200 && status <= 299;
}

bool IsLiveAdsValue(std::wstring_view schedule) noexcept
{
    // The match is exact, with no trimming or case folding: "low" passes, while "Low", " low" and
    // an empty value are refused.
    return schedule == L"none" || schedule == L"low" || schedule == L"medium" || schedule == L"high";
}

std::wstring Trimmed(std::wstring_view text)
{
    return std::wstring(Text::TrimWideSpace(text));
}

std::wstring English(std::wstring_view key)
{
    // The language is fixed to en-US, so catalog messages match the English literals used
    // elsewhere in these functions.
    return Localization::Text(L"en-US", key);
}

// The caller's record with title, description and tags fitted to the platform's rules.
YouTubeBroadcastMetadata AdaptedCopy(const YouTubeBroadcastMetadata& metadata)
{
    // Only the copy is changed. The caller's record stays as it was, so TextWasAdapted can later
    // compare the two and decide whether the user needs a warning.
    YouTubeBroadcastMetadata copy = metadata;
    FormatBroadcastPublishingText(DesktopOAuthFlow::BroadcastYouTube, copy.title, copy.description, copy.tags);
    return copy;
}

bool TextWasAdapted(const YouTubeBroadcastMetadata& copy, const YouTubeBroadcastMetadata& original)
{
    return copy.title != original.title || copy.description != original.description || copy.tags != original.tags;
}

// "2026-01-02T03:04:05Z"; empty when the time has no calendar form.
std::wstring UtcTimestampText(std::int64_t unixSeconds)
{
    // gmtime_r fills a caller-owned struct, so no static buffer is shared between threads. A
    // four-digit year gives 20 characters, well inside the buffer, and strftime returns 0 if the
    // text does not fit. Example: 60 seconds gives "1970-01-01T00:01:00Z".
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm calendar{};
    char buffer[40] = {};
    if (gmtime_r(&time, &calendar) == nullptr ||
        std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%SZ", &calendar) == 0)
    {
        return {};
    }
    return Utf8ToWide(buffer);
}

std::wstring_view LatencyPreference(std::wstring_view text)
{
    // Accepts loose spellings and answers with the platform's own: " ULTRA_LOW " becomes
    // "ultraLow", "Low" becomes "low", and anything else, empty text included, becomes "normal".
    // The returned views point at literals, not at this local string, so they stay valid after the
    // return.
    const std::wstring lowered = Text::AsciiLowered(Text::TrimWideSpace(text));
    if (lowered == L"ultralow" || lowered == L"ultra_low")
    {
        return L"ultraLow";
    }
    return lowered == L"low" ? L"low" : L"normal";
}

// The first broadcast of a list answer as a parsed resource; the message of the
// failure otherwise.
bool FirstListedBroadcast(std::string_view body, JsonValue& document, const JsonValue*& broadcast,
                          std::wstring& error)
{
    // On success the broadcast pointer refers into the document, so the caller must keep that
    // document alive and unchanged while using it. On failure the pointer is not touched. A body
    // that does not parse and a list without a usable first item give different messages.
    if (!ParseJsonObject(body, document))
    {
        error = kUnreadableDetails;
        return false;
    }
    const JsonValue::Array* items = JsonArrayValue(document.FindInsensitive("items"));
    if (items == nullptr || items->empty() || JsonObjectValue(&items->front()) == nullptr)
    {
        error = kGone;
        return false;
    }
    broadcast = &items->front();
    return true;
}

} // namespace

JsonBodyWriter::JsonBodyWriter()
{
    // The root object is opened here, so callers start straight away with members.
    writer_.BeginObject();
}

JsonBodyWriter& JsonBodyWriter::Open(std::string_view name)
{
    // Each Open adds one level that Close or Finish must end. The count is what lets Finish
    // complete a body whose last objects were left open.
    writer_.Key(name).BeginObject();
    ++depth_;
    return *this;
}

JsonBodyWriter& JsonBodyWriter::Close()
{
    writer_.EndObject();
    --depth_;
    return *this;
}

JsonBodyWriter& JsonBodyWriter::Text(std::string_view name, std::wstring_view value)
{
    // Converts to UTF-8 and hands over to Utf8, which callers use directly for values that came
    // out of a parsed answer and are UTF-8 already.
    return Utf8(name, WideToUtf8(value));
}

JsonBodyWriter& JsonBodyWriter::Utf8(std::string_view name, std::string_view value)
{
    writer_.Key(name).String(value);
    return *this;
}

JsonBodyWriter& JsonBodyWriter::Bool(std::string_view name, bool value)
{
    writer_.Key(name).Boolean(value);
    return *this;
}

JsonBodyWriter& JsonBodyWriter::Integer(std::string_view name, std::int64_t value)
{
    writer_.Key(name).Integer(value);
    return *this;
}

JsonBodyWriter& JsonBodyWriter::Raw(std::string_view name, std::string_view json)
{
    // The text goes in as a ready JSON value and not as a quoted string, so the caller must pass
    // complete, valid JSON.
    writer_.Key(name).Raw(json);
    return *this;
}

JsonBodyWriter& JsonBodyWriter::TextArray(std::string_view name, const std::vector<std::wstring>& values)
{
    writer_.Key(name).BeginArray();
    for (const std::wstring& value : values)
    {
        writer_.String(WideToUtf8(value));
    }
    writer_.EndArray();
    return *this;
}

std::string JsonBodyWriter::Finish()
{
    // Ends the levels that are still open, so a chain may stop inside a nested object, as the
    // create body does inside contentDetails. The text is then moved out of the writer, so call
    // this once, as the last step.
    for (; depth_ > 0; --depth_)
    {
        writer_.EndObject();
    }
    return std::move(body_);
}

// Returns true when no broadcast with this id is left to remove. An empty id needs no request, and
// a 404 counts as success because the broadcast is already gone. A request that could not be sent,
// or another status, gives false. The service's message is dropped, since callers add their own
// sentence.
bool DeleteUnusedLiveBroadcast(std::wstring_view accessToken, std::wstring_view broadcastId)
{
    if (broadcastId.empty())
    {
        return true;
    }
    WipedResponse response;
    std::uint32_t status = 0;
    std::wstring ignored;
    return SendJsonRequest(L"DELETE", ApiPath(L"/liveBroadcasts?id=" + UrlEncode(broadcastId)), {}, accessToken,
                           response.text, status, ignored, kJsonContentType, kWriteTimeoutMs, {}) &&
           (Success(status) || status == 404);
}

// Reads the broadcast's monetization details first and writes the schedule only if ads are
// allowed. appliedSchedule is set only on success and may differ from the request: asking for
// "high" on a broadcast that is not eligible returns true with "none". Callers should therefore
// show appliedSchedule and not the value they asked for.
bool ApplyLiveAds(std::wstring_view accessToken, std::wstring_view broadcastId, std::wstring_view adsSchedule,
                  std::wstring& appliedSchedule, std::wstring& error)
{
    if (!IsLiveAdsValue(adsSchedule))
    {
        error = English(L"broadcast.ads.invalid.YouTubeOAuthClient.context1");
        return false;
    }
    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"GET", ApiPath(L"/liveBroadcasts?part=monetizationDetails&id=" + UrlEncode(broadcastId)),
                         {}, accessToken, response.text, status, error, kJsonContentType, kWriteTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, L"Broadcast advertising settings could not be checked. Try again.");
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
    if (items == nullptr || items->empty() || JsonObjectValue(&items->front()) == nullptr)
    {
        error = kGone;
        return false;
    }
    const JsonValue* monetization = items->front().FindInsensitive("monetizationDetails");
    // An answer without a monetizationDetails object takes the same path as one that says ads are
    // not allowed, and no write is sent.
    if (JsonObjectValue(monetization) == nullptr || !ReadJsonBool(*monetization, "eligibleForAdsMonetization", false))
    {
        // A channel that cannot run ads gets its broadcast without them.
        appliedSchedule = L"none";
        return true;
    }
    JsonBodyWriter body;
    body.Text("id", broadcastId).Raw("monetizationDetails", YouTubeLiveAdsSchedule(adsSchedule));
    WipedResponse written;
    if (!SendJsonRequest(L"PUT", ApiPath(L"/liveBroadcasts?part=monetizationDetails"), body.Finish(), accessToken,
                         written.text, status, error, kJsonContentType, kWriteTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = English(L"broadcast.ads.failed");
        return false;
    }
    // Reports the requested value once the write is accepted; the body of the answer is not read
    // back.
    appliedSchedule = adsSchedule;
    return true;
}

// Writes the snippet and status of the video behind a broadcast. The video argument must be the
// freshly loaded resource, because an update replaces the parts it names and members left out
// could lose their values. categoryId is the video's present category, used only when the metadata
// names none.
bool UpdateVideoMetadata(std::wstring_view accessToken, std::wstring_view videoId,
                         const YouTubeBroadcastMetadata& metadata, const JsonValue& video, std::wstring categoryId,
                         std::wstring& error)
{
    // The caller's choice wins over the video's category: " 22 " with a present category of "10"
    // sends "22", and a blank choice sends "10". With neither there is nothing valid to send, so
    // the call stops before the request.
    if (std::wstring chosen = Trimmed(metadata.categoryId); !chosen.empty())
    {
        categoryId = std::move(chosen);
    }
    if (categoryId.empty())
    {
        error = L"Select a broadcast category and try again.";
        return false;
    }
    std::vector<std::wstring> tags;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the final piece, which has no
    // separator after it, is also handed on. For "a,b;c" the cuts fall at 1, 3 and 5, giving "a",
    // "b" and "c". Testing the size first keeps the index in range on that last step, and empty
    // text gives a single empty piece.
    for (std::size_t at = 0; at <= metadata.tags.size(); ++at)
    {
        if (at == metadata.tags.size() || metadata.tags[at] == L',' || metadata.tags[at] == L';' ||
            metadata.tags[at] == L'\r' || metadata.tags[at] == L'\n')
        {
            ParseTags(std::wstring_view(metadata.tags).substr(start, at - start), tags);
            start = at + 1;
        }
    }

    // Members the client does not edit go back with the video's current values.
    const JsonValue* current = video.FindInsensitive("status");
    // True only for an explicit false. A missing or non-boolean member therefore goes back as true
    // in the negated uses below, so only a setting that was turned off stays off.
    const auto isFalse = [current](std::string_view name)
    {
        const bool* value = JsonBoolean(JsonFindInsensitive(current, name));
        return value != nullptr && !*value;
    };
    const std::string* license = JsonString(JsonFindInsensitive(current, "license"));
    JsonBodyWriter body;
    body.Text("id", videoId)
        .Open("snippet")
        .Text("title", Trimmed(metadata.title))
        .Text("description", Trimmed(metadata.description))
        .Text("categoryId", categoryId)
        .TextArray("tags", tags)
        .Close()
        .Open("status")
        .Text("privacyStatus", NormalizePrivacyStatus(metadata.privacyStatus))
        .Bool("embeddable", !isFalse("embeddable"))
        .Utf8("license", license != nullptr && !license->empty() ? std::string_view(*license) : "youtube")
        .Bool("publicStatsViewable", !isFalse("publicStatsViewable"))
        .Bool("selfDeclaredMadeForKids", metadata.madeForKids);
    // Sent only when the video already carries the member, so an absent declaration is not turned
    // into an explicit false.
    if (const JsonValue* synthetic = JsonFindInsensitive(current, "containsSyntheticMedia"))
    {
        const bool* value = JsonBoolean(synthetic);
        body.Bool("containsSyntheticMedia", value != nullptr && *value);
    }

    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"PUT", ApiPath(L"/videos?part=snippet,status"), body.Finish(), accessToken, response.text,
                         status, error, kJsonContentType, kWriteTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, L"Some YouTube video details could not be saved. Try again.");
        return false;
    }
    return true;
}

// Builds the body for a snippet and status update from the edited metadata and the broadcast as
// the platform has it now. Times the user did not enter come from the existing resource, since an
// update that leaves them out could clear them.
std::string BuildUpdateBroadcastPayload(const JsonValue& broadcast, const YouTubeBroadcastMetadata& metadata)
{
    const std::string* id = JsonString(broadcast.FindInsensitive("id"));
    const JsonValue* snippet = broadcast.FindInsensitive("snippet");
    const std::string* existingStart = JsonString(JsonFindInsensitive(snippet, "scheduledStartTime"));
    const std::string* existingEnd = JsonString(JsonFindInsensitive(snippet, "scheduledEndTime"));
    const std::wstring start = Trimmed(metadata.scheduledStartTime);

    JsonBodyWriter body;
    body.Utf8("id", id != nullptr ? std::string_view(*id) : "")
        .Open("snippet")
        .Text("title", Trimmed(metadata.title))
        .Text("description", Trimmed(metadata.description));
    // A blank start keeps the present one: with "2026-01-02T03:04:05Z" on the platform and no new
    // entry, that same text is sent back unchanged.
    if (!start.empty())
    {
        body.Text("scheduledStartTime", start);
    }
    else
    {
        body.Utf8("scheduledStartTime", existingStart != nullptr ? std::string_view(*existingStart) : "");
    }
    // The metadata used here offers no new end time, so an existing one is passed through, and the
    // member is left out entirely when there is none.
    if (existingEnd != nullptr && !existingEnd->empty())
    {
        body.Utf8("scheduledEndTime", *existingEnd);
    }
    body.Close()
        .Open("status")
        .Text("privacyStatus", NormalizePrivacyStatus(metadata.privacyStatus))
        .Bool("selfDeclaredMadeForKids", metadata.madeForKids);
    return body.Finish();
}

// Joins warnings with one space and ignores empty text, so no stray space appears: "" plus "A"
// gives "A", then "B" gives "A B".
void AppendWarning(std::wstring& warning, std::wstring_view text)
{
    if (text.empty())
    {
        return;
    }
    if (!warning.empty())
    {
        warning += L' ';
    }
    warning += text;
}

} // namespace YouTube

// Checks everything that can be checked locally, creates the broadcast, then applies ads, video
// details and thumbnail to it. Each later step needs the id from the create answer. Once the
// summary has been reset, every failure leaves it in its default state, so a caller never sees a
// half-made broadcast there.
bool YouTubeOAuthClient::CreateBroadcast(std::wstring accessToken, const YouTubeBroadcastMetadata& metadata,
                                         YouTubeBroadcastSummary& summary, std::wstring& error) const
{
    using namespace YouTube;
    // The token is this call's own copy, and the guard is declared before the first return so that
    // every way out passes through it.
    const WipeOnExit tokenGuard{accessToken};
    if (!IsLiveAdsValue(metadata.adsSchedule))
    {
        error = English(L"broadcast.ads.invalid.YouTubeOAuthClient.context2");
        return false;
    }
    const YouTubeBroadcastMetadata copy = AdaptedCopy(metadata);
    summary = YouTubeBroadcastSummary{};
    if (accessToken.empty())
    {
        Fail(kReconnect, error);
        return false;
    }
    const std::wstring title = Trimmed(copy.title);
    if (title.empty())
    {
        Fail(kTitleRequired, error);
        return false;
    }
    BroadcastClock& clock = CurrentBroadcastClock();
    const std::wstring scheduledStart = Trimmed(copy.scheduledStartTime);
    if (!scheduledStart.empty())
    {
        std::int64_t startSeconds = 0;
        // The start must parse and lie strictly in the future; a time equal to the current second
        // is refused.
        if (!TryParseUtcTimestamp(WideToUtf8(scheduledStart), startSeconds) || startSeconds <= clock.UnixSeconds())
        {
            error = English(L"broadcast.schedule.futureRequired.YouTubeOAuthClient.context1");
            return false;
        }
    }
    // Prepared before anything is sent, so an unusable image stops the call while there is still
    // no broadcast to remove. The upload itself has to wait for the id.
    ThumbnailUpload upload;
    if (!PrepareThumbnailUploadFromText(copy.thumbnailPath, upload, error))
    {
        return false;
    }

    // The start time decides two members together. Without a schedule, the start is the present
    // time plus 60 seconds and enableAutoStart is true; with one, the given time is sent and
    // enableAutoStart is false. The contentDetails object is left open for Finish to close.
    JsonBodyWriter body;
    body.Open("snippet")
        .Text("title", title)
        .Text("description", Trimmed(copy.description))
        .Text("scheduledStartTime", scheduledStart.empty()
                                        ? UtcTimestampText(clock.UnixSeconds() + kUnscheduledStartDelaySeconds)
                                        : scheduledStart)
        .Close()
        .Open("status")
        .Text("privacyStatus", NormalizePrivacyStatus(copy.privacyStatus))
        .Bool("selfDeclaredMadeForKids", copy.madeForKids)
        .Close()
        .Open("contentDetails")
        .Bool("enableDvr", copy.enableDvr)
        .Bool("enableAutoStart", scheduledStart.empty())
        .Bool("enableAutoStop", true)
        .Open("monitorStream")
        .Bool("enableMonitorStream", false)
        .Close()
        .Text("latencyPreference", LatencyPreference(copy.latencyPreference))
        .Text("projection", copy.projection360 ? L"360" : L"rectangular");
    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"POST", ApiPath(L"/liveBroadcasts?part=id,snippet,status,contentDetails"), body.Finish(),
                         accessToken, response.text, status, error, kJsonContentType, kWriteTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, L"The YouTube broadcast could not be created. Try again.");
        return false;
    }

    // From here on the broadcast exists: a failure deletes it again and says so when
    // that fails too.
    const auto discard = [&](std::wstring id, std::wstring_view cleanupFailedText)
    {
        const bool removed = DeleteUnusedLiveBroadcast(accessToken, id);
        summary = YouTubeBroadcastSummary{};
        if (!removed)
        {
            error += cleanupFailedText;
        }
    };
    // When the answer cannot be mapped to a summary, the id is read straight from the raw JSON so
    // that the new broadcast can still be deleted.
    if (!ParseSingleBroadcast(response.text, summary, error))
    {
        JsonValue document;
        discard(ParseJsonObject(response.text, document) ? ReadString(document, "id") : std::wstring{},
                kCleanupSentence);
        return false;
    }
    // "none" sends no ads request at all for a new broadcast.
    if (copy.adsSchedule != L"none" &&
        !ApplyLiveAds(accessToken, summary.broadcastId, copy.adsSchedule, summary.adsCuepointSchedule, error))
    {
        discard(summary.broadcastId, L" " + English(L"broadcast.ads.cleanupFailed"));
        return false;
    }

    JsonValue video;
    std::wstring videoCategory;
    std::wstring detailError;
    // The broadcast id doubles as the video id. The wait is passed because the video may not be
    // there yet, and the update runs only after a successful load because it sends back values
    // from the loaded resource.
    if (!LoadVideoResource(accessToken, summary.broadcastId, video, videoCategory, detailError, kNewVideoWaitMs) ||
        !UpdateVideoMetadata(accessToken, summary.broadcastId, copy, video, videoCategory, detailError))
    {
        error = detailError.empty() ? L"The YouTube broadcast details could not be applied. Review them and try again."
                                    : detailError;
        discard(summary.broadcastId, kCleanupSentence);
        return false;
    }
    summary.description = Trimmed(copy.description);
    summary.tags = Trimmed(copy.tags);
    const std::wstring chosenCategory = Trimmed(copy.categoryId);
    // Repeats the choice made in UpdateVideoMetadata. That function changed only its own copy, so
    // videoCategory still holds what the platform reported.
    summary.categoryId = chosenCategory.empty() ? videoCategory : chosenCategory;
    summary.madeForKids = copy.madeForKids;
    detailError.clear();

    // Empty bytes mean that there is no image to upload. Here a failed upload undoes the whole
    // creation, while UpdateBroadcast only adds a warning.
    if (!upload.bytes.empty() && !UploadThumbnail(accessToken, summary.broadcastId, upload, detailError))
    {
        error = detailError.empty() ? L"The YouTube thumbnail could not be applied. Review it and try again."
                                    : detailError;
        discard(summary.broadcastId, kCleanupSentence);
        return false;
    }
    // Clears text that a helper may have left behind, so a true result comes with an empty error.
    error.clear();
    if (TextWasAdapted(copy, metadata))
    {
        AppendWarning(summary.warning, English(L"broadcast.details.adapted.YouTubeOAuthClient.context1"));
    }
    return true;
}

// Loads the broadcast and its video, writes the broadcast, then applies ads, video details and
// thumbnail. The reads come first because the update bodies reuse present values, and because a
// failed read then leaves the platform unchanged. A false result after the broadcast write does
// not mean that nothing changed, and the summary may already be filled.
bool YouTubeOAuthClient::UpdateBroadcast(std::wstring accessToken, const std::wstring& broadcastId,
                                         const YouTubeBroadcastMetadata& metadata, YouTubeBroadcastSummary& summary,
                                         std::wstring& error) const
{
    using namespace YouTube;
    const WipeOnExit tokenGuard{accessToken};
    if (!IsLiveAdsValue(metadata.adsSchedule))
    {
        error = English(L"broadcast.ads.invalid.YouTubeOAuthClient.context3");
        return false;
    }
    const YouTubeBroadcastMetadata copy = AdaptedCopy(metadata);
    summary = YouTubeBroadcastSummary{};
    if (accessToken.empty())
    {
        Fail(kReconnect, error);
        return false;
    }
    const std::wstring id = Trimmed(broadcastId);
    if (id.empty())
    {
        Fail(L"Select a YouTube broadcast.", error);
        return false;
    }
    if (Text::TrimWideSpace(copy.title).empty())
    {
        Fail(kTitleRequired, error);
        return false;
    }
    ThumbnailUpload upload;
    if (!PrepareThumbnailUploadFromText(copy.thumbnailPath, upload, error))
    {
        return false;
    }

    WipedResponse response;
    std::uint32_t status = 0;
    if (!SendJsonRequest(L"GET",
                         ApiPath(L"/liveBroadcasts?part=id,snippet,status,contentDetails,monetizationDetails&id=" +
                                 UrlEncode(id)),
                         {}, accessToken, response.text, status, error, kJsonContentType, kWriteTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(response.text, L"The YouTube broadcast could not be loaded. Try again.");
        return false;
    }
    // existingResource points into listed, so listed has to stay in this scope until the update
    // body has been built.
    JsonValue listed;
    const JsonValue* existingResource = nullptr;
    if (!FirstListedBroadcast(response.text, listed, existingResource, error))
    {
        return false;
    }
    // Keeps the settings as they were before the edit; the ads schedule and content details are
    // later copied from here into the result.
    YouTubeBroadcastSummary existing;
    if (!MapBroadcastSummary(*existingResource, existing))
    {
        error = kUnreadableDetails;
        return false;
    }

    JsonValue video;
    std::wstring categoryId;
    // The video of an existing broadcast should already be there, so the wait is 0, unlike on
    // creation.
    if (!LoadVideoResource(accessToken, id, video, categoryId, error, 0))
    {
        return false;
    }
    if (std::wstring chosen = Trimmed(copy.categoryId); !chosen.empty())
    {
        categoryId = std::move(chosen);
    }
    // UpdateVideoMetadata checks this too, but only after the broadcast is written, where it would
    // end as a warning. Checking here stops the edit before any change.
    if (categoryId.empty())
    {
        error = L"Select a broadcast category before updating.";
        return false;
    }

    WipedResponse written;
    if (!SendJsonRequest(L"PUT", ApiPath(L"/liveBroadcasts?part=id,snippet,status"),
                         BuildUpdateBroadcastPayload(*existingResource, copy), accessToken, written.text, status,
                         error, kJsonContentType, kWriteTimeoutMs, {}))
    {
        return false;
    }
    if (!Success(status))
    {
        error = SafeServiceError(written.text, L"The YouTube broadcast could not be updated. Try again.");
        return false;
    }
    if (!ParseSingleBroadcast(written.text, summary, error))
    {
        return false;
    }

    // The broadcast is changed on the platform from here on; only the ads can still
    // fail the update.
    summary.adsCuepointSchedule = existing.adsCuepointSchedule;
    // Starts from the schedule the platform reported and sends a request only for a difference.
    // Unlike on creation, "none" is also sent when the broadcast has another schedule, which is
    // how ads are turned off.
    if (copy.adsSchedule != summary.adsCuepointSchedule &&
        !ApplyLiveAds(accessToken, id, copy.adsSchedule, summary.adsCuepointSchedule, error))
    {
        return false;
    }
    // The update answer carries no content details.
    summary.latencyPreference = existing.latencyPreference;
    summary.enableDvr = existing.enableDvr;
    summary.projection360 = existing.projection360;

    // Messages from the optional steps are collected here and not in error, because those steps do
    // not fail the update.
    std::wstring scratch;
    // The edited values enter the summary only if the video accepted them; otherwise the summary
    // keeps what the broadcast's answer supplied.
    if (UpdateVideoMetadata(accessToken, id, copy, video, categoryId, scratch))
    {
        summary.description = Trimmed(copy.description);
        summary.tags = Trimmed(copy.tags);
        summary.categoryId = categoryId;
        summary.madeForKids = copy.madeForKids;
    }
    else
    {
        AppendWarning(summary.warning, L"The broadcast was updated, but some video details were not applied. Edit "
                                       L"the broadcast to try those details again.");
    }
    // Emptied so that text from a failed details update cannot appear in the thumbnail warning.
    scratch.clear();
    if (!upload.bytes.empty() && !UploadThumbnail(accessToken, id, upload, scratch))
    {
        AppendWarning(summary.warning, scratch);
    }
    error.clear();
    if (TextWasAdapted(copy, metadata))
    {
        AppendWarning(summary.warning, English(L"broadcast.details.adapted.YouTubeOAuthClient.context2"));
    }
    return true;
}

} // namespace Orvex::Native::Core::Security
