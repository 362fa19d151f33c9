#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/output/OutputSessionRecords.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The pure rules the coordinator and the sender sessions share: which pixel-format
// and encoder words an output takes and what they become, which destinations need CPU
// frames, a running session's health and the pacing of frame loops. Words compare
// with every code point lowered on both sides.
namespace Orvex::Native::Output
{

// 0: frames are taken as they come (GPU textures too); 1: CPU frames only.
enum class OutputCpuVideoBoundaryKind : std::uint32_t
{
    AnyFrame = 0,
    CpuOnly = 1,
};

bool IsSupportedOutputVideoPixelFormat(std::wstring_view word);
bool IsHighPrecisionOutputVideoPixelFormat(std::wstring_view word);
// The packed format a session's picture is read back in (8-bit YUV outputs read back
// BGRA and convert later).
OrvexRuntimePixelFormat ResolvePackedOutputCapturePixelFormat(std::wstring_view word);
// 0 for planar formats and values outside the enumeration.
std::uint32_t PackedOutputCaptureBytesPerPixel(OrvexRuntimePixelFormat format) noexcept;
std::wstring ResolveFfmpegRawInputPixelFormat(std::wstring_view word);
std::wstring ResolveFfmpegOutputPixelFormat(std::wstring_view word);
// Exactly "h264_hardware" and "hevc_hardware", any case.
bool IsKnownHardwareOutputVideoEncoder(std::wstring_view word);
bool IsSupportedOutputVideoEncoder(std::wstring_view word);
OutputCpuVideoBoundaryKind OutputSessionCpuVideoBoundaryKind(OutputDestinationKind kind) noexcept;
bool OutputSessionSupportsGpuSurfaceSubmission(OutputDestinationKind kind) noexcept;
OutputSessionHealth ResolveOutputSessionHealth(const OutputSessionSnapshot& snapshot) noexcept;

using OutputClock = std::chrono::steady_clock;
// previous + interval when that lies after now, else now: a loop that fell behind
// restarts its schedule instead of catching up in a burst.
OutputClock::time_point NextOutputFrameDeadline(OutputClock::time_point previous, std::chrono::nanoseconds interval,
                                                OutputClock::time_point now) noexcept;
void SleepUntilNextOutputFrame(OutputClock::time_point& deadline, std::chrono::nanoseconds interval);

} // namespace Orvex::Native::Output
