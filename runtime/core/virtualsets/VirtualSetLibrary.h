#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The user's library of virtual sets and multilayer layouts below the application data
// root, the read-only built-in virtual sets and the built-in multilayer layouts. Set
// ids are 32 lower-case hexadecimal digits (library folders), "builtin-virtual-set-"
// with a folder name, or "builtin-multilayer-" with a preset id. No state, no locks.
namespace Orvex::Native::Core::VirtualSets
{

// Opens the set with this id as a set of this kind.
CoreResult Open(std::wstring_view id, Set& set, Kind kind);

// Every openable set of the kind as a JSON array, sorted by name and then id; sets
// that fail to open are left out.
CoreResult List(std::string& json, Kind kind);

// The set's stored library preview image; `image` stays empty when it has none.
CoreResult ReadLibraryPreview(const Set& set, std::vector<std::byte>& image);
// Stores `image` unchanged as the set's preview, replacing an older one atomically;
// does nothing for sets that keep no preview (built-in multilayer layouts).
CoreResult SaveLibraryPreview(const Set& set, const std::vector<std::byte>& image);

// The library folder of the kind: "Assets"/"VirtualSets" or "Assets"/"MultilayerLayouts".
std::filesystem::path LibraryFolder(Kind kind);
// Where the built-in virtual sets ship (absent when the build ships none).
std::filesystem::path BuiltInVirtualSetRoot();
// The set's library preview image, or empty for sets that keep none.
std::filesystem::path LibraryPreviewFile(const Set& set);
// Reads one set folder: its config.xml, and its ".orvex-name" as the name. Throws
// InvalidSet.
Set ReadInstalled(const std::filesystem::path& folder, Kind kind);

} // namespace Orvex::Native::Core::VirtualSets
