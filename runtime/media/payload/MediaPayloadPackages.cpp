/*
 * Names the FFmpeg, NDI and OMT payload files, hashes what lies on disk and marks a package's
 * binaries authenticated when its folder agrees with the digest table. MakeUnauthenticatedPackages
 * supplies the names, AuthenticatePackages runs AuthenticatePackage once per package, and
 * VerifyToolFolder walks a folder and hands the measured files back in a map. The three accessors
 * at the end share one static result, so the outcome of the first call, failure included, stays
 * until the process ends. Callers see a failure as `authenticated` staying false, not as an error.
 */
#include "runtime/media/payload/MediaPayloadPackages.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"

#include <syslog.h>

#include <exception>
#include <system_error>

namespace Orvex::Platform::Media
{
namespace fs = std::filesystem;

namespace
{

// Minor and micro must stay below 256, or they spill into the field above. For 57, 28, 100 the
// result is 3735552 + 7168 + 100 = 3742820.
constexpr std::uint32_t VersionInteger(std::uint32_t major, std::uint32_t minor, std::uint32_t micro)
{
    return (major << 16) | (minor << 8) | micro;
}

// Size and digest stay at their defaults here; AuthenticatePackage fills them in once the folder
// has passed.
LockedRuntimeBinary MakeBinary(fs::path fileName)
{
    LockedRuntimeBinary binary;
    binary.fileName = std::move(fileName);
    binary.architecture = Foundation::CurrentNativeBinaryArchitecture();
    return binary;
}

fs::path ModuleFileName(std::wstring_view stem)
{
    return fs::path(std::wstring(stem) + std::wstring(Foundation::NativeModuleExtension()));
}

struct VerifiedAsset
{
    std::uint64_t byteSize = 0;
    std::wstring sha256;
};

void LogAuthenticationFailure(const char* message)
{
    ::syslog(LOG_ERR, "%s", message);
}

constexpr const char* AuthenticationFailedMessage = "Orvex signed media payload authentication failed.";
constexpr const char* AuthenticationIncompleteMessage = "Orvex signed media payload authentication could not complete.";

// Walks one tool folder against the rows below it. Returns false (after logging) on
// the first file that is not in the table, not a plain file inside the folder, or
// whose digest differs, and when a row of the folder has no file. Throws when the
// folder cannot be read.
bool VerifyToolFolder(const fs::path& payloadRoot, const fs::path& folder, std::span<const PayloadDigestRow> table,
                      std::map<std::string, VerifiedAsset>& assets)
{
    const fs::path joined = payloadRoot / folder;
    // Throws when the folder does not exist; AuthenticatePackage turns that into the "could not
    // complete" message.
    const fs::path canonicalFolder = fs::canonical(joined);
    // Equality means that no component of the path is a link. It can hold only if `payloadRoot` is
    // already canonical, which is why CurrentAuthenticatedPackages resolves the root first.
    if (canonicalFolder != joined)
    {
        LogAuthenticationFailure(AuthenticationFailedMessage);
        return false;
    }

    // The closing slash keeps a sibling out: "Tools/ndi/" does not match a row such as
    // "Tools/ndi2/file".
    const std::string prefix = folder.generic_string() + "/";
    std::map<std::string_view, const PayloadDigestRow*> rows;
    for (const PayloadDigestRow& row : table)
    {
        if (row.path.starts_with(prefix))
        {
            rows.emplace(row.path, &row);
        }
    }

    for (fs::recursive_directory_iterator it(joined), end; it != end; ++it)
    {
        // is_directory() follows links, so a linked directory needs the second test. It then falls
        // through to the checks below and is refused there as not being a regular file, while real
        // directories are descended into by the iterator.
        if (it->is_directory() && !it->is_symlink())
        {
            continue;
        }
        const fs::path target = fs::canonical(it->path());
        // A link may point to another file of the folder, never out of it.
        const fs::path inside = target.lexically_relative(canonicalFolder);
        if (inside.empty() || inside.is_absolute() || *inside.begin() == "..")
        {
            LogAuthenticationFailure(AuthenticationFailedMessage);
            return false;
        }
        if (!fs::is_regular_file(target))
        {
            LogAuthenticationFailure(AuthenticationFailedMessage);
            return false;
        }
        // The key comes from the entry's own path, not from the link target, so a link needs a
        // table row under its own name, for example "Tools/ndi/libndi.so".
        const std::string key = it->path().lexically_relative(payloadRoot).generic_string();
        const auto row = rows.find(key);
        std::vector<std::byte> digest;
        // The row lookup comes first so that an unlisted file is refused without being hashed, and
        // so that `row` can be dereferenced below.
        if (row == rows.end() || !Security::Sha256File(target, digest).succeeded || digest.size() != 32)
        {
            LogAuthenticationFailure(AuthenticationFailedMessage);
            return false;
        }
        std::wstring hex = Native::Core::Security::HexUpper(digest);
        const std::string_view expected = row->second->sha256;
        // The table side is upper-cased to match HexUpper, so the letter case of a row's digest
        // does not matter.
        if (hex != Native::Core::Text::AsciiUppered(std::wstring(expected.begin(), expected.end())))
        {
            LogAuthenticationFailure(AuthenticationFailedMessage);
            return false;
        }
        // Size and digest both describe the resolved target, so a link is recorded with the data
        // of the file behind it.
        assets[key] = VerifiedAsset{static_cast<std::uint64_t>(fs::file_size(target)), std::move(hex)};
    }

    // Every key in `assets` was found in `rows`, so equal counts mean that no row lacks its file.
    // This relies on `assets` being empty on entry. An empty folder without rows passes here with
    // 0 == 0, and AuthenticatePackage then fails to find its binaries.
    if (assets.size() != rows.size())
    {
        LogAuthenticationFailure(AuthenticationFailedMessage);
        return false;
    }
    return true;
}

// Authenticates one package: its folder, then each named binary among the verified
// files. The binaries keep their reference values unless all of this succeeds.
void AuthenticatePackage(const fs::path& payloadRoot, const fs::path& folder, std::span<const PayloadDigestRow> table,
                         std::span<LockedRuntimeBinary* const> binaries)
{
    // Cleared up front so that each early return below leaves the whole package unauthenticated.
    for (LockedRuntimeBinary* binary : binaries)
    {
        binary->authenticated = false;
    }
    std::map<std::string, VerifiedAsset> assets;
    try
    {
        if (!VerifyToolFolder(payloadRoot, folder, table, assets))
        {
            return;
        }
    }
    catch (const std::exception&)
    {
        LogAuthenticationFailure(AuthenticationIncompleteMessage);
        return;
    }
    std::vector<const VerifiedAsset*> found;
    for (LockedRuntimeBinary* binary : binaries)
    {
        // Has to be spelled the way VerifyToolFolder builds its keys: folder, "/" and file name,
        // relative to the payload root.
        const auto asset = assets.find((folder / binary->fileName).generic_string());
        if (asset == assets.end())
        {
            return;
        }
        found.push_back(&asset->second);
    }
    // Writing starts only after every binary was found, so a package is never half authenticated.
    // The pointers in `found` stay valid because `assets` is not changed after the walk.
    for (std::size_t i = 0; i < binaries.size(); ++i)
    {
        binaries[i]->byteSize = found[i]->byteSize;
        binaries[i]->sha256 = found[i]->sha256;
        binaries[i]->authenticated = true;
    }
}

const AuthenticatedPackages& CurrentAuthenticatedPackages()
{
    // Initialization of a local static runs once even when several threads arrive together; the
    // others wait until the hashing is done.
    static const AuthenticatedPackages packages = []
    {
        fs::path root;
        try
        {
            root = fs::canonical(Foundation::ResolveRuntimePayloadRoot());
        }
        catch (const std::exception&)
        {
            LogAuthenticationFailure(AuthenticationIncompleteMessage);
            return Detail::MakeUnauthenticatedPackages();
        }
        return Detail::AuthenticatePackages(root, CompiledPayloadDigestTable());
    }();
    return packages;
}

} // namespace

namespace Detail
{

AuthenticatedPackages MakeUnauthenticatedPackages()
{
    AuthenticatedPackages packages;

    packages.ndi.folder = "Tools/ndi";
    packages.ndi.bridgeFileName = ModuleFileName(L"libOrvex.NdiBridge");
    packages.ndi.runtime = MakeBinary(ModuleFileName(L"libndi"));

    packages.omt.folder = "Tools/omt";
    packages.omt.version = L"1.0.0.16";
    packages.omt.omt = MakeBinary(ModuleFileName(L"libomt"));
    packages.omt.vmx = MakeBinary(ModuleFileName(L"libvmx"));

    // Debian's FFmpeg 5.1, staged under the names its libraries are loaded by.
    FfmpegRuntimePackage& ffmpeg = packages.ffmpeg;
    ffmpeg.folder = "Tools/ffmpeg";
    ffmpeg.ffmpegFileName = Foundation::NativeExecutableFileName("ffmpeg");
    ffmpeg.ffprobeFileName = Foundation::NativeExecutableFileName("ffprobe");
    ffmpeg.avutilFileName = "libavutil.so.57";
    ffmpeg.avcodecFileName = "libavcodec.so.59";
    ffmpeg.avformatFileName = "libavformat.so.59";
    ffmpeg.avdeviceFileName = "libavdevice.so.59";
    ffmpeg.avfilterFileName = "libavfilter.so.8";
    ffmpeg.swresampleFileName = "libswresample.so.4";
    ffmpeg.swscaleFileName = "libswscale.so.6";
    ffmpeg.avutilVersion = VersionInteger(57, 28, 100);
    ffmpeg.avcodecVersion = VersionInteger(59, 37, 100);
    ffmpeg.avformatVersion = VersionInteger(59, 27, 100);
    ffmpeg.avdeviceVersion = VersionInteger(59, 7, 100);
    ffmpeg.avfilterVersion = VersionInteger(8, 44, 100);
    ffmpeg.swresampleVersion = VersionInteger(4, 7, 100);
    ffmpeg.swscaleVersion = VersionInteger(6, 7, 100);
    // The order of this list is the order of `ffmpeg.binaries`, which the header documents, so a
    // new name must be placed with that in mind.
    for (const fs::path* name :
         {&ffmpeg.ffmpegFileName, &ffmpeg.ffprobeFileName, &ffmpeg.avutilFileName, &ffmpeg.avcodecFileName,
          &ffmpeg.avformatFileName, &ffmpeg.avdeviceFileName, &ffmpeg.avfilterFileName, &ffmpeg.swresampleFileName,
          &ffmpeg.swscaleFileName})
    {
        ffmpeg.binaries.push_back(MakeBinary(*name));
    }
    return packages;
}

AuthenticatedPackages AuthenticatePackages(const fs::path& payloadRoot, std::span<const PayloadDigestRow> table)
{
    AuthenticatedPackages packages = MakeUnauthenticatedPackages();

    // The pointers refer to elements of `packages.ffmpeg.binaries`, so that vector must not grow
    // until AuthenticatePackage has returned.
    std::vector<LockedRuntimeBinary*> ffmpeg;
    for (LockedRuntimeBinary& binary : packages.ffmpeg.binaries)
    {
        ffmpeg.push_back(&binary);
    }
    AuthenticatePackage(payloadRoot, packages.ffmpeg.folder, table, ffmpeg);

    // The bridge has no binary record and gets no measured values, but its file lies under the
    // same folder walk: without a matching row it fails the NDI package.
    LockedRuntimeBinary* const ndi[] = {&packages.ndi.runtime};
    AuthenticatePackage(payloadRoot, packages.ndi.folder, table, ndi);

    LockedRuntimeBinary* const omt[] = {&packages.omt.omt, &packages.omt.vmx};
    AuthenticatePackage(payloadRoot, packages.omt.folder, table, omt);
    return packages;
}

} // namespace Detail

// Whichever accessor is called first pays for hashing all three packages, not just its own.
const NdiRuntimePackage& LockedNdiRuntimePackage()
{
    return CurrentAuthenticatedPackages().ndi;
}

const OmtRuntimePackage& LockedOmtRuntimePackage()
{
    return CurrentAuthenticatedPackages().omt;
}

const FfmpegRuntimePackage& LockedFfmpegRuntimePackage()
{
    return CurrentAuthenticatedPackages().ffmpeg;
}

} // namespace Orvex::Platform::Media
