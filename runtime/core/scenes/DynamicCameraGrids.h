#pragma once

#include "runtime/core/domain/SceneItemRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Guest
{

// One guest card: a remote participant (kind 1, with its room) or a host input (kind 2).
struct GuestSpotlightTarget
{
    std::int32_t kind = 0;
    std::wstring roomId;
    std::wstring id;

    bool operator==(const GuestSpotlightTarget&) const = default;
};

} // namespace Orvex::Native::Guest

namespace Orvex::Native::Runtime
{

// Where a spotlighted guest card is shown: a dynamic camera grid of the scene the
// active collection shows in preview, reached through `placements` when the grid lies
// in nested scenes.
struct GuestGridSpotlightRoute
{
    // One level of the nested path from the preview scene down to the grid.
    struct Placement
    {
        std::wstring sceneId;
        std::wstring sceneItemId;
        std::wstring sourceId;

        bool operator==(const Placement&) const = default;
    };

    Guest::GuestSpotlightTarget target;
    std::wstring collectionId;
    std::wstring sceneId;
    std::wstring gridItemId;
    std::wstring gridSourceId;
    std::wstring frameId;
    std::vector<Placement> placements;
    // Filled by the render-state projection; empty in a stored route.
    std::vector<Core::SceneItemRecord> projectedItems;
    bool temporaryGrid = false;
    bool active = false;
};

} // namespace Orvex::Native::Runtime
