#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <filesystem>
#include <string>
#include <string_view>

// ZIP packages, folders, configuration files and (for multilayer layouts) matrix layout
// files brought into the library, and library sets written out as packages.
namespace Orvex::Native::Core::VirtualSets
{

// Checks everything in memory, assembles the set in a hidden staging folder of the
// kind's library and publishes it by one rename under a new id; the library is left
// as it was on any failure.
CoreResult Import(const std::filesystem::path& source, std::wstring& id, Kind kind);

// Writes the set as a ZIP package of stored entries ("config.xml" and every image it
// names) through an atomic output, so `destination` is replaced only when complete.
// The compatible flavour refuses virtual sets of more than 10 layers.
CoreResult Export(std::wstring_view id, const std::filesystem::path& destination, bool compatible, Kind kind);

} // namespace Orvex::Native::Core::VirtualSets
