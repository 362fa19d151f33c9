#pragma once

#include "orvex/runtime/gpu_records.h"
#include "orvex/runtime/media_records.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Output
{

inline constexpr std::uint32_t OutputCaptureNoFrame = 0;
inline constexpr std::uint32_t OutputCaptureCpuPixels = 1;
inline constexpr std::uint32_t OutputCaptureGpuTexture = 2;

// One captured output frame, moved from the capture function to its consumer: CPU
// pixels (rows packed without padding) or a shared GPU texture with the point its
// producer signals and the holder that keeps it alive.
struct OutputVideoFrameCapture
{
    OutputResult result;
    bool endOfStream = false;
    std::wstring ownerId;
    OutputFeedBinding feedBinding;
    std::array<std::uint64_t, 5> graphicsFrameFigures{};
    std::uint32_t storage = OutputCaptureNoFrame;
    OrvexRuntimeVideoFormatDescriptor format{};
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint32_t gpuPixelFormat = 0; // the GPU layer's format; 0 after a planar readback
    std::uint32_t rowBytes = 0;       // of `pixels` (the luma plane of planar frames)
    std::vector<std::byte> pixels;
    OrvexGpuTextureResource gpuTexture{};
    OrvexGpuSynchronizationPoint gpuSync{};
    std::shared_ptr<void> gpuLifetime;
};

// A GPU frame with a texture resource that is kept alive.
bool HasGpuTextureResource(const OutputVideoFrameCapture& capture) noexcept;

} // namespace Orvex::Native::Output
