#include "runtime/ops/ArtifactManifest.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/ops/OperationsService.h"

#include <algorithm>
#include <charconv>
#include <exception>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

namespace Foundation = ::Orvex::Platform::Foundation;

// The payload stages Debian's FFmpeg libraries (bookworm, FFmpeg 5.1), which Debian
// builds with the GPL parts enabled; the row describes those files.
constexpr std::wstring_view kFfmpegComponent = L"FFmpeg 5.1 Debian platform runtime";
constexpr std::wstring_view kFfmpegLicense = L"GPL-2.0-or-later";
constexpr std::wstring_view kFfmpegPublisher = L"Debian";
// Used when no origin is configured. The top-level name "invalid" is reserved and never resolves,
// so the namespace cannot collide with a real host.
constexpr std::wstring_view kUnconfiguredSpdxOrigin = L"https://spdx.orvex.invalid";

std::wstring Decimal(std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the buffer always suffices and the error code
    // need not be checked. The conversion ignores the locale, which keeps grouping separators out
    // of the CSV column.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    return std::wstring(digits, end);
}

// The order of the fields must follow the header line. The byte count is the one unquoted column,
// as digits need no escaping.
std::wstring CsvText(const std::vector<OperationsFileOriginRecord>& records)
{
    std::wstring text = L"path,component,bytes,sha256,architecture,license,origin,signingStatus\n";
    for (const OperationsFileOriginRecord& record : records)
    {
        text += CsvEscape(record.manifestPath) + L"," + CsvEscape(record.component) + L"," + Decimal(record.bytes) +
                L"," + CsvEscape(record.sha256) + L"," + CsvEscape(record.architecture) + L"," +
                CsvEscape(record.license) + L"," + CsvEscape(record.origin) + L"," + CsvEscape(L"Not yet signed") +
                L"\n";
    }
    return text;
}

std::wstring SpdxText(const std::vector<OperationsFileOriginRecord>& records, std::wstring_view namespaceOrigin)
{
    while (namespaceOrigin.ends_with(L'/'))
    {
        namespaceOrigin.remove_suffix(1);
    }
    if (namespaceOrigin.empty())
    {
        namespaceOrigin = kUnconfiguredSpdxOrigin;
    }
    std::wstring text = L"SPDXVersion: SPDX-2.3\nDataLicense: CC0-1.0\nSPDXID: SPDXRef-DOCUMENT\n"
                        L"DocumentName: OrvexStudio Clean Rebuild SBOM\n";
    text += L"DocumentNamespace: " + std::wstring(namespaceOrigin) + L"/spdx/" + UtcNowText() + L"\n";
    text += L"Creator: Tool: OrvexStudio Operations\n";
    text += L"Created: " + UtcNowText() + L"\n\n";
    std::uint64_t number = 0;
    for (const OperationsFileOriginRecord& record : records)
    {
        text += L"FileName: " + record.manifestPath + L"\n";
        // The counter is raised before use, so the first file is number 1. Identifiers must be
        // unique within the document, and a running number ensures that without having to encode
        // the path.
        text += L"SPDXID: SPDXRef-File-" + Decimal(++number) + L"\n";
        text += L"FileChecksum: SHA256: " + record.sha256 + L"\n";
        text += L"LicenseConcluded: " + record.license + L"\n";
        text += L"FileComment: component=" + record.component + L"; architecture=" + record.architecture +
                L"; origin=" + record.origin + L"\n\n";
    }
    return text;
}

} // namespace

// Quotes every field, needed or not, so commas and line breaks inside it stay part of the field.
// An inner quote is doubled: a"b becomes "a""b", and an empty field becomes two quotes.
std::wstring CsvEscape(const std::wstring& field)
{
    std::wstring quoted = L"\"";
    for (const wchar_t character : field)
    {
        quoted.push_back(character);
        if (character == L'"')
        {
            quoted.push_back(L'"');
        }
    }
    quoted.push_back(L'"');
    return quoted;
}

std::wstring ManifestArchitecture(const std::filesystem::path& path)
{
    switch (Foundation::InspectNativeBinaryArchitecture(path))
    {
    case Foundation::NativeBinaryArchitecture::NotNative:
        // Ordinary data files end up here, which keeps them apart from binaries whose architecture
        // was not recognised; those are "unknown".
        return L"n/a";
    case Foundation::NativeBinaryArchitecture::X86:
        return L"x86";
    case Foundation::NativeBinaryArchitecture::X64:
        return L"x64";
    case Foundation::NativeBinaryArchitecture::Arm64:
        return L"arm64";
    case Foundation::NativeBinaryArchitecture::Multiple:
        return L"universal";
    default:
        return L"unknown";
    }
}

// Appends one record per regular file below the root, all with the same component, license and
// origin. The checksum stays empty and has to be filled in by the caller.
void AddManifestRoot(std::vector<OperationsFileOriginRecord>& records, const std::filesystem::path& root,
                     const std::wstring& component, const std::wstring& license, const std::wstring& origin,
                     const std::filesystem::path& manifestPrefix)
{
    std::error_code error;
    // A missing directory adds nothing and is no error, so an installation without one of the
    // optional tools can still be exported.
    if (root.empty() || !std::filesystem::is_directory(root, error))
    {
        return;
    }
    // The walk reports failures by exception, unlike the calls with an error code, so an
    // unreadable directory ends the whole export. The order of the entries is unspecified, which
    // is why the caller sorts.
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
        {
            continue;
        }
        std::filesystem::path relative = std::filesystem::relative(entry.path(), root, error);
        if (error || relative.empty())
        {
            // Falls back to the bare file name, so the record still gets a usable path below the
            // prefix.
            relative = entry.path().filename();
        }
        OperationsFileOriginRecord record;
        record.path = entry.path();
        // The generic form uses forward slashes on each platform: prefix "app" with bin\tool.dll
        // on Windows gives app/bin/tool.dll. This keeps both the paths and their sort order
        // comparable between systems.
        record.manifestPath = (manifestPrefix / relative).lexically_normal().generic_wstring();
        const std::uintmax_t size = std::filesystem::file_size(entry.path(), error);
        // On failure file_size returns the largest possible value, so the error has to be tested
        // or the manifest would show that number; 0 stands in for an unknown size.
        record.bytes = error ? 0 : static_cast<std::uint64_t>(size);
        record.architecture = ManifestArchitecture(entry.path());
        record.component = component;
        record.license = license;
        record.origin = origin;
        records.push_back(std::move(record));
    }
}

OperationsResult OperationsService::ExportArtifactManifest(OperationsArtifactExportKind kind,
                                                           const std::filesystem::path& destination) const
{
    if (destination.empty())
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.0a3ce699cd5b433e");
    }
    try
    {
        const std::filesystem::path& root = paths.applicationRoot;
        const std::wstring architecture(Foundation::CurrentNativeArchitectureDirectoryName());
        // Only the directory for the current architecture is listed, and the same relative text
        // serves as location and as manifest prefix.
        const std::wstring decklink = L"Tools/decklink/runtime/" + architecture;
        std::vector<OperationsFileOriginRecord> records;
        AddManifestRoot(records, root, L"OrvexStudio application binaries",
                        L"Orvex proprietary; third-party notices resolved by package manifest",
                        L"current application root", "app");
        AddManifestRoot(records, ResolveApplicationRelativePath(root, "Tools/ffmpeg"), std::wstring(kFfmpegComponent),
                        std::wstring(kFfmpegLicense),
                        L"official " + std::wstring(kFfmpegPublisher) + L" FFmpeg build packaged with OrvexStudio",
                        "Tools/ffmpeg");
        AddManifestRoot(records, ResolveApplicationRelativePath(root, "Tools/ndi"),
                        L"NDI Runtime 6.3.2 " + architecture,
                        L"NDI SDK License plus Processing.NDI.Lib third-party notices",
                        L"official NDI runtime packaged with OrvexStudio", "Tools/ndi");
        AddManifestRoot(records, ResolveApplicationRelativePath(root, decklink),
                        L"Blackmagic Desktop Video runtime " + architecture, L"Blackmagic Desktop Video license",
                        L"official Blackmagic runtime packaged with OrvexStudio", decklink);

        std::vector<std::byte> digest;
        for (OperationsFileOriginRecord& record : records)
        {
            // The digest buffer is reused from file to file. One failure rejects the whole
            // manifest, so no row is exported without a checksum.
            if (!::Orvex::Platform::Security::Sha256File(record.path, digest).succeeded)
            {
                return OperationsResult::Key(OperationsCode::Failed, L"native.a2237ddc08e59784");
            }
            record.sha256 = Core::Security::HexUpper(digest);
        }
        // wstring comparison is code point by code point.
        std::sort(records.begin(), records.end(),
                  [](const OperationsFileOriginRecord& left, const OperationsFileOriginRecord& right)
                  { return left.manifestPath < right.manifestPath; });

        std::wstring text;
        switch (kind)
        {
        case OperationsArtifactExportKind::Csv:
            text = CsvText(records);
            break;
        case OperationsArtifactExportKind::SpdxTagValue:
            text = SpdxText(records, config.spdxNamespaceOrigin);
            break;
        default:
            // An unsupported kind leaves before the write, so an existing file at the destination
            // is not touched.
            return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.2b7e3804478f5b6c");
        }
        return WriteWideTextFileAtomically(destination, text, {});
    }
    catch (const std::exception&)
    {
        return OperationsResult::Key(OperationsCode::Failed, L"native.5f86feb51b3171d8");
    }
    catch (...)
    {
        // Catches what does not derive from std::exception, so that callers get a result whatever
        // is thrown inside the block.
        return OperationsResult::Key(OperationsCode::Failed, L"native.OperationsService.fd9816a4f4ed");
    }
}

} // namespace Orvex::Native::Runtime::Ops
