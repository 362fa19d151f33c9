#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The figures of one live broadcast an output streams to a connected account (viewers,
// likes, views, subscribers, live or ended, the channel's picture) and the reading of
// the platforms' channel answers they come from.
namespace Orvex::Native::Integrations
{

struct LiveBroadcastMetrics
{
    PlatformChatProviderKind kind = PlatformChatProviderKind::YouTube;
    std::wstring providerAccountId;
    std::wstring providerAccountHandle;
    std::wstring collectionId;
    // With outputProfileId and broadcastId the row's identity; one row per layout and
    // output profile.
    std::wstring layoutId;
    std::wstring outputProfileId;
    std::wstring broadcastId;
    // The broadcast title, else the source name.
    std::wstring title;
    std::optional<std::uint64_t> concurrentViewers;
    std::optional<std::uint64_t> likes;
    std::optional<std::uint64_t> dislikes;
    std::optional<std::uint64_t> views;
    std::optional<std::uint64_t> subscribers;
    std::optional<bool> live;
    // Unix seconds of the last successful refresh.
    std::int64_t updatedUnixSeconds = 0;
    // Reported ended by the platform: never refreshed again.
    bool ended = false;
    // Filled by the application session when copying for the host.
    std::wstring channelPageUrl;
    std::wstring watchPageUrl;
    std::wstring liveChatPopoutUrl;
    bool isYouTube = true;
    // An https address; its local file is set by the chat image worker and cleared
    // whenever the address changes.
    std::wstring channelImageUrl;
    std::wstring channelImagePath;
};

// One Twitch or Kick channel's answer.
struct ChannelLiveStatistics
{
    std::optional<std::uint64_t> viewerCount;
    std::optional<std::uint64_t> subscriberCount;
    bool live = false;
};

// Twitch streams or Kick channels answer for `channelId`; false for any other platform
// and for an answer that does not describe the channel. An empty Twitch answer is an
// offline channel.
bool ParseChannelLiveStatistics(PlatformChatProviderKind platform, std::wstring_view channelId, std::string_view body,
                                ChannelLiveStatistics& out);

// The https picture of `channelId` in a YouTube channels, Twitch users or Kick users
// answer; empty when there is none or it is not an https address of 8 to 4096
// characters.
std::wstring ParseBroadcastChannelImage(PlatformChatProviderKind platform, std::wstring_view channelId,
                                        std::string_view body);

} // namespace Orvex::Native::Integrations
