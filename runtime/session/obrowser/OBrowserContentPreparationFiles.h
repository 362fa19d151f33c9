#pragma once

#include "browser-common/ContentImportKind.h"
#include "runtime/core/domain/SceneRecords.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
}

// The files of content imported from the built-in browser: the private content folders
// claimed in the browser's download folder, the names inside them, and the save of a
// page video into the download folder under the page title.
namespace Orvex::Native::Runtime::OBrowserContent
{

inline constexpr std::uint64_t kMaxImageSourceBytes = 67'108'864;
inline constexpr std::uint64_t kMaxMediaSourceBytes = 8'589'934'592;
inline constexpr std::uint64_t kMaxEncodedImageBytes = 268'435'456;
inline constexpr std::size_t kCopyChunkBytes = 262'144;

// The extension of the name, dot included, in lower case; ".bin" when it is empty,
// longer than 12 characters or holds anything but dots, digits and ASCII letters.
std::wstring SafeExtension(std::wstring_view name);

// Video or Audio by the extension alone (as a download address would be classified);
// 0 for anything else.
Core::ContentImportKind ExtensionMediaKind(std::wstring_view extension);

// The extension a prepared video or audio file keeps: the source's own (made safe) when
// it names media of the same kind, else ".m4a" for audio and ".mp4" for video.
std::wstring PreparedExtension(std::wstring_view sourceName, Core::ContentImportKind kind);

// A new, empty folder "obrowser_<32 hex digits>" directly in the absolute download
// folder (made with its parents when missing); empty on any failure, and never a folder
// that existed before.
std::filesystem::path ClaimContentDirectory(const std::filesystem::path& downloadFolder);

// Removes the media files the worker writes, the secondary file (a browser download)
// when it lies directly in the folder, and then the folder itself when it is empty.
// True when the folder no longer exists; an empty folder path needs nothing.
bool CleanContentDirectory(const std::filesystem::path& folder, const std::filesystem::path& secondary);

// The page title as a file name: its first 100 characters, control characters and
// <>:\/"|?* as "_", without trailing dots and spaces; "Video" when nothing is left.
std::wstring DownloadBaseName(std::wstring_view title);

// Moves the prepared file into the download folder as "<base><ext>", then
// "<base> (2)<ext>" up to "<base> (100)<ext>" while a candidate exists. Returns the
// saved path, or empty when every candidate is taken or the move fails otherwise.
std::filesystem::path SaveIntoDownloadFolder(const std::filesystem::path& prepared,
                                             const std::filesystem::path& downloadFolder, std::wstring_view title);

// The provider's default settings as source setting records, appended to `out`. False
// when the provider is not registered or a default has a kind that no record can hold
// (the records appended before it stay).
bool ProviderDefaults(const Providers::SourceProviderCatalog& catalog, const std::wstring& providerKey,
                      std::vector<Core::SourceSettingRecord>& out);

} // namespace Orvex::Native::Runtime::OBrowserContent
