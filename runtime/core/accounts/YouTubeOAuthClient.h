#pragma once

#include "runtime/core/accounts/DesktopOAuthBrokerClient.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The engine's client of the YouTube Data API for live broadcasts. It keeps nothing
// between calls but its configuration: every operation receives the token it needs and
// wipes its copy before returning. Sign-in and refresh go through the sign-in broker;
// the Data API is called directly with the account's access token.
namespace Orvex::Native::Core::Security
{

struct YouTubeOAuthRuntimeConfig
{
    // The sign-in broker's API base; empty while YouTube sign-in is not configured.
    std::wstring brokerApiBaseUrl;
};

struct YouTubeOAuthTokenResponse
{
    std::wstring accessToken;
    std::wstring refreshToken;
    // Granted scopes separated by spaces.
    std::wstring scope;
    // 3600 when the answer does not say; never negative.
    std::int64_t expiresInSeconds = 3600;
};

struct YouTubeChannelIdentity
{
    std::wstring channelId;
    // The channel id when the platform gives no title.
    std::wstring title;
    // The custom URL with a leading "@"; empty when the channel has none.
    std::wstring handle;
};

struct YouTubeOAuthConnectResult
{
    YouTubeOAuthTokenResponse token;
    YouTubeChannelIdentity channel;
};

struct YouTubeLiveStatistics
{
    std::wstring videoId;
    std::optional<std::uint64_t> concurrentViewers;
    std::optional<std::uint64_t> likeCount;
    std::optional<std::uint64_t> dislikeCount;
    std::optional<std::uint64_t> viewCount;
    // The live streaming details carry an actual end time.
    bool ended = false;
};

struct YouTubeBroadcastSummary
{
    // Also the id of the broadcast's video.
    std::wstring broadcastId;
    std::wstring title;
    std::wstring description;
    // The video's tags joined with ", ".
    std::wstring tags;
    // "public", "unlisted", "private", what the platform reports, or "unknown".
    std::wstring privacyStatus;
    // "created", "ready", "testing", "live", "complete", ... or "unknown".
    std::wstring lifeCycleStatus;
    // The privacy status as last read from the platform.
    std::wstring listedPrivacyStatus;
    // ISO-8601 as the platform gave it.
    std::wstring scheduledStartTime;
    std::wstring studioUrl;
    std::wstring thumbnailUrl;
    std::wstring categoryId;
    bool madeForKids = false;
    std::wstring latencyPreference = L"normal";
    // "none", "low", "medium" or "high".
    std::wstring adsCuepointSchedule = L"none";
    bool enableDvr = true;
    bool projection360 = false;
    // Set when part of a change could not be applied.
    std::wstring warning;
    bool enableAutoStart = false;
    bool enableAutoStop = false;
    bool enableMonitorStream = false;
};

struct YouTubeBroadcastMetadata
{
    std::wstring title;
    std::wstring description;
    // Free text that is split into tags.
    std::wstring tags;
    std::wstring privacyStatus = L"private";
    std::wstring categoryId;
    bool madeForKids = false;
    std::wstring latencyPreference = L"normal";
    std::wstring adsSchedule = L"none";
    bool enableDvr = true;
    bool projection360 = false;
    // Empty: no scheduled start.
    std::wstring scheduledStartTime;
    // A thumbnail image file to upload; empty for none.
    std::wstring thumbnailPath;
};

// How an output sends its picture to a broadcast's stream.
enum class YouTubeIngestionProtocol : std::uint32_t
{
    Rtmp = 1,
    Hls = 2,
};

// Where an output's encoder sends a broadcast's stream. `streamKey` is a secret.
struct YouTubeLiveStreamTarget
{
    std::wstring ingestionAddress;
    std::wstring streamKey;
    std::wstring streamId;
    // True when the preparation created the stream, false when it reuses the stream
    // already bound to the broadcast.
    bool streamCreated = false;
};

// The broker API base of the sign-in configuration.
YouTubeOAuthRuntimeConfig ResolveYouTubeOAuthRuntimeConfig();

class YouTubeOAuthClient
{
public:
    explicit YouTubeOAuthClient(YouTubeOAuthRuntimeConfig config);

    // The interactive sign-in through the system browser and the broker, then the
    // signed-in channel. Blocks until the browser answers or `isCanceled` says stop.
    bool Connect(YouTubeOAuthConnectResult& result, std::wstring& error,
                 const DesktopOAuthCancelCheck& isCanceled) const;

    // A new access token for the refresh token; `kind` says how a failure is to be
    // treated.
    bool RefreshAccessToken(std::wstring refreshToken, YouTubeOAuthTokenResponse& token, std::wstring& error,
                            BroadcastAccountFailureKind& kind) const;

    // The channel of the signed-in account; `httpStatus` receives the answer's status
    // (0 when none arrived).
    bool GetChannelIdentity(std::wstring accessToken, YouTubeChannelIdentity& channel, std::wstring& error,
                            std::uint32_t* httpStatus = nullptr) const;

    // The account's broadcasts (the first 50), later scheduled starts first.
    bool ListBroadcasts(std::wstring accessToken, std::vector<YouTubeBroadcastSummary>& broadcasts,
                        std::wstring& error) const;

    // One broadcast with its video's category, tags and audience.
    bool GetBroadcast(std::wstring accessToken, const std::wstring& broadcastId, YouTubeBroadcastSummary& broadcast,
                      std::wstring& error) const;

    // Live figures of up to 50 videos; no error text, only the result and the status.
    bool GetLiveStatistics(std::wstring accessToken, const std::vector<std::wstring>& videoIds,
                           std::vector<YouTubeLiveStatistics>& statistics, std::uint32_t& httpStatus,
                           const DesktopOAuthCancelCheck& isCanceled) const;

    // Makes a prepared broadcast live once its stream is received, requesting the
    // transitions unless the platform starts it by itself. Polls for up to 75 s, once
    // more when the platform sees the stream; `broadcast` holds the last state read.
    bool ActivateBroadcast(std::wstring accessToken, const std::wstring& broadcastId, const std::wstring& streamId,
                           YouTubeBroadcastSummary& broadcast, std::wstring& error,
                           const DesktopOAuthCancelCheck& isCanceled) const;

    // Ends a broadcast whose stream stopped, or leaves it to the platform's automatic
    // ending, or tells the user to end it in the studio.
    bool CompleteBroadcast(std::wstring accessToken, const std::wstring& broadcastId, std::wstring& error) const;

    // Remove a broadcast or a stream that was prepared and not used.
    bool DeleteBroadcast(std::wstring accessToken, const std::wstring& broadcastId, std::wstring& error) const;
    bool DeleteStream(std::wstring accessToken, const std::wstring& streamId, std::wstring& error) const;

    // A new broadcast with its ads, video details and thumbnail; all or nothing: a
    // broadcast that cannot be completed is deleted again.
    bool CreateBroadcast(std::wstring accessToken, const YouTubeBroadcastMetadata& metadata,
                         YouTubeBroadcastSummary& summary, std::wstring& error) const;

    // Changes a broadcast; once its details are written, video details and thumbnail
    // that fail become the summary's warning.
    bool UpdateBroadcast(std::wstring accessToken, const std::wstring& broadcastId,
                         const YouTubeBroadcastMetadata& metadata, YouTubeBroadcastSummary& summary,
                         std::wstring& error) const;

    // Switches the broadcast's automatic ending on, then reuses its bound stream or
    // creates and binds one for `protocol`, and returns where to send the picture.
    bool PrepareStreamTarget(std::wstring accessToken, const std::wstring& broadcastId,
                             const std::wstring& broadcastTitle, YouTubeIngestionProtocol protocol,
                             YouTubeLiveStreamTarget& target, std::wstring& error) const;

private:
    YouTubeOAuthRuntimeConfig config_;
};

// Reads the items of a videos answer with statistics and live streaming details.
bool ParseYouTubeLiveStatistics(std::string_view body, std::vector<YouTubeLiveStatistics>& statistics);

// A count member (exact name): a non-negative integer, or a text of decimal digits
// only that fits; nothing otherwise.
std::optional<std::uint64_t> ReadYouTubeCount(const JsonValue* object, std::string_view name);

// The monetization JSON for "none", "low", "medium" or "high".
std::string YouTubeLiveAdsSchedule(std::wstring_view schedule);

} // namespace Orvex::Native::Core::Security
