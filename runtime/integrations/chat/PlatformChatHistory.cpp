/*
 * Keeps the session's chat messages and applies what each source refresh brings. A refresh result
 * first has its messages added, then its deletions applied, and finally its cursor and status
 * copied to the source and to siblings reading the same chat. Adding goes through the set of seen
 * identities, then the temporary store, then the ordinary or paid history, from which the display
 * queue, automatic chat and image queue are fed. The store is written before memory, so a failed
 * write leaves the message unseen and the next refresh can bring it again. All of it works on one
 * shared PlatformChatState, whose revisions tell readers that something changed.
 */
#include "runtime/integrations/chat/PlatformChatHistory.h"

#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/WideClasses.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace Orvex::Native::Integrations
{
namespace
{

constexpr std::wstring_view kStoreUnavailableKey = L"native.IntegrationsSession.ce9ec04f19c2";
constexpr std::wstring_view kMessagesNotSavedText = L"Chat messages could not be saved.";
constexpr std::wstring_view kMessagesNotSavedKey = L"native.34718e9187c4125a.IntegrationsSession.context1";
constexpr std::wstring_view kWaitingText = L"Chat connection is waiting.";
constexpr std::wstring_view kWaitingKey = L"native.b121f039f99fe0fe";
constexpr std::wstring_view kMessageUnavailableKey = L"native.d112ca73e6be945c";
constexpr std::uint64_t kRetryAfterFailureSeconds = 10;
constexpr std::uint64_t kDefaultRefreshSeconds = 5;

// Source ids are left out on purpose of the comparison: two sources feeding different destinations
// are one chat when platform, account and broadcast agree.
bool SameChat(const PlatformChatSourceConfig& config, PlatformChatProviderKind kind, const std::wstring& accountId,
              const std::wstring& broadcastId)
{
    return config.kind == kind && config.providerAccountId == accountId && config.broadcastId == broadcastId;
}

// Ordinary messages are searched before paid ones. The pointer leads into the history itself, so
// it must not be kept past the removal of that message.
template <typename Predicate> PlatformChatMessageSnapshot* FindInHistories(PlatformChatState& state, Predicate predicate)
{
    for (auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        const auto found = std::find_if(history->begin(), history->end(), predicate);
        if (found != history->end())
        {
            return &*found;
        }
    }
    return nullptr;
}

void QueueChatImage(PlatformChatState& state, const std::wstring& url)
{
    // The insert stands last because it records the address. One turned away by a full queue is
    // not recorded and can be queued when a later message names it.
    if (url.size() < 8 || !url.starts_with(L"https://") || !state.profileImageResolver ||
        state.chatImageQueue.size() >= PlatformChatState::kMaximumQueuedImages ||
        !state.queuedChatImageUrls.insert(url).second)
    {
        return;
    }
    state.chatImageQueue.push_back(url);
}

void QueueMessageImages(PlatformChatState& state, const PlatformChatMessageSnapshot& message)
{
    // The range test leans on the order of the enumeration: a payment kind has to lie between
    // SuperChat and Paid to be recognized.
    const bool paymentKind =
        message.kind >= PlatformChatMessageKind::SuperChat && message.kind <= PlatformChatMessageKind::Paid;
    // A reply gets no images unless something marks it as paid: the flag, the kind, an amount or
    // units.
    if (message.isReply && !message.isPaid && !paymentKind && !message.paymentAmountMicros && !message.paymentUnits)
    {
        return;
    }
    if (message.authorProfileImagePath.empty())
    {
        QueueChatImage(state, message.authorProfileImageUrl);
    }
    if (message.mediaPath.empty())
    {
        QueueChatImage(state, message.mediaUrl);
    }
    for (const PlatformChatMessagePartSnapshot& part : message.parts)
    {
        if (part.isImage && part.imagePath.empty())
        {
            QueueChatImage(state, part.imageUrl);
        }
    }
    if (!state.chatImageQueue.empty())
    {
        state.chatImageWake.notify_one();
    }
}

// Membership is tested before payment. A paid message from a member goes by memberTargetId when
// member messages are shown separately, and by paidTargetId when they are not.
void OfferToAutomaticChat(PlatformChatState& state, const PlatformChatMessageSnapshot& message)
{
    const auto source = state.platformChatSources.find(message.sourceId);
    if (source == state.platformChatSources.end())
    {
        return;
    }
    const std::wstring& targetId = message.isMember && state.showMemberMessagesSeparately ? state.memberTargetId
                                   : message.isPaid                                        ? state.paidTargetId
                                                                                           : state.baseTargetId;
    // Without a target for its sort the message is not offered, so it does not wait for a place
    // that is not set.
    if (!targetId.empty())
    {
        state.automaticQueue.Offer(message, SourceFilterLabel(source->second.config));
    }
}

// Collects the identities one deletion names, in history order, then the identity the
// named message has or would have.
std::vector<std::wstring> DeletedIdentities(const PlatformChatState& state, const PlatformChatSourceConfig& config,
                                            const PlatformChatRefreshResult::Deletion& deletion)
{
    // Identities are copied out first because the caller erases from these same histories while it
    // walks the list.
    std::vector<std::wstring> identities;
    for (const auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        for (const PlatformChatMessageSnapshot& message : *history)
        {
            if (!SameChat(config, message.providerKind, message.providerAccountId, message.broadcastId))
            {
                continue;
            }
            // The empty checks keep a deletion that names just an author from matching messages
            // without a platform id, and the reverse. An author match takes that author's messages
            // in this chat, not just one.
            if ((!deletion.platformMessageId.empty() && message.platformMessageId == deletion.platformMessageId) ||
                (!deletion.authorId.empty() && message.authorId == deletion.authorId))
            {
                identities.push_back(message.messageId);
            }
        }
    }
    // Added even when no history holds the message, so a deletion that arrives ahead of its
    // message still marks the identity as seen and the late message is dropped.
    if (!deletion.platformMessageId.empty())
    {
        identities.push_back(PlatformChatMessageIdentity(config, deletion.platformMessageId));
    }
    return identities;
}

void RemoveIdentityEverywhere(PlatformChatState& state, const std::wstring& identity)
{
    // A removed message has to count as seen, or the next refresh that still lists it would add it
    // again.
    state.seenMessageIds.Insert(identity);
    const auto hasIdentity = [&](const PlatformChatMessageSnapshot& message) { return message.messageId == identity; };
    for (auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        history->erase(std::remove_if(history->begin(), history->end(), hasIdentity), history->end());
    }
    state.automaticQueue.RemoveMessage(identity);
    state.displayQueue.Remove(identity);
    // A prepared change that would put the removed message on air is dropped as a whole, so it
    // cannot be committed afterwards.
    if (state.pendingMutation &&
        std::any_of(state.pendingMutation->onAir.begin(), state.pendingMutation->onAir.end(),
                    [&](const auto& entry) { return hasIdentity(entry.second); }))
    {
        state.pendingMutation.reset();
    }
    for (auto entry = state.onAirMessages.begin(); entry != state.onAirMessages.end();)
    {
        if (hasIdentity(entry->second))
        {
            // Targets draw from one counter: with it at 7 and the message on air in two targets,
            // they get revisions 8 and 9. The key is read before the erase, which invalidates the
            // entry.
            state.targetRevisions[entry->first] = ++state.targetRevisionCounter;
            entry = state.onAirMessages.erase(entry);
        }
        else
        {
            ++entry;
        }
    }
}

// False when a store removal failed or there is no store to remove from.
bool ApplyDeletionsLocked(PlatformChatState& state, const PlatformChatSourceConfig& config,
                          const std::vector<PlatformChatRefreshResult::Deletion>& deletions)
{
    for (const PlatformChatRefreshResult::Deletion& deletion : deletions)
    {
        for (const std::wstring& identity : DeletedIdentities(state, config, deletion))
        {
            // The store goes first, so a failure leaves this message in memory as well. Identities
            // removed earlier in the loop stay removed.
            if (!state.temporaryStore || state.temporaryStore->RemoveMessage(identity).Failed())
            {
                return false;
            }
            RemoveIdentityEverywhere(state, identity);
        }
    }
    return true;
}

} // namespace

// The text is hashed as its raw wchar_t bytes and the leading part of the SHA-256 result is kept,
// so the set costs the same for a long identity as for a short one.
PlatformChatSeenIdentities::Digest PlatformChatSeenIdentities::DigestOf(std::wstring_view identity)
{
    const auto bytes = std::as_bytes(std::span(identity.data(), identity.size()));
    std::vector<std::byte> sha;
    Digest digest{};
    if (Platform::Security::Sha256(bytes, sha).succeeded && sha.size() >= digest.size())
    {
        std::memcpy(digest.data(), sha.data(), digest.size());
    }
    else
    {
        // Without the digest the identity itself is folded in, so no two texts that the
        // fold tells apart are ever taken for one.
        std::size_t folded = std::hash<std::wstring_view>{}(identity);
        std::memcpy(digest.data(), &folded, sizeof(folded));
        const std::size_t size = identity.size();
        std::memcpy(digest.data() + sizeof(folded), &size, sizeof(size));
    }
    return digest;
}

// The mask replaces a division and works just for a capacity that is a power of two: with 1024
// slots, a value of 1027 lands in slot 3.
std::size_t PlatformChatSeenIdentities::SlotOf(const Digest& digest, std::size_t capacity) noexcept
{
    std::size_t value = 0;
    std::memcpy(&value, digest.data(), sizeof(value));
    return value & (capacity - 1);
}

bool PlatformChatSeenIdentities::InsertDigest(const Digest& digest)
{
    // An all-zero digest marks a free slot, so an identity that hashes to it is remembered in a
    // flag instead of the table.
    if (digest == Digest{})
    {
        const bool inserted = !hasEmptyDigest_;
        hasEmptyDigest_ = true;
        return inserted;
    }
    // Grow before the table passes three quarters full, so probes stay short.
    if ((used_ + 1) * 4 > slots_.size() * 3)
    {
        std::vector<Digest> old(std::max<std::size_t>(slots_.size() * 2, kInitialSlots));
        old.swap(slots_);
        // Reset because each reinsertion counts itself again. Slots depend on the capacity, so
        // entries cannot simply be copied across.
        used_ = 0;
        for (const Digest& kept : old)
        {
            if (kept != Digest{})
            {
                InsertDigest(kept);
            }
        }
    }
    // Linear probing that wraps at the end of the table. It terminates because the growth rule
    // above leaves free slots.
    for (std::size_t slot = SlotOf(digest, slots_.size());; slot = (slot + 1) & (slots_.size() - 1))
    {
        if (slots_[slot] == digest)
        {
            return false;
        }
        if (slots_[slot] == Digest{})
        {
            slots_[slot] = digest;
            ++used_;
            return true;
        }
    }
}

bool PlatformChatSeenIdentities::Insert(std::wstring_view identity)
{
    return InsertDigest(DigestOf(identity));
}

bool PlatformChatSeenIdentities::Contains(std::wstring_view identity) const
{
    const Digest digest = DigestOf(identity);
    if (digest == Digest{})
    {
        return hasEmptyDigest_;
    }
    // Needed before probing: with no slots the mask would wrap to the largest value and the first
    // read would be out of range.
    if (slots_.empty())
    {
        return false;
    }
    for (std::size_t slot = SlotOf(digest, slots_.size());; slot = (slot + 1) & (slots_.size() - 1))
    {
        if (slots_[slot] == digest)
        {
            return true;
        }
        // A free slot proves absence because single entries are not taken out. Erasing one would
        // break the probe chains that pass over it.
        if (slots_[slot] == Digest{})
        {
            return false;
        }
    }
}

// The flag has to be reset with the table, or the one identity kept outside it would still count
// as seen.
void PlatformChatSeenIdentities::Clear() noexcept
{
    slots_ = {};
    used_ = 0;
    hasEmptyDigest_ = false;
}

bool ApplyPlatformChatRefreshResultLocked(PlatformChatState& state, PlatformChatRefreshResult result,
                                          std::uint64_t now)
{
    const auto found = state.platformChatSources.find(result.sourceId);
    // A result from an earlier generation belongs to a configuration since replaced. It is refused
    // before anything is changed.
    if (found == state.platformChatSources.end() || !state.chatBroadcastActive ||
        found->second.generation != result.generation)
    {
        return false;
    }
    const std::wstring sourceId = found->first;
    {
        PlatformChatSourceRuntime& runtime = found->second;
        runtime.authenticationExpired = result.authenticationExpired;
        runtime.unavailableEvents = result.unavailableEvents;
    }
    // A copy of the configuration serves the deletions and sibling sources below; it
    // needs no token, so the copied one is wiped at once.
    PlatformChatSourceConfig config = found->second.config;
    Core::Security::SecureClear(config.accessToken);
    const std::wstring chatId = !result.resolvedChatId.empty() ? result.resolvedChatId
                                : !config.broadcastId.empty()  ? config.broadcastId
                                                               : config.providerAccountHandle;

    bool failed = false;
    // Stops at the first message that cannot be stored. Those already added stay, and are
    // recognized as seen when the batch is read again.
    for (PlatformChatMessageSnapshot& message : result.messages)
    {
        bool added = false;
        if (AddPlatformChatMessageLocked(state, std::move(message), added, chatId).Failed())
        {
            failed = true;
            break;
        }
    }
    // Runs after the additions, so a message that is both delivered and deleted in one refresh
    // ends up removed.
    if (!failed && (config.kind == PlatformChatProviderKind::YouTube || config.kind == PlatformChatProviderKind::X))
    {
        failed = !ApplyDeletionsLocked(state, config, result.deletions);
    }

    PlatformChatSourceRuntime& runtime = state.platformChatSources.at(sourceId);
    if (failed)
    {
        // The old cursor is kept so that the next refresh reads the same stretch again; taking the
        // new one would lose the messages not stored. With `now` at 100 the retry is due at 110.
        result.readCursor = runtime.readCursor;
        result.connected = false;
        result.nextRefreshAt = now + kRetryAfterFailureSeconds;
        result.statusMessage = kMessagesNotSavedText;
        result.statusKey = kMessagesNotSavedKey;
    }
    if (!result.statusMessage.empty())
    {
        runtime.statusMessage = std::move(result.statusMessage);
        runtime.statusKey = std::move(result.statusKey);
    }
    else
    {
        runtime.statusMessage = kWaitingText;
        runtime.statusKey = kWaitingKey;
    }
    // Zero means the refresh named no time, and then a `now` of 100 gives 105.
    runtime.nextRefreshAt = result.nextRefreshAt != 0 ? result.nextRefreshAt : now + kDefaultRefreshSeconds;
    runtime.connected = result.connected;
    runtime.resolvedChatId = std::move(result.resolvedChatId);
    runtime.readCursor = std::move(result.readCursor);
    runtime.connection = std::move(result.connection);
    runtime.channelJoined = result.channelJoined;

    // Siblings take over cursor, status and timing, so they do not each read the chat from their
    // own position. Their connection and channelJoined are left as they are. Sources without an
    // account are excluded, since their empty ids would make strangers look alike.
    if (!config.providerAccountId.empty())
    {
        for (auto& [otherId, other] : state.platformChatSources)
        {
            if (otherId == sourceId || !SameChat(other.config, config.kind, config.providerAccountId, config.broadcastId))
            {
                continue;
            }
            other.nextRefreshAt = runtime.nextRefreshAt;
            other.connected = runtime.connected;
            other.authenticationExpired = runtime.authenticationExpired;
            other.resolvedChatId = runtime.resolvedChatId;
            other.readCursor = runtime.readCursor;
            other.unavailableEvents = runtime.unavailableEvents;
            other.statusMessage = runtime.statusMessage;
            other.statusKey = runtime.statusKey;
        }
    }

    // Trimming waits for the end of the batch, so the ordinary history may exceed its limit while
    // messages are being added.
    TrimPlatformChatHistoryLocked(state);
    // Advanced after a failure too, because the status and the connected flag have changed.
    state.AdvanceRevisions();
    return !failed;
}

// Success does not mean a new message: `added` tells that. It is also true when a repeat filled a
// gap in the stored one, and false for a plain repeat or an inactive session.
IntegrationStatus AddPlatformChatMessageLocked(PlatformChatState& state, PlatformChatMessageSnapshot message,
                                               bool& added, std::wstring_view chatId)
{
    added = false;
    if (!state.chatBroadcastActive)
    {
        return IntegrationOk({});
    }
    if (message.messageId.empty())
    {
        // Label "Main", time 100, author "Ann" and text "hi" give "Main:100:Ann:hi". Two messages
        // that agree in all four count as one.
        message.messageId = message.sourceLabel + L":" + std::to_wstring(message.createdAt) + L":" +
                            message.authorName + L":" + message.text;
    }
    if (!state.temporaryStore)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::CredentialStorageUnavailable, kStoreUnavailableKey);
    }
    const auto source = state.platformChatSources.find(message.sourceId);
    // The source's configuration overrides what the message came with. A message whose source is
    // gone keeps its own values.
    if (source != state.platformChatSources.end())
    {
        const PlatformChatSourceConfig& config = source->second.config;
        message.providerKind = config.kind;
        message.collectionId = config.collectionId;
        message.layoutId = config.layoutId;
        message.layoutName = config.layoutName;
        message.providerAccountId = config.providerAccountId;
        message.broadcastId = config.broadcastId;
        message.chatId = chatId;
    }
    // One chat can feed several outputs, so each output profile of the same collection reading it
    // is named, once.
    for (const auto& [id, runtime] : state.platformChatSources)
    {
        const PlatformChatSourceConfig& config = runtime.config;
        if (!config.outputProfileId.empty() && config.collectionId == message.collectionId &&
            SameChat(config, message.providerKind, message.providerAccountId, message.broadcastId) &&
            std::find(message.relatedOutputProfileIds.begin(), message.relatedOutputProfileIds.end(),
                      config.outputProfileId) == message.relatedOutputProfileIds.end())
        {
            message.relatedOutputProfileIds.push_back(config.outputProfileId);
        }
    }

    // A repeat is not stored again; it may just fill an empty broadcast id or title. A seen
    // identity that neither history holds, because it was deleted or trimmed, is dropped without
    // an error.
    if (state.seenMessageIds.Contains(message.messageId))
    {
        PlatformChatMessageSnapshot* stored = FindInHistories(
            state, [&](const PlatformChatMessageSnapshot& kept) { return kept.messageId == message.messageId; });
        if (stored != nullptr)
        {
            if (stored->broadcastId.empty() && !message.broadcastId.empty())
            {
                stored->broadcastId = message.broadcastId;
                added = true;
            }
            if (stored->broadcastTitle.empty() && !message.broadcastTitle.empty())
            {
                stored->broadcastTitle = message.broadcastTitle;
                added = true;
            }
        }
        return IntegrationOk({});
    }

    // Marking the identity as seen has to wait for this to succeed, or a message that failed to
    // save would be taken for a repeat on the retry.
    if (IntegrationStatus stored = state.temporaryStore->AppendMessage(message); stored.Failed())
    {
        return stored;
    }
    state.seenMessageIds.Insert(message.messageId);
    message.sequence = ++state.messageSequence;
    message.receivedAt = CurrentIntegrationsClock().UnixMicroseconds() / 1000000;
    // A paid message counts as published at once, while an ordinary one first waits for its turn
    // in the display queue. Without display content it is neither published nor pending.
    if (message.isPaid)
    {
        message.isPendingDisplay = false;
        message.isPublished = message.hasDisplayContent;
    }
    else
    {
        message.isPendingDisplay = message.hasDisplayContent;
        message.isPublished = false;
    }
    // Just paid messages can be published at this point, so an ordinary one is not offered to
    // automatic chat here.
    if (message.isPublished)
    {
        OfferToAutomaticChat(state, message);
    }
    QueueMessageImages(state, message);

    const bool paid = message.isPaid;
    const bool waitsForDisplay = message.isPendingDisplay && !message.isReply;
    // Copied now because the message is moved into its history on the next statement.
    std::wstring identity = waitsForDisplay ? message.messageId : std::wstring{};
    (paid ? state.paidChatHistory : state.chatHistory).push_back(std::move(message));
    if (waitsForDisplay)
    {
        state.displayQueue.Offer(std::move(identity), CurrentIntegrationsClock().SteadyNanoseconds());
    }
    added = true;
    // Called after the message is in its history, so a listener that looks for it finds it.
    if (state.messageAdded)
    {
        state.messageAdded(paid);
    }
    return IntegrationOk({});
}

// Just the ordinary history is limited. The queue entry goes before its message so that no queued
// identity outlives it, and the identity stays seen, so a trimmed message is not added again.
void TrimPlatformChatHistoryLocked(PlatformChatState& state)
{
    while (state.chatHistory.size() > PlatformChatState::kMaximumHistory)
    {
        state.displayQueue.Remove(state.chatHistory.front().messageId);
        state.chatHistory.pop_front();
    }
}

// Forgetting the seen identities lets the same messages be added afresh. Messages on air are not
// touched; ClearPlatformChatBroadcastSelectionsLocked takes those off.
void ClearPlatformChatHistoryLocked(PlatformChatState& state)
{
    state.chatHistory.clear();
    state.paidChatHistory.clear();
    state.historyLayouts.clear();
    state.seenMessageIds.Clear();
    state.displayQueue.Clear();
    state.automaticQueue.ResetSession();
}

void ClearPlatformChatBroadcastSelectionsLocked(PlatformChatState& state)
{
    for (const auto& [targetId, message] : state.onAirMessages)
    {
        // Each target gets a new revision while its entry still exists, so a reader holding the
        // old one notices that the message is gone.
        state.targetRevisions[targetId] = ++state.targetRevisionCounter;
    }
    state.onAirMessages.clear();
}

// Ties kept messages to the outputs and layouts that show their chat now. Links are added but not
// taken away, so a message still names its layout after the source is removed.
void RetainPlatformChatHistoryContextLocked(PlatformChatState& state)
{
    std::unordered_set<std::wstring> namedLayouts;
    for (auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        for (PlatformChatMessageSnapshot& message : *history)
        {
            EnrichPlatformChatDisplayLocked(state, message);
            for (const auto& [sourceId, runtime] : state.platformChatSources)
            {
                const PlatformChatSourceConfig& config = runtime.config;
                // The match by source id serves messages without an account, which cannot be
                // compared by chat.
                const bool showsChat =
                    (!message.providerAccountId.empty() &&
                     SameChat(config, message.providerKind, message.providerAccountId, message.broadcastId)) ||
                    sourceId == message.sourceId;
                if (!showsChat)
                {
                    continue;
                }
                auto& profiles = message.relatedOutputProfileIds;
                if (!config.outputProfileId.empty() &&
                    std::find(profiles.begin(), profiles.end(), config.outputProfileId) == profiles.end())
                {
                    profiles.push_back(config.outputProfileId);
                }
                if (config.layoutId.empty())
                {
                    continue;
                }
                auto& layouts = message.relatedLayoutIds;
                if (std::find(layouts.begin(), layouts.end(), config.layoutId) == layouts.end())
                {
                    layouts.push_back(config.layoutId);
                }
                const auto kept = std::find_if(
                    state.historyLayouts.begin(), state.historyLayouts.end(),
                    [&](const PlatformChatLayoutSnapshot& layout) { return layout.layoutId == config.layoutId; });
                // A layout is listed once by id, and a later rename replaces its name in place.
                if (kept != state.historyLayouts.end())
                {
                    kept->layoutName = config.layoutName;
                }
                else
                {
                    state.historyLayouts.push_back({config.layoutId, config.layoutName});
                }
            }
            namedLayouts.insert(message.relatedLayoutIds.begin(), message.relatedLayoutIds.end());
        }
    }
    // Names were gathered from both histories first, so a layout is dropped just when no kept
    // message refers to it.
    std::erase_if(state.historyLayouts,
                  [&](const PlatformChatLayoutSnapshot& layout) { return !namedLayouts.contains(layout.layoutId); });
}

IntegrationStatus SetPlatformChatMessageFavoriteLocked(PlatformChatState& state, const std::wstring& messageId,
                                                       bool favorite, std::wstring_view collectionId)
{
    // Unpublished messages are not found, even with the right id. An empty collection id accepts a
    // message from whichever collection.
    PlatformChatMessageSnapshot* message = FindInHistories(state, [&](const PlatformChatMessageSnapshot& kept) {
        return kept.isPublished && kept.messageId == messageId &&
               (collectionId.empty() || kept.collectionId == collectionId);
    });
    if (message == nullptr)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound, kMessageUnavailableKey);
    }
    const std::uint32_t flags = favorite ? message->displayFlags | kPlatformChatDisplayFavorite
                                         : message->displayFlags & ~kPlatformChatDisplayFavorite;
    // Setting the state it already has succeeds without advancing the revisions, which spares
    // readers a needless refresh.
    if (flags != message->displayFlags)
    {
        message->displayFlags = flags;
        state.AdvanceRevisions();
    }
    return IntegrationOk({});
}

// Equal keys mean the same author wrote the same text in the same chat: " hi " and "hi" match,
// since outer white space is trimmed. An empty key means the message is not to be compared, as
// with paid messages, other kinds, unknown authors and blank text.
std::wstring PlatformChatRepeatedMessageKey(const PlatformChatMessageSnapshot& message)
{
    if (message.isPaid || message.kind != PlatformChatMessageKind::Text || message.authorId.empty())
    {
        return {};
    }
    const std::wstring_view text = Core::Text::TrimWideSpace(message.text);
    if (text.empty())
    {
        return {};
    }
    // Keeps neighbouring fields apart: without it, "ab" then "c" would give the same key as "a"
    // then "bc".
    constexpr wchar_t kSeparator = L'\x1F';
    std::wstring key;
    key.reserve(message.platformName.size() + message.providerAccountId.size() + message.broadcastId.size() +
                message.authorId.size() + text.size() + 4);
    for (const std::wstring* field :
         {&message.platformName, &message.providerAccountId, &message.broadcastId, &message.authorId})
    {
        key += *field;
        key.push_back(kSeparator);
    }
    key += text;
    return key;
}

} // namespace Orvex::Native::Integrations
