// The graphics session's channel layer, guest screen and spotlight transitions.
#include "runtime/graphics/GraphicsSession.h"

namespace Orvex::Native::Graphics
{

GuestScreenFrameAccess GraphicsSession::GuestScreenFrames()
{
    GuestScreenFrameAccess access{guestScreenFrameMutex_,
                                  [this](const std::wstring& key) { return RetainedGuestScreenFrameExpiry(key); },
                                  {}};
    if (SourceFrameCache* cache = frameCache_.get())
    {
        access.hasRecentFrame = [cache](const std::wstring& frameSourceId, std::uint32_t maxAgeMilliseconds) {
            return cache->HasRecentVideoFrame(frameSourceId, maxAgeMilliseconds);
        };
    }
    return access;
}

std::int64_t* GraphicsSession::RetainedGuestScreenFrameExpiry(const std::wstring& retentionKey)
{
    const auto found = retainedGuestScreenFrames_.find(retentionKey);
    return found == retainedGuestScreenFrames_.end() ? nullptr : &found->second.expiresSteadyNanoseconds;
}

void GraphicsSession::PrepareChannelLayerVisibilityTransitions(const SceneRenderState& oldState,
                                                               const SceneRenderState& newState, std::uint64_t frame)
{
    Graphics::PrepareChannelLayerVisibilityTransitions(oldState, newState, frame, TransitionRate(),
                                                       channelLayerVisibilityTransitions_);
}

void GraphicsSession::RetargetGuestScreenVisibilityTransition(const SceneRenderState& newState, std::uint64_t frame)
{
    GuestScreenFrameAccess frames = GuestScreenFrames();
    Graphics::RetargetGuestScreenVisibilityTransition(committedState_, newState, frame, TransitionRate(),
                                                      guestScreenVisibilityTransitions_, frames);
}

void GraphicsSession::RetargetSpotlightTransitions(const SceneRenderState& newState, std::uint64_t frame)
{
    Graphics::RetargetSpotlightTransitions(committedState_, newState, frame, TransitionRate(),
                                           spotlightTransitions_, spotlightTargets_);
}

void GraphicsSession::ApplyChannelLayerVisibilityTransitions(std::uint64_t frame)
{
    if (!channelLayerVisibilityTransitions_.empty())
    {
        Graphics::ApplyChannelLayerVisibilityTransitions(channelLayerVisibilityTransitions_, presentedState_, frame);
    }
}

void GraphicsSession::ApplyGuestScreenVisibilityTransition(std::uint64_t frame)
{
    if (guestScreenVisibilityTransitions_.empty())
    {
        return;
    }
    GuestScreenFrameAccess frames = GuestScreenFrames();
    Graphics::ApplyGuestScreenVisibilityTransition(guestScreenVisibilityTransitions_, presentedState_, frame, frames);
}

void GraphicsSession::ApplySpotlightTransitions(std::uint64_t frame)
{
    Graphics::ApplySpotlightTransitions(presentedState_, frame, spotlightTransitions_, spotlightTargets_,
                                        spotlightZoomCompleted_);
}

} // namespace Orvex::Native::Graphics
