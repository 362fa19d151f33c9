#pragma once

#include "foundation/json/Json.h"

#include <filesystem>
#include <string>

// Private folders of the built-in browser's screenshots and image downloads, and the
// screenshot command the host receives.
namespace Orvex::Native::Runtime
{

// Application data / "Temp" / "BrowserImages", created with its parents; empty when it
// cannot be resolved or created.
std::filesystem::path BrowserImagesFolder();

// A new, empty folder ".orvex-image-" + 32 random lowercase hex digits directly below
// `parent` (which must exist); never an existing one. Empty after 8 collisions, when no
// random bytes can be had, or on any other error.
std::filesystem::path ClaimDirectory(const std::filesystem::path& parent);

// The text of workspace command 26: where the host writes (the PNG, or the tile folder
// when ink is composed), the request's mode and its area ("x", "y", "width", "height",
// defaults 0, 0, 10000 and 10000).
std::string ScreenshotCommandText(const std::filesystem::path& path, const std::wstring& mode, bool stageTiles,
                                  const Core::Security::JsonValue& request);

} // namespace Orvex::Native::Runtime
