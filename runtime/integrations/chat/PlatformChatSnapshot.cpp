/*
 * Turns the shared chat state into two read-only views: a full snapshot with messages, layouts,
 * filter choices and status texts, and a bounded feed holding the newest matching messages. Both
 * walk the chat history and then the paid history, skip unpublished messages, use the same key to
 * spot repeats, and hand back copies that do not depend on the state afterwards. Nothing here
 * takes a lock, so the caller must hold the one guarding the state for the whole call. The
 * snapshot flags repeats and keeps them, while the feed can drop them.
 */
#include "runtime/integrations/chat/PlatformChatSnapshot.h"

#include "foundation/text/CodePointCase.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace Orvex::Native::Integrations
{
namespace
{

// Pairs a readable text with the key stored beside it in the snapshot. Both are views, so they
// must refer to storage that outlives the constant, as the string literals below do.
struct StatusText
{
    std::wstring_view text;
    std::wstring_view key;
};

constexpr StatusText kStoppedStatus{L"Integrations are stopped.", L"native.6e4b116400a9671a"};
constexpr StatusText kStoppedConnection{L"Stopped", L"native.1a4f630ac1b69fd0"};
constexpr StatusText kStoppedDetail{L"Start Orvex to view Platform Chat.", L"native.9066554edbe35658"};
constexpr StatusText kNoSourceStatus{L"Open a layout with a supported broadcast destination to view chat.",
                                     L"native.529546a87544144e"};
constexpr StatusText kNoSourceConnection{L"Waiting", L"native.6e293a8c009e0011"};
constexpr StatusText kNoSourceDetail{
    L"Attach an account-based broadcast profile to an open layout to see its chat connection status.",
    L"native.9bbdfe703fb8c13c"};
constexpr StatusText kConnectedStatus{L"Platform Chat is connected.", L"native.aeb4c08f4bdf3702"};
constexpr StatusText kWaitingStatus{L"Platform Chat is waiting for provider chat.", L"native.8d42f9bcfc63ba35"};
constexpr StatusText kHistoryStatus{L"Platform Chat history is available until the next broadcast.",
                                    L"native.bfc9d15293f711e4"};
// Has no key of its own because the key comes from the automatic queue, which can give a different
// one for each pause.
constexpr std::wstring_view kAutomaticPausedText = L"Automatic chat is paused. Check its settings and try again.";
constexpr StatusText kConnectedConnection{L"Connected", L"native.22965568d22a14ee"};
// Same text as kNoSourceConnection under a different key, so merging the two would change the key
// that reaches the snapshot.
constexpr StatusText kWaitingConnection{L"Waiting", L"native.IntegrationsSession.f19249baa7bd"};
constexpr StatusText kStartingDetail{L"Configured chat sources are starting.", L"native.ae19c892b113b17c"};

// An empty wanted id accepts every collection; otherwise the ids must be equal, including case.
bool CollectionMatches(std::wstring_view wanted, const std::wstring& collectionId)
{
    return wanted.empty() || collectionId == wanted;
}

std::wstring Lowered(std::wstring_view text)
{
    return Core::Text::LowerCodePoints(text);
}

// Ignores case when looking for duplicates but stores the label as given, so the first spelling
// added is the one kept. Empty labels are dropped.
void AddFilterChoice(std::vector<std::wstring>& choices, const std::wstring& label)
{
    if (label.empty())
    {
        return;
    }
    const std::wstring lowered = Lowered(label);
    if (std::none_of(choices.begin(), choices.end(),
                     [&](const std::wstring& choice) { return Lowered(choice) == lowered; }))
    {
        choices.push_back(label);
    }
}

void SetStatus(std::wstring& text, std::wstring& key, const StatusText& status)
{
    text = status.text;
    key = status.key;
}

// Whether the source shows the message's chat: the same account chat, or the source
// the message was read through.
bool SourceShowsMessage(const std::wstring& sourceId, const PlatformChatSourceConfig& config,
                        const PlatformChatMessageSnapshot& message)
{
    // The emptiness check comes first because two sources without an account id would otherwise
    // compare equal. Such messages can match only through the source id.
    return (!message.providerAccountId.empty() && config.kind == message.providerKind &&
            config.providerAccountId == message.providerAccountId && config.broadcastId == message.broadcastId) ||
           sourceId == message.sourceId;
}

// The first `limit` code units; a high surrogate left alone at the end goes too.
std::wstring Cut(const std::wstring& text, std::size_t limit)
{
    if (text.size() <= limit)
    {
        return text;
    }
    std::wstring cut = text.substr(0, limit);
    // With a limit of 256, a surrogate pair at indexes 255 and 256 would be split; dropping index
    // 255 leaves 255 units. Text within the limit returns earlier, unchanged.
    if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF)
    {
        cut.pop_back();
    }
    return cut;
}

std::wstring SecureAddress(const std::wstring& url)
{
    // An address that is too long becomes empty instead of being cut, since a shortened address
    // would point somewhere else. The scheme test is case-sensitive.
    return url.starts_with(L"https://") && url.size() <= 2048 ? url : std::wstring{};
}

// Builds the feed form of a message from chosen fields, with length caps on the display texts. A
// field not copied here keeps its default, so a new message field reaches the feed only when it is
// added below.
PlatformChatMessageSnapshot FeedEntry(const PlatformChatState& state, const PlatformChatMessageSnapshot& message)
{
    PlatformChatMessageSnapshot entry;
    // The id becomes the sequence number as text, so sequence 42 gives "42"; the platform's own id
    // travels separately in platformMessageId.
    entry.messageId = std::to_wstring(message.sequence);
    entry.platformMessageId = Cut(message.platformMessageId, 2048);
    entry.typeLabel = Cut(message.typeLabel, 256);
    entry.createdLabel = Cut(message.createdLabel, 256);
    entry.mediaAltText = Cut(message.mediaAltText, 4096);
    entry.mediaUrl = Cut(message.mediaUrl, 4096);
    entry.authorName = Cut(message.authorName, 256);
    entry.text = Cut(message.text, 4096);
    entry.authorProfileImagePath = Cut(message.authorProfileImagePath, 4096);
    entry.paymentLabel = Cut(message.paymentLabel, 256);
    entry.kind = message.kind;
    entry.isPaid = message.isPaid;
    entry.sequence = message.sequence;
    // A publishedAt of 0 counts as unset, and the stored creation time is used instead.
    entry.createdAt = message.publishedAt != 0 ? message.publishedAt : message.createdAt;
    entry.providerKind = message.providerKind;
    entry.sourceId = message.sourceId;
    entry.sourceName = message.sourceName;
    entry.platformName = message.platformName;
    entry.providerAccountId = message.providerAccountId;
    entry.broadcastId = message.broadcastId;
    // Works on the entry and not on the stored message, so it must run after the fields above are
    // filled in.
    EnrichPlatformChatDisplayLocked(state, entry);
    return entry;
}

// A narrower form than FeedEntry, used when the feed is asked for one collection. It leaves out
// account, source and payment fields, skips the display enrichment, and lets through only https
// addresses for images and media.
PlatformChatMessageSnapshot GuestCommentEntry(const PlatformChatMessageSnapshot& message)
{
    PlatformChatMessageSnapshot entry;
    entry.messageId = std::to_wstring(message.sequence);
    entry.authorName = Cut(message.authorName, 256);
    entry.platformName = Cut(message.platformName, 64);
    entry.text = Cut(message.text, 4096);
    entry.authorProfileImageUrl = SecureAddress(message.authorProfileImageUrl);
    entry.mediaUrl = SecureAddress(message.mediaUrl);
    entry.createdAt = message.createdAt;
    // Parts beyond the maximum are dropped without a marker; the message's full text is still
    // carried in entry.text under its own cap.
    const std::size_t partCount = std::min(message.parts.size(), kMaximumGuestCommentParts);
    entry.parts.reserve(partCount);
    for (std::size_t index = 0; index < partCount; ++index)
    {
        const PlatformChatMessagePartSnapshot& part = message.parts[index];
        PlatformChatMessagePartSnapshot& copy = entry.parts.emplace_back();
        copy.text = Cut(part.text, 4096);
        copy.imageUrl = part.isImage ? SecureAddress(part.imageUrl) : std::wstring{};
        copy.altText = Cut(part.altText, 256);
        copy.isImage = part.isImage;
    }
    entry.mediaAltText = Cut(message.mediaAltText, 256);
    return entry;
}

} // namespace

// Fills the lists first and chooses the status texts last, because the status depends on whether
// sources or history were found on the way. The early returns near the end therefore still deliver
// messages, layouts and filter choices.
PlatformChatSnapshot PlatformChatLocked(const PlatformChatState& state, std::wstring_view collectionId,
                                        bool integrationsStarted)
{
    PlatformChatSnapshot snapshot;
    snapshot.revision = state.platformChatRevision;
    snapshot.automatic = state.automaticQueue.Settings();
    snapshot.broadcastTargets = state.broadcastTargets;
    snapshot.baseTargetId = state.baseTargetId;
    snapshot.paidTargetId = state.paidTargetId;
    snapshot.memberTargetId = state.memberTargetId;
    snapshot.useBaseForPaid = state.useBaseForPaid;
    snapshot.useBaseForMember = state.useBaseForMember;
    snapshot.showMemberMessagesSeparately = state.showMemberMessagesSeparately;
    snapshot.hasBaseTarget = !state.baseTargetId.empty();
    snapshot.hasPaidTarget = !state.paidTargetId.empty();
    snapshot.hasMemberTarget = !state.memberTargetId.empty();

    // One message can be on air on several targets, so its id is added once. Sorting afterwards
    // orders the ids by value and not by target.
    for (const auto& [targetId, message] : state.onAirMessages)
    {
        auto& ids = snapshot.onAirMessageIds;
        if (CollectionMatches(collectionId, message.collectionId) &&
            std::find(ids.begin(), ids.end(), message.messageId) == ids.end())
        {
            ids.push_back(message.messageId);
        }
    }
    std::sort(snapshot.onAirMessageIds.begin(), snapshot.onAirMessageIds.end());
    snapshot.hasOnAirMessages = !snapshot.onAirMessageIds.empty();

    // Added before any label so that it stays first, and a source labelled "all" then adds no
    // second entry.
    snapshot.platformFilterChoices.emplace_back(L"All");

    // An active broadcast with no sources counts as not live here, so layouts and filter choices
    // are still drawn from history.
    const bool live = state.chatBroadcastActive && !state.platformChatSources.empty();
    if (!live)
    {
        if (collectionId.empty())
        {
            snapshot.layouts = state.historyLayouts;
        }
        else
        {
            // A collection's layouts are found through its messages, unpublished ones included.
            // Names come from historyLayouts, so a related id with no entry there is left out.
            std::unordered_set<std::wstring> related;
            for (const auto* history : {&state.chatHistory, &state.paidChatHistory})
            {
                for (const PlatformChatMessageSnapshot& message : *history)
                {
                    if (message.collectionId == collectionId)
                    {
                        related.insert(message.relatedLayoutIds.begin(), message.relatedLayoutIds.end());
                    }
                }
            }
            for (const PlatformChatLayoutSnapshot& layout : state.historyLayouts)
            {
                if (related.contains(layout.layoutId))
                {
                    snapshot.layouts.push_back(layout);
                }
            }
        }
    }

    // Tracks sources that passed the collection filter, which is not the same as snapshot.sources:
    // a source without a status message is counted but not listed.
    bool counted = false;
    bool anyConnected = false;
    for (const auto& [sourceId, runtime] : state.platformChatSources)
    {
        const PlatformChatSourceConfig& config = runtime.config;
        if (!CollectionMatches(collectionId, config.collectionId))
        {
            continue;
        }
        // Layouts already taken from history keep their entry and name; a source adds only a
        // layout id that is still absent.
        if (!config.layoutId.empty() &&
            std::none_of(snapshot.layouts.begin(), snapshot.layouts.end(),
                         [&](const PlatformChatLayoutSnapshot& layout) { return layout.layoutId == config.layoutId; }))
        {
            snapshot.layouts.push_back({config.layoutId, config.layoutName});
        }
        const std::wstring label = SourceFilterLabel(config);
        AddFilterChoice(snapshot.platformFilterChoices, label);
        if (!runtime.statusMessage.empty())
        {
            snapshot.sources.push_back({label, runtime.statusMessage, runtime.statusKey});
        }
        counted = true;
        anyConnected = anyConnected || runtime.connected;
    }
    // The id breaks ties, so layouts sharing a name keep a fixed order.
    std::sort(snapshot.layouts.begin(), snapshot.layouts.end(),
              [](const PlatformChatLayoutSnapshot& left, const PlatformChatLayoutSnapshot& right) {
                  return std::tie(left.layoutName, left.layoutId) < std::tie(right.layoutName, right.layoutId);
              });

    bool collectionHasHistory = false;
    // Shared by both walks, so a paid message is flagged when its key already appeared in the chat
    // history. The first occurrence stays unflagged.
    std::unordered_set<std::wstring> repeatKeys;
    const auto walk = [&](const std::deque<PlatformChatMessageSnapshot>& history,
                          std::vector<PlatformChatMessageSnapshot>& list) {
        for (const PlatformChatMessageSnapshot& message : history)
        {
            if (!CollectionMatches(collectionId, message.collectionId))
            {
                continue;
            }
            // Set before the publication test, so a collection holding only unpublished messages
            // still counts as having history when the status is chosen.
            collectionHasHistory = true;
            if (!message.isPublished)
            {
                continue;
            }
            PlatformChatMessageSnapshot copy = message;
            EnrichPlatformChatDisplayLocked(state, copy);
            // While live, the stored layout ids are replaced by those of the current sources
            // showing the message, each listed once. Otherwise the stored list is used as it is.
            if (live)
            {
                copy.relatedLayoutIds.clear();
                for (const auto& [sourceId, runtime] : state.platformChatSources)
                {
                    const PlatformChatSourceConfig& config = runtime.config;
                    if (CollectionMatches(collectionId, config.collectionId) && !config.layoutId.empty() &&
                        SourceShowsMessage(sourceId, config, message) &&
                        std::find(copy.relatedLayoutIds.begin(), copy.relatedLayoutIds.end(), config.layoutId) ==
                            copy.relatedLayoutIds.end())
                    {
                        copy.relatedLayoutIds.push_back(config.layoutId);
                    }
                }
            }
            // A message recorded for a layout is left out once no layout relates to it. One
            // without a layout id stays, even with an empty list.
            if (!copy.layoutId.empty() && copy.relatedLayoutIds.empty())
            {
                continue;
            }
            if (!live)
            {
                AddFilterChoice(snapshot.platformFilterChoices, copy.sourceLabel);
            }
            // An empty key means the message cannot be matched as a repeat. The flag is added with
            // OR so that flags already on the copy survive.
            if (std::wstring key = PlatformChatRepeatedMessageKey(copy);
                !key.empty() && !repeatKeys.insert(std::move(key)).second)
            {
                copy.displayFlags |= kPlatformChatDisplayRepeated;
            }
            // Member messages from both histories go into one list when shown separately, paid
            // ones too. The copy is moved here, so nothing may read it afterwards.
            if (state.showMemberMessagesSeparately && copy.isMember)
            {
                snapshot.memberMessages.push_back(std::move(copy));
            }
            else
            {
                list.push_back(std::move(copy));
            }
        }
    };
    walk(state.chatHistory, snapshot.messages);
    walk(state.paidChatHistory, snapshot.paidMessages);
    // The two walks append one after the other, so this list needs its own ordering by time and
    // then id. The other two lists keep their history order.
    std::stable_sort(snapshot.memberMessages.begin(), snapshot.memberMessages.end(),
                     [](const PlatformChatMessageSnapshot& left, const PlatformChatMessageSnapshot& right) {
                         return std::tie(left.createdAt, left.messageId) < std::tie(right.createdAt, right.messageId);
                     });

    snapshot.connected = state.chatBroadcastActive && anyConnected;
    // Stopped integrations take precedence over every other status, even when sources or history
    // exist.
    if (!integrationsStarted)
    {
        SetStatus(snapshot.statusText, snapshot.statusKey, kStoppedStatus);
        SetStatus(snapshot.connectionText, snapshot.connectionKey, kStoppedConnection);
        SetStatus(snapshot.detailText, snapshot.detailKey, kStoppedDetail);
        return snapshot;
    }
    if (!counted && !collectionHasHistory)
    {
        SetStatus(snapshot.statusText, snapshot.statusKey, kNoSourceStatus);
        SetStatus(snapshot.connectionText, snapshot.connectionKey, kNoSourceConnection);
        SetStatus(snapshot.detailText, snapshot.detailKey, kNoSourceDetail);
        return snapshot;
    }
    SetStatus(snapshot.statusText, snapshot.statusKey,
              !state.chatBroadcastActive ? kHistoryStatus
              : snapshot.connected       ? kConnectedStatus
                                         : kWaitingStatus);
    // A paused queue replaces the main status even while connected; the connection text below
    // still reports the real connection state.
    if (!state.automaticQueue.PausedKey().empty())
    {
        snapshot.statusText = kAutomaticPausedText;
        snapshot.statusKey = state.automaticQueue.PausedKey();
    }
    SetStatus(snapshot.connectionText, snapshot.connectionKey,
              snapshot.connected ? kConnectedConnection : kWaitingConnection);
    if (snapshot.sources.empty())
    {
        SetStatus(snapshot.detailText, snapshot.detailKey, kStartingDetail);
    }
    else
    {
        // Joins the sources into one line, such as "A: ready  B: waiting". The detail key stays
        // unset because this text is composed and matches no single constant.
        for (const PlatformChatSourceStatusSnapshot& source : snapshot.sources)
        {
            if (!snapshot.detailText.empty())
            {
                snapshot.detailText += L"  ";
            }
            snapshot.detailText += source.label + L": " + source.statusText;
        }
    }
    return snapshot;
}

// Gathers matching messages from both histories, orders them by sequence and returns the last
// ones, oldest first. The collection id both narrows the messages and selects the entry form. The
// output is cleared even when no broadcast is active.
void BuildLiveChatFeedLocked(const PlatformChatState& state, const PlatformChatFeedFilter& filter,
                             std::uint32_t maximumMessages, std::vector<PlatformChatMessageSnapshot>& output,
                             std::wstring_view collectionId)
{
    output.clear();
    if (!state.chatBroadcastActive)
    {
        return;
    }
    // A request for 0 messages is raised to 1, and one above the maximum is lowered to it.
    const std::size_t limit = maximumMessages == 0 ? 1 : std::min(maximumMessages, kMaximumLiveChatFeedMessages);
    // Without any of these three filters no current source is needed, so messages whose source has
    // since gone still appear.
    const bool narrowedBySource = !collectionId.empty() || !filter.layoutId.empty() || !filter.broadcastId.empty();

    // Points into the histories to avoid copying messages that the limit will discard. The
    // pointers hold only while the histories stay unchanged, which the caller's lock ensures.
    std::vector<const PlatformChatMessageSnapshot*> candidates;
    std::unordered_set<std::wstring> repeatKeys;
    for (const auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        for (const PlatformChatMessageSnapshot& message : *history)
        {
            if (!message.isPublished)
            {
                continue;
            }
            // Recorded before any other test: a message rejected below still makes its
            // repeats count as repeats.
            if (std::wstring key = PlatformChatRepeatedMessageKey(message); !key.empty())
            {
                if (!repeatKeys.insert(std::move(key)).second && filter.uniqueOnly)
                {
                    continue;
                }
            }
            if (!collectionId.empty() && message.collectionId != collectionId)
            {
                continue;
            }
            if (!PlatformChatMatchesContentFilter(message, filter))
            {
                continue;
            }
            // One single source must meet all the conditions; two sources each meeting half do not
            // count. The filter's broadcastId is compared with the output profile id, while the
            // source's broadcastId is compared with the message.
            if (narrowedBySource &&
                std::none_of(state.platformChatSources.begin(), state.platformChatSources.end(), [&](const auto& entry) {
                    const PlatformChatSourceConfig& config = entry.second.config;
                    return (collectionId.empty() || config.collectionId == collectionId) &&
                           (filter.layoutId.empty() || config.layoutId == filter.layoutId) &&
                           (filter.broadcastId.empty() || config.outputProfileId == filter.broadcastId) &&
                           config.kind == message.providerKind &&
                           config.providerAccountId == message.providerAccountId &&
                           config.broadcastId == message.broadcastId;
                }))
            {
                continue;
            }
            candidates.push_back(&message);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto* left, const auto* right) { return left->sequence < right->sequence; });
    // With 120 candidates and a limit of 50, 70 are skipped and indexes 70 to 119 are returned,
    // the highest sequence numbers.
    const std::size_t skipped = candidates.size() > limit ? candidates.size() - limit : 0;
    output.reserve(candidates.size() - skipped);
    for (std::size_t index = skipped; index < candidates.size(); ++index)
    {
        output.push_back(collectionId.empty() ? FeedEntry(state, *candidates[index])
                                              : GuestCommentEntry(*candidates[index]));
    }
}

// Applies only tests that need the message and the filter, with no access to the state. An empty
// platform name or search text places no restriction.
bool PlatformChatMatchesContentFilter(const PlatformChatMessageSnapshot& message, const PlatformChatFeedFilter& filter)
{
    // Unpaid replies are rejected whatever the filter says; a paid reply goes on to the paid test
    // below.
    if (!message.isPaid && message.isReply)
    {
        return false;
    }
    if (message.isPaid ? !filter.showPaidMessages : !filter.showFreeMessages)
    {
        return false;
    }
    if (filter.unshownOnly && message.isShownOnAir)
    {
        return false;
    }
    // Compares the whole name without regard to case, so part of a name does not match.
    if (!filter.platformName.empty() && Lowered(message.platformName) != Lowered(filter.platformName))
    {
        return false;
    }
    if (filter.searchText.empty())
    {
        return true;
    }
    // The fields are joined with spaces and searched as one text, so a phrase can span them: "ann
    // hel" finds author "Ann" with text "hello". The search text is one phrase, not separate
    // words.
    const std::wstring haystack = Lowered(message.authorName + L" " + message.text + L" " + message.mediaAltText);
    return haystack.find(Lowered(filter.searchText)) != std::wstring::npos;
}

} // namespace Orvex::Native::Integrations
