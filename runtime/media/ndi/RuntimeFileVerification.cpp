/*
 * Locates the NDI and OMT libraries below the payload root and compares the files with the entries
 * of their locked packages, down to a SHA-256 digest for the NDI runtime and each OMT library. The
 * public functions fetch the locked package and hand it to the Detail functions, which take the
 * package as a parameter. A successful digest check is remembered in one process-wide cache entry
 * per family, keyed by location and modification time, so that repeated calls need not read the
 * files again. Failures are not remembered, and two counters record how many digests were started.
 */
#include "runtime/media/ndi/RuntimeFileVerification.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/DynamicModules.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"

#include <atomic>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Media
{
namespace fs = std::filesystem;
using Platform::Foundation::InspectNativeBinaryArchitecture;
using Platform::Foundation::NativeBinaryArchitecture;
using Platform::Media::LockedRuntimeBinary;
using Platform::Media::NdiRuntimePackage;
using Platform::Media::OmtRuntimePackage;

namespace
{

// The names ending in Key go to MakeLocalizedMediaResult; the others are literal message texts for
// DependencyFailure.
constexpr std::wstring_view NdiUnavailable = L"NDI output components are unavailable.";
constexpr std::wstring_view NdiUnavailableKey = L"native.5cfaf3cbc8cb82f4";
constexpr std::wstring_view NdiNotVerifiedKey = L"native.40df9cbdb611c8e8";
constexpr std::wstring_view OmtNotAuthenticatedKey = L"native.dc8e139bae67840e";
constexpr std::wstring_view OmtDirectoryMissingKey = L"native.54402ebee3406afd";
constexpr std::wstring_view OmtIncompleteKey = L"native.23f7c1c02c06424d";
constexpr std::wstring_view OmtNotVerifiedKey = L"native.847eb1176ca27322";
constexpr std::wstring_view OmtMissing = L"Media transport components are missing.";
constexpr std::wstring_view OmtNotValidated = L"Media transport components could not be validated.";

MediaResult DependencyFailure(std::wstring_view message)
{
    return MakeMediaResult(MediaErrorCode::Unavailable, std::wstring(message));
}

// Describes the last NDI runtime that passed. The fields are read and written under the mutex and
// mean nothing until valid is set; a success for another path replaces the entry.
struct NdiValidationCache
{
    std::mutex mutex;
    fs::path path;
    fs::file_time_type modified{};
    std::uint64_t size = 0;
    bool valid = false;
};

struct OmtValidationCache
{
    std::mutex mutex;
    fs::path directory;
    // One time per library, in the order of the candidates list, so a lookup matches only if the
    // number of files and each time agree.
    std::vector<fs::file_time_type> modified;
    bool valid = false;
};

NdiValidationCache g_ndiCache;
OmtValidationCache g_omtCache;
// Counts of digests started, including those that then fail. Relaxed ordering is enough because no
// other data depends on them.
std::atomic<std::uint64_t> g_ndiDigests{0};
std::atomic<std::uint64_t> g_omtDigests{0};

// The status call follows symbolic links, so a link to a regular file passes. An error, such as a
// missing file, counts as not regular.
bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::is_regular_file(status);
}

bool HasSize(const fs::path& path, std::uint64_t expected)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return !error && size == expected;
}

// A file reported as Multiple satisfies whichever architecture is expected.
bool HasArchitecture(const fs::path& path, NativeBinaryArchitecture expected)
{
    const NativeBinaryArchitecture found = InspectNativeBinaryArchitecture(path);
    return found == NativeBinaryArchitecture::Multiple || found == expected;
}

// Upper-case hexadecimal SHA-256 of the file; false when it cannot be read.
bool DigestText(const fs::path& path, std::wstring& text)
{
    std::vector<std::byte> digest;
    // The 32 bytes become 64 digits. Callers compare them exactly, so the digests in the packages
    // must be upper-case too.
    if (!Platform::Security::Sha256File(path, digest).succeeded || digest.size() != 32)
    {
        return false;
    }
    text = Core::Security::HexUpper(digest);
    return true;
}

// Gives the caches a key that does not depend on how a relative path was passed in. Links and dot
// segments are not resolved, so another spelling of the same place merely misses the cache.
fs::path AbsoluteOrSame(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

// The bridge is matched by file type, name and compatibility with this process; no digest or cache
// is involved.
MediaResult ValidateNdiBridgeBinary(const NdiRuntimePackage& package, const fs::path& bridgePath)
{
    if (!IsRegularFile(bridgePath) || bridgePath.filename() != package.bridgeFileName ||
        !Platform::Foundation::IsNativeModuleArchitectureCompatible(bridgePath))
    {
        return DependencyFailure(NdiUnavailable);
    }
    return OkMediaResult();
}

// A single entry that is not authenticated rejects the whole package.
bool AllAuthenticated(const OmtRuntimePackage& package)
{
    if (!package.omt.authenticated || !package.vmx.authenticated)
    {
        return false;
    }
    for (const LockedRuntimeBinary& binary : package.additionalBinaries)
    {
        if (!binary.authenticated)
        {
            return false;
        }
    }
    return true;
}

// ValidateOmtRuntimeBinaries pairs this list with its candidates by index, so the order runtime,
// codec, additional must stay the same in both. The pointers refer into package, which must
// outlive the result.
std::vector<const LockedRuntimeBinary*> OmtBinariesInOrder(const OmtRuntimePackage& package)
{
    std::vector<const LockedRuntimeBinary*> binaries{&package.omt, &package.vmx};
    for (const LockedRuntimeBinary& binary : package.additionalBinaries)
    {
        binaries.push_back(&binary);
    }
    return binaries;
}

} // namespace

const NdiRuntimeBinary& LockedNdiRuntimeBinary()
{
    // Built on the first call, with concurrent first calls waiting for it; the returned reference
    // stays valid until the process ends.
    static const NdiRuntimeBinary binary = []
    {
        const LockedRuntimeBinary& runtime = Platform::Media::LockedNdiRuntimePackage().runtime;
        return NdiRuntimeBinary{runtime.fileName.wstring(), runtime.byteSize, runtime.sha256};
    }();
    return binary;
}

const std::vector<OmtRuntimeBinary>& LockedOmtRuntimeBinaries()
{
    static const std::vector<OmtRuntimeBinary> binaries = []
    {
        std::vector<OmtRuntimeBinary> described;
        for (const LockedRuntimeBinary* binary : OmtBinariesInOrder(Platform::Media::LockedOmtRuntimePackage()))
        {
            described.push_back({binary->fileName.wstring(), binary->byteSize, binary->sha256,
                                 static_cast<std::int32_t>(binary->architecture)});
        }
        return described;
    }();
    return binaries;
}

MediaResult ResolveLockedNdiBridgeRuntimePaths(const fs::path& payloadRoot, fs::path& bridgePath, fs::path& runtimePath)
{
    return Detail::ResolveNdiBridgeRuntimePaths(Platform::Media::LockedNdiRuntimePackage(), payloadRoot, bridgePath,
                                                runtimePath);
}

MediaResult ResolveLockedNdiBridgeRuntimePathsOfThisProcess(fs::path& bridgePath, fs::path& runtimePath)
{
    fs::path root;
    try
    {
        root = Platform::Foundation::ResolveRuntimePayloadRoot();
    }
    catch (const std::exception&)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, NdiUnavailableKey);
    }
    return ResolveLockedNdiBridgeRuntimePaths(root, bridgePath, runtimePath);
}

MediaResult ValidateLockedNdiBridgeBinary(const fs::path& bridgePath)
{
    return ValidateNdiBridgeBinary(Platform::Media::LockedNdiRuntimePackage(), bridgePath);
}

MediaResult ValidateLockedNdiRuntimeBinary(const fs::path& runtimePath)
{
    return Detail::ValidateNdiRuntimeBinary(Platform::Media::LockedNdiRuntimePackage(), runtimePath);
}

MediaResult ResolveLockedOmtRuntimePaths(const fs::path& payloadRoot, OmtRuntimePaths& paths)
{
    return Detail::ResolveOmtRuntimePaths(Platform::Media::LockedOmtRuntimePackage(), payloadRoot, paths);
}

MediaResult ValidateLockedOmtRuntimeBinaries(const OmtRuntimePaths& paths)
{
    return Detail::ValidateOmtRuntimeBinaries(Platform::Media::LockedOmtRuntimePackage(), paths);
}

namespace Detail
{

MediaResult ResolveNdiBridgeRuntimePaths(const NdiRuntimePackage& package, const fs::path& payloadRoot,
                                         fs::path& bridgePath, fs::path& runtimePath)
{
    const fs::path folder = payloadRoot / "Tools" / "ndi";
    const fs::path bridge = folder / package.bridgeFileName;
    const fs::path runtime = folder / package.runtime.fileName;
    // Whichever check fails, the caller gets the same general message, and the output paths are
    // written only after both files have passed.
    if (ValidateNdiBridgeBinary(package, bridge).Failed() || ValidateNdiRuntimeBinary(package, runtime).Failed())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, NdiUnavailableKey);
    }
    bridgePath = bridge;
    runtimePath = runtime;
    return OkMediaResult();
}

MediaResult ValidateNdiRuntimeBinary(const NdiRuntimePackage& package, const fs::path& runtimePath)
{
    const LockedRuntimeBinary& expected = package.runtime;
    // Tested before the cache, so an entry from an earlier success cannot stand in for a package
    // that is not authenticated.
    if (!expected.authenticated)
    {
        return DependencyFailure(L"NDI output components could not be authenticated.");
    }
    const fs::path path = AbsoluteOrSame(runtimePath);
    // These cheap checks run on every call, even when the cache would match; a file of the wrong
    // size is rejected without being read.
    if (!IsRegularFile(path) || path.filename() != expected.fileName || !HasSize(path, expected.byteSize) ||
        !HasArchitecture(path, expected.architecture))
    {
        return DependencyFailure(NdiUnavailable);
    }

    // The time is taken before hashing: if the file is rewritten meanwhile and its time changes,
    // the cache holds the older time and the next call hashes again. Without a readable time the
    // cache is neither consulted nor filled.
    std::error_code timeError;
    const fs::file_time_type modified = fs::last_write_time(path, timeError);
    if (!timeError)
    {
        std::lock_guard lock(g_ndiCache.mutex);
        if (g_ndiCache.valid && g_ndiCache.size == expected.byteSize && g_ndiCache.modified == modified &&
            g_ndiCache.path == path)
        {
            return OkMediaResult();
        }
    }

    // The mutex is not held while hashing, so threads that miss the cache together each compute
    // the digest and store their own result.
    std::wstring digest;
    g_ndiDigests.fetch_add(1, std::memory_order_relaxed);
    if (!DigestText(path, digest))
    {
        // A file that cannot be read reports OperationFailed, while one that reads but differs
        // reports Unavailable.
        return MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, NdiNotVerifiedKey);
    }
    if (digest != expected.sha256)
    {
        return DependencyFailure(NdiUnavailable);
    }
    if (!timeError)
    {
        std::lock_guard lock(g_ndiCache.mutex);
        g_ndiCache.path = path;
        g_ndiCache.modified = modified;
        g_ndiCache.size = expected.byteSize;
        g_ndiCache.valid = true;
    }
    return OkMediaResult();
}

MediaResult ResolveOmtRuntimePaths(const OmtRuntimePackage& package, const fs::path& payloadRoot,
                                   OmtRuntimePaths& paths)
{
    OmtRuntimePaths built;
    built.directory = payloadRoot / "Tools" / "omt";
    built.runtimeLibrary = built.directory / package.omt.fileName;
    built.codecLibrary = built.directory / package.vmx.fileName;
    // Only the first additional binary has a place in OmtRuntimePaths.
    if (!package.additionalBinaries.empty())
    {
        built.additionalLibrary = built.directory / package.additionalBinaries.front().fileName;
    }
    MediaResult result = ValidateOmtRuntimeBinaries(package, built);
    // Unlike the NDI variant, the paths are handed over even when validation failed, so the caller
    // must look at the result before using them.
    paths = std::move(built);
    return result;
}

MediaResult ValidateOmtRuntimeBinaries(const OmtRuntimePackage& package, const OmtRuntimePaths& paths)
{
    if (!AllAuthenticated(package))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, OmtNotAuthenticatedKey);
    }
    if (paths.directory.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, OmtDirectoryMissingKey);
    }
    const fs::path cacheKey = AbsoluteOrSame(paths.directory);

    // Same order as OmtBinariesInOrder, which the comparison by index below relies on.
    std::vector<fs::path> candidates{paths.runtimeLibrary, paths.codecLibrary};
    if (!paths.additionalLibrary.empty())
    {
        candidates.push_back(paths.additionalLibrary);
    }
    for (fs::path& candidate : candidates)
    {
        std::error_code error;
        fs::path absolute = fs::absolute(candidate, error);
        if (error)
        {
            return DependencyFailure(L"Media transport components could not be verified.");
        }
        candidate = std::move(absolute);
    }

    // The loop goes on after an error so that modified keeps one entry per candidate; a single
    // unreadable time turns the cache off for this call, for both lookup and store.
    bool cacheable = true;
    std::vector<fs::file_time_type> modified;
    for (const fs::path& candidate : candidates)
    {
        std::error_code error;
        modified.push_back(fs::last_write_time(candidate, error));
        cacheable = cacheable && !error;
    }
    if (cacheable)
    {
        std::lock_guard lock(g_omtCache.mutex);
        // A match returns at once, before the count, name, size, architecture and digest checks
        // below.
        if (g_omtCache.valid && g_omtCache.directory == cacheKey && g_omtCache.modified == modified)
        {
            return OkMediaResult();
        }
    }

    const std::vector<const LockedRuntimeBinary*> expected = OmtBinariesInOrder(package);
    // A package with two additional binaries expects 2 + 2 = 4 files, but the paths can name at
    // most 2 + 1 = 3, so it is reported as incomplete. The test also keeps the index into expected
    // within range.
    if (candidates.size() != expected.size())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, OmtIncompleteKey);
    }
    // The first file that fails ends the check, leaving the cache as it was. For each file the
    // digest comes last because it has to read the whole content.
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        const fs::path& candidate = candidates[i];
        const LockedRuntimeBinary& binary = *expected[i];
        if (!IsRegularFile(candidate))
        {
            return DependencyFailure(OmtMissing);
        }
        if (candidate.filename() != binary.fileName || !HasSize(candidate, binary.byteSize) ||
            !HasArchitecture(candidate, binary.architecture))
        {
            return DependencyFailure(OmtNotValidated);
        }
        std::wstring digest;
        g_omtDigests.fetch_add(1, std::memory_order_relaxed);
        if (!DigestText(candidate, digest))
        {
            return MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, OmtNotVerifiedKey);
        }
        if (digest != binary.sha256)
        {
            return DependencyFailure(OmtNotValidated);
        }
    }
    // Reached only when all files passed, so one entry vouches for the whole set. Replacing a
    // single library changes its time and makes the next call check all of them again.
    if (cacheable)
    {
        std::lock_guard lock(g_omtCache.mutex);
        g_omtCache.directory = cacheKey;
        g_omtCache.modified = std::move(modified);
        g_omtCache.valid = true;
    }
    return OkMediaResult();
}

std::uint64_t NdiDigestComputations() noexcept
{
    return g_ndiDigests.load(std::memory_order_relaxed);
}

// Counts files, not calls: a first successful check of three libraries adds 3, and a repeat
// answered from the cache adds 0.
std::uint64_t OmtDigestComputations() noexcept
{
    return g_omtDigests.load(std::memory_order_relaxed);
}

} // namespace Detail

} // namespace Orvex::Native::Media
