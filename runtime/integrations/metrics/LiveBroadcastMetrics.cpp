/*
 * Reads the channel answers of the streaming platforms: the live state and counts for Twitch and
 * Kick, and the channel picture for YouTube as well. Both parsers take a body already received,
 * find the element of the wanted channel by its id and then read its members through helpers that
 * turn missing or mistyped data into null or empty text. They keep no state between calls.
 */
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <string>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;

constexpr std::size_t kMaximumImageUrlLength = 4096;

// Passes null through, so nested lookups can be chained without a check at each level.
const JsonValue* Member(const JsonValue* object, std::string_view name)
{
    return object != nullptr ? object->FindInsensitive(name) : nullptr;
}

// A string id, or an integer written in decimal.
std::wstring IdOf(const JsonValue& element, std::string_view name)
{
    const JsonValue* value = Member(&element, name);
    if (value == nullptr)
    {
        return {};
    }
    // Numbers become text so that both forms compare alike: 123 and "123" each match the channel
    // id "123". A value of another type leaves the text empty.
    std::string utf8;
    if (const std::string* text = value->String())
    {
        utf8 = *text;
    }
    else if (const std::int64_t* integer = value->Integer())
    {
        utf8 = std::to_string(*integer);
    }
    std::wstring id;
    if (!Core::Text::TryUtf8ToWide(utf8, id))
    {
        id.clear();
    }
    return id;
}

// The first element of the array member `arrayName` whose id member equals `channelId`.
const JsonValue* FindChannel(const JsonValue& root, std::string_view arrayName, std::string_view idName,
                             std::wstring_view channelId, bool& arrayFound, bool& arrayEmpty)
{
    const JsonValue::Array* array = Core::Security::JsonArrayValue(Member(&root, arrayName));
    // The two flags let the caller tell a missing array, an empty one and one without the channel
    // apart, although all three return null.
    arrayFound = array != nullptr;
    arrayEmpty = array != nullptr && array->empty();
    if (array == nullptr)
    {
        return nullptr;
    }
    for (const JsonValue& element : *array)
    {
        if (IdOf(element, idName) == channelId)
        {
            return &element;
        }
    }
    return nullptr;
}

// A missing member, a value that is not a string and text that cannot be converted all give an
// empty result.
std::wstring StringMember(const JsonValue* object, std::string_view name)
{
    const JsonValue* value = Member(object, name);
    const std::string* text = value != nullptr ? value->String() : nullptr;
    std::wstring wide;
    if (text == nullptr || !Core::Text::TryUtf8ToWide(*text, wide))
    {
        wide.clear();
    }
    return wide;
}

} // namespace

// True means the answer was understood, even when the channel is offline; false means it was not
// usable. The output is reset first and filled only after the last check, so a false leaves it at
// its defaults.
bool ParseChannelLiveStatistics(PlatformChatProviderKind platform, std::wstring_view channelId, std::string_view body,
                                ChannelLiveStatistics& out)
{
    out = {};
    const bool twitch = platform == PlatformChatProviderKind::Twitch;
    if (!twitch && platform != PlatformChatProviderKind::Kick)
    {
        return false;
    }
    JsonValue root;
    std::wstring error;
    if (!Core::Security::ParseJson(body, root, error, kChatJsonParseLimitBytes))
    {
        return false;
    }
    bool arrayFound = false;
    bool arrayEmpty = false;
    const JsonValue* channel =
        FindChannel(root, "data", twitch ? "user_id" : "broadcaster_user_id", channelId, arrayFound, arrayEmpty);
    if (!arrayFound)
    {
        return false;
    }
    // For Twitch an empty "data" array gives true with live still false, while a list holding only
    // other channels gives false. For Kick both give false.
    if (channel == nullptr)
    {
        // An offline Twitch channel has no stream; Kick always lists the channel.
        return twitch && arrayEmpty;
    }
    if (twitch)
    {
        const JsonValue* type = Member(channel, "type");
        if (type == nullptr || type->String() == nullptr || *type->String() != "live")
        {
            return false;
        }
        out.live = true;
        out.viewerCount = Core::Security::ReadYouTubeCount(channel, "viewer_count");
        return true;
    }
    const JsonValue* stream = Member(channel, "stream");
    const JsonValue* isLive = Member(stream, "is_live");
    // All of this is checked before anything is written, so a missing or mistyped "is_live" is not
    // mistaken for offline.
    if (stream == nullptr || stream->ObjectValue() == nullptr || isLive == nullptr || isLive->Boolean() == nullptr)
    {
        return false;
    }
    out.live = *isLive->Boolean();
    // The subscriber count is read for an offline channel too, whereas viewers are read only while
    // it is live.
    out.subscriberCount = Core::Security::ReadYouTubeCount(channel, "active_subscribers_count");
    if (out.live)
    {
        out.viewerCount = Core::Security::ReadYouTubeCount(stream, "viewer_count");
    }
    return true;
}

std::wstring ParseBroadcastChannelImage(PlatformChatProviderKind platform, std::wstring_view channelId,
                                        std::string_view body)
{
    JsonValue root;
    std::wstring error;
    if (!Core::Security::ParseJson(body, root, error, kChatJsonParseLimitBytes))
    {
        return {};
    }
    const bool youTube = platform == PlatformChatProviderKind::YouTube;
    bool arrayFound = false;
    bool arrayEmpty = false;
    // Kick names the id "user_id" here but "broadcaster_user_id" in the statistics answer, so the
    // two parsers cannot share one member name.
    const JsonValue* channel =
        FindChannel(root, youTube ? "items" : "data", platform == PlatformChatProviderKind::Kick ? "user_id" : "id",
                    channelId, arrayFound, arrayEmpty);
    if (channel == nullptr)
    {
        return {};
    }
    std::wstring url;
    switch (platform)
    {
    case PlatformChatProviderKind::YouTube:
    {
        const JsonValue* thumbnails = Member(Member(channel, "snippet"), "thumbnails");
        // The first size with a usable address wins, so a larger picture serves only when the
        // smaller ones are missing.
        for (const std::string_view size : {"default", "medium", "high"})
        {
            url = StringMember(Member(thumbnails, size), "url");
            if (!url.empty())
            {
                break;
            }
        }
        break;
    }
    case PlatformChatProviderKind::Twitch:
        url = StringMember(channel, "profile_image_url");
        break;
    case PlatformChatProviderKind::Kick:
        url = StringMember(channel, "profile_picture");
        break;
    default:
        break;
    }
    if (url.size() < 8 || url.size() > kMaximumImageUrlLength || !url.starts_with(L"https://"))
    {
        return {};
    }
    return url;
}

} // namespace Orvex::Native::Integrations
