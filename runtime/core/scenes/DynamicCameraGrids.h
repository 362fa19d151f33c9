#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SceneItemRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// A dynamic camera grid has at most this many slots, and a scene's grids share them.
inline constexpr std::uint32_t kDynamicCameraGridMaxSlots = 12;

// The slots a grid source asks for: its Int64 "participantCount" (4 without one, or
// when the first setting of that key holds another kind), within 1 to 12.
std::uint32_t DynamicCameraGridConfiguredSlotCount(const SourceDefinitionRecord& source) noexcept;

// The id a scene, item or source carries in the copy drawn for one grid instance: the
// base, U+001F, "grid-instance", U+001F and the index in decimal (above 12 written 12).
std::wstring DynamicCameraGridInstanceId(std::wstring_view base, std::uint32_t index);
// The frame id of an item's camera slot: the instance id of the source, U+001F, the item.
std::wstring DynamicCameraGridItemFrameId(std::wstring_view base, std::wstring_view itemId, std::uint32_t index);

// One scene item met while the slots of a scene's camera grids are handed out.
struct DynamicCameraGridAllocation
{
    std::wstring sceneId;
    std::wstring sceneItemId;
    std::wstring sourceId;
    // The scene a Scene source shows; empty for other sources.
    std::wstring nestedSceneId;
    // Nesting depth of `sceneId` below the root scene (0 for the root and its groups).
    std::int32_t depth = 0;
    // Slots already handed out when the item was met.
    std::uint32_t firstSlot = 0;
    // Slots taken by the item and everything below it.
    std::int32_t slotCount = 0;
    bool isCameraGrid = false;
    bool containsCameraGrid = false;
    // The allocation of the enclosing container or nested-scene item.
    std::size_t parentIndex = 0;
    bool hasParent = false;
};

// The allocations of the items of `sceneId` (from its group `parentGroupItemId`, the
// top level when empty) that have a layout state in `layoutId`, in visiting order:
// each level highest display order first, nested scenes and containers visited where
// they stand. Slots are counted from `firstSlot` and never pass 12. Disabled items are
// left out unless `includeDisabled`, which keeps them without slots (containers and
// nested scenes stay out either way).
std::vector<DynamicCameraGridAllocation> AllocateDynamicCameraGridSlots(const DomainSnapshot& domain,
                                                                        std::wstring_view layoutId,
                                                                        std::wstring_view sceneId,
                                                                        std::uint32_t firstSlot,
                                                                        std::wstring_view parentGroupItemId,
                                                                        bool includeDisabled);

// The workspace indexed once for the allocations of many scenes on one layout, as
// AllocateDynamicCameraGridSlots makes them. Keeps views into `domain`, which must
// outlive the index and stay unchanged.
class DynamicCameraGridSlotIndex
{
public:
    DynamicCameraGridSlotIndex(const DomainSnapshot& domain, std::wstring_view layoutId);
    ~DynamicCameraGridSlotIndex();
    DynamicCameraGridSlotIndex(DynamicCameraGridSlotIndex&&) noexcept;
    DynamicCameraGridSlotIndex& operator=(DynamicCameraGridSlotIndex&&) noexcept;

    std::vector<DynamicCameraGridAllocation> Allocate(std::wstring_view sceneId, std::uint32_t firstSlot,
                                                      std::wstring_view parentGroupItemId, bool includeDisabled) const;

    // Defined where the allocation is.
    struct Tables;

private:
    std::unique_ptr<const Tables> tables_;
};

} // namespace Orvex::Native::Core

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
