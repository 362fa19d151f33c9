#include "foundation/network/WebSocketClient.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"
#include "runtime/integrations/chat/twitch/TwitchChatLines.h"

#include <string>
#include <vector>

// The Twitch reader: one IRC connection over the chat WebSocket kept from refresh to
// refresh, logged in with the account's token and joined to its own channel.
namespace Orvex::Native::Integrations
{
namespace
{

constexpr std::uint64_t kRetrySeconds = 10;
// A connection that has not joined its channel within this steady time is dropped.
constexpr std::int64_t kJoinDeadlineNanoseconds = 30'000'000'000;

std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        utf8.clear();
    }
    return utf8;
}

void SetStatus(PlatformChatRefreshResult& result, std::wstring_view text, std::wstring_view key,
               std::uint64_t nextRefreshAt)
{
    result.statusMessage = std::wstring(text);
    result.statusKey = std::wstring(key);
    result.nextRefreshAt = nextRefreshAt;
}

// Sends the four login lines in order; false at the first that cannot be sent.
bool LogIn(PlatformChatWebSocket& connection, const PlatformChatSourceConfig& config, const std::string& login)
{
    std::string token = Utf8(config.accessToken);
    std::string pass = "PASS oauth:" + token + "\r\n";
    const bool sent =
        connection.SendUtf8("CAP REQ :twitch.tv/membership twitch.tv/tags twitch.tv/commands\r\n").Succeeded() &&
        connection.SendUtf8(pass).Succeeded() && connection.SendUtf8("NICK " + login + "\r\n").Succeeded() &&
        connection.SendUtf8("JOIN #" + login + "\r\n").Succeeded();
    Core::Security::SecureClear(token);
    Core::Security::SecureClear(pass);
    return sent;
}

} // namespace

TwitchChatHosts CurrentTwitchChatHosts()
{
    const Core::Security::BroadcastServicesConfig services = Core::Security::CurrentBroadcastServicesConfig();
    TwitchChatHosts hosts;
    hosts.serverName = Utf8(services.twitchChatServerName);
    hosts.emoteImageBase = services.twitchEmoteImageBase;
    hosts.helixBase = services.twitchHelixBase;
    hosts.clientId = services.twitch.clientId;
    return hosts;
}

PlatformChatRefreshResult RefreshTwitchChatSource(const PlatformChatRefreshWorkItem& item)
{
    const std::uint64_t now = IntegrationsUnixSeconds();
    PlatformChatRefreshResult result;
    result.sourceId = item.sourceId;
    result.nextRefreshAt = now + 1;
    result.connection = item.connection;
    result.channelJoined = item.channelJoined;
    const PlatformChatSourceConfig& config = item.config;

    const std::wstring channel = NormalizeTwitchLogin(config.providerAccountHandle);
    if (channel.empty())
    {
        SetStatus(result, L"Reconnect Twitch account to read live chat.", L"native.5d93634322fbbdba",
                  now + kRetrySeconds);
        return result;
    }
    if (!HasScope(config.providerAccountScope, L"chat:read"))
    {
        SetStatus(result, L"Reconnect Twitch account with chat permission.", L"native.117007a0698ca5d7",
                  now + kRetrySeconds);
        return result;
    }
    if (Core::Text::TrimWideSpace(config.accessToken).empty())
    {
        result.authenticationExpired = true;
        SetStatus(result, L"Reconnect Twitch account to read live chat.", L"native.IntegrationsSession.42f7c8055f3f",
                  now + kRetrySeconds);
        return result;
    }

    const std::string login = Utf8(channel);
    const TwitchChatHosts hosts = CurrentTwitchChatHosts();
    std::shared_ptr<PlatformChatWebSocket> connection = result.connection;
    if (!connection || !connection->client || !connection->client->Connected())
    {
        result.channelJoined = false;
        result.connection.reset();
        connection = std::make_shared<PlatformChatWebSocket>(Platform::Network::CreatePlatformWebSocketClient());
        if (connection->Connect(Core::Security::CurrentBroadcastServicesConfig().twitchChatEndpoint).Failed())
        {
            SetStatus(result, L"Twitch chat could not connect. Try again shortly.", L"native.8ae4bca997b073bc",
                      now + kRetrySeconds);
            return result;
        }
        if (!LogIn(*connection, config, login))
        {
            connection->client->Close();
            SetStatus(result, L"Twitch chat could not connect. Try again shortly.",
                      L"native.IntegrationsSession.80c2b03bdc49", now + kRetrySeconds);
            return result;
        }
        result.connection = connection;
    }

    const auto interrupted = [&]
    {
        SetStatus(result, L"Twitch chat connection was interrupted. Reconnecting.", L"native.9b150d974e34a4f5",
                  now + kRetrySeconds);
        result.connection.reset();
        result.channelJoined = false;
        result.connected = false;
        if (connection->client)
        {
            connection->client->Close();
        }
    };

    std::vector<std::string> frames;
    bool closed = false;
    const IntegrationStatus received = connection->ReceiveAvailable(frames, closed);
    const std::string expectedChannel = "#" + login;
    std::vector<TwitchMessageAuthorReference> authors;
    std::wstring authorUserId;
    for (const std::string& frame : frames)
    {
        std::string_view rest(frame);
        while (!rest.empty())
        {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            if (line.ends_with('\r'))
            {
                line.remove_suffix(1);
            }
            if (line.empty())
            {
                continue;
            }
            const TwitchControlLine control = ParseTwitchControlLine(line, hosts.serverName);
            switch (control.kind)
            {
            case TwitchControlLineKind::Reconnect:
                interrupted();
                return result;
            case TwitchControlLineKind::AuthenticationFailed:
                interrupted();
                result.authenticationExpired = true;
                result.statusMessage = L"Reconnect Twitch account to read live chat.";
                result.statusKey = L"native.IntegrationsSession.twitchAuthenticationExpired";
                return result;
            case TwitchControlLineKind::Ping:
                if (connection->SendUtf8("PONG " + std::string(control.value) + "\r\n").Failed())
                {
                    interrupted();
                    return result;
                }
                continue;
            case TwitchControlLineKind::RoomState:
            case TwitchControlLineKind::NamesEnd:
                if (control.value == expectedChannel)
                {
                    result.channelJoined = true;
                }
                break;
            default:
                break;
            }
            if (std::optional<PlatformChatMessageSnapshot> message =
                    ParseTwitchPrivMsg(config, hosts, line, authorUserId))
            {
                if (!authorUserId.empty())
                {
                    authors.push_back({result.messages.size(), authorUserId});
                }
                result.channelJoined = true;
                result.messages.push_back(std::move(*message));
            }
        }
    }

    const bool joinOverdue =
        !result.channelJoined &&
        CurrentIntegrationsClock().SteadyNanoseconds() - connection->connectAttemptTime > kJoinDeadlineNanoseconds;
    if (received.Failed() || closed || joinOverdue)
    {
        interrupted();
        return result;
    }
    ResolveTwitchProfileImages(config, hosts, item.twitchProfileImages, authors, result.messages);
    result.connected = result.channelJoined;
    if (result.channelJoined)
    {
        SetStatus(result, L"Twitch chat connected.", L"native.e4fdb9d10b55d436", now + 1);
    }
    else
    {
        SetStatus(result, L"Connecting to Twitch chat.", L"native.twitchChat.connecting", now + 1);
    }
    return result;
}

} // namespace Orvex::Native::Integrations
