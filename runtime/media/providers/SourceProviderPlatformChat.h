#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What chat sources pull from the platform chat service: the message on air for a
// source, by revision.
namespace Orvex::Native::Runtime::Providers
{

struct SourceProviderPlatformChatMessagePart
{
    std::wstring text;
    // The label an image part shows when it has no emote text.
    std::wstring fallbackText;
    // The text an image part stands for inside the message text.
    std::wstring emoteText;
    bool isImage = false;
    std::wstring imageUrl;

    bool operator==(const SourceProviderPlatformChatMessagePart&) const = default;
};

struct SourceProviderPlatformChatSnapshot
{
    std::wstring channelLogo;
    std::wstring channelName;
    bool isMember = false;
    bool isModerator = false;
    bool isOwner = false;
    std::wstring messageId;
    std::wstring authorName;
    std::wstring messageText;
    std::wstring platformName;
    std::wstring sourceName;
    std::wstring sourceLabel;
    std::wstring typeLabel;
    std::wstring paymentLabel;
    std::wstring createdLabel;
    std::wstring authorProfileImageUrl;
    std::wstring mediaUrl;
    std::wstring stickerAltText;
    std::vector<SourceProviderPlatformChatMessagePart> parts;
    // 1 Super Chat, 2 Super Sticker, 3 Membership, 4 Gift, 5 Paid, else Normal.
    std::uint32_t kind = 0;
    std::uint64_t createdUnixSeconds = 0;
    std::uint64_t revision = 0;
    bool isPaid = false;

    bool operator==(const SourceProviderPlatformChatSnapshot&) const = default;
};

class ISourceProviderPlatformChatSource
{
public:
    virtual ~ISourceProviderPlatformChatSource() = default;
    // True while a message is on air for the source; `message` is filled and `changed`
    // set only when its revision differs from `knownRevision`. `routed` tells whether
    // the broadcast routing targets this source. False when nothing is on air or the
    // chat service is unavailable.
    virtual bool TryGetPlatformChatMessage(const std::wstring& sourceId, std::uint64_t knownRevision,
                                           SourceProviderPlatformChatSnapshot& message, bool& changed,
                                           bool& routed) const = 0;
};

} // namespace Orvex::Native::Runtime::Providers
