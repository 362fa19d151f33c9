#pragma once

#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/motion/MotionResult.h"

#include <cstdint>
#include <vector>

namespace Orvex::Native::Runtime
{

// A captured document frame as PNG bytes: the frame must hold whole 8-bit BGRA rows of
// its size; colours are un-premultiplied. `png` is empty on every failure.
Motion::MotionResult EncodeDocumentPreviewFrame(const Graphics::GraphicsOutputVideoFrame& frame,
                                                std::vector<std::uint8_t>& png);

} // namespace Orvex::Native::Runtime
