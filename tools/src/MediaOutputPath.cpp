/*
 * Proposes an output path for a media job from texts alone. ResolveMediaOutputPath is the outer
 * shell: it turns exceptions into a status and keeps the result empty on failure, while Resolve
 * checks the request and builds the path for one of two kinds. Paths are joined as UTF-8
 * filesystem paths and converted from and to wide text at the edges, where text that cannot be
 * converted throws.
 */
#include "tools/src/MediaOutputPath.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"

#include <filesystem>
#include <stdexcept>

namespace Orvex::Native::Tools
{
namespace fs = std::filesystem;

namespace
{

// Measured in wide characters after the leading dots are gone.
constexpr std::size_t maximumFormatLength = 16;
constexpr std::size_t maximumPrefixLength = 128;
constexpr std::uint32_t maximumSequenceDigits = 12;

ToolStatus Refuse(std::wstring_view message)
{
    return MakeToolStatus(ToolStatusCode::InvalidArgument, message);
}

// Texts that are not Unicode cannot name a path.
fs::path PathOf(std::wstring_view text)
{
    // A throw from here surfaces as the Failed status of ResolveMediaOutputPath, not as
    // InvalidArgument.
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        throw std::invalid_argument("path text is not Unicode");
    }
    return fs::path(utf8);
}

std::wstring TextOf(const fs::path& path)
{
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(path.native(), text))
    {
        throw std::invalid_argument("path is not UTF-8");
    }
    return text;
}

bool IsAbsoluteFolder(const fs::path& path)
{
    // Also applied to the source file's path: what matters is that the path starts at a root, so
    // that the result does not depend on the working directory.
    return !path.empty() && path.has_root_directory();
}

std::wstring SequencePrefix(std::wstring_view given)
{
    // The steps run in this order: replace characters, trim the end, fall back to "frame", then
    // cut to length. "shot:1. " becomes "shot_1", and "..." is trimmed to nothing and becomes
    // "frame".
    std::wstring prefix = given.empty() ? std::wstring(L"frame") : std::wstring(given);
    for (auto& c : prefix)
    {
        if (c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
        {
            c = L'_';
        }
    }
    while (!prefix.empty() && (prefix.back() == L'.' || prefix.back() == L' '))
    {
        prefix.pop_back();
    }
    if (prefix.empty())
    {
        prefix = L"frame";
    }
    if (prefix.size() > maximumPrefixLength)
    {
        prefix.resize(maximumPrefixLength);
    }
    return prefix;
}

ToolStatus Resolve(const MediaOutputPathRequest& request, std::wstring& path)
{
    // Zero and 1 are the only accepted option values; anything higher is refused before the
    // request is looked at further.
    if (request.options > 1)
    {
        return Refuse(L"Media output path options are invalid.");
    }
    const auto format = NormalizeMediaOutputFormat(request.outputFormat);
    if (format.empty())
    {
        return Refuse(L"Choose a valid media output format.");
    }
    const fs::path folder = PathOf(request.outputFolder);
    fs::path result;
    if (request.kind == static_cast<std::uint32_t>(MediaOutputPathKind::ImageSequence))
    {
        if (!IsAbsoluteFolder(folder) || request.sequenceDigits < 1 || request.sequenceDigits > maximumSequenceDigits)
        {
            return Refuse(L"Choose valid image-sequence output options.");
        }
        // Builds a printf-style number pattern: prefix "frame", 4 digits and format "png" give
        // "frame%04d.png", whose numbers are padded with zeros to four places.
        const auto pattern =
            SequencePrefix(request.sequencePrefix) + L"%0" + std::to_wstring(request.sequenceDigits) + L"d." + format;
        result = folder.lexically_normal() / PathOf(pattern);
    }
    else if (request.kind == static_cast<std::uint32_t>(MediaOutputPathKind::VideoConversion))
    {
        const fs::path source = PathOf(request.sourcePath);
        if (!IsAbsoluteFolder(source))
        {
            return Refuse(L"Choose a valid source media file.");
        }
        const fs::path normalizedSource = source.lexically_normal();
        // An empty folder means the same as option 1, so a request without a folder still gets a
        // proposal.
        const bool besideSource = request.options == 1 || folder.empty();
        const fs::path outputFolder = besideSource ? normalizedSource.parent_path() : folder;
        if (!IsAbsoluteFolder(outputFolder))
        {
            return Refuse(L"Choose a valid media output folder.");
        }
        std::wstring base = TextOf(normalizedSource.stem());
        // The stem is empty when the source ends in a slash: "/videos/" converted to mp4 gives
        // "/videos/media.mp4".
        if (base.empty())
        {
            base = L"media";
        }
        // Beside the source, the same format would give the source's own name. The extension is
        // normalized first, so "/v/clip.MP4" to mp4 still counts as equal and gives
        // "/v/clip_converted.mp4".
        if (besideSource && NormalizeMediaOutputFormat(TextOf(normalizedSource.extension())) == format)
        {
            base += L"_converted";
        }
        result = outputFolder.lexically_normal() / PathOf(base + L"." + format);
    }
    else
    {
        return Refuse(L"Media output path request is invalid.");
    }
    path = TextOf(result);
    return MakeToolStatus(ToolStatusCode::Ok, L"");
}

} // namespace

std::wstring NormalizeMediaOutputFormat(std::wstring_view format)
{
    // Only leading dots are dropped: "..MP4" gives "mp4", but "tar.gz" still holds a dot and is
    // refused as a whole.
    while (!format.empty() && format.front() == L'.')
    {
        format.remove_prefix(1);
    }
    auto lowered = Core::Text::LowerCodePoints(format);
    if (lowered.empty() || lowered.size() > maximumFormatLength)
    {
        return {};
    }
    for (const wchar_t c : lowered)
    {
        if (!((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')))
        {
            return {};
        }
    }
    return lowered;
}

ToolStatus ResolveMediaOutputPath(const MediaOutputPathRequest& request, std::wstring& path)
{
    // Cleared before the request is read, so the path must not be one of the request's own texts.
    path.clear();
    try
    {
        auto status = Resolve(request, path);
        if (!ToolStatusSucceeded(status))
        {
            path.clear();
        }
        return status;
    }
    catch (const std::exception&)
    {
        path.clear();
        return MakeToolStatus(ToolStatusCode::Failed, L"Media output path could not be prepared.");
    }
}

} // namespace Orvex::Native::Tools
