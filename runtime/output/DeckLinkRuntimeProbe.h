#pragma once

// Whether DeckLink output can be offered: the device maker's driver library loads,
// exports its iterator factory, and the factory finds the driver.
#include "runtime/output/OutputResult.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Output
{

struct DeckLinkRuntimeProbe
{
    OutputResult result;
    std::filesystem::path runtimePath;
    std::wstring displayName = L"Desktop Video driver";
};

// Where the vendor's Linux driver installs its library.
inline constexpr const char* DeckLinkDriverLibraryPath = "/usr/lib/libDeckLinkAPI.so";

struct DeckLinkLockedBinary
{
    std::wstring relativePath;
    std::uint64_t byteSize = 0;
    std::wstring sha256;
};

// Nothing of the driver is pinned: its files are the device maker's.
const std::vector<DeckLinkLockedBinary>& LockedDeckLinkRuntimeBinaries();

// Probes the driver library at its fixed place (`payloadRoot` is not used); on success
// `runtimePath` names it, else it is cleared. `driverLibrary` replaces the fixed place.
OutputResult ResolveLockedDeckLinkRuntimeRoot(const std::filesystem::path& payloadRoot,
                                              std::filesystem::path& runtimePath,
                                              const std::filesystem::path& driverLibrary = DeckLinkDriverLibraryPath);
// A library file, or a ".framework" folder whose "DeckLinkAPI" file is probed.
OutputResult ValidateLockedDeckLinkRuntimePayload(const std::filesystem::path& runtimePath);
DeckLinkRuntimeProbe ProbeLockedDeckLinkRuntime(const std::filesystem::path& runtimePath);

} // namespace Orvex::Native::Output
