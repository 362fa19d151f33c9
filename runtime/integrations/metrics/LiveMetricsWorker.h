#pragma once

#include "runtime/core/accounts/YouTubeOAuthClient.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The live metrics worker's cycle: which broadcasts are live (asked of the application
// session), one row per output destination, and per channel the statistics and picture
// requests, polled every 15 s (X: 60 s) and backing off to eight times that after
// failures. The worker keeps its channel states for its own life; rows live in the chat
// state under the session mutex, which no request or callback runs under.
namespace Orvex::Native::Integrations
{

inline constexpr std::uint64_t kLiveMetricsResponseLimitBytes = 262144;
inline constexpr std::uint32_t kLiveMetricsTimeoutMs = 5000;
inline constexpr std::int64_t kLiveMetricsCycleNanoseconds = 3'000'000'000;

struct LiveMetricsCallbacks
{
    // The live broadcasts, one per output destination, with their access tokens.
    std::function<std::vector<PlatformChatSourceConfig>()> sources;
    // A fresh token for a refused one; may be empty.
    std::function<bool(const PlatformChatSourceConfig& source, std::wstring& token)> accessTokenRefresher;
};

class LiveMetricsWorker
{
public:
    LiveMetricsWorker(std::mutex& mutex, PlatformChatState& state, const std::atomic<bool>& stopRequested);

    // Reconciles the rows with the live broadcasts and polls every due channel, without
    // the wait between cycles. False when it saw the stop request.
    bool RunCycle(const LiveMetricsCallbacks& callbacks);

private:
    struct ChannelState
    {
        // Steady nanoseconds.
        std::int64_t nextPollTime = 0;
        std::uint32_t consecutiveFailures = 0;
        std::int64_t nextImageFetchTime = 0;
        std::wstring channelImageUrl;
        std::set<std::wstring> broadcastIds;
        std::set<std::wstring> endedBroadcastIds;
    };

    void ReconcileRows(const std::vector<PlatformChatSourceConfig>& configs);
    void PollChannel(const std::wstring& key, const std::vector<const PlatformChatSourceConfig*>& group,
                     const LiveMetricsCallbacks& callbacks);
    bool Stopping() const { return stopRequested_.load(); }

    std::mutex& mutex_;
    PlatformChatState& state_;
    const std::atomic<bool>& stopRequested_;
    Core::Security::YouTubeOAuthClient youTube_;
    std::map<std::wstring, ChannelState> channels_;
};

// "kind|providerAccountId": the outputs streaming to one account share one channel.
std::wstring LiveMetricsChannelKey(const PlatformChatSourceConfig& config);

} // namespace Orvex::Native::Integrations
