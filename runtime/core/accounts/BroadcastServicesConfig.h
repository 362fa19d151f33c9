#pragma once

#include <map>
#include <optional>
#include <string>

// Where the broadcast sign-in and platform clients reach their services: the public
// web site that carries the callback pages, the sign-in broker, each platform's public
// client id and authorization host, and the YouTube endpoints. The values ship with
// the runtime in "broadcast-services.json" at the payload root; they are public (no
// client secret lives here). Every field is empty when the file is absent or
// unreadable, and an empty field means that service is not configured.
namespace Orvex::Native::Core::Security
{

struct BroadcastPlatformClient
{
    // The platform application's public OAuth client id.
    std::wstring clientId;
    // Scheme and host (and port) of the platform's authorization endpoint, without a
    // path, for example "https://id.example.com".
    std::wstring authorizationHost;
};

struct BroadcastServicesConfig
{
    // HTTPS origin of the public web site, without a trailing "/".
    std::wstring publicBaseUrl;
    // HTTPS origin of the sign-in broker; its API lives at origin + "/api".
    std::wstring brokerOrigin;
    BroadcastPlatformClient youTube;
    BroadcastPlatformClient twitch;
    BroadcastPlatformClient restream;
    BroadcastPlatformClient x;
    BroadcastPlatformClient kick;
    BroadcastPlatformClient vimeo;
    BroadcastPlatformClient facebook;
    BroadcastPlatformClient linkedIn;
    // Ends with "/youtube/v3".
    std::wstring youTubeApiBase;
    std::wstring youTubeUploadBase;
    std::wstring youTubeStudioBase;
    std::wstring youTubeImageBase;
    std::wstring primaryRtmpIngestUrl;
    // Scheme and host of the spreadsheet service's documents with a trailing "/"
    // ("https://docs.example.com/"); a Google Sheets data source under it is read
    // as its CSV export.
    std::wstring googleSheetsDocumentPrefix;
    // Platform chat. The YouTube live chat streaming base (the streaming live chat
    // request's path follows it), the Twitch chat endpoint (a "wss" URL) with the server
    // name its IRC lines carry, the Twitch Helix base, the Twitch emote image base, the
    // YouTube emoji image base, and each YouTube custom emoji shortcut (colons included)
    // with its image id. Empty: platform chat of that platform cannot start.
    std::wstring youTubeLiveChatStreamBase;
    std::wstring twitchChatEndpoint;
    std::wstring twitchChatServerName;
    std::wstring twitchHelixBase;
    std::wstring twitchEmoteImageBase;
    std::wstring youTubeEmojiImageBase;
    std::map<std::wstring, std::wstring> youTubeCustomEmojiImageIds;
    // Chat sending, moderation and live metrics: the HTTPS bases of the Facebook Graph,
    // LinkedIn, Kick public and X APIs (each API's own paths follow them).
    std::wstring facebookGraphApiBase;
    std::wstring linkedInApiBase;
    std::wstring kickApiBase;
    std::wstring xApiBase;
    // Chat images and the relayed and Restream chats: the HTTPS base of the content
    // delivery network serving the Twemoji images, the HTTPS base of Kick's file host
    // (emote images) and the Restream chat endpoint (a "wss" URL).
    std::wstring twemojiImageBase;
    std::wstring kickFileHost;
    std::wstring restreamChatEndpoint;
};

// Parses the JSON text of the configuration file. Members that are missing or not
// strings stay empty; malformed text gives an all-empty record.
BroadcastServicesConfig ParseBroadcastServicesConfig(std::string_view utf8);

// The override when one is set, else the payload's file, read once per process.
BroadcastServicesConfig CurrentBroadcastServicesConfig();

// Replaces the configuration for the whole process (tests, embedders); nullopt goes
// back to the payload's file.
void SetBroadcastServicesConfigOverride(std::optional<BroadcastServicesConfig> config);

} // namespace Orvex::Native::Core::Security
