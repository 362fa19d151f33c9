#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The values the chat half of the integrations session exchanges: the chat platforms and
// their account table, one chat source's configuration, one normalized message with its
// display runs, image replacements, and the work item, result and runtime state of one
// source's refresh. Plain values, copied member by member; the work item, result and
// runtime share their pointers when copied.
namespace Orvex::Native::Integrations
{

enum class PlatformChatProviderKind : std::uint32_t
{
    YouTube = 1,
    Twitch = 2,
    Restream = 3,
    Kick = 4,
    Facebook = 5,
    Vimeo = 6,
    LinkedIn = 7,
    X = 8,
    Instagram = 9,
};

struct PlatformChatProviderDescriptor
{
    PlatformChatProviderKind kind = PlatformChatProviderKind::YouTube;
    // The broadcast account subtype that selects the row, matched without regard to case.
    std::wstring_view accountSubtype;
    std::wstring_view displayName;
    // The settings key naming the account's access token secret.
    std::wstring_view accessTokenSettingKey;
};

// Lookups by kind take the first row of that kind; the order is fixed (YouTube has two
// rows, Instagram stands before Vimeo).
extern const std::array<PlatformChatProviderDescriptor, 10> kPlatformChatProviders;

// One live-stream output of one open layout whose account belongs to a chat platform.
struct PlatformChatSourceConfig
{
    std::wstring collectionId;
    // Layout id and output profile id joined by "|", normalized when configured.
    std::wstring sourceId;
    std::wstring layoutId;
    std::wstring layoutName;
    std::wstring outputProfileId;
    std::wstring sourceName;
    std::wstring accountSubtype;
    // Empty is filled from ProviderDisplayName(kind) when configured.
    std::wstring platformName;
    std::wstring providerAccountId;
    std::wstring providerAccountHandle;
    std::wstring providerAccountScope;
    // Secret: every copy the session drops or replaces is wiped.
    std::wstring accessToken;
    // Unix seconds; Instagram sources only, 0 when unknown.
    std::int64_t accessTokenExpiresAt = 0;
    std::wstring broadcastId;
    std::wstring broadcastTitle;
    PlatformChatProviderKind kind = PlatformChatProviderKind::YouTube;
};

enum class PlatformChatMessageKind : std::uint32_t
{
    Text = 0,
    SuperChat = 1,
    SuperSticker = 2,
    Membership = 3,
    Gift = 4,
    Paid = 5,
};

// One display run of a message: text, or an image with its alternative text.
struct PlatformChatMessagePartSnapshot
{
    std::wstring text;
    std::wstring imageUrl;
    std::wstring altText;
    bool isImage = false;
    // The downloaded image, filled by the chat image worker.
    std::wstring imagePath;
};

// Shows the characters firstCharacter..lastCharacter (inclusive; a surrogate pair counts
// as one character) as an image. An empty URL makes the replacement void; an empty
// alternative text means the replaced text.
struct PlatformChatImageReplacement
{
    std::uint64_t firstCharacter = 0;
    std::uint64_t lastCharacter = 0;
    std::wstring imageUrl;
    std::wstring altText;
};

// Bits of PlatformChatMessageSnapshot::authorRolesKnown: a clear bit means unknown.
inline constexpr std::uint32_t kPlatformChatRoleMember = 0x01;
inline constexpr std::uint32_t kPlatformChatRoleModerator = 0x02;
inline constexpr std::uint32_t kPlatformChatRoleOwner = 0x04;

// Bits of PlatformChatMessageSnapshot::displayFlags. The three permissions are
// recomputed from the account's scopes on every display; repeat and favourite survive.
inline constexpr std::uint32_t kPlatformChatDisplayRepeated = 0x01;
inline constexpr std::uint32_t kPlatformChatDisplayCanDelete = 0x02;
inline constexpr std::uint32_t kPlatformChatDisplayCanTimeoutOrBan = 0x04;
inline constexpr std::uint32_t kPlatformChatDisplayCanAddModerator = 0x08;
inline constexpr std::uint32_t kPlatformChatDisplayFavorite = 0x10;

// One normalized chat message; MakePlatformChatMessage fills the source-derived fields.
struct PlatformChatMessageSnapshot
{
    PlatformChatProviderKind providerKind = PlatformChatProviderKind::YouTube;
    std::wstring collectionId;
    std::wstring eventType;
    std::optional<std::int64_t> paymentAmountMicros;
    std::optional<std::int64_t> paymentUnits;
    std::optional<std::int64_t> membershipMonths;
    std::optional<std::int64_t> giftCount;
    std::optional<std::int64_t> giftComboCount;
    std::optional<std::int64_t> giftDurationNanoseconds;
    std::wstring paymentCurrency;
    std::wstring paymentUnit;
    std::wstring membershipLevel;
    std::wstring giftName;
    std::wstring giftGroupId;
    std::wstring giftRelatedEventId;
    std::wstring stickerId;
    bool isMembershipUpgrade = false;
    bool isAnonymousAuthor = false;
    bool isReply = false;
    // False: stored neither published nor waiting for display.
    bool hasDisplayContent = true;
    std::uint32_t authorRolesKnown = 0;
    // Unix seconds at which the history stored the message.
    std::uint64_t receivedAt = 0;
    std::wstring sourceId;
    std::wstring layoutId;
    std::wstring layoutName;
    std::vector<std::wstring> relatedLayoutIds;
    std::vector<std::wstring> relatedOutputProfileIds;
    std::wstring providerAccountId;
    std::wstring broadcastId;
    std::wstring chatId;
    std::wstring broadcastTitle;
    std::uint32_t displayFlags = 0;
    std::wstring platformMessageId;
    // The identity by which a message delivered twice is recognised.
    std::wstring messageId;
    std::wstring authorName;
    // With a platform prefix, such as "youtube:".
    std::wstring authorId;
    std::wstring text;
    std::wstring platformName;
    std::wstring sourceName;
    std::wstring sourceLabel;
    std::wstring typeLabel;
    std::wstring paymentLabel;
    std::wstring createdLabel;
    std::wstring authorProfileImageUrl;
    std::wstring authorProfileImagePath;
    std::wstring channelImagePath;
    std::wstring channelName;
    std::wstring mediaUrl;
    std::wstring mediaPath;
    std::wstring mediaAltText;
    std::vector<PlatformChatMessagePartSnapshot> parts;
    PlatformChatMessageKind kind = PlatformChatMessageKind::Text;
    // Unix seconds.
    std::uint64_t createdAt = 0;
    bool isPaid = false;
    bool isMember = false;
    bool isModerator = false;
    bool isOwner = false;
    std::uint64_t sequence = 0;
    bool isPendingDisplay = false;
    bool isPublished = true;
    // Unix seconds; when set, live feeds date the entry by it instead of createdAt.
    std::uint64_t publishedAt = 0;
    bool isShownOnAir = false;
};

class PlatformChatWebSocket;

// Cached Twitch profile images of one source, shared by its runtime and work items.
struct TwitchProfileImageCache
{
    struct Entry
    {
        // Empty: the user has none, or the lookup failed.
        std::wstring imageUrl;
        // Unix seconds after which the user is looked up again.
        std::int64_t expiresAt = 0;
        // Use stamp; the least recently used entry is evicted first.
        std::uint64_t lastUse = 0;
    };

    TwitchProfileImageCache() { entries.max_load_factor(1.0F); }

    std::mutex mutex;
    // By Twitch user id.
    std::unordered_map<std::wstring, Entry> entries;
    std::uint64_t useCounter = 0;
};

// One due refresh of one source, built under the session mutex and refreshed outside it.
struct PlatformChatRefreshWorkItem
{
    // Stop request of a streamed source's worker; empty for sources the loop refreshes.
    std::shared_ptr<std::atomic<bool>> stopFlag;
    std::uint64_t generation = 0;
    std::wstring sourceId;
    // With the access token.
    PlatformChatSourceConfig config;
    std::wstring resolvedChatId;
    std::wstring readCursor;
    std::shared_ptr<PlatformChatWebSocket> connection;
    std::shared_ptr<TwitchProfileImageCache> twitchProfileImages;
    bool channelJoined = false;
};

// What one provider call answers. Providers start from the work item's chat id and read
// position so that values they leave alone pass through.
struct PlatformChatRefreshResult
{
    // A removal the platform reported: one message, or every message of one author.
    struct Deletion
    {
        std::wstring platformMessageId;
        std::wstring authorId;
    };

    std::uint64_t generation = 0;
    std::wstring sourceId;
    // In platform order.
    std::vector<PlatformChatMessageSnapshot> messages;
    std::vector<Deletion> deletions;
    // Empty leaves the source's status as it is.
    std::wstring statusMessage;
    std::wstring statusKey;
    // Unix seconds; 0 means 5 s after the result is applied.
    std::uint64_t nextRefreshAt = 0;
    bool connected = false;
    // The platform refused the token: one refresh of it and one retry follow.
    bool authenticationExpired = false;
    std::vector<std::wstring> unavailableEvents;
    std::wstring resolvedChatId;
    std::wstring readCursor;
    std::shared_ptr<PlatformChatWebSocket> connection;
    bool channelJoined = false;
};

// The state the session keeps for one configured source.
struct PlatformChatSourceRuntime
{
    // Work of an older generation is discarded.
    std::uint64_t generation = 0;
    PlatformChatSourceConfig config;
    std::wstring statusMessage;
    std::wstring statusKey;
    std::wstring resolvedChatId;
    std::wstring readCursor;
    std::shared_ptr<PlatformChatWebSocket> connection;
    std::shared_ptr<TwitchProfileImageCache> twitchProfileImages;
    // Unix seconds.
    std::uint64_t nextRefreshAt = 0;
    std::uint64_t nextTokenRefreshAt = 0;
    bool connected = false;
    bool channelJoined = false;
    bool authenticationExpired = false;
    std::vector<std::wstring> unavailableEvents;
};

// The display name of the first table row of `kind`; "Chat" outside 1 to 9.
std::wstring ProviderDisplayName(PlatformChatProviderKind kind);

// "Platform - Source name", or the platform alone when the trimmed source name is empty.
std::wstring SourceFilterLabel(const PlatformChatSourceConfig& config);

// The provider row of a broadcast account subtype, matched without regard to ASCII case;
// null for an empty or unknown subtype.
const PlatformChatProviderDescriptor* FindPlatformChatProvider(std::wstring_view accountSubtype) noexcept;

} // namespace Orvex::Native::Integrations
