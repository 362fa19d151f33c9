/*
 * Sends one typed message, or a reply, to the chats of the configured sources. The entry point
 * cleans the text, then under the session mutex finds the replied-to message and copies what the
 * distinct destinations need, so that the network calls run with the mutex released. Before a send
 * it takes the mutex again to check that the source is still the one it copied. A switch on the
 * platform picks the sender, which checks its preconditions before it contacts the platform. The
 * outcomes are gathered per destination and folded into one status at the end.
 */
#include "runtime/integrations/chat/PlatformChatSend.h"

#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;

// Covers the six ASCII white space characters alone; a no-break space counts as text and is sent
// as typed.
constexpr bool IsSendSpace(wchar_t c) noexcept
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// The result is a view into the caller's buffer and must not outlive it. Text of white space alone
// gives an empty view.
std::wstring_view TrimSendSpace(std::wstring_view text) noexcept
{
    while (!text.empty() && IsSendSpace(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSendSpace(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

// Line breaks become blanks, the ends are trimmed and every inner run of white space is
// one blank.
std::wstring NormalizeSendText(std::wstring_view text)
{
    std::wstring normalized;
    normalized.reserve(text.size());
    // A blank is remembered rather than written, so a run such as "a \r\n b" yields "a b". Because
    // the ends are trimmed first, the output cannot start with a blank and none is left pending at
    // the end.
    bool pendingBlank = false;
    for (const wchar_t c : TrimSendSpace(text))
    {
        if (IsSendSpace(c))
        {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank)
        {
            normalized.push_back(L' ');
            pendingBlank = false;
        }
        normalized.push_back(c);
    }
    return normalized;
}

// A failed conversion gives an empty string, so no partly converted text ends up in a request.
std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        utf8.clear();
    }
    return utf8;
}

// Empty text passes, because no character fails the predicate. Callers for which an empty id is
// wrong test for that themselves.
template <typename Predicate> bool AllOf(std::wstring_view text, Predicate predicate)
{
    for (const wchar_t c : text)
    {
        if (!predicate(c))
        {
            return false;
        }
    }
    return true;
}

// Identifies the chat a source writes to, so that two sources feeding the same broadcast lead to
// one message. A Twitch source with account id 42, handle "ann" and broadcast "b1" gives
// "2|42|ann|b1".
std::wstring DestinationKey(const PlatformChatSourceConfig& config, std::wstring_view resolvedChatId,
                            std::wstring_view sourceId)
{
    std::wstring key = std::to_wstring(static_cast<std::uint32_t>(config.kind));
    key.append(L"|").append(config.providerAccountId).append(L"|").append(config.providerAccountHandle).append(L"|");
    // Without a broadcast id, YouTube sources are told apart by their live chat or, until that is
    // resolved, by their source id. Otherwise two different chats of one account would share a key
    // and one of them would get no message.
    if (config.kind == PlatformChatProviderKind::YouTube && config.broadcastId.empty())
    {
        key.append(!resolvedChatId.empty() ? resolvedChatId : sourceId);
    }
    else
    {
        key.append(config.broadcastId);
    }
    return key;
}

// Kick also passes while unconnected if it has a token and the write scope, because its sender
// makes an HTTP request and uses no open chat connection.
bool IsSendable(const PlatformChatSourceRuntime& runtime)
{
    return runtime.connected || (runtime.config.kind == PlatformChatProviderKind::Kick &&
                                 !runtime.config.accessToken.empty() &&
                                 HasScope(runtime.config.providerAccountScope, L"chat:write"));
}

// The break goes in front of a line rather than after it, so the text does not end with one, and
// an empty list gives an empty string.
std::wstring JoinLines(const std::vector<std::wstring>& lines)
{
    std::wstring joined;
    for (const std::wstring& line : lines)
    {
        if (!joined.empty())
        {
            joined.push_back(L'\n');
        }
        joined.append(line);
    }
    return joined;
}

// The provider's failure with its text kept but no key: a summary is plain English.
IntegrationStatus Unkeyed(IntegrationStatusCode code, std::wstring_view text)
{
    IntegrationStatus status = IntegrationFailure(code, text);
    status.localizationKey.clear();
    return status;
}

// One POST with the account's token, the response body wiped after `judge` has read it.
template <typename Judge>
IntegrationStatus PostJson(const PlatformChatSourceConfig& config, const std::wstring& url, const std::string& body,
                           std::span<const Platform::Network::HttpHeader> headers, Judge judge)
{
    PlatformChatHttpResponse response;
    IntegrationStatus status =
        HttpJsonRequest(L"POST", url, config.accessToken, body, response, headers, kChatSendTimeoutMs);
    // The judge sees the response only if the request itself succeeded; otherwise the transport's
    // failure is returned unchanged.
    if (status.Succeeded())
    {
        status = judge(response);
    }
    // This is on the common path, so the body is also cleared after a failed request or a refusal.
    // A judge must not return anything that still points into it.
    Core::Security::SecureClear(response.body);
    return status;
}

// The "data" member must hold `flag` true.
IntegrationStatus ConfirmDataFlag(const PlatformChatHttpResponse& response, std::string_view flag,
                                  std::wstring_view refusedKey)
{
    // Three tests must pass in turn: the provider status, a readable JSON object and the flag. The
    // body {"data":{"is_sent":false}} gets through the second and still ends in the failure under
    // `refusedKey`.
    IntegrationStatus status = ChatProviderResponseStatus(response);
    if (status.Failed())
    {
        return status;
    }
    JsonValue root;
    std::wstring error;
    if (!ParseJsonObject(response.body, root, error))
    {
        return IntegrationFailure(IntegrationStatusCode::ServiceUnavailable,
                                  L"Chat provider returned an unreadable response.");
    }
    const JsonValue* data = root.FindInsensitive("data");
    // An answer without a "data" member is treated like one whose flag is false.
    if (data == nullptr || !JsonBooleanValue(*data, flag, false))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, refusedKey);
    }
    return IntegrationOk(L"");
}

// What one send needs, copied under the mutex and used after its release. The strings are its own
// and the connection is shared, so the session may change or drop the source meanwhile.
struct Destination
{
    // The stop flag, read cursor and image cache keep their defaults, since no sender here uses
    // them.
    PlatformChatRefreshWorkItem item;
    std::wstring label;
};

} // namespace

// Prefers the resolved chat id, then the broadcast id, then the account handle. The same rule
// matches a reply to its source and detects, just before a send, that a source has moved to
// another chat, so a change here affects both.
std::wstring PlatformChatTargetId(const PlatformChatSourceConfig& config, std::wstring_view resolvedChatId)
{
    if (!resolvedChatId.empty())
    {
        return std::wstring(resolvedChatId);
    }
    return !config.broadcastId.empty() ? config.broadcastId : config.providerAccountHandle;
}

IntegrationStatus SendYouTubeChatMessage(const PlatformChatSourceConfig& config, std::wstring_view liveChatId,
                                         std::wstring_view text)
{
    // Token and live chat id are checked before anything is sent, so a source whose chat is not
    // yet resolved fails without a request.
    if (Core::Text::TrimWideSpace(config.accessToken).empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.6e9c84b9563b1440");
    }
    if (Core::Text::TrimWideSpace(liveChatId).empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.dac18ec0fcbf15eb");
    }
    const std::wstring url =
        Core::Security::CurrentBroadcastServicesConfig().youTubeApiBase + L"/liveChat/messages?part=snippet";
    // JsonQuoted supplies the quotation marks, so the raw pieces have none around the values. The
    // three closing braces end textMessageDetails, snippet and the root object.
    const std::string body = R"({"snippet":{"liveChatId":)" + JsonQuoted(liveChatId) +
                             R"(,"type":"textMessageEvent","textMessageDetails":{"messageText":)" + JsonQuoted(text) +
                             "}}}";
    return PostJson(config, url, body, {}, [](const PlatformChatHttpResponse& response) {
        // 401 and 403 get a message key of their own; the other statuses outside 200 to 299 share
        // the last one.
        if (response.status == 401 || response.status == 403)
        {
            return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                                  L"native.b711184d5ab365b0");
        }
        if (response.status >= 200 && response.status <= 299)
        {
            return IntegrationOk(L"Message sent to YouTube.");
        }
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.e0a88938b7966082");
    });
}

// Writes to the IRC connection the source already holds instead of making an HTTP request. Success
// means that the line was handed to the connection; no answer from Twitch is read here.
IntegrationStatus SendTwitchChatMessage(const PlatformChatSourceConfig& config,
                                        const std::shared_ptr<PlatformChatWebSocket>& connection, bool channelJoined,
                                        std::wstring_view text, std::wstring_view replyParentId)
{
    if (!HasScope(config.providerAccountScope, L"chat:edit"))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.06739f5e4112cbfa");
    }
    const std::wstring channel = NormalizeTwitchLogin(config.providerAccountHandle);
    // The null tests must stay ahead of Connected(): the chain stops at the first true condition,
    // so a missing connection or client is not dereferenced.
    if (channel.empty() || !channelJoined || !connection || !connection->client || !connection->client->Connected())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.15a9dbd6e2cda7ba");
    }
    // The id is placed unquoted in the tag section before the command, where a space or semicolon
    // would end the value. An empty id passes and means an ordinary message.
    if (!AllOf(replyParentId, [](wchar_t c) { return Core::Text::IsAsciiAlphanumeric(c) || c == L'-'; }))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.a8d60989223e0609");
    }
    std::string line;
    if (!replyParentId.empty())
    {
        line = "@reply-parent-msg-id=" + Utf8(replyParentId) + " ";
    }
    // IRC ends a command at a line break, so the text must contain none; NormalizeSendText has
    // already turned breaks into blanks. The colon lets the text contain spaces. Channel "ann" and
    // text "hi all" give "PRIVMSG #ann :hi all" and the line end.
    line += "PRIVMSG #" + Utf8(channel) + " :" + Utf8(text) + "\r\n";
    if (connection->SendUtf8(line).Failed())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.89252674f61f9ce7");
    }
    return IntegrationOk(L"Message sent to Twitch.");
}

IntegrationStatus SendFacebookChatMessage(const PlatformChatSourceConfig& config, std::wstring_view liveVideoId,
                                          std::wstring_view text, std::wstring_view replyCommentId)
{
    if (!HasScope(config.providerAccountScope, L"pages_manage_engagement"))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                              L"native.AccountPlatformChat.SendFacebookChatMessage.bcff7d6a1a26");
    }
    // A new comment and a reply use the same endpoint and differ only in the id in the path.
    const std::wstring_view target = replyCommentId.empty() ? liveVideoId : replyCommentId;
    // The id enters the URL path unescaped, so it is held to digits and underscores: "123_456"
    // passes, "12/34" does not.
    if (target.empty() || target.size() > 160 ||
        !AllOf(target, [](wchar_t c) { return Core::Text::IsAsciiDigit(c) || c == L'_'; }))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument,
                                              L"native.AccountPlatformChat.SendFacebookChatMessage.f2bd2dbbac64");
    }
    const std::wstring url = Core::Security::CurrentBroadcastServicesConfig().facebookGraphApiBase + L"/v26.0/" +
                             std::wstring(target) + L"/comments";
    const std::string body = R"({"message":)" + JsonQuoted(text) + "}";
    return PostJson(config, url, body, {}, [](const PlatformChatHttpResponse& response) {
        IntegrationStatus status = ChatProviderResponseStatus(response);
        if (status.Failed())
        {
            return status;
        }
        JsonValue root;
        std::wstring error;
        // An accepted HTTP status is not enough: the comment counts as posted only when the answer
        // carries its id.
        if (!ParseJsonObject(response.body, root, error) || JsonStringValue(root, "id").empty())
        {
            return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                                  L"native.AccountPlatformChat.SendFacebookChatMessage.d866f600cb05");
        }
        return IntegrationOk(L"");
    });
}

IntegrationStatus SendKickChatMessage(const PlatformChatSourceConfig& config, std::wstring_view text,
                                      std::wstring_view replyMessageId)
{
    if (!HasScope(config.providerAccountScope, L"chat:write"))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                              L"native.AccountPlatformChat.SendKickChatMessage.d044ea501a72");
    }
    // The account id is written into the JSON as a bare number, without quotation marks, so any
    // other character would break or alter the body. This check has to come before the body is
    // built.
    if (!IsDigitId(config.providerAccountId, 64))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument,
                                              L"native.AccountPlatformChat.SendKickChatMessage.a7f23285cbb9");
    }
    const std::wstring url = Core::Security::CurrentBroadcastServicesConfig().kickApiBase + L"/public/v1/chat";
    std::string body = R"({"broadcaster_user_id":)" + Utf8(config.providerAccountId) + R"(,"type":"user","content":)" +
                       JsonQuoted(text);
    // An ordinary message leaves the reply member out instead of sending it empty, which is why
    // the closing brace is added after this choice.
    if (!replyMessageId.empty())
    {
        body += R"(,"reply_to_message_id":)" + JsonQuoted(replyMessageId);
    }
    body += "}";
    return PostJson(config, url, body, {}, [](const PlatformChatHttpResponse& response) {
        return ConfirmDataFlag(response, "is_sent", L"native.AccountPlatformChat.SendKickChatMessage.b38ffc2433f7");
    });
}

IntegrationStatus SendLinkedInChatMessage(const PlatformChatSourceConfig& config, std::wstring_view postUrn,
                                          std::wstring_view text, std::wstring_view replyTargetUrn)
{
    if (!HasScope(config.providerAccountScope, L"w_member_social_feed"))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                              L"native.AccountPlatformChat.SendLinkedInChatMessage.28614fc56ea8");
    }
    // The post urn is required even for a reply, although a reply then puts its own target in the
    // path.
    if (postUrn.empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                              L"native.AccountPlatformChat.SendLinkedInChatMessage.ff95cded0676");
    }
    const std::wstring_view target = replyTargetUrn.empty() ? postUrn : replyTargetUrn;
    // A urn may contain characters that have a meaning in URLs, so it is encoded to stay one path
    // segment.
    const std::wstring url = Core::Security::CurrentBroadcastServicesConfig().linkedInApiBase +
                             L"/rest/socialActions/" + UrlEncode(target) + L"/comments";
    // PostJson takes the headers as a span, which owns nothing, so this array must live until the
    // call returns.
    const std::array<Platform::Network::HttpHeader, 2> headers{{
        {L"X-RestLi-Protocol-Version", L"2.0.0"},
        {L"LinkedIn-Version", L"202608"},
    }};
    // The comment is written in the name of the account: the id "ab1" makes the actor
    // "urn:li:person:ab1".
    const std::string body = R"({"actor":)" + JsonQuoted(L"urn:li:person:" + config.providerAccountId) +
                             R"(,"message":{"text":)" + JsonQuoted(text) + "}}";
    return PostJson(config, url, body, headers,
                    [](const PlatformChatHttpResponse& response) { return ChatProviderResponseStatus(response); });
}

IntegrationStatus SendXChatMessage(const PlatformChatSourceConfig& config, std::wstring_view broadcastId,
                                   std::wstring_view text, std::wstring_view replyMessageId)
{
    if (!HasScope(config.providerAccountScope, L"broadcast.write"))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                              L"native.AccountPlatformChat.SendXChatMessage.963da91ac8f7");
    }
    // The id goes into the path as it stands, so just 1 to 24 ASCII letters and digits are let
    // through.
    if (broadcastId.empty() || broadcastId.size() > 24 ||
        !AllOf(broadcastId, Core::Text::IsAsciiAlphanumeric<wchar_t>))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                              L"native.AccountPlatformChat.SendXChatMessage.8081f9391709");
    }
    // A character outside the Basic Multilingual Plane counts once: its low surrogate is
    // skipped.
    std::size_t characters = 0;
    for (const wchar_t c : text)
    {
        characters += (c >= 0xDC00 && c <= 0xDFFF) ? 0 : 1;
    }
    // The limit applies to characters, not to wchar_t units: 140 emoji stored as surrogate pairs
    // take 280 units and still pass this test.
    if (characters > 140)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument,
                                              L"native.AccountPlatformChat.SendXChatMessage.2625d75766f5");
    }
    const std::wstring url = Core::Security::CurrentBroadcastServicesConfig().xApiBase + L"/2/broadcasts/" +
                             std::wstring(broadcastId) + L"/chat";
    std::string body = R"({"text":)" + JsonQuoted(text);
    if (!replyMessageId.empty())
    {
        body += R"(,"reply_to":)" + JsonQuoted(replyMessageId);
    }
    body += "}";
    return PostJson(config, url, body, {}, [](const PlatformChatHttpResponse& response) {
        return ConfirmDataFlag(response, "success", L"native.AccountPlatformChat.SendXChatMessage.1cf6d574c6e7");
    });
}

namespace
{

// Works on the copied item alone and is called without the mutex, because a send may block on the
// network. An empty reply id tells a sender that this is an ordinary message.
IntegrationStatus SendToDestination(const Destination& destination,
                                    const std::optional<PlatformChatMessageSnapshot>& replyTarget,
                                    std::wstring_view text)
{
    const PlatformChatRefreshWorkItem& item = destination.item;
    const std::wstring_view replyId = replyTarget ? std::wstring_view(replyTarget->platformMessageId) : L"";
    switch (item.config.kind)
    {
    case PlatformChatProviderKind::YouTube:
    {
        std::wstring message(text);
        // YouTube's sender takes no reply id, so a reply is an ordinary message that starts with
        // "@name ". If the author's name is unknown, the text goes out without that prefix.
        if (replyTarget && !replyTarget->authorName.empty())
        {
            message = L"@" + replyTarget->authorName + L" " + message;
            // The prefix can push a text that passed the first length check over the limit, so the
            // length is tested again: a name of 10 characters adds 12.
            if (message.size() > kMaximumChatMessageLength)
            {
                return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument,
                                                      L"native.abb4617a3c37944a");
            }
        }
        return SendYouTubeChatMessage(item.config, item.resolvedChatId, message);
    }
    case PlatformChatProviderKind::Twitch:
        return SendTwitchChatMessage(item.config, item.connection, item.channelJoined, text, replyId);
    // This case does not touch the network. With several destinations its refusal becomes one line
    // of the summary, while the others are still served.
    case PlatformChatProviderKind::Restream:
        return Unkeyed(IntegrationStatusCode::Unsupported,
                       L"Restream's Chat API is receive-only. Send this message from Restream Chat.");
    case PlatformChatProviderKind::Kick:
        return SendKickChatMessage(item.config, text, replyId);
    case PlatformChatProviderKind::Facebook:
        return SendFacebookChatMessage(item.config, item.resolvedChatId, text, replyId);
    case PlatformChatProviderKind::LinkedIn:
        return SendLinkedInChatMessage(item.config, item.resolvedChatId, text, replyId);
    case PlatformChatProviderKind::X:
        return SendXChatMessage(item.config, item.resolvedChatId, text, replyId);
    // Vimeo ends up here. Instagram would too, but the entry point has already left it out.
    default:
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::Unsupported, L"native.f53a9a0de2b5e2bd");
    }
}

// A reply may go only to the chat its message came from, so all the fields that pin down that chat
// must agree. Once the source has moved to another broadcast, an older message no longer matches
// and its reply finds no destination.
bool RepliesTo(const PlatformChatSourceRuntime& runtime, const std::wstring& sourceId,
               const PlatformChatMessageSnapshot& target)
{
    const PlatformChatSourceConfig& config = runtime.config;
    return sourceId == target.sourceId && config.collectionId == target.collectionId &&
           config.kind == target.providerKind && config.providerAccountId == target.providerAccountId &&
           config.broadcastId == target.broadcastId &&
           PlatformChatTargetId(config, runtime.resolvedChatId) == target.chatId;
}

// The caller must hold the session mutex. The result is a copy, because the history may drop the
// message as soon as the mutex is released.
std::optional<PlatformChatMessageSnapshot> FindReplyTargetLocked(const PlatformChatState& state,
                                                                 const std::wstring& identity,
                                                                 std::wstring_view collectionId)
{
    for (const auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        for (const PlatformChatMessageSnapshot& message : *history)
        {
            // The ordinary history is searched before the paid one and the first match wins. An
            // empty collection id accepts a message of any collection.
            if (message.messageId == identity && (collectionId.empty() || message.collectionId == collectionId))
            {
                return message;
            }
        }
    }
    return std::nullopt;
}

} // namespace

// The caller must not hold `mutex`, which is locked here more than once and is not recursive. One
// accepted send is enough for a success status.
IntegrationStatus SendPlatformChatMessage(std::mutex& mutex, PlatformChatState& state, PlatformChatSendRequest request)
{
    const std::wstring text = NormalizeSendText(request.text);
    const std::wstring replyTo(TrimSendSpace(request.replyToMessageId));
    // Lowered once here and compared with the lowered label of a source, so the match ignores
    // ASCII case. An empty label puts no limit on the destinations.
    const std::wstring label = Core::Text::AsciiLowered(TrimSendSpace(request.destinationLabel));
    // Both length checks follow the normalizing, so text of blanks alone is refused and long runs
    // of blanks do not use up the limit.
    if (text.empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.9f47327a7ccfcc55");
    }
    if (text.size() > kMaximumChatMessageLength)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.054892526bf3af96");
    }

    std::optional<PlatformChatMessageSnapshot> replyTarget;
    std::vector<Destination> destinations;
    std::vector<std::wstring> failureLines;
    {
        // One lock spans the broadcast check, the reply lookup and the choice of sources, so all
        // three see the same state.
        std::lock_guard lock(mutex);
        if (!state.chatBroadcastActive)
        {
            return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                                  L"native.f52685b3c0a3c77f");
        }
        if (!replyTo.empty())
        {
            replyTarget = FindReplyTargetLocked(state, replyTo, request.collectionId);
            // If the message has left the history, the whole send stops; the text is not sent as
            // an ordinary message instead.
            if (!replyTarget)
            {
                return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound,
                                                      L"native.IntegrationsSession.9c2fb4d4dc26");
            }
        }
        // Sendable sources first, so a destination reachable through one connected
        // source is neither sent twice nor reported failed through another.
        std::set<std::wstring> takenKeys;
        // If A and B share a key and only A is sendable, the first pass takes A; the second finds
        // the key used, so B adds no failure line.
        for (const bool sendablePass : {true, false})
        {
            for (const auto& [sourceId, runtime] : state.platformChatSources)
            {
                const PlatformChatSourceConfig& config = runtime.config;
                // The insert must stay the last test, because it changes `takenKeys`. The chain
                // stops early for a source that fails another test, so that source claims no key.
                // Placed before the IsSendable test, it would let an unconnected source block its
                // connected twin in the first pass.
                if (config.kind == PlatformChatProviderKind::Instagram ||
                    (!request.collectionId.empty() && config.collectionId != request.collectionId) ||
                    (!label.empty() && Core::Text::AsciiLowered(SourceFilterLabel(config)) != label) ||
                    (replyTarget && !RepliesTo(runtime, sourceId, *replyTarget)) ||
                    IsSendable(runtime) != sendablePass ||
                    !takenKeys.insert(DestinationKey(config, runtime.resolvedChatId, sourceId)).second)
                {
                    continue;
                }
                if (sendablePass)
                {
                    Destination destination;
                    destination.item.sourceId = sourceId;
                    destination.item.generation = runtime.generation;
                    // This copy includes the access token, which is why the destinations are wiped
                    // after the last send.
                    destination.item.config = config;
                    destination.item.resolvedChatId = runtime.resolvedChatId;
                    destination.item.connection = runtime.connection;
                    destination.item.channelJoined = runtime.channelJoined;
                    destination.label = SourceFilterLabel(config);
                    destinations.push_back(std::move(destination));
                }
                else
                {
                    failureLines.push_back(SourceFilterLabel(config) + L": " +
                                           (runtime.statusMessage.empty() ? std::wstring(L"Chat is not connected.")
                                                                          : runtime.statusMessage));
                }
            }
        }
    }

    if (destinations.empty())
    {
        // These lines come from matching sources that are not sendable, and their reasons say more
        // than the general texts below, which serve when no source matched.
        if (!failureLines.empty())
        {
            return Unkeyed(IntegrationStatusCode::ServiceUnavailable, JoinLines(failureLines));
        }
        return Unkeyed(IntegrationStatusCode::ServiceUnavailable, replyTarget
                                                                      ? L"That message's chat connection is not ready."
                                                                      : L"No connected chat is ready to receive messages.");
    }

    std::uint64_t sent = 0;
    // Keeps the code of the latest failed send; the value set here stands until a send fails.
    IntegrationStatus lastFailure;
    lastFailure.code = IntegrationStatusCode::ServiceUnavailable;
    for (const Destination& destination : destinations)
    {
        {
            // A source reconfigured, reconnected or moved to another chat meanwhile is
            // dropped without a word.
            std::lock_guard lock(mutex);
            const auto found = state.platformChatSources.find(destination.item.sourceId);
            // Sends run one after another and may take long, so this is tested anew for each
            // destination. The lock ends with the enclosing block, before the network call.
            if (!state.chatBroadcastActive || found == state.platformChatSources.end() ||
                found->second.generation != destination.item.generation ||
                PlatformChatTargetId(found->second.config, found->second.resolvedChatId) !=
                    PlatformChatTargetId(destination.item.config, destination.item.resolvedChatId))
            {
                continue;
            }
        }
        IntegrationStatus result;
        // An exception becomes the failure of this one destination, so the later ones still get
        // the message and the wiping of the tokens is still reached.
        try
        {
            result = SendToDestination(destination, replyTarget, text);
        }
        catch (...)
        {
            result = Unkeyed(IntegrationStatusCode::ServiceUnavailable,
                             L"This chat message could not be sent. Check this destination before retrying.");
        }
        if (result.Succeeded())
        {
            ++sent;
        }
        else
        {
            // The text is copied into the line before the result is moved away; in the other order
            // the line could lose its reason.
            failureLines.push_back(destination.label + L": " + result.message);
            lastFailure = std::move(result);
        }
    }
    for (Destination& destination : destinations)
    {
        Core::Security::SecureClear(destination.item.config.accessToken);
    }

    const std::wstring lines = JoinLines(failureLines);
    // With two sent and one failed, the text reads "Sent to 2 chat(s). Not sent to 1
    // destination(s):" followed by the reason. The status is still a success, so a caller learns
    // of the failure from the text alone. The count includes sources that were not connected.
    if (sent > 0 && !failureLines.empty())
    {
        return IntegrationOk(L"Sent to " + std::to_wstring(sent) + L" chat(s). Not sent to " +
                             std::to_wstring(failureLines.size()) + L" destination(s):\n" + lines);
    }
    if (sent > 0)
    {
        return IntegrationOk(replyTarget ? std::wstring(L"Reply sent.")
                                         : L"Message sent to " + std::to_wstring(sent) + L" chat(s).");
    }
    // Nothing was sent. The lines name the unconnected sources first, then the failed sends in the
    // order they were tried.
    return Unkeyed(lastFailure.code, lines);
}

} // namespace Orvex::Native::Integrations
