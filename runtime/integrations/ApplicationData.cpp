/*
 * Turns the chat state into a table of text cells for one data source. BuildApplicationData picks
 * the dataset, lays down the common columns followed by the dataset's own, and has StatisticsRows
 * or MessageRows fill the rows; after that it settles the status and cuts the table to the chosen
 * columns. Cells are matched to columns by position alone, so the column arrays and the row
 * initializers must change together. Nothing here modifies the chat state, and the row builders
 * also raise the snapshot's update time as they go.
 */
#include "runtime/integrations/ApplicationData.h"

#include "runtime/integrations/IntegrationsStoreText.h"
#include "runtime/integrations/chat/PlatformChatEnrichment.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include "foundation/security/EncodingHelpers.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <unordered_set>

namespace Orvex::Native::Integrations
{
namespace
{

// Unscoped so that the values convert straight to the plain integers stored in the table's list of
// column kinds. All cells are text; the kind tells how a cell is to be read.
enum ColumnKind : std::int32_t
{
    Text = 0,
    Number = 1,
    Boolean = 2,
    Time = 3,
    Image = 4,
    Parts = 5,
};

struct Column
{
    std::wstring_view name;
    std::int32_t kind;
};

// Start of every row in both datasets. The first column must stay the record's identifier, because
// the first cell of each row becomes its row key.
constexpr std::array<Column, 11> kCommonColumns{{
    {L"record.id", Text},
    {L"platform.id", Number},
    {L"platform.name", Text},
    {L"account.id", Text},
    {L"account.name", Text},
    {L"broadcast.id", Text},
    {L"broadcast.title", Text},
    {L"collection.id", Text},
    {L"data.status", Text},
    {L"data.updatedAt", Time},
    {L"platform.icon", Image},
}};

// A statistics row has 11 + 14 = 25 cells. The value columns come first and the matching ".status"
// columns later, so an empty value can be explained by its status.
constexpr std::array<Column, 14> kStatisticsColumns{{
    {L"statistics.concurrentViewers", Number},
    {L"statistics.totalViews", Number},
    {L"statistics.likes", Number},
    {L"statistics.dislikes", Number},
    {L"broadcast.isLive", Boolean},
    {L"channel.name", Text},
    {L"channel.image", Image},
    {L"statistics.subscribers", Number},
    {L"statistics.concurrentViewers.status", Text},
    {L"statistics.totalViews.status", Text},
    {L"statistics.likes.status", Text},
    {L"statistics.dislikes.status", Text},
    {L"statistics.subscribers.status", Text},
    {L"broadcast.liveIndicator", Text},
}};

// A message row has 11 + 41 = 52 cells, in this order. The Chat and Events datasets share these
// columns and differ only in which records pass.
constexpr std::array<Column, 41> kMessageColumns{{
    {L"record.sequence", Number},
    {L"record.createdAt", Time},
    {L"record.receivedAt", Time},
    {L"record.type", Text},
    {L"record.isHistorical", Boolean},
    {L"author.id", Text},
    {L"author.name", Text},
    {L"author.avatar", Image},
    {L"author.isMember", Boolean},
    {L"author.isModerator", Boolean},
    {L"author.isOwner", Boolean},
    {L"author.isAnonymous", Boolean},
    {L"message.id", Text},
    {L"message.text", Text},
    {L"message.isPaid", Boolean},
    {L"message.hasMention", Boolean},
    {L"message.isReply", Boolean},
    {L"message.isSelectedForBroadcast", Boolean},
    {L"payment.amountMicros", Number},
    {L"payment.currency", Text},
    {L"payment.formatted", Text},
    {L"payment.unit", Text},
    {L"payment.units", Number},
    {L"membership.level", Text},
    {L"membership.months", Number},
    {L"membership.isUpgrade", Boolean},
    {L"gift.name", Text},
    {L"gift.count", Number},
    {L"gift.asset", Image},
    {L"gift.altText", Text},
    {L"gift.groupId", Text},
    {L"gift.relatedEventId", Text},
    {L"gift.comboCount", Number},
    {L"sticker.id", Text},
    {L"sticker.altText", Text},
    {L"channel.name", Text},
    {L"channel.image", Image},
    {L"message.parts", Parts},
    {L"gift.durationNanoseconds", Number},
    {L"author.avatarUrl", Text},
    {L"gift.assetUrl", Text},
}};

// The limit itself still counts as fresh: figures updated at 1000 are available at 1060 and stale
// from 1061.
constexpr std::uint64_t kStaleAfterSeconds = 60;

std::wstring Flag(bool value)
{
    return value ? L"true" : L"false";
}

// An absent value gives an empty cell while a known zero gives "0", so the two stay
// distinguishable.
template <typename Number> std::wstring Count(const std::optional<Number>& value)
{
    return value ? std::to_wstring(*value) : std::wstring();
}

// Zero stands for a time that was never set and becomes an empty cell, not the start of 1970.
std::wstring Seconds(std::uint64_t seconds)
{
    return seconds == 0 ? std::wstring() : std::to_wstring(seconds);
}

// Calling an empty std::function would throw, and the lookup is optional, so without one the icon
// cell stays empty.
std::wstring Icon(const std::function<std::wstring(const std::wstring&)>& platformIcon, const std::wstring& name)
{
    return platformIcon ? platformIcon(name) : std::wstring();
}

// ---- Statistics ----------------------------------------------------------------------

bool IsStatisticsPlatform(PlatformChatProviderKind kind)
{
    return kind == PlatformChatProviderKind::YouTube || kind == PlatformChatProviderKind::Twitch ||
           kind == PlatformChatProviderKind::Kick;
}

std::vector<std::vector<std::wstring>> StatisticsRows(const PlatformChatState& chat,
                                                      const ApplicationDataConfig& config,
                                                      const std::function<std::wstring(const std::wstring&)>& icon,
                                                      std::uint64_t now, std::uint64_t& updatedAt)
{
    std::vector<std::vector<std::wstring>> rows;
    std::set<std::wstring> seen;
    for (const LiveBroadcastMetrics& record : chat.liveMetrics)
    {
        const auto platform = static_cast<std::uint32_t>(record.kind);
        // Ended broadcasts are left out of a general listing but kept when the configuration names
        // one broadcast, so its final figures can still be shown.
        if ((config.broadcastId.empty() && record.ended) || !IsStatisticsPlatform(record.kind) ||
            !ApplicationContextMatches(config, platform, record.providerAccountId, record.collectionId) ||
            (!config.broadcastId.empty() && record.broadcastId != config.broadcastId))
        {
            continue;
        }
        const std::wstring id = std::to_wstring(platform) + L":" + record.providerAccountId + L":" + record.broadcastId;
        // The identifier joins platform, account and broadcast, for example "1:acct:b9". When
        // metrics repeat one, the first record wins and later ones are dropped, which keeps row
        // keys unique.
        if (!seen.insert(id).second)
        {
            continue;
        }
        const bool everUpdated = record.updatedUnixSeconds != 0;
        // The first match decides: an ended broadcast reads "ended" however old its figures are,
        // and one never updated reads "waiting" rather than "stale".
        const std::wstring status = record.ended   ? L"ended"
                                    : !everUpdated ? L"waiting"
                                    : static_cast<std::uint64_t>(record.updatedUnixSeconds) + kStaleAfterSeconds < now
                                        ? L"stale"
                                        : L"available";
        // Checks run from the most lasting reason to the most passing one: the platform does not
        // offer the figure, the configuration excludes it, it is present and takes the row's
        // status, or it is missing. A missing figure is "unavailable" once any update has arrived
        // and "waiting" before that. For example, total views on a Twitch record are
        // "unsupported", and subscribers on a Kick record are "accessRequired" until owner-only
        // statistics are included.
        const auto valueStatus = [&](bool offered, bool present, bool ownerOnly) -> std::wstring
        {
            if (!offered)
            {
                return L"unsupported";
            }
            if (ownerOnly && !config.includeOwnerOnlyStatistics)
            {
                return L"accessRequired";
            }
            return present ? status : everUpdated ? L"unavailable" : L"waiting";
        };
        const bool youTube = record.kind == PlatformChatProviderKind::YouTube;
        const bool kick = record.kind == PlatformChatProviderKind::Kick;
        const std::wstring name = ApplicationPlatformName(platform);
        // Cells follow the common columns and then the statistics columns. Dislikes and
        // subscribers are blanked here as well as marked by their status, so the numbers do not
        // leave when owner-only statistics are off. The live cell has three outcomes: the reported
        // flag, "false" for an ended broadcast without one, and empty when neither is known.
        std::vector<std::wstring> row{
            id,
            std::to_wstring(platform),
            name,
            record.providerAccountId,
            record.providerAccountHandle,
            record.broadcastId,
            record.title,
            record.collectionId,
            status,
            Seconds(static_cast<std::uint64_t>(std::max<std::int64_t>(record.updatedUnixSeconds, 0))),
            Icon(icon, name),
            Count(record.concurrentViewers),
            Count(record.views),
            Count(record.likes),
            config.includeOwnerOnlyStatistics ? Count(record.dislikes) : L"",
            record.live    ? Flag(*record.live)
            : record.ended ? L"false"
                           : L"",
            record.providerAccountHandle,
            !record.channelImagePath.empty() ? record.channelImagePath : record.channelImageUrl,
            config.includeOwnerOnlyStatistics ? Count(record.subscribers) : L"",
            valueStatus(true, record.concurrentViewers.has_value(), false),
            valueStatus(youTube, record.views.has_value(), false),
            valueStatus(youTube, record.likes.has_value(), false),
            valueStatus(youTube, record.dislikes.has_value(), true),
            valueStatus(kick, record.subscribers.has_value(), true),
            !record.ended && record.live.value_or(false) ? L"\u25CF LIVE" : L"",
        };
        // Keeps the newest time over all accepted records, including those whose rows the limit
        // cuts later. The signed time is raised to at least 0 first, since a negative one would
        // turn into a huge unsigned value.
        updatedAt =
            std::max(updatedAt, static_cast<std::uint64_t>(std::max<std::int64_t>(record.updatedUnixSeconds, 0)));
        rows.push_back(std::move(row));
    }
    // Ordered by identifier as text, so rows keep their places between builds even if the metrics
    // arrive in another order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    return rows;
}

// ---- Messages ------------------------------------------------------------------------

bool IsEventType(const PlatformChatMessageSnapshot& message)
{
    // A record of the Text kind is still an event when it carries an event type other than the
    // three names for ordinary messages; an empty type counts as ordinary.
    return message.kind != PlatformChatMessageKind::Text ||
           (!message.eventType.empty() && message.eventType != L"textMessageEvent" &&
            message.eventType != L"chat.message" && message.eventType != L"chat.message.sent");
}

bool IsPaidRecord(const PlatformChatMessageSnapshot& message)
{
    // Judged by kind or by the presence of an amount, even an amount of zero. The record's own
    // isPaid flag is not consulted.
    return message.kind == PlatformChatMessageKind::SuperChat ||
           message.kind == PlatformChatMessageKind::SuperSticker || message.kind == PlatformChatMessageKind::Paid ||
           message.paymentAmountMicros.has_value() || message.paymentUnits.has_value();
}

std::wstring RecordType(const PlatformChatMessageSnapshot& message)
{
    // The platform's own event name wins over the kind, so the fixed names below appear only for
    // records that came without one.
    if (!message.eventType.empty())
    {
        return message.eventType;
    }
    switch (message.kind)
    {
    case PlatformChatMessageKind::SuperChat:
        return L"superChat";
    case PlatformChatMessageKind::SuperSticker:
        return L"superSticker";
    case PlatformChatMessageKind::Membership:
        return L"membership";
    case PlatformChatMessageKind::Gift:
        return L"gift";
    case PlatformChatMessageKind::Paid:
        return L"paid";
    default:
        return L"chat.message";
    }
}

std::wstring Role(const PlatformChatMessageSnapshot& message, std::uint32_t bit, bool value)
{
    // An empty cell means the role is not known for this author, which differs from a known
    // "false".
    return (message.authorRolesKnown & bit) != 0 ? Flag(value) : L"";
}

std::wstring PartsText(const PlatformChatMessageSnapshot& message)
{
    // Writes a JSON array with one object per part, in message order; a message without parts
    // gives "[]". It is assembled as UTF-8 and widened once at the end, and JsonQuoted supplies
    // the quotes around each value.
    std::string json = "[";
    for (std::size_t index = 0; index < message.parts.size(); ++index)
    {
        const PlatformChatMessagePartSnapshot& part = message.parts[index];
        if (index > 0)
        {
            json += ',';
        }
        json += "{\"text\":" + JsonQuoted(part.text) + ",\"image\":" + JsonQuoted(part.imagePath) +
                ",\"url\":" + JsonQuoted(part.imageUrl) + ",\"alt\":" + JsonQuoted(part.altText) +
                ",\"isImage\":" + (part.isImage ? "true" : "false") + "}";
    }
    json += ']';
    return Core::Security::Utf8ToWide(json);
}

std::unordered_set<std::wstring> SelectedForBroadcast(const PlatformChatState& chat)
{
    // A message on air on several targets appears once, because only its identifier is kept.
    std::unordered_set<std::wstring> selected;
    for (const auto& [target, message] : chat.onAirMessages)
    {
        selected.insert(message.messageId);
    }
    return selected;
}

bool Passes(const PlatformChatMessageSnapshot& message, const ApplicationDataConfig& config,
            const std::unordered_set<std::wstring>& selected)
{
    if (!ApplicationContextMatches(config, static_cast<std::uint32_t>(message.providerKind), message.providerAccountId,
                                   message.collectionId))
    {
        return false;
    }
    if (!config.broadcastId.empty() && message.broadcastId != config.broadcastId)
    {
        return false;
    }
    // The Events dataset demands an event, but the Chat dataset does not refuse one: there, events
    // are left out only by message filter 1.
    const bool event = IsEventType(message);
    const bool events = config.dataset == static_cast<std::uint32_t>(ApplicationDataDataset::Events);
    if (events && !event)
    {
        return false;
    }
    if (!config.includeConversations)
    {
        // Without conversations, unpaid replies and unpublished records are dropped, except events
        // in the Events dataset that are not pending display. An unpublished membership record,
        // for example, is listed under Events with its text withheld by MessageRow, but is missing
        // under Chat.
        const bool keptEvent = events && event && !message.isPendingDisplay;
        if (((message.isReply && !message.isPaid) || !message.isPublished) && !keptEvent)
        {
            return false;
        }
    }
    // Numbers outside 1 to 4 mean no filter. Filter 1 combined with the Events dataset lets
    // nothing through, since that dataset has already required an event.
    switch (config.messageFilter)
    {
    case 1:
        return !event;
    case 2:
        return IsPaidRecord(message);
    case 3:
        return message.isMember || message.kind == PlatformChatMessageKind::Membership;
    case 4:
        return selected.contains(message.messageId);
    default:
        return true;
    }
}

std::vector<std::wstring> MessageRow(const PlatformChatState& chat, PlatformChatMessageSnapshot message,
                                     const ApplicationDataConfig& config,
                                     const std::unordered_set<std::wstring>& selected,
                                     const std::function<std::wstring(const std::wstring&)>& icon)
{
    // The message was taken by value, so whatever this fills in belongs to this row alone and the
    // stored history stays as it was. It must run before the cells below are read.
    EnrichPlatformChatDisplayLocked(chat, message);
    // Blanks the text and empties the parts of an unpublished record, while the rest of the row
    // stays filled. Both cells have to follow this flag, because the parts carry the same content
    // as the text.
    const bool withheld = !config.includeConversations && !message.isPublished;
    const auto platform = static_cast<std::uint32_t>(message.providerKind);
    // One stored text serves both the gift and the sticker column.
    const std::wstring& altText = message.mediaAltText;
    // The cells must match the common columns and then the message columns one for one. The first
    // cell is the record's own identifier, which is also the row key, while "message.id" further
    // down holds the platform's. A collection set in the configuration takes precedence over the
    // message's.
    return {
        message.messageId,
        std::to_wstring(platform),
        message.platformName,
        message.providerAccountId,
        message.channelName,
        message.broadcastId,
        message.broadcastTitle,
        !config.collectionId.empty() ? config.collectionId : message.collectionId,
        L"available",
        Seconds(message.receivedAt),
        Icon(icon, message.platformName),
        std::to_wstring(message.sequence),
        Seconds(message.createdAt),
        Seconds(message.receivedAt),
        RecordType(message),
        L"false",
        message.authorId,
        message.authorName,
        message.authorProfileImagePath,
        Role(message, kPlatformChatRoleMember, message.isMember),
        Role(message, kPlatformChatRoleModerator, message.isModerator),
        Role(message, kPlatformChatRoleOwner, message.isOwner),
        Flag(message.isAnonymousAuthor),
        message.platformMessageId,
        withheld ? L"" : message.text,
        Flag(IsPaidRecord(message)),
        Flag(PlatformChatHasMention(message.text)),
        Flag(message.isReply),
        Flag(selected.contains(message.messageId)),
        Count(message.paymentAmountMicros),
        message.paymentCurrency,
        message.paymentLabel,
        message.paymentUnit,
        Count(message.paymentUnits),
        message.membershipLevel,
        Count(message.membershipMonths),
        Flag(message.isMembershipUpgrade),
        message.giftName,
        Count(message.giftCount),
        message.mediaPath,
        altText,
        message.giftGroupId,
        message.giftRelatedEventId,
        Count(message.giftComboCount),
        message.stickerId,
        altText,
        message.channelName,
        message.channelImagePath,
        withheld ? L"[]" : PartsText(message),
        Count(message.giftDurationNanoseconds),
        message.authorProfileImageUrl,
        message.mediaUrl,
    };
}

std::vector<std::vector<std::wstring>> MessageRows(const PlatformChatState& chat, const ApplicationDataConfig& config,
                                                   const std::function<std::wstring(const std::wstring&)>& icon,
                                                   std::uint64_t& updatedAt)
{
    const std::unordered_set<std::wstring> selected = SelectedForBroadcast(chat);
    std::vector<std::vector<std::wstring>> rows;
    // Both histories are walked from the back and merged by sequence, newest first, which relies
    // on each being stored in ascending order. With chat records 1, 2, 5 and paid records 3, 4 the
    // rows come out as 5, 4, 3, 2, 1.
    auto messages = chat.chatHistory.rbegin();
    auto events = chat.paidChatHistory.rbegin();
    // Only accepted records count toward the limit, so older ones are searched until enough pass.
    // A limit of 0 gives no rows.
    while ((messages != chat.chatHistory.rend() || events != chat.paidChatHistory.rend()) &&
           rows.size() < config.rowLimit)
    {
        // The end checks come before the comparison so that an exhausted history is never
        // dereferenced. On equal sequences the chat record goes first.
        const bool takeMessage = events == chat.paidChatHistory.rend() ||
                                 (messages != chat.chatHistory.rend() && messages->sequence >= events->sequence);
        // The reference points into the history itself, so it stays valid after the iterator has
        // moved on.
        const PlatformChatMessageSnapshot& candidate = takeMessage ? *messages++ : *events++;
        if (Passes(candidate, config, selected))
        {
            updatedAt = std::max(updatedAt, candidate.receivedAt);
            rows.push_back(MessageRow(chat, candidate, config, selected, icon));
        }
    }
    return rows;
}

} // namespace

std::wstring ApplicationPlatformName(std::uint32_t platform)
{
    static constexpr std::array<std::wstring_view, 9> kNames{
        L"YouTube", L"Twitch", L"Restream", L"Kick", L"Facebook", L"Vimeo", L"LinkedIn", L"X", L"Instagram"};
    // Numbers start at 1, hence the shift by one: 4 reads index 3, "Kick". Both 0 and 10 give an
    // empty name.
    return platform >= 1 && platform <= kNames.size() ? std::wstring(kNames[platform - 1]) : std::wstring();
}

DataSourceSnapshot BuildApplicationData(const PlatformChatState& chat, const DataSourceDefinition& definition,
                                        const std::function<std::wstring(const std::wstring&)>& platformIcon,
                                        std::uint64_t now)
{
    DataSourceSnapshot snapshot;
    snapshot.definition = definition;
    // Must happen before rows are built, because the context match and the collection cell read
    // the collection from the configuration.
    snapshot.definition.applicationData.collectionId = definition.collectionId;
    snapshot.state = DataSourceState::Refreshed;
    snapshot.statusKey = L"applicationData.waiting";
    // Refers to the snapshot's adjusted copy, not the caller's definition, whose collection inside
    // the configuration may differ.
    const ApplicationDataConfig& config = snapshot.definition.applicationData;
    const bool statistics = config.dataset == static_cast<std::uint32_t>(ApplicationDataDataset::Statistics);

    DataTable& table = snapshot.table;
    // Names and kinds are appended in step, so one index addresses both lists.
    const auto addColumns = [&](const auto& columns)
    {
        for (const Column& column : columns)
        {
            table.columns.emplace_back(column.name);
            table.columnKinds.push_back(column.kind);
        }
    };
    addColumns(kCommonColumns);
    if (statistics)
    {
        addColumns(kStatisticsColumns);
        table.rows = StatisticsRows(chat, config, platformIcon, now, snapshot.updatedAt);
    }
    else
    {
        addColumns(kMessageColumns);
        table.rows = MessageRows(chat, config, platformIcon, snapshot.updatedAt);
    }
    // Matters for statistics, which are built without a limit: after sorting, the rows with the
    // lowest identifiers stay. Message rows already stopped at the limit.
    if (table.rows.size() > config.rowLimit)
    {
        table.rows.resize(config.rowLimit);
    }
    if (!table.rows.empty())
    {
        // Keys are taken while the identifier is still the first cell; the column choice further
        // down may remove that column, and the keys survive it.
        for (const std::vector<std::wstring>& row : table.rows)
        {
            table.rowKeys.push_back(row.front());
        }
        snapshot.selectedRow = 0;
        snapshot.statusKey = L"applicationData.connected";
    }

    // Vimeo is refused for every dataset. Statistics are also refused for 3 and for anything above
    // 4, which leaves 1, 2 and 4 (YouTube, Twitch and Kick) as well as 0. Only the state and
    // status change here; rows already built stay in the table.
    if (config.platform == static_cast<std::uint32_t>(PlatformChatProviderKind::Vimeo) ||
        (statistics && (config.platform == 3 || config.platform > 4)))
    {
        snapshot.state = DataSourceState::Unavailable;
        snapshot.statusKey = L"applicationData.unsupported";
    }
    // Runs after the status has been chosen from the rows, so a matching source's problem replaces
    // "connected" or "waiting". Sources outside the configured context or broadcast have no say.
    for (const auto& [id, source] : chat.platformChatSources)
    {
        if (!ApplicationContextMatches(config, static_cast<std::uint32_t>(source.config.kind),
                                       source.config.providerAccountId, source.config.collectionId) ||
            (!config.broadcastId.empty() && source.config.broadcastId != config.broadcastId))
        {
            continue;
        }
        // An expired sign-in makes the whole snapshot unavailable, even when rows from earlier
        // messages are present.
        if (source.authenticationExpired)
        {
            snapshot.state = DataSourceState::Unavailable;
            snapshot.statusKey = L"applicationData.accessRequired";
        }
        else if (config.dataset == static_cast<std::uint32_t>(ApplicationDataDataset::Events) &&
                 !source.unavailableEvents.empty())
        {
            // Only the status key changes; the state is left alone, since the events that can be
            // received are still listed.
            snapshot.statusKey = L"applicationData.partialAccess";
        }
    }

    if (definition.selectColumns)
    {
        DataTable kept;
        std::vector<std::size_t> indices;
        // Walks the table's columns rather than the selection, so the kept columns stay in table
        // order whatever order they were chosen in, and selected names the dataset lacks are
        // ignored. Choosing "message.text" and then "record.id" still puts "record.id" first.
        for (std::size_t index = 0; index < table.columns.size(); ++index)
        {
            if (std::find(definition.selectedColumns.begin(), definition.selectedColumns.end(), table.columns[index]) !=
                definition.selectedColumns.end())
            {
                indices.push_back(index);
                kept.columns.push_back(table.columns[index]);
                kept.columnKinds.push_back(table.columnKinds[index]);
            }
        }
        // When no chosen name matches, the result has no columns, rows or keys, rather than rows
        // without cells.
        if (!indices.empty())
        {
            for (const std::vector<std::wstring>& row : table.rows)
            {
                std::vector<std::wstring> cells;
                for (const std::size_t index : indices)
                {
                    // A row shorter than the column list yields an empty cell instead of a read
                    // past its end.
                    cells.push_back(index < row.size() ? row[index] : std::wstring());
                }
                kept.rows.push_back(std::move(cells));
            }
            kept.rowKeys = table.rowKeys;
        }
        // `table` is a reference into the snapshot, so this replaces the table that is returned.
        table = std::move(kept);
    }
    return snapshot;
}

} // namespace Orvex::Native::Integrations
