#include "runtime/core/accounts/BroadcastServicesConfig.h"

#include "foundation/json/Json.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/security/EncodingHelpers.h"

#include <fstream>
#include <iterator>
#include <mutex>

namespace Orvex::Native::Core::Security
{
namespace
{

constexpr std::size_t kMaxConfigBytes = 262144;

std::mutex configMutex;
std::optional<BroadcastServicesConfig> overrideConfig;

std::wstring ReadText(const JsonValue* object, std::string_view name)
{
    const std::string* text = JsonString(JsonFind(object, name));
    return text != nullptr ? Utf8ToWide(*text) : std::wstring{};
}

BroadcastPlatformClient ReadClient(const JsonValue& root, std::string_view name)
{
    const JsonValue* object = root.Find(name);
    return BroadcastPlatformClient{ReadText(object, "clientId"), ReadText(object, "authorizationHost")};
}

BroadcastServicesConfig LoadPayloadConfig()
{
    try
    {
        const auto path = Platform::Foundation::ResolveRuntimePayloadRoot() / "broadcast-services.json";
        std::ifstream stream(path, std::ios::binary);
        if (!stream)
        {
            return {};
        }
        std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        return ParseBroadcastServicesConfig(text);
    }
    catch (...)
    {
        return {};
    }
}

} // namespace

BroadcastServicesConfig ParseBroadcastServicesConfig(std::string_view utf8)
{
    JsonValue root;
    std::wstring error;
    if (!ParseJson(utf8, root, error, kMaxConfigBytes) || root.ObjectValue() == nullptr)
    {
        return {};
    }
    BroadcastServicesConfig config;
    config.publicBaseUrl = ReadText(&root, "publicBaseUrl");
    config.brokerOrigin = ReadText(&root, "brokerOrigin");
    config.youTube = ReadClient(root, "youtube");
    config.twitch = ReadClient(root, "twitch");
    config.restream = ReadClient(root, "restream");
    config.x = ReadClient(root, "x");
    config.kick = ReadClient(root, "kick");
    config.vimeo = ReadClient(root, "vimeo");
    config.facebook = ReadClient(root, "facebook");
    config.linkedIn = ReadClient(root, "linkedin");
    config.youTubeApiBase = ReadText(&root, "youTubeApiBase");
    config.youTubeUploadBase = ReadText(&root, "youTubeUploadBase");
    config.youTubeStudioBase = ReadText(&root, "youTubeStudioBase");
    config.youTubeImageBase = ReadText(&root, "youTubeImageBase");
    config.primaryRtmpIngestUrl = ReadText(&root, "primaryRtmpIngestUrl");
    config.googleSheetsDocumentPrefix = ReadText(&root, "googleSheetsDocumentPrefix");
    config.youTubeLiveChatStreamBase = ReadText(&root, "youTubeLiveChatStreamBase");
    config.twitchChatEndpoint = ReadText(&root, "twitchChatEndpoint");
    config.twitchChatServerName = ReadText(&root, "twitchChatServerName");
    config.twitchHelixBase = ReadText(&root, "twitchHelixBase");
    config.twitchEmoteImageBase = ReadText(&root, "twitchEmoteImageBase");
    config.youTubeEmojiImageBase = ReadText(&root, "youTubeEmojiImageBase");
    config.facebookGraphApiBase = ReadText(&root, "facebookGraphApiBase");
    config.linkedInApiBase = ReadText(&root, "linkedInApiBase");
    config.kickApiBase = ReadText(&root, "kickApiBase");
    config.xApiBase = ReadText(&root, "xApiBase");
    config.twemojiImageBase = ReadText(&root, "twemojiImageBase");
    config.kickFileHost = ReadText(&root, "kickFileHost");
    config.restreamChatEndpoint = ReadText(&root, "restreamChatEndpoint");
    if (const JsonObject* emoji = JsonObjectValue(root.Find("youTubeCustomEmojiImageIds")))
    {
        for (const auto& [shortcut, id] : *emoji)
        {
            const std::string* text = id.String();
            if (text != nullptr && !text->empty())
            {
                config.youTubeCustomEmojiImageIds.emplace(Utf8ToWide(shortcut), Utf8ToWide(*text));
            }
        }
    }
    return config;
}

BroadcastServicesConfig CurrentBroadcastServicesConfig()
{
    {
        std::lock_guard lock(configMutex);
        if (overrideConfig)
        {
            return *overrideConfig;
        }
    }
    static const BroadcastServicesConfig payloadConfig = LoadPayloadConfig();
    return payloadConfig;
}

void SetBroadcastServicesConfigOverride(std::optional<BroadcastServicesConfig> config)
{
    std::lock_guard lock(configMutex);
    overrideConfig = std::move(config);
}

} // namespace Orvex::Native::Core::Security
