#pragma once

#include <filesystem>
#include <optional>

// Where the template library lives and the one test of whether a path lies inside a
// folder, shared by the package reader, saving and the library commands.
namespace Orvex::Native::Motion
{

// "Library" below the application data folder; none when that cannot be resolved.
std::optional<std::filesystem::path> MotionTemplateLibraryRoot();

// Both paths made weakly canonical; the candidate lies strictly below the root (never
// the root itself, never outside it through "..").
bool IsPathInsideDirectoryTree(const std::filesystem::path& candidate, const std::filesystem::path& root);

} // namespace Orvex::Native::Motion
