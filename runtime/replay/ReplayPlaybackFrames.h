#pragma once

// Handing replay pictures to video sinks: decoded frames as GPU textures with their
// keep-alive owner or as views over the decoder's CPU planes (never copies), and
// rendered output frames as GPU textures.

#include "runtime/replay/ReplayVideoFrameReading.h"

#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/graphics/GraphicsFrameExporter.h"

#include "orvex/runtime/media_records.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Orvex::Native::Replay
{

// A GPU texture the sink can take: a complete resource record, an owner and a size.
bool IsReplayGpuFrame(const ReplayDecodedVideoFrame& frame) noexcept;
// One to four planes, each with bytes and a stride.
bool IsReplayCpuFrame(const ReplayDecodedVideoFrame& frame) noexcept;

// A valid GPU frame without CPU pixels, with a complete texture, synchronisation
// point and format.
bool HasGraphicsOutputGpuTexturePayload(const Graphics::GraphicsOutputVideoFrame& frame) noexcept;

// The frame's planes as a view (the bytes stay the frame's), stamped with the time
// and sequence given.
OrvexRuntimeVideoFrameView MakeReplayVideoFrameView(const ReplayDecodedVideoFrame& frame,
                                                    std::int64_t presentationTimeNs, std::uint64_t sequence) noexcept;

// Borrowed textures go through the sink's borrowed path, others with their owner.
OrvexRuntimeQueueAdmission SubmitReplayGpuTextureFrame(Runtime::Av::IRuntimeVideoSink& sink,
                                                       const OrvexRuntimeGpuTextureFrameView& view,
                                                       std::shared_ptr<void> keepAlive);

// How a decoded frame is stamped when it reaches a sink.
struct ReplayFrameStamp
{
    std::int64_t presentationTimeNs = 0;
    std::int64_t durationNs = 0;
    std::uint64_t sequence = 0;
    // Media time flags of the presentation time (a discontinuity is 2).
    std::uint32_t timeFlags = 0;
};

// The stamp a decoded frame carries itself.
ReplayFrameStamp ReplayFrameOwnStamp(const ReplayDecodedVideoFrame& frame) noexcept;

// What a CPU hand-over records in the visual-frame diagnostics; empty texts record
// nothing.
struct ReplayCpuFrameDiagnostic
{
    std::wstring_view sourceId;
    std::wstring_view component;
    std::wstring_view label;
};

// A decoded frame into a sink in whichever form it has; a frame in neither form is
// dropped. True when the sink took it.
bool SubmitReplayDecodedFrame(Runtime::Av::IRuntimeVideoSink& sink, const ReplayDecodedVideoFrame& frame,
                              const ReplayFrameStamp& stamp, const ReplayCpuFrameDiagnostic& diagnostic);

} // namespace Orvex::Native::Replay
