/*
 * Turns an image reference of a motion template into a file path, extracting package entries into
 * a cache folder when needed. The resolver answers from the document's prepared table if there is
 * one; otherwise it reads the entry, derives the file name from its bytes and writes the file only
 * if that name does not exist yet. Because the name depends on the content, the entry is read even
 * when the file is already cached. The file stamp is separate and lets callers notice that a file
 * on disk has changed.
 */
#include "runtime/motion/assets/MotionGpuImageAssets.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/packages/MotionZipArchive.h"

#include <array>
#include <charconv>
#include <fstream>
#include <system_error>

namespace Orvex::Native::Motion::Sources
{
namespace
{

// Both constants feed into the cached file names, so changing either one means files from earlier
// runs are no longer found.
constexpr std::uint64_t kFnvOffset = 0x14650FB0739D0383ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

void HashByte(std::uint64_t& hash, std::uint8_t byte)
{
    // Exclusive-or before multiplication is the FNV-1a order. The product wraps modulo 2^64, which
    // is well defined for unsigned integers.
    hash ^= byte;
    hash *= kFnvPrime;
}

void HashWide(std::uint64_t& hash, std::wstring_view text)
{
    for (const wchar_t ch : text)
    {
        // Each character adds two bytes, low byte first, whatever the width of wchar_t or the byte
        // order: "A" adds 0x41, then 0x00.
        const auto value = static_cast<std::uint32_t>(ch);
        HashByte(hash, static_cast<std::uint8_t>(value & 0xFFu));
        HashByte(hash, static_cast<std::uint8_t>((value >> 8) & 0xFFu));
    }
}

std::wstring AssetExtension(std::wstring_view normalizedReference)
{
    const std::wstring extension =
        Core::Text::TrimLowerCodePoints(std::filesystem::path(normalizedReference).extension().wstring());
    // The match is made on the trimmed, lower-cased extension, so "Logo.PNG" gives ".png", while
    // "logo.svg" or a name without an extension gives ".img".
    static constexpr std::array<std::wstring_view, 8> known{L".jpg", L".jpeg", L".png", L".bmp",
                                                            L".gif", L".webp", L".tif", L".tiff"};
    for (const std::wstring_view candidate : known)
    {
        if (extension == candidate)
            return extension;
    }
    return L".img";
}

std::wstring DecimalWide(std::uint64_t value, int base)
{
    // The largest 64-bit value takes 20 decimal or 16 hexadecimal digits, so the conversion cannot
    // run out of room for the two bases used here. Leading zeros are not written.
    std::array<char, 24> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value, base);
    (void)ec;
    return std::wstring(digits.data(), end);
}

} // namespace

std::filesystem::path MotionDesignerGpuAssetFolder()
{
    return Core::Paths::ResolveApplicationDataPath({L"Cache", L"MotionDesignerGpuAssets"});
}

std::wstring MotionDesignerGpuAssetFileName(std::wstring_view packagePath, std::wstring_view normalizedReference,
                                            const std::vector<std::uint8_t>& content)
{
    // The order of path, reference and content is part of the name. A 2048-byte PNG entry gives
    // "asset-", the hexadecimal hash, then "-2048.png".
    std::uint64_t hash = kFnvOffset;
    HashWide(hash, packagePath);
    HashWide(hash, normalizedReference);
    for (const std::uint8_t byte : content)
        HashByte(hash, byte);
    return L"asset-" + DecimalWide(hash, 16) + L"-" + DecimalWide(content.size(), 10) +
           AssetExtension(normalizedReference);
}

bool WriteMotionDesignerGpuAssetFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    if (path.empty() || bytes.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path parent = path.parent_path();
    std::filesystem::create_directories(parent, ec);
    // The error code is tested instead of the return value, which is also false when the folder
    // already exists.
    if (ec)
        return false;
    const std::filesystem::path temporary = Packages::WriterTemporaryPath(path);
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream)
            return false;
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so a full disk shows up in the check below and not
        // after the target has been replaced.
        stream.close();
        if (!stream)
        {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    if (!Platform::Foundation::ReplaceFileAtomically(temporary, path).succeeded)
    {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::wstring ResolveMotionDesignerGpuImageAssetPath(const MotionTemplateDocumentSnapshot& document,
                                                    std::wstring_view reference, std::wstring& error)
{
    // This reader lives for one call, so each package entry resolved this way opens the package
    // again.
    Packages::MotionZipReader package;
    return ResolveMotionDesignerGpuImageAssetPath(document, reference, package, error);
}

std::wstring ResolveMotionDesignerGpuImageAssetPath(const MotionTemplateDocumentSnapshot& document,
                                                    std::wstring_view reference, Packages::MotionZipReader& reader,
                                                    std::wstring& error)
{
    const std::wstring normalized = NormalizeAssetReference(reference);
    if (normalized.empty())
        return {};
    // The caller's own spelling goes back, not the normalized one.
    if (!IsPackageAssetReference(normalized))
        return std::wstring(reference);
    // A table is final: an entry it lacks is not looked up in the package.
    if (document.PackageAssetPaths)
    {
        const auto found = document.PackageAssetPaths->find(normalized);
        return found == document.PackageAssetPaths->end() ? std::wstring() : found->second;
    }
    if (document.PackagePath.empty())
    {
        error = L"Motion template embedded image asset could not be found.";
        return {};
    }
    const std::wstring unreadable = L"Motion template embedded image asset could not be read.";
    const std::string entryName = Core::Security::WideToUtf8(normalized);
    const std::string packageUtf8 = Core::Security::WideToUtf8(document.PackagePath);
    if (entryName.empty() || packageUtf8.empty())
    {
        error = unreadable;
        return {};
    }
    std::vector<std::uint8_t> bytes;
    // An open reader is used as it is, without comparing its package with the document's, so a
    // caller must not carry one reader over to a document with another package.
    if (!reader.IsOpen() && !reader.Open(std::filesystem::path(packageUtf8)))
    {
        error = unreadable;
        return {};
    }
    const auto index = reader.Locate(entryName);
    // A missing entry, one that cannot be read within the byte limit and an empty one share the
    // same error text.
    if (!index ||
        reader.Read(*index, bytes, kMotionGpuAssetEntryByteLimit) != Packages::MotionZipReader::ReadOutcome::Ok ||
        bytes.empty())
    {
        error = unreadable;
        return {};
    }
    std::filesystem::path target;
    try
    {
        target =
            MotionDesignerGpuAssetFolder() / MotionDesignerGpuAssetFileName(document.PackagePath, normalized, bytes);
    }
    catch (const std::exception&)
    {
        error = L"Motion template embedded image asset could not be prepared.";
        return {};
    }
    std::error_code ec;
    // The name covers the content hash and length, so an existing file counts as this entry and is
    // not rewritten.
    if (std::filesystem::is_regular_file(target, ec))
        return target.wstring();
    if (!WriteMotionDesignerGpuAssetFile(target, bytes))
    {
        error = L"Motion template embedded image asset could not be prepared.";
        return {};
    }
    return target.wstring();
}

std::uint64_t MotionImageFileStamp(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec)
        return 0;
    // Stamps are only good for comparing with each other: the file clock's epoch depends on the
    // implementation, and a negative count wraps in the cast.
    const auto nanoseconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count());
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return nanoseconds ^ (ec ? 0u : static_cast<std::uint64_t>(size));
}

} // namespace Orvex::Native::Motion::Sources
