// A saved transition played on the transition preview: the graphics session plays it
// between its two preview slides; no scene, studio state or audio changes.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/stingers/StingerDurations.h"
#include "runtime/media/stingers/StingerVideoClips.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/TransitionResolution.h"
#include "runtime/session/transitions/TransitionRun.h"
#include "runtime/session/transitions/VisibilityStingerClips.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace Orvex::Native::Runtime
{

// Resolves the record into a command, refreshes the render state, builds one start description and
// hands it to the graphics session. Kind 6 also needs a decoded clip and kind 10 a prepared page,
// and both must be ready before the hand-over. The previous page is stopped first, so it stays
// stopped even when a later step fails.
RuntimeResult ApplicationSession::StartTransitionPreview(const Core::SavedSceneTransitionRecord& record,
                                                         bool reloadPage)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition preview service is unavailable.");
    }
    Graphics::GraphicsSession* graphics = GraphicsSession();
    if (graphics == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition preview display service is unavailable.");
    }
    // A page a previous preview or program transition left playing hears its stop.
    StopBrowserTransitionPreviewWorker();
    StopBrowserTransitionRuntime(false, 0, L"");
    ResolvedTransitionCommand command;
    if (RuntimeResult applied = ApplyTransitionRecord(record, command); applied.Failed())
    {
        return applied;
    }
    const std::shared_ptr<const Core::DomainSnapshot> state = core->AcquireDomainState();
    // The null test guards the search. A preview also needs at least one active layout, though it
    // doesn't matter which.
    if (!state || std::none_of(state->layouts.begin(), state->layouts.end(),
                               [](const Core::LayoutRecord& layout) { return layout.is_active; }))
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.611048fd0b3128ce"));
    }
    if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
    {
        return refreshed;
    }
    try
    {
        const Graphics::GraphicsSessionSnapshot rendered = graphics->Snapshot();
        const std::optional<MotionDesignerSurfaceRenderSettings> surface = MotionDesignerSurfaceRenderSettingsSnapshot();
        // The preview plays as the designer surface renders, when that is known.
        std::uint32_t rateNumerator = rendered.frameRateNumerator;
        std::uint32_t rateDenominator = rendered.frameRateDenominator;
        // The rate is replaced only as a whole pair. If either part is zero, both stay as the
        // graphics session reports them.
        if (surface && surface->FrameRateNumerator != 0 && surface->FrameRateDenominator != 0)
        {
            rateNumerator = surface->FrameRateNumerator;
            rateDenominator = surface->FrameRateDenominator;
        }
        // A first count from the command's duration. Kind 6 replaces it below once the length of
        // its file is known.
        std::uint64_t frameCount = StingerRenderFrameCount(command.durationMilliseconds, rateNumerator, rateDenominator);
        const std::int32_t kind = NormalizeTransitionKind(command.kind);
        Graphics::GraphicsTransitionStart start =
            MakeGraphicsTransitionStart(command, frameCount, false, kind == 1 ? 1.0 : 0.0);
        if (surface)
        {
            start.previewWidth = surface->OutputWidth;
            start.previewHeight = surface->OutputHeight;
        }
        // Filled while the page is prepared, then used to name that page when it is stopped or
        // watched.
        std::uint64_t pageToken = 0;
        if (kind == 10)
        {
            // The preview plays the page silently at the designer surface's size, when set.
            if (RuntimeResult prepared = PrepareBrowserTransitionRuntime(
                    command, *state, start.browser, false, reloadPage, pageToken, surface ? surface->OutputWidth : 0,
                    surface ? surface->OutputHeight : 0, L"");
                prepared.Failed())
            {
                return prepared;
            }
        }
        if (kind == 6)
        {
            Media::StingerPreviewClipRequest request =
                MakeStingerClipRequest(command, graphics->AcquireNativeGpuContext());
            std::uint32_t fixedDuration = 0;
            if (RuntimeResult probed =
                    StingerMediaStatus(Media::ProbeStingerFixedDurationMilliseconds(request, fixedDuration));
                probed.Failed())
            {
                return probed;
            }
            // The file's length overrides the duration in the record. The command, the clip
            // request, the frame count and the start all have to follow, because start was built
            // from the earlier values.
            command.durationMilliseconds = fixedDuration;
            request.durationMilliseconds = fixedDuration;
            frameCount = StingerRenderFrameCount(fixedDuration, rateNumerator, rateDenominator);
            start.durationFrames = frameCount;
            // Asks for one frame more than the transition lasts, so frameCount = 30 requests 31.
            if (RuntimeResult built =
                    StingerMediaStatus(Media::BuildStingerPreviewClip(request, frameCount + 1, start.stingerClip));
                built.Failed())
            {
                return built;
            }
            // The clip pointer is tested even after a successful build; without a clip the switch
            // point is worked out from 0 frames.
            start.stingerPoint = Media::ResolveStingerPreviewSwitchPoint(
                request, start.stingerClip ? start.stingerClip->EstimatedFrameCount() : 0);
        }
        // The start is moved away here, so it must be complete by now. The code below uses only
        // the local values.
        graphics->StartTransitionPreview(std::move(start));
        if (kind == 10)
        {
            // With no frames to play there is no end to wait for, so the page is stopped at once
            // and no worker is launched.
            if (frameCount == 0)
            {
                StopBrowserTransitionRuntime(false, pageToken, L"");
            }
            else
            {
                const std::uint64_t ticket = PrepareBrowserTransitionPreviewWorker();
                // The end is counted on the session's running frame counter: with 1000 frames
                // rendered and frameCount = 30 it is 1031.
                const std::uint64_t endFrame = graphics->Snapshot().renderedFrames + frameCount + 1;
                // The last argument leaves 1500 ms beyond the transition, so a 500 ms preview
                // passes 2000.
                LaunchBrowserTransitionPreviewWorker(ticket, pageToken, endFrame, command.durationMilliseconds + 1500u);
            }
        }
    }
    catch (const Graphics::GraphicsException& failure)
    {
        // Only graphics exceptions become a result; other exception types pass through to the
        // caller.
        return GraphicsExceptionToRuntimeStatus(failure);
    }
    return RuntimeOk();
}

std::optional<ApplicationSession::MotionDesignerSurfaceRenderSettings>
ApplicationSession::MotionDesignerSurfaceRenderSettingsSnapshot() const
{
    // Returns a copy made under the lock, so the caller can read it afterwards while the settings
    // change.
    std::lock_guard lock(designerSettingsMutex);
    return motionDesignerSurfaceRenderSettings;
}

void ApplicationSession::ApplyMotionDesignerSurfaceRenderSettings(const MotionDesignerSurfaceRenderSettings& settings)
{
    std::lock_guard lock(designerSettingsMutex);
    // Settings not marked valid clear the stored ones. The next preview then uses the graphics
    // session's frame rate and sets no preview size of its own.
    if (settings.Valid)
    {
        motionDesignerSurfaceRenderSettings = settings;
    }
    else
    {
        motionDesignerSurfaceRenderSettings.reset();
    }
}

} // namespace Orvex::Native::Runtime
