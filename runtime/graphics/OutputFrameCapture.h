#pragma once

#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <string>

// What decides whether a captured output frame may be served again: the cache key of a
// running transition, the request fields two captures must share, and the region and
// coverage checks every capture passes first.
namespace Orvex::Native::Graphics
{

// A hash of everything about a transition that changes its picture: the snapshot's
// state, timing and browser page with the render state's transition record.
std::uint64_t TransitionCacheRevision(const GraphicsTransitionSnapshot& snapshot,
                                      const SceneRenderTransitionState& record) noexcept;

// a XOR (b + 0x9E3779B97F4A7C15 + (a << 6) + (a >> 2)).
constexpr std::uint64_t CombineCacheKey(std::uint64_t a, std::uint64_t b) noexcept
{
    return a ^ (b + 0x9E3779B97F4A7C15ULL + (a << 6) + (a >> 2));
}

// True when a frame captured for `cached` may serve `request`: the same transform,
// stream, requester, feed, display kind, size, coverage, format, readback mode, flag
// and capabilities. The destination buffer and the GPU operation are not compared
// (requests carrying them are never cached).
bool ServesSameOutput(const GraphicsOutputFrameRequest& cached, const GraphicsOutputFrameRequest& request) noexcept;

// The crop fractions must be finite in sum, each at least 0, and leave some picture in
// both directions.
bool IsValidOutputCaptureRegion(const GraphicsOutputTransform& transform) noexcept;

// Finite, above 0 and at most 1.
bool IsValidOutputCanvasCoverage(double coverage) noexcept;

// What a cached frame was captured for besides its request: it serves only captures
// of the same published frame, render state, designer state, source frames and
// transitions.
struct OutputFrameCacheKey
{
    std::uint64_t frameNumber = 0;
    std::uint64_t stateRevision = 0;
    std::uint64_t designerKey = 0;
    std::uint64_t frameCacheRevision = 0;
    std::uint64_t transitionKey = 0;

    bool operator==(const OutputFrameCacheKey&) const = default;
};

// One frame of a transition between two replay sources, as the replay buffer asks for
// it: the stream it is counted under, the two sources, the size, the progress 0..1, the
// transition to draw and the consumer's capabilities.
struct GraphicsReplayTransitionFrameRequest
{
    std::wstring streamId;
    std::wstring outgoingSourceId;
    std::wstring incomingSourceId;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double progress = 0.0;
    GraphicsTransitionStart transition;
    GraphicsVisualFrameCapabilities capabilities;
};

inline constexpr wchar_t kReplayTransitionLayoutId[] = L"__orvex_replay_transition_layout";
inline constexpr wchar_t kReplayTransitionFromSceneId[] = L"__orvex_replay_transition_from_scene";
inline constexpr wchar_t kReplayTransitionToSceneId[] = L"__orvex_replay_transition_to_scene";
inline constexpr wchar_t kReplayTransitionPurpose[] = L"replay-transition";

// Named streams and sources, a size and a finite progress within 0..1.
bool IsValidReplayTransitionRequest(const GraphicsReplayTransitionFrameRequest& request) noexcept;

// What a replay transition frame renders: a state of its own holding the outgoing
// scene as the preview and the incoming one as the program, each one full-canvas item
// of its source; the program transition between them; and the output request.
struct ReplayTransitionComposition
{
    SceneRenderState state;
    GraphicsTransitionSnapshot snapshot;
    GraphicsOutputFrameRequest request;
};

// `format` is that of the outgoing source's latest frame; `revision` the render
// thread's frame count; the rate the session's.
ReplayTransitionComposition BuildReplayTransitionComposition(const GraphicsReplayTransitionFrameRequest& request,
                                                             const OrvexRuntimeVideoFormatDescriptor& format,
                                                             std::uint64_t revision, std::uint32_t frameRateNumerator,
                                                             std::uint32_t frameRateDenominator);

} // namespace Orvex::Native::Graphics
