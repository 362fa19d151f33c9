#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/MediaFrameOrigin.h"
#include "runtime/media/MediaResult.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Orvex::Native::Media
{

enum class FfmpegVideoColorRangeOverride : std::uint32_t
{
    // Full when the frame says JPEG range, else limited.
    FromFrame = 0,
    ForceLimited = 1,
    ForceFull = 2,
};

// Where a frame failed (0 none).
enum FfmpegVideoFrameFailure : std::uint32_t
{
    VideoFrameCursorClosed = 1,
    VideoFrameReceiveFailed = 2,
    VideoFrameDrainRefused = 3,
    VideoFramePacketReadFailed = 4,
    VideoFramePacketRefused = 5,
    VideoFrameHardwareFrameMissing = 6,
    VideoFrameHardwareExportFailed = 7,
    VideoFrameSoftwareConversionFailed = 8,
    VideoFramePacketInvalidData = 9,
    VideoFramePacketInvalidArgument = 10,
    VideoFramePacketExternalFailure = 11,
};

inline constexpr std::uint32_t TransparentClearFrameFlag = 0x20;
// FFmpeg's BGRA, the native format of frames converted to BGRA in software.
inline constexpr std::int32_t SoftwareBgraNativePixelFormat = 28;

// A decoded frame shaped for the renderer: native CPU planes, packed BGRA pixels or
// a shared GPU surface. Copies share the surface's owner.
struct FfmpegDecodedVideoFrame
{
    struct Plane
    {
        std::uint32_t planeIndex = 0;
        std::uint32_t bytesPerRow = 0;
        // From the first byte of the first row to the last used byte of the last row.
        std::vector<std::uint8_t> bytes;
    };

    struct GpuTexture
    {
        OrvexGpuTextureResource resource{};
        OrvexGpuSynchronizationPoint synchronization{};
        // Keeps the shared surface alive.
        std::shared_ptr<void> owner;
    };

    FfmpegDecodedVideoFrame();

    MediaResult result;
    std::uint32_t failureKind = 0;
    std::filesystem::path sourcePath;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    std::int32_t nativePixelFormat = 0;
    OrvexRuntimePixelFormat pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
    OrvexRuntimeColorSpace colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC709;
    OrvexRuntimeColorRange colorRange = ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
    OrvexRuntimeTransferFunction transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD;
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint32_t frameFlags = 0;
    Core::MediaFrameOrigin origin;
    GpuTexture gpuTexture;
    std::vector<Plane> planes;
    std::vector<std::uint8_t> pixels;
    // Names the picture a surface frame holds (its surface id); 0 for a frame
    // without one.
    std::uint32_t reservedPictureWord = 0;
};

bool HasDecodedVideoPixels(const FfmpegDecodedVideoFrame& frame) noexcept;
bool HasDecodedGpuTexture(const FfmpegDecodedVideoFrame& frame) noexcept;
bool IsTransparentClearFrame(const FfmpegDecodedVideoFrame& frame) noexcept;
std::uint64_t DecodedVideoPixelByteCount(const FfmpegDecodedVideoFrame& frame) noexcept;

} // namespace Orvex::Native::Media
