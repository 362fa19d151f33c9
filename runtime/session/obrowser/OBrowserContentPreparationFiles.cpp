/*
 * Claims a fresh folder inside the download folder, chooses extensions and names for the files
 * that go with it, and later empties and removes it. An extension passes through SafeExtension
 * before PreparedExtension compares it with the wanted media kind. A finished video leaves through
 * SaveIntoDownloadFolder, which moves it under a name made from the page title. ProviderDefaults
 * stands apart and turns a registered provider's defaults into setting records. Failures come back
 * as empty paths or false, and the filesystem calls report through error codes.
 */
#include "runtime/session/obrowser/OBrowserContentPreparationFiles.h"

#include "browser-common/MediaDownloadTargets.h"
#include "foundation/core/RandomIdentifier.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/media/providers/SourceProviderCatalog.h"

#include <array>
#include <system_error>

namespace Orvex::Native::Runtime::OBrowserContent
{

namespace fs = std::filesystem;

namespace
{

// The names a worker may leave in a content folder, removed by the cleanup.
constexpr std::array<std::wstring_view, 15> kWorkerFileNames = {
    L"media.png", L"media.mp4", L"media.webm", L"media.mov",  L"media.mkv",  L"media.m4v",
    L"media.avi", L"media.mp3", L"media.wav",  L"media.m4a",  L"media.aac",  L"media.flac",
    L"media.ogg", L"media.opus", L"prepared.part"};

// Classifies by the extension only: a file address on a host that never resolves.
constexpr std::wstring_view kPlaceholderAddress = L"https://content.invalid/file";

constexpr std::size_t kMaxTitleCharacters = 100;
constexpr int kMaxSaveCandidates = 100;

bool IsReservedFileNameCharacter(wchar_t character)
{
    // Values below 32 are the control codes. The listed characters are those Windows forbids in
    // file names; replacing the separators among them also keeps a title from naming a subfolder.
    return character < 32 || std::wstring_view(L"<>:\\/\"|?*").find(character) != std::wstring_view::npos;
}

} // namespace

std::wstring SafeExtension(std::wstring_view name)
{
    // The extension as the filesystem library defines it, worked out on the text itself
    // (a path would convert through the process locale): the last dot of the file name
    // on, unless the name is "." or ".." or its only dot leads it.
    const std::wstring_view file = name.substr(name.find_last_of(L'/') == std::wstring_view::npos
                                                   ? 0
                                                   : name.find_last_of(L'/') + 1);
    // In "clip.tar.MP4" the last dot is at 8, so the extension is ".MP4". In ".hidden" it is at 0
    // and there is none. The last dot of ".." is at 1, which is why that name needs a test of its
    // own.
    const std::size_t dot = file.find_last_of(L'.');
    const bool none = dot == std::wstring_view::npos || dot == 0 || file == L"..";
    const std::wstring_view extension = none ? std::wstring_view() : file.substr(dot);
    // The limit counts the dot, so at most 11 characters may follow it.
    if (extension.empty() || extension.size() > 12)
    {
        return L".bin";
    }
    std::wstring lower;
    lower.reserve(extension.size());
    for (const wchar_t character : extension)
    {
        const bool digit = character >= L'0' && character <= L'9';
        const bool upper = character >= L'A' && character <= L'Z';
        const bool small = character >= L'a' && character <= L'z';
        // One character outside the ASCII ranges rejects the whole extension instead of being
        // dropped, so "a.b\c" gives ".bin". The dot is allowed because the text begins with it.
        if (!digit && !upper && !small && character != L'.')
        {
            return L".bin";
        }
        lower.push_back(upper ? static_cast<wchar_t>(character - L'A' + L'a') : character);
    }
    return lower;
}

Core::ContentImportKind ExtensionMediaKind(std::wstring_view extension)
{
    // The text is appended as it stands, so it has to bring its own dot: ".mp4" makes an address
    // ending in "file.mp4", while "mp4" would make "filemp4", which has no extension.
    std::wstring address(kPlaceholderAddress);
    address.append(extension);
    return Core::OBrowser::DirectMediaKind(address);
}

std::wstring PreparedExtension(std::wstring_view sourceName, Core::ContentImportKind kind)
{
    std::wstring extension = SafeExtension(sourceName);
    // A video name asked for as audio ends in ".m4a". Every kind other than Audio falls back to
    // ".mp4".
    if (ExtensionMediaKind(extension) != kind)
    {
        extension = kind == Core::ContentImportKind::Audio ? L".m4a" : L".mp4";
    }
    return extension;
}

fs::path ClaimContentDirectory(const fs::path& downloadFolder)
{
    std::wstring identifier;
    // A relative folder would be resolved against the current directory of the process, so it is
    // refused before anything is created.
    if (!Core::Platform::TryCreateRandomIdentifier(L"obrowser", identifier) || !downloadFolder.has_root_directory())
    {
        return {};
    }
    std::error_code error;
    // A false result is no failure here, because the download folder usually exists already; only
    // the error code counts.
    fs::create_directories(downloadFolder, error);
    if (error)
    {
        return {};
    }
    fs::path folder = downloadFolder / identifier;
    // create_directory reports false for a folder that already exists: never reuse one.
    if (!fs::create_directory(folder, error) || error)
    {
        return {};
    }
    return folder;
}

bool CleanContentDirectory(const fs::path& folder, const fs::path& secondary)
{
    if (folder.empty())
    {
        return true;
    }
    std::error_code ignored;
    // The parent is compared as path text, without asking the disk. A secondary file anywhere
    // else, such as directly in the download folder, is left alone.
    if (!secondary.empty() && secondary.parent_path() == folder)
    {
        fs::remove(secondary, ignored);
        // Chromium keeps an unfinished download under this extra suffix, so for "incoming.mp4" the
        // name "incoming.mp4.crdownload" is tried too.
        fs::path partial = secondary;
        partial += L".crdownload";
        fs::remove(partial, ignored);
    }
    // Removing a name that is not there is no error, so the whole list can be tried, and the
    // cleanup can be repeated on a folder that is already gone. Failures show only in the final
    // check.
    for (const std::wstring_view name : kWorkerFileNames)
    {
        fs::remove(folder / name, ignored);
    }
    // Only an empty folder goes: anything else in it is not ours to delete.
    fs::remove(folder, ignored);
    // A status that cannot be read counts as still there; only "not found" is gone.
    std::error_code status;
    return fs::symlink_status(folder, status).type() == fs::file_type::not_found;
}

std::wstring DownloadBaseName(std::wstring_view title)
{
    // The cut comes before the trimming, so a space or dot that the cut leaves at the end goes as
    // well. "Live: part 1?" becomes "Live_ part 1_".
    std::wstring name(title.substr(0, kMaxTitleCharacters));
    for (wchar_t& character : name)
    {
        if (IsReservedFileNameCharacter(character))
        {
            character = L'_';
        }
    }
    // Windows drops trailing dots and spaces, so the file would get another name than the one
    // returned. A title of "..." is emptied here and becomes "Video".
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
    {
        name.pop_back();
    }
    return name.empty() ? std::wstring(L"Video") : name;
}

fs::path SaveIntoDownloadFolder(const fs::path& prepared, const fs::path& downloadFolder, std::wstring_view title)
{
    const std::wstring base = DownloadBaseName(title);
    const std::wstring extension = Core::Paths::ToWideText(prepared.extension());
    for (int n = 1; n <= kMaxSaveCandidates; ++n)
    {
        std::wstring name = base;
        if (n > 1)
        {
            name += L" (" + std::to_wstring(n) + L")";
        }
        name += extension;
        const fs::path candidate = downloadFolder / Core::Paths::FromWideText(name);
        // The move itself tests whether the name is free. Checking first and moving afterwards
        // would leave a gap in which another program could take the name.
        if (::Orvex::Platform::Foundation::MovePathAtomically(prepared, candidate, false).succeeded)
        {
            return candidate;
        }
        std::error_code status;
        // Another number helps only when the name is taken, so any other failure ends the search.
        // The status does not follow links, so a link without a target counts as taken.
        if (!fs::exists(fs::symlink_status(candidate, status)) || status)
        {
            return {};
        }
    }
    return {};
}

bool ProviderDefaults(const Providers::SourceProviderCatalog& catalog, const std::wstring& providerKey,
                      std::vector<Core::SourceSettingRecord>& out)
{
    const std::optional<Providers::SourceProviderCatalogEntry> entry =
        Providers::FindRegisteredProvider(catalog.RegisteredProviders(), providerKey);
    if (!entry)
    {
        return false;
    }
    using Kind = Providers::SourceProviderSettingKind;
    // Records are appended in the order of the defaults, and what the vector held before stays in
    // front of them.
    for (const Providers::SourceProviderSetting& setting : entry->defaultSettings)
    {
        Core::SourceSettingRecord record;
        record.key = setting.key;
        switch (setting.kind)
        {
        case Kind::Boolean:
            record.value = Core::SettingValue::Boolean(setting.boolValue);
            break;
        case Kind::Int64:
            record.value = Core::SettingValue::Int64(setting.intValue);
            break;
        case Kind::Double:
            record.value = Core::SettingValue::Double(setting.doubleValue);
            break;
        case Kind::Color:
            // A colour is kept as an integer and a path as text, so the record alone does not tell
            // them from plain numbers and texts.
            record.value = Core::SettingValue::Int64(static_cast<std::int64_t>(setting.colorValue));
            break;
        case Kind::Text:
        case Kind::Path:
            record.value = Core::SettingValue::Text(setting.textValue);
            break;
        default:
            return false;
        }
        out.push_back(std::move(record));
    }
    return true;
}

} // namespace Orvex::Native::Runtime::OBrowserContent
