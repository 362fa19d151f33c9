#pragma once

#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The two read paths of the platform chat: the host's snapshot (published messages in
// three lists, layouts, sources, filter choices, routing and status texts) and the
// filtered live chat feeds of chat sources and guest rooms.
namespace Orvex::Native::Integrations
{

struct PlatformChatSourceStatusSnapshot
{
    std::wstring label;
    std::wstring statusText;
    std::wstring statusKey;
};

struct PlatformChatSnapshot
{
    std::vector<PlatformChatLayoutSnapshot> layouts;
    PlatformChatAutomaticSettings automatic;
    std::vector<PlatformChatMessageSnapshot> messages;
    std::vector<PlatformChatMessageSnapshot> paidMessages;
    std::vector<PlatformChatMessageSnapshot> memberMessages;
    std::vector<std::wstring> platformFilterChoices;
    std::vector<PlatformChatBroadcastTargetSnapshot> broadcastTargets;
    std::vector<std::wstring> onAirMessageIds;
    std::wstring baseTargetId;
    std::wstring paidTargetId;
    std::wstring memberTargetId;
    std::wstring statusText;
    std::wstring statusKey;
    std::wstring connectionText;
    std::wstring connectionKey;
    std::wstring detailText;
    std::wstring detailKey;
    std::vector<PlatformChatSourceStatusSnapshot> sources;
    bool useBaseForPaid = true;
    bool useBaseForMember = true;
    bool showMemberMessagesSeparately = false;
    bool hasBaseTarget = false;
    bool hasPaidTarget = false;
    bool hasMemberTarget = false;
    bool hasOnAirMessages = false;
    bool connected = false;
    std::uint64_t revision = 0;
};

// What a live chat feed shows; filled from a live chat source's settings.
struct PlatformChatFeedFilter
{
    std::wstring layoutId;
    // An output profile id.
    std::wstring broadcastId;
    std::wstring platformName;
    std::wstring searchText;
    bool showFreeMessages = false;
    bool showPaidMessages = false;
    bool uniqueOnly = false;
    bool unshownOnly = false;
};

// Live chat feeds hold at most this many messages.
inline constexpr std::uint32_t kMaximumLiveChatFeedMessages = 512;
// A guest room copy keeps this many display runs of a message.
inline constexpr std::size_t kMaximumGuestCommentParts = 32;

// The full snapshot of `collectionId` (empty: every collection). `integrationsStarted`
// tells whether the integrations session runs.
PlatformChatSnapshot PlatformChatLocked(const PlatformChatState& state, std::wstring_view collectionId,
                                        bool integrationsStarted);

// Rebuilds `output` with the newest published messages that pass `filter`, at most
// `maximumMessages` (0 counts as 1, more than 512 as 512), as reduced copies keyed by
// arrival order. With a collection id the copies are the guest room's viewer comments.
void BuildLiveChatFeedLocked(const PlatformChatState& state, const PlatformChatFeedFilter& filter,
                             std::uint32_t maximumMessages, std::vector<PlatformChatMessageSnapshot>& output,
                             std::wstring_view collectionId);

// The per-message test of a feed filter: replies, free and paid, shown on air, platform
// name and search text.
bool PlatformChatMatchesContentFilter(const PlatformChatMessageSnapshot& message, const PlatformChatFeedFilter& filter);

} // namespace Orvex::Native::Integrations
