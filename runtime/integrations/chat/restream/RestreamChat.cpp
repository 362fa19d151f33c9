/*
 * Keeps one WebSocket per chat source open across refreshes and turns the frames waiting on it
 * into chat messages. Each refresh checks the account's scope and token, takes over the connection
 * from the work item or opens a new one, drains what has arrived and passes each frame through the
 * event reader. The connection travels back in the result, so the next refresh can go on reading
 * from it. Any failure sets a status key and a longer wait, and a lost connection is dropped from
 * the result so that the next refresh connects anew.
 */
#include "runtime/integrations/chat/restream/RestreamChat.h"

#include "foundation/json/Json.h"
#include "foundation/network/WebSocketClient.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <string>
#include <vector>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;

// Seconds added to the time of the refresh: with now at 1000, a good read asks for the next one at
// 1001, a failure at 1010.
constexpr std::uint64_t kPollSeconds = 1;
constexpr std::uint64_t kRetrySeconds = 10;

// Only the message and the key reach the result, not the status code, so the successful path uses
// this too. What tells success apart is the connected flag.
void SetStatus(PlatformChatRefreshResult& result, std::wstring_view key)
{
    const IntegrationStatus status = MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, key);
    result.statusMessage = status.message;
    result.statusKey = std::wstring(key);
}

// An event type without a case becomes plain text, so its message is still shown.
PlatformChatMessageKind KindOf(std::int64_t eventType)
{
    switch (eventType)
    {
    case 7:
        return PlatformChatMessageKind::SuperChat;
    case 8:
        return PlatformChatMessageKind::SuperSticker;
    case 23:
    case 28:
        return PlatformChatMessageKind::Membership;
    case 29:
        return PlatformChatMessageKind::Gift;
    default:
        return PlatformChatMessageKind::Text;
    }
}

// For these types the event's text describes a picture and its link is the picture's address.
bool HasStickerFields(std::int64_t eventType)
{
    return eventType == 8 || eventType == 3 || eventType == 12 || eventType == 14;
}

// Decides which author field identifies the writer. The choice must stay the same for a type, or
// one person would get two author ids.
bool AuthorIdIsUsername(std::int64_t eventType)
{
    return eventType == 2 || eventType == 3 || eventType == 25 || eventType == 26;
}

// The order of the names is the order of preference. A member that is present but empty counts as
// missing, and the search goes on.
std::wstring FirstNonEmpty(const JsonValue* object, std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names)
    {
        std::wstring value = JsonText(JsonMemberOf(object, name));
        if (!value.empty())
        {
            return value;
        }
    }
    return {};
}

// A chat message made of one event frame; false for any other frame.
bool ReadEvent(const std::string& frame, const PlatformChatSourceConfig& config, std::uint64_t now,
               PlatformChatMessageSnapshot& message)
{
    JsonValue root;
    std::wstring error;
    if (!ParseJsonObject(frame, root, error) || JsonStringValue(root, "action") != L"event")
    {
        return false;
    }
    const JsonValue* payload = JsonMemberOf(&root, "payload");
    const JsonValue* event = JsonMemberOf(payload, "eventPayload");
    // Both must be objects, since they are dereferenced from here on.
    if (payload == nullptr || payload->ObjectValue() == nullptr || event == nullptr || event->ObjectValue() == nullptr)
    {
        return false;
    }
    const std::int64_t eventType = JsonIntegerValue(*payload, "eventTypeId", 0);
    const std::wstring connection = JsonStringValue(*payload, "connectionIdentifier");
    std::wstring text = JsonStringValue(*event, "text");
    const std::wstring link = JsonStringValue(*event, "link");
    // An event with only a link shows the link as its text.
    if (text.empty())
    {
        text = link;
    }
    std::wstring id = JsonStringValue(*event, "liveChatMessageId");
    if (id.empty())
    {
        id = JsonStringValue(*event, "twitchMessageId");
    }
    if (id.empty())
    {
        // The last resort is built from the frame's own fields and not from the clock, so reading
        // an identical frame again gives the same id.
        id = connection + L":" + JsonStringValue(*payload, "eventIdentifier") + L":" +
             JsonStringValue(root, "timestamp") + L":" + text;
    }
    // A missing timestamp becomes the time of this refresh, while one of zero or below is passed
    // on as 0, which avoids a huge unsigned value from the cast.
    const std::int64_t timestamp = JsonIntegerValue(root, "timestamp", static_cast<std::int64_t>(now));
    const JsonValue* author = JsonMemberOf(event, "author");
    const std::wstring authorName = FirstNonEmpty(author, {"displayName", "name", "username"});
    message = MakePlatformChatMessage(config, id, authorName, text, KindOf(eventType),
                                      timestamp > 0 ? static_cast<std::uint64_t>(timestamp) : 0);

    const std::wstring platformAuthorId =
        JsonText(JsonMemberOf(author, AuthorIdIsUsername(eventType) ? "username" : "id"));
    // Source "s1", connection "c:2" and author "77" give "restream:2:s1:3:c:2:77". If the author
    // or the connection is missing, authorId stays as MakePlatformChatMessage left it.
    if (!platformAuthorId.empty() && !connection.empty())
    {
        // Lengths first, so ids that contain ":" cannot run into one another.
        message.authorId = L"restream:" + std::to_wstring(config.sourceId.size()) + L":" + config.sourceId + L":" +
                           std::to_wstring(connection.size()) + L":" + connection + L":" + platformAuthorId;
    }
    message.authorProfileImageUrl = FirstNonEmpty(author, {"avatar", "picture", "avatarUrl"});
    const JsonValue* donation = JsonMemberOf(event, "donation");
    const std::wstring amount = JsonText(JsonMemberOf(donation, "amount"));
    const std::wstring currency = JsonText(JsonMemberOf(donation, "currencyString"));
    // "5" and "USD" give "5 USD". With one of them missing the other stands alone, without a stray
    // blank.
    message.paymentLabel = !amount.empty() && !currency.empty() ? amount + L" " + currency : amount + currency;
    if (HasStickerFields(eventType))
    {
        // Read from the event again because the local text may already have been replaced by the
        // link.
        message.mediaAltText = JsonStringValue(*event, "text");
        message.mediaUrl = link;
    }

    std::vector<PlatformChatImageReplacement> replacements;
    if (const JsonValue::Array* replaces = JsonArrayValue(JsonMemberOf(event, "replaces")))
    {
        for (const JsonValue& replace : *replaces)
        {
            if (replace.ObjectValue() == nullptr)
            {
                continue;
            }
            // The default of -1 makes a missing position fail the range test below. Equal
            // positions pass, and a bad entry is skipped without losing the others.
            const std::int64_t from = JsonIntegerValue(replace, "from", -1);
            const std::int64_t to = JsonIntegerValue(replace, "to", -1);
            const std::wstring url = JsonText(JsonMemberOf(JsonMemberOf(&replace, "payload"), "url"));
            if (from < 0 || to < from || JsonStringValue(replace, "type") != L"imageUrl" || url.empty())
            {
                continue;
            }
            replacements.push_back({static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to), url, L""});
        }
    }
    // The parts are rebuilt from message.text, so they must be emptied before the images and the
    // remaining text are added.
    message.parts.clear();
    ApplyImageReplacements(message.text, std::move(replacements), message);
    AddTextPartIfNeeded(message);
    return true;
}

} // namespace

PlatformChatRefreshResult RefreshRestreamChatSource(const PlatformChatRefreshWorkItem& item)
{
    const std::uint64_t now = IntegrationsUnixSeconds();
    const PlatformChatSourceConfig& config = item.config;
    PlatformChatRefreshResult result;
    result.sourceId = item.sourceId;
    result.nextRefreshAt = now + kPollSeconds;
    // Set before the checks, so a missing scope or token returns the open connection instead of
    // losing it.
    result.connection = item.connection;
    if (!HasScope(config.providerAccountScope, L"chat.read"))
    {
        SetStatus(result, L"native.2ebabeaa5690ad46");
        result.nextRefreshAt = now + kRetrySeconds;
        return result;
    }
    if (Core::Text::TrimWideSpace(config.accessToken).empty())
    {
        SetStatus(result, L"native.e8da6b0981e7d61a");
        result.nextRefreshAt = now + kRetrySeconds;
        return result;
    }

    // A kept connection that has closed meanwhile is still read once: the frames that
    // came before its close are the chat's last messages, and the close is reported
    // below like one that arrives while reading.
    std::shared_ptr<PlatformChatWebSocket> connection = result.connection;
    if (!connection || !connection->client)
    {
        // Cleared first, so a failed connect does not hand the unusable connection back.
        result.connection.reset();
        connection = std::make_shared<PlatformChatWebSocket>(Platform::Network::CreatePlatformWebSocketClient());
        std::wstring url = Core::Security::CurrentBroadcastServicesConfig().restreamChatEndpoint + L"/ws?accessToken=" +
                           UrlEncode(config.accessToken);
        const bool connected = connection->Connect(url).Succeeded();
        // The URL carries the access token. It is wiped before the outcome is looked at, so both
        // paths are covered.
        Core::Security::SecureClear(url);
        if (!connected)
        {
            SetStatus(result, L"native.fd224476136f06a7");
            result.nextRefreshAt = now + kRetrySeconds;
            return result;
        }
        result.connection = connection;
    }

    std::vector<std::string> frames;
    bool closed = false;
    const IntegrationStatus received = connection->ReceiveAvailable(frames, closed);
    // The frames that came with a close are still the chat's last messages.
    for (const std::string& frame : frames)
    {
        PlatformChatMessageSnapshot message;
        if (ReadEvent(frame, config, now, message))
        {
            result.messages.push_back(std::move(message));
        }
    }
    // Comes after the loop, so a result can report a failure and still carry messages.
    if (received.Failed() || closed)
    {
        SetStatus(result, L"native.768e647525c3bf6d");
        result.nextRefreshAt = now + kRetrySeconds;
        // This drops the result's reference only. The local pointer still holds the connection for
        // the Close below.
        result.connection.reset();
        if (connection->client)
        {
            connection->client->Close();
        }
        return result;
    }
    SetStatus(result, L"native.c5de302991b73cb1");
    result.connected = true;
    return result;
}

} // namespace Orvex::Native::Integrations
