#pragma once

#include "tools/src/subtitles/SubtitleDocumentStore.h"

#include "foundation/text/WideClasses.h"

#include <filesystem>
#include <string>
#include <string_view>

// The text rules the subtitle store's import, edits and exports share. White space is
// space, tab, carriage return and line feed only.
namespace Orvex::Native::Tools::Media::SubtitleText
{

inline std::wstring Trim(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimNameWhiteSpace(text));
}

inline bool IsBlank(std::wstring_view text) noexcept
{
    return Core::Text::TrimNameWhiteSpace(text).empty();
}

// An empty path, or one of white space only; a path that is not Unicode is not blank.
bool IsBlank(const std::filesystem::path& path);

// Every run of white space becomes one space, then the ends are trimmed.
std::wstring CleanEditedText(const std::wstring& text);

} // namespace Orvex::Native::Tools::Media::SubtitleText
