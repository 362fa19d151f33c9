#pragma once

#include <filesystem>

// Private folders of the built-in browser's screenshots and image downloads.
namespace Orvex::Native::Runtime
{

// Application data / "Temp" / "BrowserImages", created with its parents; empty when it
// cannot be resolved or created.
std::filesystem::path BrowserImagesFolder();

// A new, empty folder ".orvex-image-" + 32 random lowercase hex digits directly below
// `parent` (which must exist); never an existing one. Empty after 8 collisions, when no
// random bytes can be had, or on any other error.
std::filesystem::path ClaimDirectory(const std::filesystem::path& parent);

} // namespace Orvex::Native::Runtime
