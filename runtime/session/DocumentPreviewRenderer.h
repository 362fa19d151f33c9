#pragma once

#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/motion/MotionResult.h"
#include "runtime/motion/session/MotionSession.h"

#include <cstdint>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
}

namespace Orvex::Native::Runtime
{

// A captured document frame as PNG bytes: the frame must hold whole 8-bit BGRA rows of
// its size; colours are un-premultiplied. `png` is empty on every failure.
Motion::MotionResult EncodeDocumentPreviewFrame(const Graphics::GraphicsOutputVideoFrame& frame,
                                                std::vector<std::uint8_t>& png);

// The motion session's document preview renderer: one frame of the document as a source
// shows it (no designer marks), drawn by the graphics session at the asked size. With
// no graphics session every preview is unavailable.
Motion::MotionPreviewRenderer MakeDocumentPreviewRenderer(Graphics::GraphicsSession* graphics);

} // namespace Orvex::Native::Runtime
