#pragma once

#include "orvex/camera/camera.h"
#include "orvex/runtime/media_records.h"
#include "runtime/media/capture/camera/CameraSourceSettings.h"

#include <cstdint>

// Turning what the camera library delivers into what the video sinks take, and
// judging from a running session's diagnostics whether it is healthy.
namespace Orvex::Native::Media::Capture::Camera
{

// What the recovery loop remembers of a session's progress.
struct CameraCaptureProgress
{
    // The largest frame count seen.
    std::uint64_t highestFrameCount = 0;
    // The elapsed time at which that count last grew.
    std::int64_t lastProgressMs = 0;
};

enum class CameraCaptureHealth : std::int32_t
{
    Starting = 0,
    Healthy = 1,
    Stalled = 2,
    Failed = 3,
};

// The runtime pixel format of a library pixel kind; 0 for kinds without one (MJPEG).
OrvexRuntimePixelFormat CameraRuntimePixelFormat(std::int32_t pixelKind) noexcept;

// The format of a frame of `frame`'s size and pixel kind, with the colour settings'
// overrides over its metadata and size-based guesses for what neither says.
OrvexRuntimeVideoFormatDescriptor DescribeCameraFrameFormat(const OrvexCameraNativeGpuFrame& frame,
                                                            const CameraSourceSettings& settings) noexcept;
OrvexRuntimeVideoFormatDescriptor DescribeCameraFrameFormat(std::int32_t width, std::int32_t height,
                                                            std::int32_t pixelKind,
                                                            const OrvexCameraNativeVideoMetadata& metadata,
                                                            const CameraSourceSettings& settings) noexcept;

// Checks a CPU frame and fills `view` to point into its bytes (nothing is copied: the
// frame's buffer must outlive the submit). False leaves a view that must not be used.
bool PrepareCameraExternalCpuFrame(const OrvexCameraNativeExternalCpuFrame& frame, const CameraSourceSettings& settings,
                                   OrvexRuntimeVideoFrameView& view) noexcept;

// Checks a block of interleaved float samples (1 to 48,000 frames, mono or stereo,
// 8 to 192 kHz) and fills `view` to point into it: one plane, times in nanoseconds, a
// nominal length of 20 ms. False leaves a view that must not be used.
bool PrepareCameraAudioBlock(const OrvexCameraNativeAudioBlock& block, OrvexRuntimeAudioBlockView& view) noexcept;

// The view's orientation flags: none without autorotation.
std::uint32_t CameraFrameOrientationFlags(const OrvexCameraNativeVideoMetadata& metadata, bool autorotation) noexcept;

// The stall threshold of a session delivering at `frameInterval100ns`: three frame
// intervals, at least 5 s.
std::int64_t CameraStallThresholdMs(std::int64_t frameInterval100ns) noexcept;

// Classifies a session and records progress of `frameCount` at `elapsedMs`.
CameraCaptureHealth EvaluateCameraCaptureHealth(const OrvexCameraNativeSessionDiagnostics& diagnostics,
                                                std::uint64_t frameCount, std::int64_t elapsedMs,
                                                CameraCaptureProgress& progress, bool checkStall) noexcept;

} // namespace Orvex::Native::Media::Capture::Camera
