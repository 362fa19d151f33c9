#pragma once

// The file browser's folder listings: one folder sorted, filtered and paged into a
// JSON text, with the files that appeared since the host last looked marked for each
// observing view; and file thumbnails through the platform layer.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Runtime
{

struct FileBrowserQuery
{
    std::wstring folder;
    std::wstring search;
    // 0 every kind, 1 images, 2 videos, 3 audio, 4 other files.
    std::uint32_t kindFilter = 0;
    // 0 name, 1 size, 2 modification time, 3 kind.
    std::uint32_t sortKey = 0;
    std::uint32_t page = 0;
    bool descending = false;
    bool includeHidden = false;
    std::wstring observerKey;
    // Entries whose unread marks the host clears.
    std::vector<std::wstring> seenPaths;
};

// What one observing view knows of the folder it listed last.
struct FileBrowserObservation
{
    std::wstring folder;
    // Full paths of the folder's entries, at most kFileBrowserEntryLimit.
    std::unordered_set<std::wstring> knownPaths;
    // Paths that appeared after the first listing and the host has not seen yet, each
    // with the time of the listing that found it.
    std::unordered_map<std::wstring, std::chrono::steady_clock::time_point> newPaths;
};

inline constexpr std::size_t kFileBrowserEntryLimit = 50'000;
inline constexpr std::size_t kFileBrowserPageSize = 200;

// 0 folder (never returned here), 1 image, 2 video, 3 audio, 4 other, by the
// lower-cased extension of the file name.
std::uint32_t FileBrowserKindOfName(std::wstring_view name);

// Lists the query's folder (an empty one is the first recent folder that still opens,
// else the home folder). `favourites` and `recent` are the stored JSON lists. Throws
// std::invalid_argument for a folder that is not absolute or text that is not valid
// Unicode, std::runtime_error for a folder that cannot be opened or changes while
// it is listed.
std::wstring BrowseFiles(const FileBrowserQuery& query, const std::wstring& favourites, const std::wstring& recent,
                         FileBrowserObservation* observation);

// The PNG thumbnail of the file, at most `size` pixels square; empty when none.
std::vector<std::uint8_t> FileBrowserThumbnail(const std::wstring& path, std::uint32_t size);

// UTF-8 of the text; throws std::invalid_argument("Invalid text") for a surrogate or a
// value above U+10FFFF.
std::string Utf8(std::wstring_view text);

// The JSON string literal of the text, quotes included.
std::string Quote(std::wstring_view text);

} // namespace Orvex::Native::Runtime
