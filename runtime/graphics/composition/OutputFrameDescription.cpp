/*
 * Determines the canvas size, colour profile and pixel format of a captured output frame, and sets
 * up the slides of a transition preview. ResolveOutputFeedRenderState finds the state that belongs
 * to a feed. The describing functions read the colour profile of whatever state they are given, so
 * a feed with its own layout must be resolved first. Settings that cannot be captured raise a
 * GraphicsException instead of being replaced by a guess.
 */
#include "OutputFrameDescription.h"

#include "DisplayFeedResolution.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/GraphicsContracts.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Graphics
{

namespace
{

constexpr std::uint32_t kDesignerCanvasFeed = 12;

// Finds the source by id or appends a new one, so repeated calls reuse one entry. Fields not
// assigned here keep their former values on a reused source.
void MakeSlideSource(SceneRenderState& state, std::wstring_view id, const wchar_t* name)
{
    std::size_t index = 0;
    while (index < state.sources.size() && state.sources[index].id != id)
    {
        ++index;
    }
    if (index == state.sources.size())
    {
        state.sources.push_back(SceneRenderSource{});
    }
    SceneRenderSource& source = state.sources.Edit(index);
    source.id = id;
    source.providerKey = kTransitionPreviewSlideProviderKey;
    source.name = name;
    source.sourceType = 0;
    source.textureHold = 0;
    source.displayedSceneId.clear();
    source.filters.clear();
}

// Finds or appends the scene by id, then rebuilds it with a single item that covers it. Layout and
// colour profile are copied from the state, so those must be final before the call.
void MakeSlideScene(SceneRenderState& state, std::wstring_view id, std::wstring_view sourceId, const wchar_t* name,
                    std::uint32_t width, std::uint32_t height)
{
    std::size_t index = 0;
    while (index < state.scenes.size() && state.scenes[index].id != id)
    {
        ++index;
    }
    if (index == state.scenes.size())
    {
        state.scenes.push_back(SceneRenderScene{});
    }
    SceneRenderScene& scene = state.scenes.Edit(index);
    scene.id = id;
    scene.layoutId = state.layoutId;
    scene.name = name;
    scene.width = width;
    scene.height = height;
    scene.colorProfile = state.colorProfile;
    scene.isPreview = false;
    scene.isProgram = false;
    scene.excludedFromOverlays = false;
    scene.excludedFromUnderlays = false;
    scene.editScene = false;
    scene.filters.clear();
    // Without this, a repeated call would add a second item with the same id.
    scene.items.clear();
    SceneRenderItem& item = scene.items.emplace_back();
    item.id = std::wstring(id) + L":item";
    item.sourceId = sourceId;
    item.displayOrder = 0;
    item.visible = true;
    item.x = 0.0;
    item.y = 0.0;
    // The item's scale holds its size in canvas units, not a factor: a slide 1920 wide has a
    // horizontal scale of 1920.
    item.horizontalScale = width;
    item.verticalScale = height;
    item.opacity = 1.0;
}

} // namespace

// Returns either the given state or the copy placed in changed, so the result is valid only while
// both live. The copy is made only if the feed needs other settings; otherwise changed is left as
// it was passed.
const SceneRenderState& ResolveOutputFeedRenderState(const SceneRenderState& state,
                                                     const GraphicsOutputFrameRequest& request,
                                                     std::optional<SceneRenderState>& changed)
{
    // Tested before the feed kind, so an analysis capture gets the state as it is even for the
    // designer feed.
    if (request.analysisCapture)
    {
        return state;
    }
    if (request.feed.kind == kDesignerCanvasFeed)
    {
        const MotionDesignerRenderState& designer = state.motionDesigner;
        if (!designer.valid)
        {
            throw GraphicsException("The output designer render contract is unavailable.");
        }
        SceneRenderState& result = changed.emplace(state);
        result.canvasWidth = designer.surfaceWidth;
        result.canvasHeight = designer.surfaceHeight;
        result.colorProfile = {designer.pixelFormat, designer.colorSpace, designer.colorRange, designer.transferFunction};
        return result;
    }
    // Resolved into storage kept for the next capture of the thread (captures run on the
    // render thread), so that a capture allocates nothing here.
    thread_local DisplayRenderState resolved;
    Composition::ResolveDisplayFeed(request.feed, state, resolved);
    // A feed without a layout, or on the active one, needs no copy of the state.
    if (resolved.LayoutId.empty() || resolved.LayoutId == state.layoutId)
    {
        return state;
    }
    // The lambda can use resolved without capturing it because a thread_local variable is not an
    // automatic one.
    const auto scene = std::find_if(state.scenes.begin(), state.scenes.end(), [](const SceneRenderScene& candidate) {
        return candidate.layoutId == resolved.LayoutId;
    });
    // No scene of the layout exists to take size and colours from. That is an error for a feed
    // marked as resolved; any other falls back to the active layout.
    if (scene == state.scenes.end())
    {
        if (resolved.Resolved)
        {
            throw GraphicsException("The output feed has no resolved layout render contract.");
        }
        return state;
    }
    SceneRenderState& result = changed.emplace(state);
    result.layoutId = resolved.LayoutId;
    result.canvasWidth = scene->width;
    result.canvasHeight = scene->height;
    result.colorProfile = scene->colorProfile;
    return result;
}

// For callers that want a value. A changed copy lives in the local optional and is moved out,
// since a reference to it would dangle; an unchanged state is copied.
SceneRenderState ResolveOutputFeedRenderState(const SceneRenderState& state, const GraphicsOutputFrameRequest& request)
{
    std::optional<SceneRenderState> changed;
    const SceneRenderState& resolved = ResolveOutputFeedRenderState(state, request, changed);
    return changed ? std::move(*changed) : resolved;
}

// A supported request is returned as it is, and 0 means to follow the layout. Layout formats 4, 8
// and 9 are replaced by 1, 10 and 11, but only when they come from the layout: request 0 on a
// layout with 8 gives 10, while requesting 8 directly throws.
OrvexRuntimePixelFormat ResolveCapturablePixelFormatForActiveLayout(const SceneRenderState& state,
                                                                   OrvexRuntimePixelFormat requested)
{
    switch (requested)
    {
    case 1: case 2: case 3: case 10: case 11: case 12: case 13:
        return requested;
    case 0:
        break;
    default:
        throw GraphicsException("Graphics output frame capture requested an unsupported packed output pixel format.");
    }
    switch (state.colorProfile.pixelFormat)
    {
    case 1: case 2: case 3: case 10: case 11: case 12: case 13:
        return state.colorProfile.pixelFormat;
    case 4:
        return 1;
    case 8:
        return 10;
    case 9:
        return 11;
    default:
        throw GraphicsException("Graphics output frame capture received an unsupported active layout pixel format.");
    }
}

OrvexRuntimeVideoFormatDescriptor DescribeOutputFrameForActiveLayout(const SceneRenderState& state,
                                                                     std::uint32_t width, std::uint32_t height,
                                                                     OrvexRuntimePixelFormat requested)
{
    const ResolvedLayoutRenderColorConfig& color = state.colorProfile;
    // Zero marks a setting as unresolved. All four are needed, even when the caller names a pixel
    // format.
    if (color.pixelFormat == 0 || color.colorSpace == 0 || color.colorRange == 0 || color.transferFunction == 0)
    {
        throw GraphicsException("Graphics output frame capture requires resolved active layout video color settings.");
    }
    const OrvexRuntimePixelFormat format = ResolveCapturablePixelFormatForActiveLayout(state, requested);
    return Runtime::Av::DescribeVideoFormat(format, width, height, color.colorSpace, color.colorRange,
                                            color.transferFunction);
}

OrvexRuntimeVideoFormatDescriptor DescribeCompositedOutputFrame(const SceneRenderState& state,
                                                                const GraphicsOutputFrameRequest& request)
{
    OrvexRuntimeVideoFormatDescriptor descriptor =
        DescribeOutputFrameForActiveLayout(state, request.width, request.height, request.pixelFormat);
    // The colour range of the layout stands only for the designer feed; the others are described
    // with 2. The layout's own range must still be nonzero, as the call above checks it first.
    if (request.feed.kind != kDesignerCanvasFeed)
    {
        descriptor.colorRange = 2;
    }
    return descriptor;
}

// Covers exactly the formats that ResolveCapturablePixelFormatForActiveLayout can return, so a
// format added there needs a size here. A 1920x1080 frame in format 10 takes 1920 * 1080 * 4 =
// 8,294,400 bytes without row padding.
std::uint32_t OutputCaptureBytesPerPixel(OrvexRuntimePixelFormat format)
{
    switch (format)
    {
    case 1: case 2: case 3: case 10:
        return 4;
    case 11: case 12:
        return 8;
    case 13:
        return 16;
    default:
        throw GraphicsException("Graphics output frame capture received an unsupported CPU-readback pixel format.");
    }
}

// Can be called again on the same state, since the slides are found by their ids and overwritten.
void AddOrReplaceTransitionPreviewSlideState(SceneRenderState& state)
{
    const TransitionPreviewRenderSettings preview = TransitionPreviewSettingsOf(state.transition);
    // The preview's size and colours are taken together or not at all: if either dimension is 0,
    // the state keeps its own. This must come before the slides are made, because they copy the
    // state's colour profile and canvas size.
    if (preview.width != 0 && preview.height != 0)
    {
        state.canvasWidth = preview.width;
        state.canvasHeight = preview.height;
        state.colorProfile = {preview.pixelFormat, preview.colorSpace, preview.colorRange, preview.transferFunction};
    }
    const std::uint32_t width = std::max(state.canvasWidth, 1u);
    const std::uint32_t height = std::max(state.canvasHeight, 1u);
    MakeSlideSource(state, kTransitionPreviewSlideASourceId, L"A");
    MakeSlideSource(state, kTransitionPreviewSlideBSourceId, L"B");
    MakeSlideScene(state, kTransitionPreviewSlideASceneId, kTransitionPreviewSlideASourceId, L"A", width, height);
    MakeSlideScene(state, kTransitionPreviewSlideBSceneId, kTransitionPreviewSlideBSourceId, L"B", width, height);
}

} // namespace Orvex::Native::Graphics
