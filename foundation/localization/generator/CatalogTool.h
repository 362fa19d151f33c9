#pragma once

#include <filesystem>
#include <vector>

// The two build steps of the localization catalogs. Both return a process exit code
// and print problems to standard error as "file:line: error: ..." lines.
namespace Orvex::Build::Localization
{

// Writes the compiled-in catalog tables for the sources below `catalogRoot` to
// `output` (left untouched when its content would not change).
int GenerateCatalogTables(const std::filesystem::path& catalogRoot, const std::filesystem::path& output);

// Fails when code below `sourceRoots` uses a key literal that the en-US catalog
// lacks (the rule is described in KeyCheck.cpp). On success writes `stamp`.
int CheckKeyLiterals(const std::filesystem::path& catalogRoot, const std::filesystem::path& stamp,
                     const std::vector<std::filesystem::path>& sourceRoots);

} // namespace Orvex::Build::Localization
