#pragma once

#include "foundation/platform/DynamicModules.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The media payload: the FFmpeg, NDI and OMT files that ship in tool folders below
// the runtime payload root. Before any of them is loaded or started, each package's
// folder is checked once per process against the size and SHA-256 table compiled
// into the runtime; the package records name the files with what was measured.
namespace Orvex::Platform::Media
{

using Foundation::NativeBinaryArchitecture;

struct LockedRuntimeBinary
{
    // One path component inside the package's folder.
    std::filesystem::path fileName;
    std::uint64_t byteSize = 0;
    // 64 upper-case hexadecimal digits.
    std::wstring sha256;
    // Always this process's architecture.
    NativeBinaryArchitecture architecture = NativeBinaryArchitecture::Unknown;
    // Set only when the package's folder matched the table.
    bool authenticated = false;
};

struct NdiRuntimePackage
{
    std::filesystem::path folder;
    std::filesystem::path bridgeFileName;
    LockedRuntimeBinary runtime;
};

struct OmtRuntimePackage
{
    std::filesystem::path folder;
    std::wstring version;
    LockedRuntimeBinary omt;
    LockedRuntimeBinary vmx;
    std::vector<LockedRuntimeBinary> additionalBinaries;
};

struct FfmpegRuntimePackage
{
    std::filesystem::path folder;
    std::filesystem::path ffmpegFileName;
    std::filesystem::path ffprobeFileName;
    std::filesystem::path avutilFileName;
    std::filesystem::path avcodecFileName;
    std::filesystem::path avformatFileName;
    std::filesystem::path avdeviceFileName;
    std::filesystem::path avfilterFileName;
    std::filesystem::path swresampleFileName;
    std::filesystem::path swscaleFileName;
    // FFmpeg's version integers: major << 16 | minor << 8 | micro.
    std::uint32_t avutilVersion = 0;
    std::uint32_t avcodecVersion = 0;
    std::uint32_t avformatVersion = 0;
    std::uint32_t avdeviceVersion = 0;
    std::uint32_t avfilterVersion = 0;
    std::uint32_t swresampleVersion = 0;
    std::uint32_t swscaleVersion = 0;
    // ffmpeg, ffprobe, libavutil, libavcodec, libavformat, libavdevice, libavfilter,
    // libswresample, libswscale.
    std::vector<LockedRuntimeBinary> binaries;
};

struct AuthenticatedPackages
{
    NdiRuntimePackage ndi;
    OmtRuntimePackage omt;
    FfmpegRuntimePackage ffmpeg;
};

// One row of the digest table: a file's path below the payload root ("/"
// separators), its byte size and its SHA-256 in upper-case hexadecimal.
struct PayloadDigestRow
{
    std::string_view path;
    std::uint64_t byteSize;
    std::string_view sha256;
};

// The table of the payload staged with this build.
std::span<const PayloadDigestRow> CompiledPayloadDigestTable() noexcept;

// The records of this process, authenticated on the first call of any of the three
// against the payload root of the runtime code. Valid until the process exits.
const NdiRuntimePackage& LockedNdiRuntimePackage();
const OmtRuntimePackage& LockedOmtRuntimePackage();
const FfmpegRuntimePackage& LockedFfmpegRuntimePackage();

namespace Detail
{

// The records with their names and versions, nothing authenticated.
AuthenticatedPackages MakeUnauthenticatedPackages();

// Checks each package on its own: its folder below `payloadRoot` must exist (not
// through a link), every regular file in it must be a table row whose size and
// digest it matches, every row of the folder must have its file, and every named
// binary must be among them. A package that passes gets the measured sizes and
// digests and is marked authenticated; the others stay unauthenticated.
AuthenticatedPackages AuthenticatePackages(const std::filesystem::path& payloadRoot,
                                           std::span<const PayloadDigestRow> table);

} // namespace Detail

} // namespace Orvex::Platform::Media
