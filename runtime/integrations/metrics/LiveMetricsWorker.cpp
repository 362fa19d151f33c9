#include "runtime/integrations/metrics/LiveMetricsWorker.h"

#include "foundation/network/HttpClient.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;
using Core::Security::YouTubeLiveStatistics;

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kPictureRefreshSeconds = 3600;
constexpr std::int64_t kPictureRetrySeconds = 120;
constexpr std::uint32_t kMaximumBackoffSteps = 3;
constexpr std::size_t kYouTubeBatchSize = 50;
constexpr std::size_t kMaximumQueuedImages = 256;

std::int64_t SteadyNow()
{
    return CurrentIntegrationsClock().SteadyNanoseconds();
}

std::wstring TitleOf(const PlatformChatSourceConfig& config)
{
    return !config.broadcastTitle.empty() ? config.broadcastTitle : config.sourceName;
}

bool SameIdentity(const LiveBroadcastMetrics& row, const PlatformChatSourceConfig& config)
{
    return row.layoutId == config.layoutId && row.outputProfileId == config.outputProfileId &&
           row.broadcastId == config.broadcastId;
}

bool SameDestination(const LiveBroadcastMetrics& row, const PlatformChatSourceConfig& config)
{
    return row.layoutId == config.layoutId && row.outputProfileId == config.outputProfileId;
}

void WipeTokens(std::vector<PlatformChatSourceConfig>& configs)
{
    for (PlatformChatSourceConfig& config : configs)
    {
        Core::Security::SecureClear(config.accessToken);
    }
}

std::vector<PlatformChatSourceConfig> CallSources(const LiveMetricsCallbacks& callbacks)
{
    if (!callbacks.sources)
    {
        return {};
    }
    try
    {
        return callbacks.sources();
    }
    catch (...)
    {
        return {};
    }
}

// One GET of this worker; false when no answer arrived. The body is the caller's to wipe.
bool Get(const std::wstring& url, std::wstring_view token, std::span<const Platform::Network::HttpHeader> headers,
         const std::atomic<bool>& stopRequested, std::uint32_t& status, std::string& body)
{
    status = 0;
    body.clear();
    Platform::Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Platform::Network::HttpMethod::Get);
    request.url = url;
    request.bearerToken = token;
    request.headers = headers;
    request.timeoutMilliseconds = kLiveMetricsTimeoutMs;
    request.maxResponseBytes = kLiveMetricsResponseLimitBytes;
    request.isCancelled = [&stopRequested] { return stopRequested.load(); };
    Platform::Network::HttpResponse response;
    if (Platform::Network::SendHttpRequest(request, response).code != Platform::Network::HttpResultCode::Success)
    {
        Core::Security::SecureClear(response.body);
        return false;
    }
    status = response.statusCode;
    body = std::move(response.body);
    return true;
}

bool IsSuccessStatus(std::uint32_t status)
{
    return status >= 200 && status <= 299;
}

// Reads one X broadcast answer into `record`.
bool ParseXBroadcast(std::string_view body, std::wstring_view broadcastId, YouTubeLiveStatistics& record)
{
    JsonValue root;
    std::wstring error;
    if (!ParseJsonObject(body, root, error))
    {
        return false;
    }
    const JsonValue* data = root.FindInsensitive("data");
    if (data == nullptr || data->ObjectValue() == nullptr || JsonStringValue(*data, "id") != broadcastId)
    {
        return false;
    }
    const std::wstring state = JsonStringValue(*data, "state");
    if (state.empty())
    {
        return false;
    }
    record = {};
    record.videoId = std::wstring(broadcastId);
    record.ended = state == L"ENDED" || state == L"TIMED_OUT";
    record.concurrentViewers = Core::Security::ReadYouTubeCount(data, "total_watching");
    record.viewCount = Core::Security::ReadYouTubeCount(data, "total_watched");
    return true;
}

} // namespace

std::wstring LiveMetricsChannelKey(const PlatformChatSourceConfig& config)
{
    return std::to_wstring(static_cast<std::uint32_t>(config.kind)) + L"|" + config.providerAccountId;
}

LiveMetricsWorker::LiveMetricsWorker(std::mutex& mutex, PlatformChatState& state,
                                     const std::atomic<bool>& stopRequested)
    : mutex_(mutex), state_(state), stopRequested_(stopRequested),
      youTube_(Core::Security::ResolveYouTubeOAuthRuntimeConfig())
{
}

bool LiveMetricsWorker::RunCycle(const LiveMetricsCallbacks& callbacks)
{
    std::vector<PlatformChatSourceConfig> configs = CallSources(callbacks);
    std::map<std::wstring, std::vector<const PlatformChatSourceConfig*>> groups;
    for (const PlatformChatSourceConfig& config : configs)
    {
        groups[LiveMetricsChannelKey(config)].push_back(&config);
    }
    std::erase_if(channels_, [&groups](const auto& entry) { return !groups.contains(entry.first); });
    ReconcileRows(configs);

    bool stopped = false;
    for (const auto& [key, group] : groups)
    {
        if (Stopping())
        {
            stopped = true;
            break;
        }
        PollChannel(key, group, callbacks);
    }
    WipeTokens(configs);
    return !stopped && !Stopping();
}

void LiveMetricsWorker::ReconcileRows(const std::vector<PlatformChatSourceConfig>& configs)
{
    std::lock_guard lock(mutex_);
    std::vector<LiveBroadcastMetrics>& rows = state_.liveMetrics;
    const auto unmatched = [&configs](const LiveBroadcastMetrics& row) {
        return std::none_of(configs.begin(), configs.end(),
                            [&row](const PlatformChatSourceConfig& config) { return SameIdentity(row, config); });
    };
    if (state_.chatBroadcastActive && std::any_of(rows.begin(), rows.end(), unmatched))
    {
        // The history keeps the layouts of the broadcasts about to go.
        RetainPlatformChatHistoryContextLocked(state_);
    }
    const std::size_t before = rows.size();
    std::erase_if(rows, unmatched);
    if (rows.size() != before)
    {
        ++state_.liveMetricsRevision;
    }
    for (const PlatformChatSourceConfig& config : configs)
    {
        if (std::any_of(rows.begin(), rows.end(),
                        [&config](const LiveBroadcastMetrics& row) { return SameDestination(row, config); }))
        {
            continue;
        }
        LiveBroadcastMetrics row;
        row.kind = config.kind;
        row.providerAccountId = config.providerAccountId;
        row.providerAccountHandle = config.providerAccountHandle;
        row.collectionId = config.collectionId;
        row.layoutId = config.layoutId;
        row.outputProfileId = config.outputProfileId;
        row.broadcastId = config.broadcastId;
        row.title = TitleOf(config);
        rows.push_back(std::move(row));
        ++state_.liveMetricsRevision;
    }
}

void LiveMetricsWorker::PollChannel(const std::wstring& key, const std::vector<const PlatformChatSourceConfig*>& group,
                                    const LiveMetricsCallbacks& callbacks)
{
    std::set<std::wstring> ids;
    for (const PlatformChatSourceConfig* config : group)
    {
        ids.insert(config->broadcastId);
    }
    ChannelState& channel = channels_[key];
    if (ids == channel.broadcastIds && SteadyNow() < channel.nextPollTime)
    {
        return;
    }
    channel.broadcastIds = ids;
    std::erase_if(channel.endedBroadcastIds, [&ids](const std::wstring& id) { return !ids.contains(id); });
    std::vector<std::wstring> pending;
    for (const std::wstring& id : ids)
    {
        if (!channel.endedBroadcastIds.contains(id))
        {
            pending.push_back(id);
        }
    }
    const PlatformChatSourceConfig& first = *group.front();
    if (first.kind == PlatformChatProviderKind::YouTube && pending.empty())
    {
        return;
    }

    const Core::Security::BroadcastServicesConfig services = Core::Security::CurrentBroadcastServicesConfig();
    const std::array<Platform::Network::HttpHeader, 1> twitchHeaders{{{L"Client-Id", services.twitch.clientId}}};
    const std::span<const Platform::Network::HttpHeader> noHeaders;
    const std::wstring accountId = UrlEncode(first.providerAccountId);
    std::string body;
    std::uint32_t status = 0;

    // The channel picture, once an hour, every two minutes while none is known.
    if (SteadyNow() >= channel.nextImageFetchTime)
    {
        std::wstring url;
        std::span<const Platform::Network::HttpHeader> headers = noHeaders;
        switch (first.kind)
        {
        case PlatformChatProviderKind::YouTube:
            url = services.youTubeApiBase + L"/channels?part=snippet&id=" + accountId;
            break;
        case PlatformChatProviderKind::Twitch:
            url = services.twitchHelixBase + L"/helix/users?id=" + accountId;
            headers = twitchHeaders;
            break;
        case PlatformChatProviderKind::Kick:
            url = services.kickApiBase + L"/public/v1/users?id=" + accountId;
            break;
        default:
            break;
        }
        if (!url.empty() && Get(url, first.accessToken, headers, stopRequested_, status, body) &&
            IsSuccessStatus(status))
        {
            channel.channelImageUrl = ParseBroadcastChannelImage(first.kind, first.providerAccountId, body);
        }
        Core::Security::SecureClear(body);
        channel.nextImageFetchTime =
            SteadyNow() +
            (channel.channelImageUrl.empty() ? kPictureRetrySeconds : kPictureRefreshSeconds) * kNanosecondsPerSecond;
    }

    // A refused token is renewed once and the request repeated once with the new one.
    const auto withRenewal = [&](const std::function<std::uint32_t(std::wstring_view token)>& request) {
        const std::uint32_t answered = request(first.accessToken);
        if (answered != 401 || Stopping() || !callbacks.accessTokenRefresher)
        {
            return;
        }
        std::wstring token;
        bool renewed = false;
        try
        {
            renewed = callbacks.accessTokenRefresher(first, token);
        }
        catch (...)
        {
            renewed = false;
        }
        if (renewed && !token.empty() && !Stopping())
        {
            request(token);
        }
        Core::Security::SecureClear(token);
    };

    bool succeeded = true;
    std::vector<YouTubeLiveStatistics> records;
    ChannelLiveStatistics channelStatistics;
    switch (first.kind)
    {
    case PlatformChatProviderKind::YouTube:
        for (std::size_t start = 0; start < pending.size() && succeeded; start += kYouTubeBatchSize)
        {
            const std::vector<std::wstring> batch(
                pending.begin() + static_cast<std::ptrdiff_t>(start),
                pending.begin() + static_cast<std::ptrdiff_t>(std::min(pending.size(), start + kYouTubeBatchSize)));
            bool batchSucceeded = false;
            std::vector<YouTubeLiveStatistics> batchRecords;
            withRenewal([&](std::wstring_view token) {
                std::uint32_t answered = 0;
                batchSucceeded = youTube_.GetLiveStatistics(std::wstring(token), batch, batchRecords, answered,
                                                            [this] { return Stopping(); });
                return answered;
            });
            succeeded = batchSucceeded;
            records.insert(records.end(), batchRecords.begin(), batchRecords.end());
        }
        break;
    case PlatformChatProviderKind::Twitch:
    case PlatformChatProviderKind::Kick:
    {
        const bool twitch = first.kind == PlatformChatProviderKind::Twitch;
        const std::wstring url = twitch ? services.twitchHelixBase + L"/helix/streams?user_id=" + accountId
                                        : services.kickApiBase + L"/public/v1/channels?broadcaster_user_id=" + accountId;
        succeeded = false;
        withRenewal([&](std::wstring_view token) {
            const bool answered = Get(url, token, twitch ? std::span<const Platform::Network::HttpHeader>(twitchHeaders)
                                                         : noHeaders,
                                      stopRequested_, status, body);
            succeeded = answered && IsSuccessStatus(status) &&
                        ParseChannelLiveStatistics(first.kind, first.providerAccountId, body, channelStatistics);
            Core::Security::SecureClear(body);
            return answered ? status : 0U;
        });
        if (succeeded)
        {
            for (const std::wstring& id : ids)
            {
                YouTubeLiveStatistics record;
                record.videoId = id;
                record.concurrentViewers = channelStatistics.viewerCount;
                records.push_back(std::move(record));
            }
        }
        break;
    }
    case PlatformChatProviderKind::X:
        for (const std::wstring& id : pending)
        {
            if (Stopping())
            {
                break;
            }
            const std::wstring url = services.xApiBase + L"/2/broadcasts/" + UrlEncode(id) +
                                     L"?broadcast.fields=id,state,total_watching,total_watched";
            YouTubeLiveStatistics record;
            bool read = false;
            withRenewal([&](std::wstring_view token) {
                const bool answered = Get(url, token, noHeaders, stopRequested_, status, body);
                read = answered && status == 200 && ParseXBroadcast(body, id, record);
                Core::Security::SecureClear(body);
                return answered ? status : 0U;
            });
            if (!read)
            {
                succeeded = false;
                break;
            }
            records.push_back(std::move(record));
        }
        break;
    default:
        break;
    }

    channel.consecutiveFailures = succeeded ? 0 : std::min(channel.consecutiveFailures + 1, kMaximumBackoffSteps);
    const std::int64_t baseSeconds = first.kind == PlatformChatProviderKind::X ? 60 : 15;
    channel.nextPollTime =
        SteadyNow() + (baseSeconds << channel.consecutiveFailures) * kNanosecondsPerSecond;
    if (succeeded)
    {
        for (const YouTubeLiveStatistics& record : records)
        {
            if (record.ended)
            {
                channel.endedBroadcastIds.insert(record.videoId);
            }
        }
    }

    std::vector<PlatformChatSourceConfig> fresh = CallSources(callbacks);
    {
        std::lock_guard lock(mutex_);
        for (LiveBroadcastMetrics& row : state_.liveMetrics)
        {
            if (row.ended || std::none_of(group.begin(), group.end(), [&row](const PlatformChatSourceConfig* config) {
                    return SameDestination(row, *config);
                }))
            {
                continue;
            }
            const auto config = std::find_if(fresh.begin(), fresh.end(), [&](const PlatformChatSourceConfig& entry) {
                return SameIdentity(row, entry) && LiveMetricsChannelKey(entry) == key;
            });
            const auto record = std::find_if(records.begin(), records.end(), [&row](const YouTubeLiveStatistics& entry) {
                return entry.videoId == row.broadcastId;
            });
            if (config != fresh.end())
            {
                row.isYouTube = config->kind == PlatformChatProviderKind::YouTube;
                if (row.channelImageUrl != channel.channelImageUrl)
                {
                    row.channelImageUrl = channel.channelImageUrl;
                    row.channelImagePath.clear();
                    state_.AdvanceRevisions();
                }
                if (!row.channelImageUrl.empty() && row.channelImagePath.empty() && state_.profileImageResolver &&
                    state_.chatImageQueue.size() < kMaximumQueuedImages &&
                    !state_.queuedChatImageUrls.contains(row.channelImageUrl))
                {
                    state_.chatImageQueue.push_back(row.channelImageUrl);
                    state_.queuedChatImageUrls.insert(row.channelImageUrl);
                    state_.chatImageWake.notify_one();
                }
            }
            if (succeeded && config != fresh.end() && record != records.end())
            {
                row.title = TitleOf(*config);
                row.concurrentViewers = record->concurrentViewers;
                row.likes = record->likeCount;
                row.dislikes = record->dislikeCount;
                row.views = record->viewCount;
                if (row.kind == PlatformChatProviderKind::Twitch || row.kind == PlatformChatProviderKind::Kick)
                {
                    row.subscribers = channelStatistics.subscriberCount;
                    row.live = channelStatistics.live;
                }
                else
                {
                    row.subscribers.reset();
                    row.live = !record->ended;
                }
                row.ended = record->ended;
                row.updatedUnixSeconds = static_cast<std::int64_t>(IntegrationsUnixSeconds());
            }
            ++state_.liveMetricsRevision;
        }
    }
    WipeTokens(fresh);
}

} // namespace Orvex::Native::Integrations
