/*
 * Builds the closures a sender session uses to reach rendering and audio. They test their target
 * for null when called rather than when made, so a session can start without graphics or a router.
 * The graphics pointer is borrowed, while the reader shares ownership of the router.
 */
#include "runtime/output/OutputSenderCallbacks.h"

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/output/OutputAudioRouter.h"

#include <string>

namespace Orvex::Native::Output
{

OutputFrameWait MakeOutputFrameWait(Graphics::GraphicsSession* graphics, std::wstring_view unavailableKey)
{
    // The key is copied into the closure because the caller's view may be gone by the time a wait
    // fails.
    return [graphics, key = std::wstring(unavailableKey)](std::uint64_t frame, std::int64_t timeoutMilliseconds)
    {
        if (graphics != nullptr && graphics->IsStarted())
        {
            if (graphics->WaitForPublishedFrame(frame, timeoutMilliseconds))
            {
                return OkOutputResult();
            }
            // Asked again after the wait, to tell a slow frame from a renderer that stopped
            // meanwhile.
            if (graphics->IsStarted())
            {
                OutputResult late;
                late.code = OutputErrorCode::TimedOut;
                return late;
            }
        }
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, key);
    };
}

OutputGpuContextSource MakeOutputGpuContextSource(Graphics::GraphicsSession* graphics)
{
    return [graphics] { return graphics != nullptr ? graphics->AcquireNativeGpuContext() : Core::GpuContextLease{}; };
}

OutputAudioBlockReader MakeOutputRouterAudioReader(std::shared_ptr<OutputAudioRouter> router)
{
    return [router = std::move(router)](Audio::AudioOutputTapBlock& block)
    { return router != nullptr && router->TryRead(block); };
}

} // namespace Orvex::Native::Output
