/*
 * Checks the content offered to dynamic text and media sources, and turns a source's active item
 * into the settings that show it. Validation comes first: a file path is trimmed, made absolute
 * and normal, matched against the extensions of its kind and then looked up on disk, and the
 * resulting text is handed back for storing. Applying works on an item record instead: it checks
 * that item and source belong together, then rewrites the group of content settings for the
 * source's type.
 */
#include "runtime/core/workspace/DynamicContentSettings.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kDynamicTextType = static_cast<std::uint32_t>(SourceType::DynamicText);
constexpr std::uint32_t kDynamicMediaType = static_cast<std::uint32_t>(SourceType::DynamicMedia);
constexpr double kNanosecondsPerSecond = 1e9;

// Compares exactly, so the caller has to lower-case the extension first.
template <std::size_t N>
bool Lists(const std::array<std::wstring_view, N>& extensions, std::wstring_view extension) noexcept
{
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// The trimmed path text made absolute and lexically normal; the trimmed text itself when
// no absolute form can be had.
std::wstring NormalizeContentPath(const std::filesystem::path& path)
{
    std::wstring trimmed;
    try
    {
        trimmed = TrimWhitespace(Paths::ToWideText(path));
    }
    catch (const std::invalid_argument&)
    {
        // A path that is no valid text names no file the content could come from.
        return {};
    }
    if (trimmed.empty())
    {
        return {};
    }
    std::filesystem::path candidate = Paths::FromWideText(trimmed);
    // A Windows path such as "C:clips\a.mp4" has a drive but no root directory, so it still
    // depends on a current directory and is resolved here.
    if (!candidate.has_root_directory())
    {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
        if (error)
        {
            return trimmed;
        }
        candidate = std::move(absolute);
    }
    try
    {
        // Normalizing is textual: "C:\media\old\..\a.png" becomes "C:\media\a.png" without
        // touching the disk or resolving links.
        return Paths::ToWideText(candidate.lexically_normal());
    }
    catch (const std::invalid_argument&)
    {
        return trimmed;
    }
}

void WriteTextContent(std::vector<SourceSettingRecord>& settings, const DynamicContentItemRecord* item)
{
    SetSourceSettingText(settings, L"text", item != nullptr ? item->text_content : std::wstring());
    // The file settings are reset along with the text, so the settings describe inline text and no
    // earlier file path stays behind.
    SetSourceSettingText(settings, L"filePath", L"");
    SetSourceSettingBoolean(settings, L"readFromFile", false);
}

// Writes the full set of keys for each kind, and for null as well, so that going from a video to
// an image empties filePath and drops the marks. Both flags are false for a null item, which keeps
// the item from being dereferenced and yields the kind None with empty paths.
void WriteMediaContent(std::vector<SourceSettingRecord>& settings, const DynamicContentItemRecord* item)
{
    const bool image = item != nullptr && item->content_kind == kDynamicContentImage;
    const bool video = item != nullptr && item->content_kind == kDynamicContentVideo;
    // An out point above zero is what switches the marked area on. In 1500000000 and out
    // 4000000000 give marks of 1.5 and 4.0 seconds; the same in point with out 0 gives no marked
    // area and both marks 0.0.
    const bool markedArea = video && item->video_out_point_nanoseconds > 0;
    SetSourceSettingText(settings, L"mediaKind", image ? L"Image" : video ? L"Video" : L"None");
    SetSourceSettingText(settings, L"imageFilePath", image ? item->content_path : std::wstring());
    SetSourceSettingText(settings, L"useAs", L"Content");
    SetSourceSettingBoolean(settings, L"isLocalFile", true);
    SetSourceSettingBoolean(settings, L"localFile", true);
    SetSourceSettingText(settings, L"inputMode", L"LocalFile");
    SetSourceSettingText(settings, L"filePath", video ? item->content_path : std::wstring());
    SetSourceSettingText(settings, L"networkInputUrl", L"");
    SetSourceSettingBoolean(settings, L"isPlayOnlyMarkedArea", markedArea);
    SetSourceSettingDouble(settings, L"markInSeconds",
                           markedArea ? static_cast<double>(item->video_in_point_nanoseconds) / kNanosecondsPerSecond
                                      : 0.0);
    SetSourceSettingDouble(settings, L"markOutSeconds",
                           markedArea ? static_cast<double>(item->video_out_point_nanoseconds) / kNanosecondsPerSecond
                                      : 0.0);
}

} // namespace

bool DynamicSourceAcceptsContent(std::uint32_t sourceType, std::int32_t contentKind) noexcept
{
    if (sourceType == kDynamicTextType)
    {
        return contentKind == kDynamicContentText;
    }
    if (sourceType == kDynamicMediaType)
    {
        // The image-or-video request kind passes here, but the payload check and the settings
        // writer below refuse it, so a caller must settle on image or video before using them.
        return contentKind == kDynamicContentImage || contentKind == kDynamicContentVideo ||
               contentKind == kDynamicContentImageOrVideo;
    }
    return false;
}

bool IsDynamicContentPathExtensionAllowed(std::int32_t contentKind, std::wstring_view path)
{
    std::wstring extension;
    try
    {
        // The extension keeps its leading dot and covers the last suffix alone: "Photo.PNG" is
        // looked up as ".png".
        extension = LowerCaseText(Paths::ToWideText(Paths::FromWideText(path).extension()));
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }
    switch (contentKind)
    {
    case kDynamicContentImage:
        return Lists(kDynamicContentImageExtensions, extension);
    case kDynamicContentVideo:
        return Lists(kDynamicContentVideoExtensions, extension);
    default:
        return false;
    }
}

CoreResult ValidateDynamicContentPayload(std::int32_t contentKind, const std::filesystem::path& path,
                                         std::wstring_view text, std::wstring& storedPath)
{
    // Cleared up front so that each early return below leaves it empty.
    storedPath.clear();
    if (contentKind != kDynamicContentText && contentKind != kDynamicContentImage &&
        contentKind != kDynamicContentVideo)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.3d1e9f4b2e634367");
    }
    if (contentKind == kDynamicContentText)
    {
        if (IsBlank(text))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.551023bcb1f28f2d");
        }
        return CoreOk();
    }
    std::wstring normalized = NormalizeContentPath(path);
    if (normalized.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.dee559fdffa55584");
    }
    // Tested before the disk is asked, so a file of the wrong kind reports InvalidState even when
    // it does not exist.
    if (!IsDynamicContentPathExtensionAllowed(contentKind, normalized))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.a0ebcd1bfbfafab4");
    }
    std::error_code error;
    // The overload with an error code reports through it instead of throwing. Links are followed,
    // so a link to a regular file passes, while a folder or a missing file ends in StorageFailed.
    const std::filesystem::file_status status = std::filesystem::status(Paths::FromWideText(normalized), error);
    if (error || !std::filesystem::is_regular_file(status))
    {
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.63811762411ba4c1");
    }
    storedPath = std::move(normalized);
    return CoreOk();
}

CoreResult ApplyDynamicContentToSourceSettings(SourceDefinitionRecord& source, const DynamicContentItemRecord* item)
{
    const bool text = source.source_type_value == kDynamicTextType;
    if (!text && source.source_type_value != kDynamicMediaType)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.08f140b98398736c");
    }
    // Both checks run before the first write, so a refused item leaves the source's settings as
    // they were.
    if (item != nullptr &&
        (item->source_id != source.id ||
         (text ? item->content_kind != kDynamicContentText
               : item->content_kind != kDynamicContentImage && item->content_kind != kDynamicContentVideo)))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.3458d61bd9a49422");
    }
    if (text)
    {
        WriteTextContent(source.settings, item);
    }
    else
    {
        WriteMediaContent(source.settings, item);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
