#pragma once

#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/chat/PlatformChatQueues.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The platform chat of the current chat broadcast as the integrations session keeps it:
// the histories of ordinary and paid messages, the identities already seen, the layouts
// the history belongs to, and the operations that fill, trim, clear and annotate it.
// Every function here whose name ends in Locked runs under the session mutex.
namespace Orvex::Native::Integrations
{

// The chat of one broadcast kept on disk for chat sources; implemented by the
// application session over the temporary chat database.
class IPlatformChatTemporaryStore
{
public:
    virtual ~IPlatformChatTemporaryStore() = default;
    // Starts a new, empty store.
    virtual IntegrationStatus BeginNewBroadcast() = 0;
    virtual IntegrationStatus AppendMessage(const PlatformChatMessageSnapshot& message) = 0;
    // Removing an identity that is not stored succeeds.
    virtual IntegrationStatus RemoveMessage(const std::wstring& messageId) = 0;
    virtual void CloseKeepingData() = 0;
    virtual void DeleteBroadcastData() = 0;
};

struct PlatformChatLayoutSnapshot
{
    std::wstring layoutId;
    std::wstring layoutName;
};

// One chat template source that can show a message on air.
struct PlatformChatBroadcastTargetSnapshot
{
    std::wstring id;
    std::wstring label;
};

// The identities seen during one chat broadcast, kept as the first 16 bytes of the
// SHA-256 of each identity's code units in an open-addressed table: a million messages
// cost about 32 bytes each instead of their text and a node of a hashed set.
class PlatformChatSeenIdentities
{
public:
    // True when the identity was not yet known.
    bool Insert(std::wstring_view identity);
    bool Contains(std::wstring_view identity) const;
    void Clear() noexcept;
    std::size_t Size() const noexcept { return used_ + (hasEmptyDigest_ ? 1 : 0); }

private:
    using Digest = std::array<std::uint8_t, 16>;
    static constexpr std::size_t kInitialSlots = 1024;

    static Digest DigestOf(std::wstring_view identity);
    // A power-of-two capacity.
    static std::size_t SlotOf(const Digest& digest, std::size_t capacity) noexcept;
    bool InsertDigest(const Digest& digest);

    // The all-zero digest marks a free slot; an identity that hashes to it is a flag.
    std::vector<Digest> slots_;
    std::size_t used_ = 0;
    bool hasEmptyDigest_ = false;
};

// The routing of chat messages to the chat template sources that show them on air.
struct PlatformChatBroadcastRouting
{
    std::wstring baseTargetId;
    std::wstring paidTargetId;
    std::wstring memberTargetId;
    bool useBaseForPaid = true;
    bool useBaseForMember = true;
    bool showMemberMessagesSeparately = false;
    PlatformChatAutomaticSettings automaticSettings;
};

// A prepared on-air change waiting for its commit: the complete on-air state, revision
// table and counter it installs, per target id. A platform deletion of a message it
// would show drops it.
struct PendingPlatformChatBroadcastMutation
{
    std::uint64_t id = 0;
    std::unordered_map<std::wstring, PlatformChatMessageSnapshot> onAir;
    std::unordered_map<std::wstring, std::uint64_t> targetRevisions;
    std::uint64_t revisionCounter = 0;
    // The commit's success text.
    std::wstring message;
    bool changed = false;
    // None for a manual change.
    PlatformChatAutomaticQueue::Action automaticAction = PlatformChatAutomaticQueue::Action::None;
    std::optional<PlatformChatBroadcastRouting> routing;
};

// The chat members of the integrations session, guarded by its mutex.
struct PlatformChatState
{
    static constexpr std::size_t kMaximumHistory = 2000;
    static constexpr std::size_t kMaximumQueuedImages = 256;

    // Sources and the broadcast flag, set by the source configuration and the chat
    // broadcast operations.
    std::map<std::wstring, PlatformChatSourceRuntime> platformChatSources;
    // The generation the next made or restarted runtime takes.
    std::uint64_t nextSourceGeneration = 1;
    bool chatBroadcastActive = false;
    std::shared_ptr<IPlatformChatTemporaryStore> temporaryStore;
    std::function<void(bool paid)> messageAdded;
    // Images are queued for the chat image worker only while a resolver is set.
    std::function<std::wstring(const std::wstring& url)> profileImageResolver;

    std::deque<PlatformChatMessageSnapshot> chatHistory;
    std::deque<PlatformChatMessageSnapshot> paidChatHistory;
    PlatformChatSeenIdentities seenMessageIds;
    std::vector<PlatformChatLayoutSnapshot> historyLayouts;
    // Never reset: sequence numbers grow across chat broadcasts.
    std::uint64_t messageSequence = 0;
    std::uint64_t platformChatRevision = 0;
    // The session-wide change counter, which the data sources advance too.
    std::uint64_t integrationsRevision = 0;

    std::deque<std::wstring> chatImageQueue;
    // Queued or being resolved; the image worker removes what it has handled.
    std::unordered_set<std::wstring> queuedChatImageUrls;
    std::condition_variable chatImageWake;

    PlatformChatDisplayQueue displayQueue;
    PlatformChatAutomaticQueue automaticQueue;

    // Routing and on-air state.
    std::vector<PlatformChatBroadcastTargetSnapshot> broadcastTargets;
    std::unordered_map<std::wstring, PlatformChatMessageSnapshot> onAirMessages;
    std::unordered_map<std::wstring, std::uint64_t> targetRevisions;
    std::uint64_t targetRevisionCounter = 0;
    std::wstring baseTargetId;
    std::wstring paidTargetId;
    std::wstring memberTargetId;
    bool useBaseForPaid = true;
    bool useBaseForMember = true;
    bool showMemberMessagesSeparately = false;
    std::optional<PendingPlatformChatBroadcastMutation> pendingMutation;
    // The id the next mutation takes; 0 is never handed out.
    std::uint64_t nextMutationId = 1;

    // Live broadcast metrics, one row per output destination in creation order, kept by
    // the live metrics worker; the revision moves on every change and every refresh.
    std::vector<LiveBroadcastMetrics> liveMetrics;
    std::uint64_t liveMetricsRevision = 0;

    void AdvanceRevisions() noexcept
    {
        ++platformChatRevision;
        ++integrationsRevision;
    }
};

// Applies one provider result: its messages, its deletions (YouTube and X only) and its
// connection state, mirrored to the sources reading the same account and broadcast.
// False without change for a stale result (unknown source, other generation, no chat
// broadcast); false after applying when a store operation failed, in which case the
// source reads its previous page again 10 s later.
bool ApplyPlatformChatRefreshResultLocked(PlatformChatState& state, PlatformChatRefreshResult result,
                                          std::uint64_t now);

// Adds one message read from `chatId`; a repeated delivery only completes the stored
// message's broadcast id and title. `added` tells whether the history changed.
IntegrationStatus AddPlatformChatMessageLocked(PlatformChatState& state, PlatformChatMessageSnapshot message,
                                               bool& added, std::wstring_view chatId);

// Keeps the newest 2,000 ordinary messages; paid messages are never trimmed.
void TrimPlatformChatHistoryLocked(PlatformChatState& state);

// Empties both histories, the layouts and the seen identities, and both queues.
void ClearPlatformChatHistoryLocked(PlatformChatState& state);

// Takes every message off air, giving each target that had one a new revision.
void ClearPlatformChatBroadcastSelectionsLocked(PlatformChatState& state);

// Writes into every history message the layouts and output profiles of the current
// sources that show its chat, and keeps those layouts' names, so the history stays
// browsable by layout after its sources are gone.
void RetainPlatformChatHistoryContextLocked(PlatformChatState& state);

// Marks or unmarks a published message as a favourite; an empty collection id means
// any collection. Code 2 when no published message has that identity.
IntegrationStatus SetPlatformChatMessageFavoriteLocked(PlatformChatState& state, const std::wstring& messageId,
                                                       bool favorite, std::wstring_view collectionId);

// Platform, account, broadcast, author and trimmed text joined by U+001F; empty for paid
// and non-text messages, messages without an author and blank texts.
std::wstring PlatformChatRepeatedMessageKey(const PlatformChatMessageSnapshot& message);

// Recomputes the moderation bits of `displayFlags` from the current sources (the repeat
// and favourite bits are kept) and, while the chat broadcast is active, takes the
// channel name and picture from the live metrics row of the message's broadcast.
void EnrichPlatformChatDisplayLocked(const PlatformChatState& state, PlatformChatMessageSnapshot& message);

} // namespace Orvex::Native::Integrations
