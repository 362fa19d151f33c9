#pragma once

#include "runtime/graphics/renderstate/ChannelLayerRecords.h"

#include <optional>
#include <string_view>

// A channel layer adapted to the scene it is drawn over, and the show or hide
// transition to start when a layer's channel scenes change.
namespace Orvex::Native::Graphics::Composition
{

// The channel scene is excluded while the target scene is shown; nothing is excluded
// from an empty target scene.
bool IsChannelItemExcluded(const ChannelLayerRenderDefinition& layer, std::wstring_view itemId,
                           std::wstring_view targetSceneId);

// The layer without the channel scenes excluded from the target scene; a running
// transition that changes nothing there is dropped, one that only shows or only hides
// there becomes a show or a hide.
ChannelLayerRenderDefinition ChannelLayerForTargetScene(const ChannelLayerRenderDefinition& layer,
                                                        std::wstring_view targetSceneId);

// The transition to start when the set of shown channel scenes changed from `previous`
// (null for a new layer) to `current`; nothing when the set is the same.
std::optional<SceneRenderVisibilityTransitionStart> ResolveChannelVisibilityTransitionStart(
    const ChannelLayerRenderDefinition* previous, const ChannelLayerRenderDefinition& current);

} // namespace Orvex::Native::Graphics::Composition
