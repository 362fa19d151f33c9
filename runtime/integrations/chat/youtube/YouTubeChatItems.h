#pragma once

#include "foundation/json/Json.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One element of a YouTube live chat answer's "items" read as what the session
// understands: a deletion (one message, or every message of a banned author), one
// normalized message with YouTube's roles, payment, membership, gift and sticker details
// and its custom emoji as images, or nothing.
namespace Orvex::Native::Integrations
{

// YouTube's custom emoji shortcuts, colons included, sorted by code unit for the
// binary search of the lookup.
extern const std::array<std::wstring_view, 100> kYouTubeCustomEmojis;

// The image address of every custom emoji, built once from the services configuration:
// base + "/" + image id + "=w48-h48-c-k-nd". A shortcut without an image id has no
// address, so its text stays text.
class YouTubeCustomEmojiImages
{
public:
    YouTubeCustomEmojiImages() = default;
    YouTubeCustomEmojiImages(std::wstring_view imageBase, const std::map<std::wstring, std::wstring>& imageIds);

    // The address of the row `index` of kYouTubeCustomEmojis; empty when unknown.
    const std::wstring& Address(std::size_t index) const noexcept { return addresses_[index]; }

private:
    std::array<std::wstring, kYouTubeCustomEmojis.size()> addresses_;
};

PlatformChatMessageKind YouTubeMessageKind(const std::wstring& type);

// The custom emoji of `text` in text order (at most 256): each ":shortcut:" of the table,
// scanning on after a match and from the closing colon of a candidate that is none.
std::vector<PlatformChatImageReplacement> YouTubeCustomEmojiReplacements(std::wstring_view text,
                                                                         const YouTubeCustomEmojiImages& images);

// Appends at most one deletion or one message for `item` to `result`. `now` (Unix
// seconds) stands in for a missing or unreadable "publishedAt". Malformed data is skipped.
void AppendYouTubeChatItem(const Core::Security::JsonValue& item, const PlatformChatSourceConfig& config,
                           std::uint64_t now, const YouTubeCustomEmojiImages& images,
                           PlatformChatRefreshResult& result);

// "1.5 EUR" from 1,500,000 micros: the whole units, the fraction without trailing zeros,
// then the currency when there is one.
std::wstring YouTubeAmountText(std::int64_t micros, std::wstring_view currency);

} // namespace Orvex::Native::Integrations
