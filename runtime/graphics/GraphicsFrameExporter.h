#pragma once

#include "orvex/filter_provider/filter_provider.h"
#include "orvex/runtime/media_records.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/av/VideoFrameLayout.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/SceneRenderer.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/OutputFrameDescription.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The frames that leave the render thread: composited output frames for recordings,
// streams and other outputs, display feeds republished as sources, and designer
// document frames, each handed out as a shared GPU surface or as CPU pixels.
namespace Orvex::Native::Graphics
{

// Work a requester encodes on a captured output texture (face analysis, for one). The
// exporter calls Encode with the frame's command buffer (a VkCommandBuffer) after the
// render pass and before the commit, so the work runs in the same submission; the
// texture is in shader-read layout while Encode records. PollResult answers, with the
// renderer's native GPU context, whether the encoded work has finished.
class GraphicsOutputGpuOperation
{
public:
    virtual ~GraphicsOutputGpuOperation() = default;
    virtual void Encode(void* commandBuffer, const OrvexFilterProviderVisualFrame& frame) = 0;
    virtual bool PollResult(const OrvexNativeGpuContext& context) = 0;
};

// The frame a render belongs to and the rate its time records count in. With either
// rate term 0 the time records use nanoseconds and a presentation value of 0.
struct GraphicsFrameTiming
{
    std::uint64_t frameNumber = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
};

// A display feed republished as a source; the source id is also the stream key.
struct GraphicsDisplayFeedSourcePublication
{
    std::wstring sourceId;
    DisplayFeedDescriptor feed;
    std::uint32_t displayKind = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    OrvexRuntimePixelFormat pixelFormat = 0;
    OrvexRuntimeColorSpace colorSpace = 0;
    OrvexRuntimeColorRange colorRange = 0;
    OrvexRuntimeTransferFunction transferFunction = 0;

    bool operator==(const GraphicsDisplayFeedSourcePublication&) const = default;
};

// How a captured frame is stored.
enum class GraphicsOutputFrameStorage : std::uint32_t
{
    None = 0,
    GpuTexture = 1,
    CpuMemory = 2,
};

// A captured frame; the caller owns it. A GPU frame keeps its slot busy through its
// lease until the last copy of the frame is gone.
struct GraphicsOutputVideoFrame
{
    bool valid = false; // the feed resolved to something to show
    std::uint64_t frameNumber = 0;
    DisplayRenderState renderState;
    OrvexRuntimeVideoFormatDescriptor description{};
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint32_t texturePixelFormat = 0; // the GPU layer's format of the rendered texture
    std::uint32_t cpuRowBytes = 0;
    std::vector<std::uint8_t> cpuPixels; // packed rows, CPU frames only
    OrvexGpuTextureResource gpuTexture{};
    OrvexGpuSynchronizationPoint synchronization{};
    std::shared_ptr<void> lease;
    GraphicsOutputFrameStorage storage = GraphicsOutputFrameStorage::None;
    // Written by the session's capture.
    std::uint64_t publishedFrameSequence = 0;
    std::uint64_t publishedMonotonicNanoseconds = 0;
    std::int64_t queueWaitNanoseconds = 0;
    std::int64_t renderNanoseconds = 0;

    // The host-facing views of the same frame. The CPU view points into cpuPixels and
    // is valid while this frame is neither changed nor destroyed.
    OrvexRuntimeGpuTextureFrameView GpuTextureFrameView() const noexcept;
    OrvexRuntimeVideoFrameView CpuFrameView() const noexcept;
};

class GraphicsFrameExporter
{
public:
    virtual ~GraphicsFrameExporter() = default;

    // Drops every pool; frames handed out keep their slot until released.
    virtual void Reset() = 0;
    // Forgets that stream's pool; an empty key does nothing.
    virtual void RemoveStream(const std::wstring& streamKey) = 0;
    // Renders the document into a shared slot of the stream and submits it to the sink:
    // the sink's admission, or 1 when every slot of the stream is busy.
    virtual std::uint32_t SubmitMotionDesignerDocumentFrame(
        const std::wstring& streamKey, Runtime::Av::IRuntimeVideoSink& sink, const MotionDesignerRenderState& designer,
        std::uint32_t width, std::uint32_t height, std::uint64_t presentationValue,
        std::uint64_t durationNanoseconds, const GraphicsFrameTiming& timing, SourceFrameCache* frameCache,
        const SceneRenderState* state, const SceneRenderSource* source, const std::wstring& documentSourceId) = 0;
    // 0 published, 1 the feed resolved nothing, 2 no free slot or the sink refused.
    virtual std::uint32_t PublishDisplayFeedSourceFrame(const GraphicsDisplayFeedSourcePublication& publication,
                                                        const SceneRenderState& state,
                                                        const SceneRenderTransitionState& transitionPreview,
                                                        const GraphicsTransitionSnapshot& current,
                                                        const GraphicsTransitionSnapshot& preview,
                                                        Runtime::Av::IRuntimeVideoSink& sink,
                                                        const GraphicsFrameTiming& timing,
                                                        SourceFrameCache* frameCache) = 0;
    // A BGRA frame in memory of the document, for still images.
    virtual GraphicsOutputVideoFrame CaptureMotionDesignerDocumentFrame(const MotionDesignerRenderState& designer,
                                                                        std::uint32_t width, std::uint32_t height,
                                                                        const GraphicsFrameTiming& timing,
                                                                        SourceFrameCache* frameCache) = 0;
    virtual GraphicsOutputVideoFrame CaptureOutputFrame(SourceFrameCache* frameCache, const SceneRenderState& state,
                                                        const SceneRenderTransitionState& transitionPreview,
                                                        const GraphicsTransitionSnapshot& current,
                                                        const GraphicsTransitionSnapshot& preview,
                                                        const GraphicsFrameTiming& timing,
                                                        const GraphicsOutputFrameRequest& request) = 0;
};

// The exporter of one device; the device and the renderer must outlive it. A revision
// of 0 is refused.
std::unique_ptr<GraphicsFrameExporter> CreateGraphicsFrameExporter(GraphicsDevice& device, SceneRenderer& renderer,
                                                                   std::uint64_t deviceRevision);

// The layout a designer frame carries: its card regions (filled while the document is
// drawn) and camera grid slots scaled to the output; null when it has neither.
std::shared_ptr<Runtime::Av::VideoFrameLayout> BuildMotionFrameLayout(const MotionDesignerRenderState& designer,
                                                                      std::uint32_t width, std::uint32_t height,
                                                                      const SourceFrameCache* frameCache);

} // namespace Orvex::Native::Graphics
