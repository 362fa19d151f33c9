/*
 * Finds the video clip and switch point for a visibility stinger by preparing what the clip cache
 * needs, namely the GPU context and the payload folder, and leaving the rest to it.
 */
#include "runtime/session/ApplicationSession.h"

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/transitions/VisibilityStingerClips.h"

#include <exception>

namespace Orvex::Native::Runtime
{

RuntimeResult ApplicationSession::ResolveVisibilityStingerClip(
    const Core::SavedSceneTransitionRecord& transition, std::uint32_t durationOverride,
    const Graphics::GraphicsSessionSnapshot& graphics, std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip,
    double& switchPoint)
{
    // Reset first, so that an early failure leaves no clip from a previous call and a switch point
    // halfway through.
    clip.reset();
    switchPoint = 0.5;
    Graphics::GraphicsSession* renderer = GraphicsSession();
    if (renderer == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition preview display service is unavailable.");
    }
    // The cache is created on first use, and exactly once even if several threads arrive together.
    std::call_once(visibilityStingerClipsOnce,
                   [this] { visibilityStingerClips = std::make_shared<VisibilityStingerClipCache>(); });
    // Stays empty if the lookup throws, and is passed on like that.
    std::filesystem::path payloadRoot;
    try
    {
        payloadRoot = Platform::Foundation::ResolveRuntimePayloadRoot();
    }
    catch (const std::exception&)
    {
        // The clip build reports the missing root in its own words.
    }
    return visibilityStingerClips->Resolve(transition, durationOverride, graphics, renderer->AcquireNativeGpuContext(),
                                           payloadRoot, clip, switchPoint);
}

} // namespace Orvex::Native::Runtime
