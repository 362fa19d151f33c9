// The graphics session's displays: attach, contract, resize and detach work, display
// feed publications, retained guest screen frames and what the frame asks of a display.
#include "runtime/graphics/GraphicsSession.h"

namespace Orvex::Native::Graphics
{

void GraphicsSession::DisplaySessionDelete::operator()(DisplaySession*) const noexcept {}

void GraphicsSession::ReleaseExpiredGuestScreenFrames() {}

void GraphicsSession::PublishDisplayFeedSourceFrames(std::uint64_t, const GraphicsTransitionSnapshot&,
                                                     const GraphicsTransitionSnapshot&)
{
}

DisplayFrameFacts GraphicsSession::DisplayFacts(const DisplaySession&) const
{
    return {};
}

void GraphicsSession::RenderDisplay(DisplaySession&, const SceneRenderState&, const GraphicsTransitionSnapshot&,
                                    const MotionDesignerRenderState*)
{
}

void GraphicsSession::MarkDisplayFailure(DisplaySession&, std::int32_t) noexcept {}

void GraphicsSession::BeginDisplayDeviceRecovery(DisplaySession&) noexcept {}

void GraphicsSession::AttachDisplayToDevice(DisplaySession&) {}

void GraphicsSession::DetachDisplayForStop(DisplaySession&) noexcept {}

} // namespace Orvex::Native::Graphics
