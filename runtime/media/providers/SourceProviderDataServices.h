#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The data and chat services a provider instance may read through its create context:
// one table of a data source or of application data, and the newest on-air message of a
// platform chat source. Both copy out only what changed since the caller's revision.
namespace Orvex::Native::Runtime::Providers
{

struct SourceProviderDataSourceSnapshot
{
    // The owner (collection) the data source belongs to. Widget reads leave the three
    // texts as the caller's record held them.
    std::wstring scope;
    std::wstring dataSourceId;
    std::wstring groupName;
    std::vector<std::wstring> columns;
    // A row may hold fewer cells than there are columns; a missing cell reads empty.
    std::vector<std::vector<std::wstring>> rows;
    // Negative when no row is selected.
    std::int64_t selectedRow = -1;
    std::uint64_t revision = 0;
    // The rows come from a provider; no explicit row may be chosen.
    bool providerBacked = false;
};

struct SourceProviderPlatformChatMessagePart
{
    std::wstring text;
    std::wstring imageUrl;
    std::wstring altText;
    bool isImage = false;
    // The downloaded image, when the chat image worker has one.
    std::wstring imagePath;
};

struct SourceProviderPlatformChatSnapshot
{
    std::wstring channelLogo;
    std::wstring channelName;
    bool isMember = false;
    bool isModerator = false;
    bool isOwner = false;
    std::wstring messageId;
    std::wstring author;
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
    std::uint32_t messageKind = 0;
    std::uint64_t createdUnixSeconds = 0;
    std::uint64_t revision = 0;
    bool isPaid = false;
};

class ISourceProviderDataSource
{
public:
    virtual ~ISourceProviderDataSource() = default;
    // False when the data source cannot be read; true with `changed` set when `out` was
    // rebuilt, true with it clear when `knownRevision` is still current (`out` untouched).
    virtual bool TryGetDataSource(std::wstring_view scope, const std::wstring& dataSourceId,
                                  std::uint64_t knownRevision, SourceProviderDataSourceSnapshot& out,
                                  bool& changed) const = 0;
    // `dataset` is an application data dataset (1 chat, 2 stats, 3 events).
    virtual bool TryGetWidgetData(std::uint32_t dataset, std::wstring_view scope, std::uint64_t knownRevision,
                                  SourceProviderDataSourceSnapshot& out, bool& changed) const = 0;
};

class ISourceProviderPlatformChatSource
{
public:
    virtual ~ISourceProviderPlatformChatSource() = default;
    // True while the chat source has a message; `changed` says whether `out` was
    // rewritten, `broadcastSource` whether the id is a broadcast routing target.
    virtual bool TryGetPlatformChatMessage(const std::wstring& chatSourceId, std::uint64_t knownRevision,
                                           SourceProviderPlatformChatSnapshot& out, bool& changed,
                                           bool& broadcastSource) const = 0;
};

} // namespace Orvex::Native::Runtime::Providers
