#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>

// What a session's captured frames look like: the packed format its readback
// produces, the colour description the render profile's texts give a captured frame,
// and whether a render profile asks for HDR.
namespace Orvex::Native::Output
{

// Colour space codes 1 sRGB, 2 BT.601, 3 BT.709, 4 BT.2020; transfer codes 1 default,
// 2 sRGB, 3 PQ, 4 HLG, 5 linear; the range is the rendered frame's.
struct OutputCapturedColorDescription
{
    OrvexRuntimePixelFormat pixelFormat = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t colorRange = 0;
    std::uint32_t transfer = 0;
};

OrvexRuntimePixelFormat CapturePixelFormatForSession(const OutputSessionSnapshot& snapshot);
OutputCapturedColorDescription OutputCapturedFormatDescriptor(const OutputRenderProfileConfig& renderProfile,
                                                              const OrvexRuntimeVideoFormatDescriptor& frame,
                                                              std::uint32_t width, std::uint32_t height);
bool IsHdrOutputProfileRequested(const OutputRenderProfileConfig& renderProfile);
bool IsExternalHdrProfileRequested(const OutputRenderProfileConfig& renderProfile);

} // namespace Orvex::Native::Output
