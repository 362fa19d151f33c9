#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/payload/MediaPayloadPackages.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Proof that the NDI and OMT library files below the payload root are the ones the
// application shipped with, before anything loads them. Each family keeps one cache
// entry so that repeated loads of unchanged files skip the digest.
namespace Orvex::Native::Media
{

// The NDI runtime file as the dependency report shows it.
struct NdiRuntimeBinary
{
    std::wstring fileName;
    std::uint64_t byteSize = 0;
    std::wstring sha256;
};

struct OmtRuntimeBinary
{
    std::wstring fileName;
    std::uint64_t byteSize = 0;
    std::wstring sha256;
    std::int32_t architecture = 0;
};

// The files of one OMT payload. `additionalLibrary` is empty when the package lists
// no further binary.
struct OmtRuntimePaths
{
    std::filesystem::path directory;
    std::filesystem::path runtimeLibrary;
    std::filesystem::path codecLibrary;
    std::filesystem::path additionalLibrary;
};

const NdiRuntimeBinary& LockedNdiRuntimeBinary();
// "libomt.so", "libvmx.so", then the package's further binaries.
const std::vector<OmtRuntimeBinary>& LockedOmtRuntimeBinaries();

// Checks the bridge library and the NDI runtime in "Tools/ndi" below `payloadRoot`
// and names them. Any failure leaves the out paths as they were and gives the one
// keyed "unavailable" result.
MediaResult ResolveLockedNdiBridgeRuntimePaths(const std::filesystem::path& payloadRoot,
                                               std::filesystem::path& bridgePath, std::filesystem::path& runtimePath);
// The same below this process's own payload root; a process whose location cannot be
// named has no NDI components either.
MediaResult ResolveLockedNdiBridgeRuntimePathsOfThisProcess(std::filesystem::path& bridgePath,
                                                            std::filesystem::path& runtimePath);
// The bridge is only checked for being a regular file of the package's name that this
// process can load; the NDI runtime also for its size and digest.
MediaResult ValidateLockedNdiBridgeBinary(const std::filesystem::path& bridgePath);
MediaResult ValidateLockedNdiRuntimeBinary(const std::filesystem::path& runtimePath);

// Fills `paths` in both outcomes, so callers can report where the files belong.
MediaResult ResolveLockedOmtRuntimePaths(const std::filesystem::path& payloadRoot, OmtRuntimePaths& paths);
MediaResult ValidateLockedOmtRuntimeBinaries(const OmtRuntimePaths& paths);

namespace Detail
{

// The same checks against explicit package records.
MediaResult ResolveNdiBridgeRuntimePaths(const Platform::Media::NdiRuntimePackage& package,
                                         const std::filesystem::path& payloadRoot, std::filesystem::path& bridgePath,
                                         std::filesystem::path& runtimePath);
MediaResult ValidateNdiRuntimeBinary(const Platform::Media::NdiRuntimePackage& package,
                                     const std::filesystem::path& runtimePath);
MediaResult ResolveOmtRuntimePaths(const Platform::Media::OmtRuntimePackage& package,
                                   const std::filesystem::path& payloadRoot, OmtRuntimePaths& paths);
MediaResult ValidateOmtRuntimeBinaries(const Platform::Media::OmtRuntimePackage& package, const OmtRuntimePaths& paths);

// How many digests each family has computed in this process.
std::uint64_t NdiDigestComputations() noexcept;
std::uint64_t OmtDigestComputations() noexcept;

} // namespace Detail

} // namespace Orvex::Native::Media
