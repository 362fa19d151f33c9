#pragma once

// The workspace side of a guest spotlight solo: which camera grid of the preview scene
// receives the card, the path down to a grid in nested scenes, whether a stored route
// still fits the workspace, and the temporary grid a scene without grids gets.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

inline constexpr std::wstring_view kGuestSpotlightGridPrefix = L"__orvex_guest_spotlight_grid__:";

// "__orvex_guest_spotlight_grid__:" and the scene id; the item id adds ":item".
std::wstring GuestSpotlightTemporaryGridSourceId(std::wstring_view sceneId);
std::wstring GuestSpotlightTemporaryGridItemId(std::wstring_view sceneId);
// The grid source id, ":guest-spotlight-frame:" and the sequence in decimal.
std::wstring GuestSpotlightFrameId(std::wstring_view gridSourceId, std::uint64_t sequence);
// "scene-spotlight:" and the scene id: the spotlight's sound and browser runtime key.
std::wstring GuestSpotlightSceneKey(std::wstring_view sceneId);

// The item of the preview scene that carries the route: its outermost placement's item
// (and source), or the grid's own when the grid lies in the preview scene.
const std::wstring& GuestSpotlightOuterItemId(const GuestGridSpotlightRoute& route) noexcept;
const std::wstring& GuestSpotlightOuterSourceId(const GuestGridSpotlightRoute& route) noexcept;

// The nested path of allocation `index`, outermost level first: empty for a grid of the
// root scene; otherwise the grid and every nested-scene item above it (containers are
// passed over).
std::vector<GuestGridSpotlightRoute::Placement>
GuestSpotlightNestedPath(const std::vector<Core::DynamicCameraGridAllocation>& allocations, std::size_t index);

// The camera grid allocation that receives the card at `position` of the on-screen
// order: the first grid whose slots hold it; else (no position, or past every range)
// the existing grid source with the fewest configured slots, the first on a tie.
std::optional<std::size_t> ChooseGuestSpotlightGrid(const Core::DomainSnapshot& domain,
                                                    const std::vector<Core::DynamicCameraGridAllocation>& allocations,
                                                    std::optional<std::size_t> position);

// Whether a stored route still fits the workspace: same active collection and preview
// scene, and its grid still where the route says (the scene for a temporary grid; the
// item with its source in the scene; or the same nested path among the allocations).
bool IsGuestSpotlightRouteValid(const Core::DomainSnapshot& workspace, const GuestGridSpotlightRoute& route);

// Adds a temporary route's grid to `target` when its item is missing: a hidden
// one-slot grid source named `name`, a locked item above every other item (order 0
// when the largest order is taken) and a full-canvas layout state on every layout of
// the route's collection.
void AppendGuestSpotlightTemporaryGrid(Core::DomainSnapshot& target, const GuestGridSpotlightRoute& route,
                                       const std::wstring& name);

} // namespace Orvex::Native::Runtime
