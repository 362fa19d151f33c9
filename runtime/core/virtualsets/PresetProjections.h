#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The active presets of layered items in the render copy of the workspace: virtual set
// layers moved to the active zoom preset, and a multilayer item showing the layer
// items of its active stored preset in place of its own.
namespace Orvex::Native::Core::VirtualSets
{

// What one owner item shows and how a change to it is animated.
struct ProjectedPreset
{
    std::wstring ItemId;
    std::wstring SceneId;
    std::wstring CollectionId;
    // A zoom preset id, a stored preset item id, or "original".
    std::wstring ActiveId;
    std::uint32_t Duration = 0;
    std::wstring ZoomInTransitionId;
    std::wstring ZoomOutTransitionId;
};

// Rewrites `render` to show every owner item's active preset and names, in `layerKeys`
// (existing keys are kept), the layer each layer item fills. One entry per owner item,
// in item order.
std::vector<ProjectedPreset> ProjectMultilayerPresets(DomainSnapshot& render,
                                                      std::unordered_map<std::wstring, std::wstring>& layerKeys);

} // namespace Orvex::Native::Core::VirtualSets
