// The graphics session's output frame exporter and output frame capture.
#include "runtime/graphics/GraphicsSession.h"

#include <chrono>

namespace Orvex::Native::Graphics
{
namespace
{

// Renders output frames on request and returns them to the waiting caller. Each capture checks the
// device on the calling thread, then runs as one blocking piece of work on the render thread,
// where the device objects are checked again before use. Ordinary captures can be answered from a
// one-entry cache made of the last request, its key and its frame; transient and Replay captures
// go straight to the exporter with a state of their own. The exporter must therefore be created
// after the device and renderer, and the presented scene state is read inside the render thread's
// work.
constexpr std::uint32_t kDesignerCanvasFeed = 12;
// The one feed kind an analysis capture accepts; a request for another kind throws.
constexpr std::uint32_t kAnalysisFeed = 8;
// Analysis captures render in RGBA8, Rec. 709, full range, standard transfer.
constexpr ResolvedLayoutRenderColorConfig kAnalysisColors{3, 3, 2, 1};

// The steady clock does not jump when the system time is set, so the difference of two readings is
// a usable duration. A single reading means nothing as a date.
std::int64_t SteadyNow() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A cache hit skips the exporter altogether, so requests that need work done each time are kept
// out: still images prepared for the call, a GPU operation, or a readback into the caller's
// buffer. A readback without a destination buffer can still be cached.
bool IsCacheable(const GraphicsOutputFrameRequest& request, const std::vector<std::wstring>& stillImageSourceIds)
{
    return stillImageSourceIds.empty() && !request.gpuOperation &&
           !(request.cpuReadback && request.destinationBuffer != nullptr);
}

} // namespace

void GraphicsSession::FrameExporterDelete::operator()(GraphicsFrameExporter* exporter) const noexcept
{
    delete exporter;
}

// Needs both device_ and renderer_, which it dereferences. The exporter is created with the device
// revision current at this moment.
void GraphicsSession::CreateFrameExporter()
{
    // The old exporter is destroyed before the new one is built, so the two do not exist side by
    // side. If creation throws, the pointer stays null and the capture work refuses to run.
    frameExporter_.reset();
    frameExporter_.reset(CreateGraphicsFrameExporter(*device_, *renderer_, deviceRevision_.load()).release());
}

void GraphicsSession::ResetFrameExporter() noexcept
{
    if (frameExporter_)
    {
        frameExporter_->Reset();
    }
}

// Request, frame and key describe one entry and are cleared together, so that no key is left
// pointing at an emptied frame. The separate flag sceneRenderCachesValid_ is not changed here.
void GraphicsSession::ResetCachedOutputFrame() noexcept
{
    cachedOutputRequest_ = GraphicsOutputFrameRequest{};
    cachedOutputFrame_ = GraphicsOutputVideoFrame{};
    cachedOutputKey_ = OutputFrameCacheKey{};
}

// The rate stays a fraction, so a rate such as 30000/1001 is passed on without rounding.
GraphicsFrameTiming GraphicsSession::FrameTimingAt(std::uint64_t frame) const noexcept
{
    return GraphicsFrameTiming{frame, frameRateNumerator_.load(), frameRateDenominator_.load()};
}

// Blocks until the render thread has done the capture. The result can be a default frame without
// an exception, when the still images could not be prepared.
GraphicsOutputVideoFrame GraphicsSession::CaptureOutputFrame(const GraphicsOutputFrameRequest& request,
                                                             const std::vector<std::wstring>& stillImageSourceIds)
{
    if (!IsValidOutputCaptureRegion(request.outputTransform))
    {
        throw GraphicsException("Output capture region is invalid.");
    }
    if (!CurrentDevice())
    {
        throw GraphicsException("GraphicsSession must be started before capturing output frames.");
    }
    if (!IsValidOutputCanvasCoverage(request.canvasCoverage))
    {
        throw GraphicsException("Graphics output frame canvas coverage is invalid.");
    }
    // The work holds one pointer, small enough for the work function's own storage.
    struct Capture
    {
        GraphicsSession& session;
        // References are enough here because the caller's arguments outlive the wait in
        // ExecuteAndWait.
        const GraphicsOutputFrameRequest& request;
        const std::vector<std::wstring>& stillImageSourceIds;
        GraphicsOutputVideoFrame result;
        std::int64_t started = 0;
        std::int64_t ended = 0;
    } capture{*this, request, stillImageSourceIds, {}};
    const std::int64_t queued = SteadyNow();
    // Both times begin at the queue time, so a reading that was not taken yields zero instead of a
    // meaningless difference.
    capture.started = capture.ended = queued;
    renderThread_.ExecuteAndWait(
        [job = &capture] {
            job->started = SteadyNow();
            job->session.CaptureOutputFrameOnRenderThread(job->request, job->stillImageSourceIds, job->result);
            job->ended = SteadyNow();
        },
        true);
    // With queued at 1000, started at 1400 and ended at 3400, the wait is 400 and the render time
    // 2000. Both are set per call, so a frame copied from the cache reports this call's times.
    capture.result.queueWaitNanoseconds = capture.started - queued;
    capture.result.renderNanoseconds = capture.ended - capture.started;
    // The explicit move is needed because a member of a local object is not moved automatically on
    // return.
    return std::move(capture.result);
}

// Writes result only on a cache hit or after a completed render; on each other path it stays as
// the caller passed it.
void GraphicsSession::CaptureOutputFrameOnRenderThread(const GraphicsOutputFrameRequest& request,
                                                       const std::vector<std::wstring>& stillImageSourceIds,
                                                       GraphicsOutputVideoFrame& result)
{
    // The device may be in recovery between the caller's check and this work.
    if (!device_ || !renderer_ || !frameExporter_)
    {
        throw GraphicsException("GraphicsSession must be started before capturing output frames.");
    }
    if (!stillImageSourceIds.empty() && !renderer_->PrepareStillImages(*device_, presentedState_, stillImageSourceIds))
    {
        return;
    }
    // Read once, so that the designer sample, the cache key and the frame timing agree on the
    // frame even if another is published meanwhile.
    const std::uint64_t frame = renderThread_.PublishedFrameNumber();
    const bool designerFeed = request.feed.kind == kDesignerCanvasFeed;
    if (designerFeed && motionDesignerProvider_)
    {
        SampleMotionDesignerRenderState(frame, FrameSeconds(frame));
    }
    // Copied after the optional sampling and before the key is built, since the key reads the
    // document revision from here. Other feeds get the state sampled last.
    presentedState_.motionDesigner = sampledDesignerState_;

    // Key and render share these snapshots; taking them again for the render could store a frame
    // under the key of a different transition position.
    const GraphicsTransitionSnapshot programSnapshot = programTransition_.Snapshot();
    const GraphicsTransitionSnapshot previewSnapshot = previewTransition_.Snapshot();
    // The key gathers what can change the picture between two equal requests. The document
    // revision counts for the designer feed alone: for another feed, revisions 7 and 8 both enter
    // as 0, so this field does not cause a miss.
    const OutputFrameCacheKey key{
        frame,
        presentedState_.generation,
        designerFeed ? presentedState_.motionDesigner.documentRevision : 0,
        frameCache_ ? frameCache_->Revision() : 0,
        CombineCacheKey(TransitionCacheRevision(programSnapshot, presentedState_.transition),
                        TransitionCacheRevision(previewSnapshot, transitionPreviewState_)),
    };
    const bool cacheable = IsCacheable(request, stillImageSourceIds);
    // An equal key is not enough, because two requests at the same frame can ask for different
    // outputs. The flag covers changes the key does not show.
    if (cacheable && sceneRenderCachesValid_ && cachedOutputKey_ == key &&
        ServesSameOutput(cachedOutputRequest_, request))
    {
        result = cachedOutputFrame_;
        return;
    }

    const SceneRenderState* state = &presentedState_;
    // Declared outside the branch because state may point into it until the render is done.
    std::optional<SceneRenderState> analysisState;
    if (request.analysisCapture)
    {
        // The required GPU operation also makes the request uncacheable, so a frame in analysis
        // colors is not stored for ordinary captures.
        if (!request.gpuOperation || request.cpuReadback || request.feed.kind != kAnalysisFeed)
        {
            throw GraphicsException("The analysis capture request is invalid.");
        }
        // The colors are overridden in a copy, which leaves presentedState_ as the displays and
        // other captures see it.
        analysisState.emplace(presentedState_);
        analysisState->colorProfile = kAnalysisColors;
        state = &*analysisState;
    }
    GraphicsOutputVideoFrame captured =
        frameExporter_->CaptureOutputFrame(frameCache_.get(), *state, transitionPreviewState_, programSnapshot,
                                           previewSnapshot, FrameTimingAt(frame), request);
    // Filled in before the cache copy is made, so a reused frame carries these values too.
    captured.publishedFrameSequence = renderThread_.PublishedFrameSequence();
    captured.publishedMonotonicNanoseconds = renderThread_.PublishedFrameMonotonicNanoseconds();
    if (cacheable)
    {
        cachedOutputRequest_ = request;
        cachedOutputKey_ = key;
        // The entry is filed under the frame number the exporter reported, not the one read above.
        // If 100 was read and the captured frame says 101, a request at 101 can hit and one at 100
        // misses.
        cachedOutputKey_.frameNumber = captured.frameNumber;
        cachedOutputFrame_ = captured;
        sceneRenderCachesValid_ = true;
    }
    // The move comes last, because the cache has to copy the frame while it is still whole.
    result = std::move(captured);
}

// Renders the live scene with extra sources and scenes for one frame. It neither reads nor fills
// the output frame cache.
GraphicsOutputVideoFrame GraphicsSession::CaptureTransientOutputFrame(const GraphicsOutputFrameRequest& request,
                                                                      const SceneRenderState& transientState)
{
    if (!CurrentDevice())
    {
        throw GraphicsException("Graphics session is unavailable.");
    }
    GraphicsOutputVideoFrame result;
    renderThread_.ExecuteAndWait(
        [&] {
            if (!device_ || !renderer_ || !frameExporter_ || !frameCache_)
            {
                throw GraphicsException("Graphics session is unavailable.");
            }
            // The live state with the caller's sources and scenes added; nothing of the
            // live state is replaced.
            transientCaptureState_ = presentedState_;
            // Appending keeps the live sources and scenes at their positions, with the caller's
            // entries after them.
            for (const SceneRenderSource& source : transientState.sources)
            {
                transientCaptureState_.sources.push_back(source);
            }
            for (const SceneRenderScene& scene : transientState.scenes)
            {
                transientCaptureState_.scenes.push_back(scene);
            }
            // Default transition state and snapshots keep running program and preview transitions
            // out of this frame.
            result = frameExporter_->CaptureOutputFrame(
                frameCache_.get(), transientCaptureState_, SceneRenderTransitionState{}, GraphicsTransitionSnapshot{},
                GraphicsTransitionSnapshot{}, FrameTimingAt(renderThread_.PublishedFrameNumber()), request);
        },
        true);
    return result;
}

// Composes the transition from a scene state, snapshot and output request built for this call, so
// the presented scene has no part in it.
GraphicsOutputVideoFrame GraphicsSession::CaptureReplayTransitionFrame(
    const GraphicsReplayTransitionFrameRequest& request)
{
    if (!CurrentDevice())
    {
        throw GraphicsException("GraphicsSession must be started before composing Replay transitions.");
    }
    if (!IsValidReplayTransitionRequest(request))
    {
        throw GraphicsException("Replay transition frame request is invalid.");
    }
    GraphicsOutputVideoFrame result;
    renderThread_.ExecuteAndWait(
        [&] {
            if (!device_ || !renderer_ || !frameExporter_ || !frameCache_)
            {
                throw GraphicsException("GraphicsSession must be started before composing Replay transitions.");
            }
            CachedSourceVideoFrame outgoing;
            // The outgoing frame's format feeds the composition, so without a cached frame there
            // is nothing to build from.
            if (!frameCache_->TryConsumeLatestVideoFrame(request.outgoingSourceId, outgoing))
            {
                throw GraphicsException("Replay transition requires an available outgoing source frame.");
            }
            // One reading serves both the composition and the timing, so the two cannot describe
            // different frames.
            const std::uint64_t frames = renderThread_.RenderedFrames();
            const GraphicsFrameTiming timing = FrameTimingAt(frames);
            const ReplayTransitionComposition composition = BuildReplayTransitionComposition(
                request, outgoing.format, frames, timing.frameRateNumerator, timing.frameRateDenominator);
            result = frameExporter_->CaptureOutputFrame(frameCache_.get(), composition.state,
                                                        SceneRenderTransitionState{}, composition.snapshot,
                                                        GraphicsTransitionSnapshot{}, timing, composition.request);
        },
        true);
    return result;
}

// Returns null without a device instead of throwing. The local shared pointer keeps the device
// alive while the texture is wrapped.
std::shared_ptr<Platform::Gpu::Texture> GraphicsSession::WrapPluginTexture(void* image, void* view,
                                                                           std::uint32_t format, std::uint32_t width,
                                                                           std::uint32_t height) const
{
    const std::shared_ptr<GraphicsDevice> device = CurrentDevice();
    if (!device || !device->Device())
    {
        return nullptr;
    }
    return Platform::Gpu::Texture::WrapExternal(device->Device(), image, view, format, width, height);
}

// False means that the operation is still pending; a missing session, operation or context throws,
// so a caller that polls in a loop does not wait for a result that cannot come.
bool GraphicsSession::PollOutputGpuOperation(const std::shared_ptr<GraphicsOutputGpuOperation>& operation)
{
    if (!CurrentDevice() || !operation)
    {
        throw GraphicsException("GPU result polling requires a running graphics session and an operation.");
    }
    bool finished = false;
    renderThread_.ExecuteAndWait(
        [&] {
            // The lease has to stay in scope until PollResult returns, as the poll uses its
            // context.
            const Core::GpuContextLease lease = AcquireNativeGpuContext();
            if (!lease.Available())
            {
                throw GraphicsException("The graphics context is unavailable.");
            }
            finished = operation->PollResult(lease.context);
        },
        false);
    return finished;
}

} // namespace Orvex::Native::Graphics
