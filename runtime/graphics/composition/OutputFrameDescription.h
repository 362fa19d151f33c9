#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <string_view>

// How captured output frames are read back and described, and the two placeholder
// slides that transition previews compose.
namespace Orvex::Native::Graphics
{

inline constexpr std::wstring_view kTransitionPreviewSlideASourceId = L"orvex-transition-preview-slide-a-source";
inline constexpr std::wstring_view kTransitionPreviewSlideBSourceId = L"orvex-transition-preview-slide-b-source";
inline constexpr std::wstring_view kTransitionPreviewSlideASceneId = L"orvex-transition-preview-slide-a-scene";
inline constexpr std::wstring_view kTransitionPreviewSlideBSceneId = L"orvex-transition-preview-slide-b-scene";
inline constexpr std::wstring_view kTransitionPreviewSlideProviderKey = L"orvex-transition-preview-slide";

// What an output captures: the feed, the frame size and the pixel format (0: the
// active layout's), and whether the capture is for frame analysis.
struct GraphicsOutputFrameRequest
{
    DisplayFeedDescriptor feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    OrvexRuntimePixelFormat pixelFormat = 0;
    bool analysisCapture = false;
};

// The state with the active layout contract of the feed the request captures: the
// designer's for a designer canvas feed, the resolved layout's otherwise. Throws
// GraphicsException when the needed contract is missing.
SceneRenderState ResolveOutputFeedRenderState(const SceneRenderState& state, const GraphicsOutputFrameRequest& request);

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
