#pragma once

#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>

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

} // namespace Orvex::Native::Graphics
