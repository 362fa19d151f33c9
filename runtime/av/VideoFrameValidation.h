#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/VideoFrameLayout.h"

#include <cstdint>

namespace Orvex::Native::Runtime::Av
{

// Whether a GPU frame view is complete and self-consistent before anyone imports its
// texture: record sizes, handles, planes, the interface with its handle kinds and
// synchronization kinds, the format and both times. Reads only fixed fields.
bool IsValidGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame) noexcept;

// Whether a frame's layout fits a frame of that size: at most 100 regions and 100
// camera grid slots, each non-empty, inside the frame and unique. An empty layout
// is valid.
bool ValidVideoFrameLayout(const VideoFrameLayout& layout, std::uint32_t width, std::uint32_t height);

} // namespace Orvex::Native::Runtime::Av
