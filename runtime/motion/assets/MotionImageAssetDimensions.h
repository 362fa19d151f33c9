#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Orvex::Native::Motion::Sources
{

// Reads the pixel size from an image file's header. The media layer, which owns the
// image probes, supplies it; false when the header cannot be read.
using MotionImageHeaderProbe =
    std::function<bool(const std::filesystem::path& file, std::uint32_t& width, std::uint32_t& height)>;

struct MotionImageAssetDimensionsResult
{
    MotionResult Result;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::wstring Diagnostic;
};

// The pixel size (1..8192 each) of a package reference (written out first) or an
// absolute file; failures are invalid arguments with the reason in Diagnostic.
MotionImageAssetDimensionsResult ResolveMotionImageAssetDimensions(const MotionTemplateDocumentSnapshot& document,
                                                                   std::wstring_view reference,
                                                                   const MotionImageHeaderProbe& probe);

} // namespace Orvex::Native::Motion::Sources
