#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The column vocabulary of the application data that widgets show: chat messages, live
// statistics and platform events, addressed by data keys "chat.<column>",
// "stats.<column>" and "events.<column>". Constant tables; the integrations area builds
// its datasets from the same columns.
namespace Orvex::Native::Integrations
{

enum class ApplicationDataDataset : std::int32_t
{
    Chat = 1,
    Stats = 2,
    Events = 3,
};

enum class ApplicationDataValueKind : std::int32_t
{
    Text = 0,
    Number = 1,
    Boolean = 2,
    Timestamp = 3,
    Image = 4,
    Parts = 5,
};

struct ApplicationDataColumn
{
    std::wstring_view name;
    ApplicationDataValueKind kind = ApplicationDataValueKind::Text;
};

namespace Detail
{
using K = ApplicationDataValueKind;
} // namespace Detail

// Valid in every dataset.
inline constexpr std::array<ApplicationDataColumn, 11> kApplicationDataCommonColumns = {{
    {L"record.id", Detail::K::Text},
    {L"platform.id", Detail::K::Number},
    {L"platform.name", Detail::K::Text},
    {L"account.id", Detail::K::Text},
    {L"account.name", Detail::K::Text},
    {L"broadcast.id", Detail::K::Text},
    {L"broadcast.title", Detail::K::Text},
    {L"collection.id", Detail::K::Text},
    {L"data.status", Detail::K::Text},
    {L"data.updatedAt", Detail::K::Timestamp},
    {L"platform.icon", Detail::K::Image},
}};

// The statistics dataset.
inline constexpr std::array<ApplicationDataColumn, 14> kApplicationDataStatisticsColumns = {{
    {L"statistics.concurrentViewers", Detail::K::Number},
    {L"statistics.totalViews", Detail::K::Number},
    {L"statistics.likes", Detail::K::Number},
    {L"statistics.dislikes", Detail::K::Number},
    {L"broadcast.isLive", Detail::K::Boolean},
    {L"channel.name", Detail::K::Text},
    {L"channel.image", Detail::K::Image},
    {L"statistics.subscribers", Detail::K::Number},
    {L"statistics.concurrentViewers.status", Detail::K::Text},
    {L"statistics.totalViews.status", Detail::K::Text},
    {L"statistics.likes.status", Detail::K::Text},
    {L"statistics.dislikes.status", Detail::K::Text},
    {L"statistics.subscribers.status", Detail::K::Text},
    {L"broadcast.liveIndicator", Detail::K::Text},
}};

// The chat and events datasets.
inline constexpr std::array<ApplicationDataColumn, 41> kApplicationDataMessageColumns = {{
    {L"record.sequence", Detail::K::Number},
    {L"record.createdAt", Detail::K::Timestamp},
    {L"record.receivedAt", Detail::K::Timestamp},
    {L"record.type", Detail::K::Text},
    {L"record.isHistorical", Detail::K::Boolean},
    {L"author.id", Detail::K::Text},
    {L"author.name", Detail::K::Text},
    {L"author.avatar", Detail::K::Image},
    {L"author.isMember", Detail::K::Boolean},
    {L"author.isModerator", Detail::K::Boolean},
    {L"author.isOwner", Detail::K::Boolean},
    {L"author.isAnonymous", Detail::K::Boolean},
    {L"message.id", Detail::K::Text},
    {L"message.text", Detail::K::Text},
    {L"message.isPaid", Detail::K::Boolean},
    {L"message.hasMention", Detail::K::Boolean},
    {L"message.isReply", Detail::K::Boolean},
    {L"message.isSelectedForBroadcast", Detail::K::Boolean},
    {L"payment.amountMicros", Detail::K::Number},
    {L"payment.currency", Detail::K::Text},
    {L"payment.formatted", Detail::K::Text},
    {L"payment.unit", Detail::K::Text},
    {L"payment.units", Detail::K::Number},
    {L"membership.level", Detail::K::Text},
    {L"membership.months", Detail::K::Number},
    {L"membership.isUpgrade", Detail::K::Boolean},
    {L"gift.name", Detail::K::Text},
    {L"gift.count", Detail::K::Number},
    {L"gift.asset", Detail::K::Image},
    {L"gift.altText", Detail::K::Text},
    {L"gift.groupId", Detail::K::Text},
    {L"gift.relatedEventId", Detail::K::Text},
    {L"gift.comboCount", Detail::K::Number},
    {L"sticker.id", Detail::K::Text},
    {L"sticker.altText", Detail::K::Text},
    {L"channel.name", Detail::K::Text},
    {L"channel.image", Detail::K::Image},
    {L"message.parts", Detail::K::Parts},
    {L"gift.durationNanoseconds", Detail::K::Number},
    {L"author.avatarUrl", Detail::K::Text},
    {L"gift.assetUrl", Detail::K::Text},
}};

// The column of that name (exact): a common column in any dataset, else a statistics
// column for Stats and a message column for the others; null when none.
const ApplicationDataColumn* FindApplicationDataColumn(ApplicationDataDataset dataset, std::wstring_view name);

// "chat.", "stats." or "events." followed by a column of that dataset.
bool IsWidgetDataKey(std::wstring_view key);

// The column a data key names, null when it is no application data key.
const ApplicationDataColumn* ApplicationDataKeyColumn(std::wstring_view key);

} // namespace Orvex::Native::Integrations
