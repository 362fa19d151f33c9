// The graphics session's scene arrangement, item visibility, multilayer preset and
// program transitions.
#include "runtime/graphics/GraphicsSession.h"

#include "runtime/graphics/TransitionPreviewSlides.h"
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"

#include <utility>

namespace Orvex::Native::Graphics
{

TransitionFrameRate GraphicsSession::TransitionRate() const noexcept
{
    return {frameRateNumerator_.load(std::memory_order_relaxed), frameRateDenominator_.load(std::memory_order_relaxed)};
}

void GraphicsSession::RetargetSceneArrangementTransitions(const SceneRenderState& next, std::uint64_t frame)
{
    Graphics::RetargetSceneArrangementTransitions(arrangementTransitions_, committedState_, presentedState_, next, frame,
                                                  TransitionRate());
}

void GraphicsSession::RetargetMultilayerPresetTransitions(const SceneRenderState& next, std::uint64_t frame)
{
    Graphics::RetargetMultilayerPresetTransitions(multilayerPresetTransitions_, committedState_, presentedState_, next,
                                                  frame, TransitionRate());
}

void GraphicsSession::ApplySourceItemVisibilityTransitions(std::uint64_t frame)
{
    Graphics::ApplySourceItemVisibilityTransitions(itemVisibilityTransitions_, presentedState_, frame);
}

void GraphicsSession::ApplySceneArrangementTransitions(std::uint64_t frame)
{
    Graphics::ApplySceneArrangementTransitions(arrangementTransitions_, committedState_, presentedState_, frame);
}

void GraphicsSession::ApplyMultilayerPresetTransitions(std::uint64_t frame)
{
    Graphics::ApplyMultilayerPresetTransitions(multilayerPresetTransitions_, presentedState_, frame);
}

void GraphicsSession::StartTransition(GraphicsTransitionStart start, SceneRenderState target)
{
    if (!IsStarted())
    {
        throw GraphicsException("GraphicsSession must be started before starting transitions.");
    }
    renderThread_.ExecuteAndWait(
        [this, start = std::move(start), target = std::move(target)]() mutable {
            if (start.generation != target.transition.sequence)
            {
                throw GraphicsException("Transition clock and scene state generations do not match.");
            }
            if (!CommitSceneRenderState(std::move(target)))
            {
                throw GraphicsException("Transition scene state was superseded before publication.");
            }
            programTransition_.Start(start, renderThread_.RenderedFrames());
            if (renderer_)
            {
                // A draw source ends a stroke in progress and drops a temporary drawing
                // when its scene changes.
                for (const SceneRenderSource& source : committedState_.sources)
                {
                    if (GeneratedSources::IsDrawSource(source.sourceType))
                    {
                        DrawSources::Command command;
                        command.Kind = DrawSources::SceneTransition;
                        command.SourceId = source.id;
                        renderer_->QueueDrawSourceCommand(std::move(command));
                    }
                }
            }
            sceneRenderCachesValid_ = false;
        },
        false);
}

void GraphicsSession::ConfigureTransitionPreviewRenderSettings(TransitionPreviewRenderSettings settings)
{
    if (!IsStarted())
    {
        throw GraphicsException("GraphicsSession must be started before configuring transition previews.");
    }
    renderThread_.ExecuteAndWait(
        [this, settings] {
            SetTransitionPreviewSettings(transitionPreviewState_, settings);
            sceneRenderCachesValid_ = false;
        },
        false);
}

void GraphicsSession::StartTransitionPreview(GraphicsTransitionStart start)
{
    if (!IsStarted())
    {
        throw GraphicsException("GraphicsSession must be started before starting transition previews.");
    }
    renderThread_.ExecuteAndWait(
        [this, start = std::move(start)] {
            BeginTransitionPreviewRecord(transitionPreviewState_, start);
            // The preview begins with the next frame, so its first frame shows progress 0.
            previewTransition_.Start(start, renderThread_.RenderedFrames() + 1);
            sceneRenderCachesValid_ = false;
        },
        false);
}

void GraphicsSession::SetManualTransitionProgress(double progress)
{
    if (!IsStarted())
    {
        throw GraphicsException("GraphicsSession must be started before updating manual transitions.");
    }
    renderThread_.ExecuteAndWait(
        [this, progress] {
            programTransition_.SetManualProgress(progress);
            sceneRenderCachesValid_ = false;
        },
        false);
}

void GraphicsSession::ReleaseManualTransition()
{
    if (!IsStarted())
    {
        return;
    }
    renderThread_.ExecuteAndWait(
        [this] {
            programTransition_.ReleaseManual(renderThread_.RenderedFrames());
            sceneRenderCachesValid_ = false;
        },
        false);
}

void GraphicsSession::CompleteTransition()
{
    if (!IsStarted())
    {
        return;
    }
    renderThread_.ExecuteAndWait(
        [this] {
            programTransition_.Complete();
            sceneRenderCachesValid_ = false;
        },
        false);
}

void GraphicsSession::CancelTransition()
{
    if (!IsStarted())
    {
        return;
    }
    renderThread_.ExecuteAndWait(
        [this] {
            programTransition_.Cancel();
            sceneRenderCachesValid_ = false;
        },
        false);
}

} // namespace Orvex::Native::Graphics
