#pragma once

#include "foundation/core/CoreResult.h"

#include <cstddef>
#include <filesystem>
#include <span>

namespace Orvex::Native::Core::VirtualSets
{

// Converts a 16-bit RGBA UV map (PNG, plain or Adam7-interlaced, at most 8192 x 4096
// and 16,777,216 pixels) into its UV texture: an 8-bit RGBA PNG twice as tall whose
// upper half holds the high bytes and lower half the low bytes of red, green and
// alpha (alpha in the blue channel), written atomically at `texture`. Creating the
// texture's folder may throw a file-system error.
CoreResult StoreUvTexture(std::span<const std::byte> png, const std::filesystem::path& texture);

} // namespace Orvex::Native::Core::VirtualSets
