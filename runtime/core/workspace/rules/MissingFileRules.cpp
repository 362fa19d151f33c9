/*
 * Recognizes slide path settings, tests whether files or plug-in entries exist, and turns stored
 * text into paths. These pieces meet where a row is added for a source: blank text is ignored,
 * other text is converted, and a row is written unless the path names an existing non-directory.
 */
#include "runtime/core/workspace/rules/MissingFileRules.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Core
{

bool IsSlidePathKey(std::wstring_view key) noexcept
{
    constexpr std::wstring_view prefix = L"item";
    constexpr std::wstring_view suffix = L"Path";
    // The size must exceed 8, the two fixed parts together, so at least one digit remains and the
    // subtraction below cannot wrap. "item12Path" leaves "12"; "itemPath" is refused.
    if (key.size() <= prefix.size() + suffix.size() || !key.starts_with(prefix) || !key.ends_with(suffix))
    {
        return false;
    }
    const std::wstring_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return Text::IsAsciiDigit(c); });
}

bool FilePathExists(const std::filesystem::path& path)
{
    if (path.empty())
    {
        return false;
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool FileEntryExists(const std::filesystem::path& path)
{
    if (path.empty())
    {
        return false;
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status);
}

bool HasVst3Extension(const std::filesystem::path& path)
{
    // Works on a copy of the extension, so lowering the letters leaves the path itself unchanged.
    std::string extension = path.extension().native();
    Text::LowerAsciiInPlace(extension);
    return extension == ".vst3";
}

bool StoredTextToPath(std::wstring_view text, std::filesystem::path& path)
{
    try
    {
        path = Paths::FromWideText(text);
        return true;
    }
    catch (const std::invalid_argument&)
    {
        // Clears any path the caller passed in, so a failed conversion cannot leave an old one
        // behind.
        path.clear();
        return false;
    }
}

void AddMissingFileIfAbsent(const SourceDefinitionRecord& source, std::wstring_view pathKey, std::wstring_view label,
                            std::wstring_view pathText, std::vector<MissingSourceFileRecord>& rows)
{
    if (IsBlank(pathText))
    {
        return;
    }
    std::filesystem::path path;
    // Conversion has to run first, since it fills the path that the existence test reads. When it
    // fails, the test is skipped and the row below gets an empty path.
    if (StoredTextToPath(pathText, path) && FilePathExists(path))
    {
        return;
    }
    MissingSourceFileRecord row;
    row.source_id = source.id;
    row.source_name = source.name;
    row.source_type_value = source.source_type_value;
    row.path_key = std::wstring(pathKey);
    row.label = std::wstring(label);
    row.path = std::move(path);
    rows.push_back(std::move(row));
}

} // namespace Orvex::Native::Core
