#pragma once

// Tag vocabulary files: an "[Events]" and a "[Playlists]" section of UTF-8 lines
// with CR LF endings, and the tag texts exchanged with the host (tags separated by
// line breaks, commas or semicolons).

#include "runtime/replay/ReplayResult.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Replay
{

struct ReplayTagFileReadResult
{
    ReplayResult result;
    std::vector<std::wstring> event_tags;
    std::vector<std::wstring> playlist_tags;
};

ReplayTagFileReadResult ReadReplayTagFile(const std::filesystem::path& path);

// Writes the two tag texts as a tag file in place (parent folders created).
ReplayResult WriteReplayTagFile(const std::filesystem::path& path, const std::wstring& event_tags,
                                const std::wstring& playlist_tags);

// Trimmed, de-duplicated ignoring case (first spelling kept), sorted by the lowered
// form and joined by CR LF.
std::wstring FormatReplayTags(const std::vector<std::wstring>& tags);

// Splits a tag text and appends the tags whose lowered form is not in `seen`.
void AddTagsFromText(std::vector<std::wstring>& tags, std::set<std::wstring>& seen, std::wstring_view text);

} // namespace Orvex::Native::Replay
