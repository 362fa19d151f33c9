#pragma once

// What a refresh prepares for the channel layers whose visibility changes: the page
// runtime of a browser transition and the transition sounds of the active layout's
// layers. A browser runtime that cannot be prepared is kept as the refresh's failure and
// no later layer's runtime is tried; sounds are still collected, because the new state is
// published regardless.

#include "runtime/graphics/renderstate/ChannelLayerRecords.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace Orvex::Native::Runtime
{

// "layer:" + layout id + ":" + channel kind in decimal + ":" + layer id.
std::wstring ChannelLayerBrowserVisibilityKey(const Graphics::ChannelLayerRenderDefinition& layer);

class ChannelLayerVisibilityPreparation
{
public:
    using BrowserRuntimePreparer =
        std::function<RuntimeResult(Graphics::SceneRenderVisibilityTransitionStart& start,
                                    const std::wstring& visibilityKey, std::uint32_t width, std::uint32_t height)>;

    ChannelLayerVisibilityPreparation(std::wstring activeLayoutId, BrowserRuntimePreparer prepareBrowserRuntime);

    // Called once per layer whose new definition carries a visibility transition start.
    void operator()(const Graphics::ChannelLayerRenderDefinition& layer,
                    Graphics::SceneRenderVisibilityTransitionStart& start);

    const RuntimeResult& Status() const noexcept { return status_; }
    const std::set<std::wstring>& SoundKeys() const noexcept { return soundKeys_; }

private:
    std::wstring activeLayoutId_;
    BrowserRuntimePreparer prepareBrowserRuntime_;
    RuntimeResult status_ = RuntimeOk();
    std::set<std::wstring> soundKeys_;
};

} // namespace Orvex::Native::Runtime
