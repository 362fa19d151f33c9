#pragma once

#include "browser-common/OBrowserState.h"
#include "foundation/core/CoreResult.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// Bookmarks taken over from other browsers: the classic bookmark HTML export, and the
// pieces the profile import shares (the bounded file reader, the merge that adds to a
// state without duplicates, PNG favicons as base64 text).
namespace Orvex::Native::Core::OBrowser
{

inline constexpr std::size_t kMaxBookmarkFileBytes = 16777216;
inline constexpr std::size_t kMaxBookmarkListDepth = 33;

// The whole file as raw bytes, when its size is at most `limit`.
CoreResult ReadImportFile(const std::filesystem::path& file, std::size_t limit, std::string& bytes);

// The one failure of every import.
CoreResult ImportFailure();

// Adds bookmarks and folders to one state, reusing an entry of the same parent and the
// same address (a bookmark) or title (a folder).
class BookmarkImport
{
public:
    explicit BookmarkImport(OBrowserState& state);
    // The new or existing entry, or null for an address that is not a web address, or
    // when the state is full (then LimitReached is set). Valid until the list grows.
    Bookmark* Add(const std::wstring& parent, std::wstring title, std::wstring url, bool folder);
    bool LimitReached() const noexcept { return limitReached_; }

private:
    using Key = std::tuple<std::wstring, bool, std::wstring>;
    OBrowserState& state_;
    std::map<Key, std::size_t> index_;
    bool limitReached_ = false;
};

// HTML character references decoded (lt, gt, amp, quot, apos, nbsp and numeric ones);
// throws "Invalid text" for malformed UTF-8.
std::wstring DecodeBookmarkText(std::string_view bytes);
// The base64 text of a PNG of 33 to 32,768 bytes and 1 to 128 pixels each way, or empty.
std::wstring EncodePngFavicon(std::string_view bytes);

// On success `imported` counts the entries added and `icons` the favicons set or
// changed; on failure both are 0 and the state is unchanged.
CoreResult ImportBookmarkHtml(const std::filesystem::path& file, OBrowserState& state, std::size_t& imported,
                              std::size_t& icons);

} // namespace Orvex::Native::Core::OBrowser
