#pragma once

// One frame of an output session's picture: the session's snapshot becomes one frame
// request to the graphics session, and the frame that comes back is checked against
// what the session was configured for. Frames always stay on the GPU.
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
struct GraphicsOutputFrameRequest;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Output
{

// Where the capture's figures sit in `graphicsFrameFigures`.
inline constexpr std::size_t CaptureFigureFrameNumber = 0;
inline constexpr std::size_t CaptureFigurePublishedSequence = 1;
// The monotonic instant of the published frame the capture shows: the moment its
// content belongs to.
inline constexpr std::size_t CaptureFigurePublishedMonotonicNs = 2;
inline constexpr std::size_t CaptureFigureQueueWaitNs = 3;
inline constexpr std::size_t CaptureFigureRenderNs = 4;

// "recording", "streaming", "srt", ... by kind; "output" for the others.
std::wstring_view OutputCaptureConsumerName(OutputDestinationKind kind) noexcept;

// The request a session's capture hands to the graphics session.
Graphics::GraphicsOutputFrameRequest OutputFrameRequestForSession(const OutputSessionSnapshot& snapshot);

// A captured frame checked against the session it was captured for (size, pixel
// format, row stride, texture) and described as the session's render profile says;
// `cpuRowBytes` 0 is a texture's whole rows.
OutputVideoFrameCapture CheckCapturedOutputFrame(OutputVideoFrameCapture capture, const OutputSessionSnapshot& snapshot,
                                                 OrvexRuntimePixelFormat requested, std::uint32_t cpuRowBytes);

// `scratch` is accepted for callers that keep one between frames; it is not written.
OutputVideoFrameCapture CaptureOutputFrameForSession(const OutputSessionSnapshot& snapshot,
                                                     Graphics::GraphicsSession* graphics,
                                                     std::vector<std::byte>* scratch);

} // namespace Orvex::Native::Output
