#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <memory>

// The lines of Twitch's IRC chat dialect: the control lines the reader acts on (ping,
// refused login, reconnect, room state, end of names) and the chat lines (PRIVMSG and the
// server's USERNOTICE) turned into normalized messages with their tags, bits, memberships,
// gifts and emotes. Tag values are taken as they stand (IRC tag escapes are not decoded).
namespace Orvex::Native::Integrations
{

// Where the Twitch chat of this installation lives, from the services configuration.
struct TwitchChatHosts
{
    // The server name the server's own lines carry after their leading ":".
    std::string serverName;
    // Emote pictures are base + "/emoticons/v2/" + emote id + "/default/dark/2.0".
    std::wstring emoteImageBase;
    // Profile pictures come from base + "/helix/users", sent with the application's
    // public client id.
    std::wstring helixBase;
    std::wstring clientId;
};

enum class TwitchControlLineKind : std::uint32_t
{
    None = 0,
    Ping = 1,
    AuthenticationFailed = 2,
    Reconnect = 3,
    RoomState = 4,
    NamesEnd = 5,
};

struct TwitchControlLine
{
    TwitchControlLineKind kind = TwitchControlLineKind::None;
    // Inside the parsed line: the ping payload (from its ":"), or the "#channel".
    std::string_view value;
};

struct TwitchChatLine
{
    std::string_view login;
    std::string_view channel;
    std::string_view text;
    bool userNotice = false;
};

TwitchControlLine ParseTwitchControlLine(std::string_view line, std::string_view serverName);

std::optional<TwitchChatLine> ParseTwitchChatLine(std::string_view line, std::string_view serverName);

// A message of the source's own channel, or nothing. `authorUserId` is cleared first and
// set to the "user-id" tag once the line is known to be a chat line of that channel.
std::optional<PlatformChatMessageSnapshot> ParseTwitchPrivMsg(const PlatformChatSourceConfig& config,
                                                              const TwitchChatHosts& hosts, std::string_view line,
                                                              std::wstring& authorUserId);

// A built message whose author has a Twitch user id.
struct TwitchMessageAuthorReference
{
    std::uint64_t messageIndex = 0;
    std::wstring userId;
};

inline constexpr std::size_t kTwitchProfileImageCacheLimit = 2048;
inline constexpr std::size_t kTwitchProfileImageBatch = 100;

// Writes the author pictures into the referenced messages: fresh cache entries at once,
// up to 100 other users in one Helix users request (a day's validity when answered with a
// picture, five minutes otherwise), then whatever the cache holds.
void ResolveTwitchProfileImages(const PlatformChatSourceConfig& config, const TwitchChatHosts& hosts,
                                const std::shared_ptr<TwitchProfileImageCache>& cache,
                                const std::vector<TwitchMessageAuthorReference>& references,
                                std::vector<PlatformChatMessageSnapshot>& messages);

// The hosts of the services configuration.
TwitchChatHosts CurrentTwitchChatHosts();

// One refresh of a Twitch source: keeps its IRC connection over the chat WebSocket (a new
// one logs in and joins the account's own channel), answers pings, and turns what
// arrived since the last refresh into messages with their authors' pictures. Never
// throws for bad input or network trouble.
PlatformChatRefreshResult RefreshTwitchChatSource(const PlatformChatRefreshWorkItem& item);

} // namespace Orvex::Native::Integrations
