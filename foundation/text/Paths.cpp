/*
 * Converts between wide text and paths, and builds application data paths from arbitrary names.
 * Conversions go through the strict UTF-8 functions, whose false result becomes an exception here.
 * A data path is made by cleaning each segment first and then joining it to the root, an order
 * that keeps separators inside a name from adding components.
 */
#include "foundation/text/Paths.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/TextEncoding.h"

#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Core::Paths
{

namespace
{

constexpr const char* InvalidPathTextMessage = "Filesystem path text is not valid Unicode.";
constexpr const char* InvalidPathBytesMessage = "Filesystem path is not valid UTF-8.";
constexpr const char* InvalidSuffixMessage = "Filesystem path suffix is not valid Unicode.";
constexpr const char* InvalidSegmentMessage = "Application data storage path is invalid.";

std::wstring WideFromBytes(const std::string& bytes)
{
    std::wstring wide;
    if (!Text::TryUtf8ToWide(bytes, wide))
    {
        throw std::invalid_argument(InvalidPathBytesMessage);
    }
    return wide;
}

// Both slashes are in the set, so a cleaned segment stays a single path component.
bool IsReplacedInSegment(wchar_t character)
{
    const auto unit = static_cast<std::uint32_t>(character);
    if (unit <= 0x1Fu || unit == 0x7Fu)
    {
        return true;
    }
    switch (character)
    {
    case L'"':
    case L'*':
    case L'/':
    case L':':
    case L'<':
    case L'>':
    case L'?':
    case L'|':
    case L'\\':
        return true;
    default:
        return false;
    }
}

} // namespace

std::filesystem::path FromWideText(std::wstring_view text)
{
    std::string bytes;
    if (!Text::TryWideToUtf8(text, bytes))
    {
        throw std::invalid_argument(InvalidPathTextMessage);
    }
    return std::filesystem::path(std::move(bytes));
}

std::filesystem::path FromUtf8Text(std::string_view text)
{
    // Bytes that are not UTF-8 are accepted here and make ToWideText throw later.
    return std::filesystem::path(std::string(text));
}

std::wstring ToWideText(const std::filesystem::path& path)
{
    return WideFromBytes(path.native());
}

std::wstring ToGenericWideText(const std::filesystem::path& path)
{
    return WideFromBytes(path.generic_string());
}

std::string ToUtf8Text(const std::filesystem::path& path)
{
    return path.native();
}

std::string ToGenericUtf8Text(const std::filesystem::path& path)
{
    return path.generic_string();
}

// Replaces characters one for one, so "a/b:c." becomes "a-b-c-". Different names can therefore
// meet: "a:b" and "a?b" both give "a-b".
std::wstring NormalizeApplicationDataPathSegment(std::wstring_view segment)
{
    std::wstring result(segment);
    for (wchar_t& character : result)
    {
        if (IsReplacedInSegment(character))
        {
            character = L'-';
        }
    }
    // Must come before back(), which is undefined on an empty string.
    if (result.empty())
    {
        throw std::runtime_error(InvalidSegmentMessage);
    }
    // Only the last character is changed: "." becomes "-" and ".." becomes ".-",
    // neither of which can climb out of the folder.
    if (result.back() == L'.' || result.back() == L' ')
    {
        result.back() = L'-';
    }
    return result;
}

std::filesystem::path ResolveApplicationDataPath(std::initializer_list<std::wstring_view> segments)
{
    std::filesystem::path result = Orvex::Platform::Foundation::ResolveApplicationDataRoot();
    for (const std::wstring_view segment : segments)
    {
        // Appending an absolute path with /= would discard the root; with every "/" already
        // replaced, the segment can only extend it. A surrogate passes the normaliser but makes
        // FromWideText throw.
        result /= FromWideText(NormalizeApplicationDataPathSegment(segment));
    }
    return result;
}

bool SameFileIdentity(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a.empty() || b.empty())
    {
        return a.empty() && b.empty();
    }
    try
    {
        // Comparing text first lets paths that do not exist match, such as "a/./b" and "a/b".
        if (a.lexically_normal() == b.lexically_normal())
        {
            return true;
        }
        std::error_code error;
        // Follows symbolic links, so a link and its target count as the same file. This overload
        // reports failure through `error` instead of throwing.
        const bool same = std::filesystem::equivalent(a, b, error);
        return !error && same;
    }
    catch (...)
    {
        return false;
    }
}

bool SameFilePathText(std::wstring_view a, std::wstring_view b)
{
    // The conversions run outside the try block of SameFileIdentity, so their exceptions reach the
    // caller.
    return SameFileIdentity(FromWideText(a), FromWideText(b));
}

std::filesystem::path AppendWideSuffix(const std::filesystem::path& path, std::wstring_view suffix)
{
    std::string bytes;
    if (!Text::TryWideToUtf8(suffix, bytes))
    {
        throw std::invalid_argument(InvalidSuffixMessage);
    }
    // Joined as plain text because the path operator "/" would insert a separator. A path ending
    // in "/" gains a new component: "dir/" and ".tmp" give "dir/.tmp".
    std::string combined;
    combined.reserve(path.native().size() + bytes.size());
    combined.append(path.native());
    combined.append(bytes);
    return std::filesystem::path(std::move(combined));
}

} // namespace Orvex::Native::Core::Paths
