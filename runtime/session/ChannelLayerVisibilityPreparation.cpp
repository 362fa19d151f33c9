/*
 * Handles one changing layer per call: it prepares the page runtime of a browser transition, then
 * gathers the layer's sound keys. status_ and soundKeys_ build up over the calls, so they are
 * complete only after the last layer.
 */
#include "runtime/session/ChannelLayerVisibilityPreparation.h"

#include "runtime/session/RenderStateSounds.h"

#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::int32_t kBrowserTransition = 10;

} // namespace

std::wstring ChannelLayerBrowserVisibilityKey(const Graphics::ChannelLayerRenderDefinition& layer)
{
    // Layout L1, kind 2 and layer cam give "layer:L1:2:cam".
    return L"layer:" + layer.layoutId + L":" + std::to_wstring(static_cast<std::int32_t>(layer.kind)) + L":" +
           layer.layerId;
}

ChannelLayerVisibilityPreparation::ChannelLayerVisibilityPreparation(std::wstring activeLayoutId,
                                                                     BrowserRuntimePreparer prepareBrowserRuntime)
    : activeLayoutId_(std::move(activeLayoutId)), prepareBrowserRuntime_(std::move(prepareBrowserRuntime))
{
}

void ChannelLayerVisibilityPreparation::operator()(const Graphics::ChannelLayerRenderDefinition& layer,
                                                   Graphics::SceneRenderVisibilityTransitionStart& start)
{
    if (start.kind == kBrowserTransition && start.durationMs != 0 && status_.Succeeded())
    {
        // Without a preparer the start counts as prepared and status_ stays successful.
        status_ = prepareBrowserRuntime_
                      ? prepareBrowserRuntime_(start, ChannelLayerBrowserVisibilityKey(layer), layer.layoutWidth,
                                               layer.layoutHeight)
                      : RuntimeOk();
    }
    // Comes after the preparer, which takes `start` by mutable reference and may have changed it.
    CollectChannelLayerSoundKeys(layer, start, activeLayoutId_, soundKeys_);
}

} // namespace Orvex::Native::Runtime
