#pragma once

#include "foundation/core/CoreResult.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The built-in browser's own document: bookmarks and folders under the two fixed roots
// "bar" (the bookmarks bar) and "other", and the visit history, newest first. Plain
// functions over values; every edit works on a copy that replaces the caller's state
// only on success.
namespace Orvex::Native::Core::OBrowser
{

struct Bookmark
{
    std::wstring id;
    std::wstring parent;
    std::wstring title;
    std::wstring url;
    bool folder = false;
    std::int64_t order = 0;
    // Base64 text of the site icon, or empty.
    std::wstring favicon;
};

struct HistoryEntry
{
    std::wstring url;
    std::wstring title;
    std::wstring visitedUtc;
};

struct OBrowserState
{
    std::vector<Bookmark> bookmarks;
    std::vector<HistoryEntry> history;
};

inline constexpr std::size_t kMaxBookmarks = 5000;
inline constexpr std::size_t kMaxHistoryEntries = 1000;
inline constexpr std::size_t kMaxWebUrlLength = 16384;
inline constexpr std::size_t kMaxStateDocumentBytes = 2097152;
inline constexpr std::size_t kMaxBookmarkTitleLength = 512;
inline constexpr std::size_t kMaxFaviconLength = 44000;
inline constexpr std::wstring_view kBookmarksBar = L"bar";
inline constexpr std::wstring_view kOtherBookmarks = L"other";

// An http or https address (lower-case scheme) of at most 16,384 code units, without
// controls, spaces, backslashes or DEL, whose authority is not empty and holds no "@".
bool IsWebUrl(std::wstring_view text);

CoreResult ValidateState(const OBrowserState& state);
// Throws std::length_error("Browser state limit") past 2,097,152 bytes of UTF-8 and
// std::invalid_argument("Invalid text") for text that cannot be encoded.
std::wstring WriteState(const OBrowserState& state);
CoreResult ReadState(std::wstring_view text, OBrowserState& state);

// A bookmark with an empty id is new and goes last in its folder; an existing one keeps
// its position unless its parent changes (then it goes last in the new folder). The
// given order is ignored.
CoreResult SaveBookmark(OBrowserState& state, Bookmark bookmark, std::wstring& savedId);
// Removes the bookmark and everything below it; the roots cannot be removed.
CoreResult RemoveBookmark(OBrowserState& state, std::wstring_view id);
// Puts the bookmark at `index` among the new parent's other children (past the end
// means last); a negative index fails. Callers that mean the end pass the count.
CoreResult MoveBookmark(OBrowserState& state, std::wstring_view id, std::wstring_view newParent, std::int64_t index);
// Moves the address to the front of the history with its title (cut to 512) and the
// current UTC time, keeping at most 1000 entries; addresses that are not web
// addresses are ignored.
void RecordVisit(OBrowserState& state, const std::wstring& address, const std::wstring& title);

} // namespace Orvex::Native::Core::OBrowser
