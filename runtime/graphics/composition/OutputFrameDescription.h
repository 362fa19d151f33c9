#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How captured output frames are read back and described, and the two placeholder
// slides that transition previews compose.
namespace Orvex::Native::Graphics
{

inline constexpr std::wstring_view kTransitionPreviewSlideASourceId = L"orvex-transition-preview-slide-a-source";
inline constexpr std::wstring_view kTransitionPreviewSlideBSourceId = L"orvex-transition-preview-slide-b-source";
inline constexpr std::wstring_view kTransitionPreviewSlideASceneId = L"orvex-transition-preview-slide-a-scene";
inline constexpr std::wstring_view kTransitionPreviewSlideBSceneId = L"orvex-transition-preview-slide-b-scene";
inline constexpr std::wstring_view kTransitionPreviewSlideProviderKey = L"orvex-transition-preview-slide";

class GraphicsOutputGpuOperation;

// What the consumer of a captured frame can take. The capture only passes the values
// on and compares them; the replay buffer names itself in the two texts.
struct GraphicsVisualFrameCapabilities
{
    std::uint64_t flags = 0;
    std::uint64_t formats = 0;
    std::uint32_t maximumWidth = 0;
    std::uint32_t maximumHeight = 0;
    std::wstring consumerId;
    std::wstring purpose;

    bool operator==(const GraphicsVisualFrameCapabilities&) const = default;
};

// What an output captures: the transform of the program picture, the exporter stream
// and the requester it is counted for, the feed, the frame size and the pixel format
// (0: the active layout's), CPU bytes or a GPU frame, and whether the capture is for
// frame analysis.
struct GraphicsOutputFrameRequest
{
    GraphicsOutputTransform outputTransform;
    std::wstring streamId;
    std::wstring requesterId;
    std::wstring requesterArea; // a purpose tag such as "replay-transition"
    DisplayFeedDescriptor feed;
    std::uint32_t displayKind = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double canvasCoverage = 1.0; // above 0 up to 1
    OrvexRuntimePixelFormat pixelFormat = 0;
    bool cpuReadback = false;
    // Passed through and compared by the capture cache; the render does not read it.
    bool passThroughFlag = false;
    GraphicsVisualFrameCapabilities capabilities;
    // CPU readback writes into this caller-owned vector (then moved into the frame).
    std::vector<std::uint8_t>* destinationBuffer = nullptr;
    // Work encoded on the rendered texture before the frame is committed.
    std::shared_ptr<GraphicsOutputGpuOperation> gpuOperation;
    bool analysisCapture = false;
};

// The state with the active layout contract of the feed the request captures: the
// designer's for a designer canvas feed, the resolved layout's otherwise. Throws
// GraphicsException when the needed contract is missing.
SceneRenderState ResolveOutputFeedRenderState(const SceneRenderState& state, const GraphicsOutputFrameRequest& request);
// The same without a copy when the feed keeps the active layout's contract: `state`
// itself, or the changed copy placed in `changed`.
const SceneRenderState& ResolveOutputFeedRenderState(const SceneRenderState& state,
                                                     const GraphicsOutputFrameRequest& request,
                                                     std::optional<SceneRenderState>& changed);

// The packed format a readback produces; throws GraphicsException for a format that
// cannot be read back.
OrvexRuntimePixelFormat ResolveCapturablePixelFormatForActiveLayout(const SceneRenderState& state,
                                                                   OrvexRuntimePixelFormat requested);

// The captured frame in the active layout's colours; throws when they are not resolved.
OrvexRuntimeVideoFormatDescriptor DescribeOutputFrameForActiveLayout(const SceneRenderState& state,
                                                                     std::uint32_t width, std::uint32_t height,
                                                                     OrvexRuntimePixelFormat requested);

// As above for the request; composed frames are full range except designer canvas frames.
OrvexRuntimeVideoFormatDescriptor DescribeCompositedOutputFrame(const SceneRenderState& state,
                                                                const GraphicsOutputFrameRequest& request);

// Bytes of one pixel of a readback format; throws for any other format.
std::uint32_t OutputCaptureBytesPerPixel(OrvexRuntimePixelFormat format);

// Adds (or refreshes) the slide sources and scenes A and B on the active layout contract,
// taken from the transition preview settings when those are configured.
void AddOrReplaceTransitionPreviewSlideState(SceneRenderState& state);

} // namespace Orvex::Native::Graphics
