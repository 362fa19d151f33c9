#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <string>
#include <string_view>
#include <vector>

// A draft resolved into layers: what each slot shows, where it lies and how its
// picture is warped, and the two workspace pieces a layer item needs.
namespace Orvex::Native::Core::VirtualSets
{

// One placement per slot that shows a source or an artwork, in slot order; UV maps are
// converted into their cached textures on the way. The draft must be decoded against
// this set; it is not changed.
CoreResult ResolvePlacements(const Set& set, const Draft& draft, std::vector<Placement>& placements);

// For a built-in virtual set, copies each placement's artwork below the user's
// library once and points the placement at the copy; other sets are left alone.
CoreResult StageBundledArtwork(const Set& set, std::vector<Placement>& placements);

// The item's geometry in the layout: centred on the pose, stretched to its bounds.
SceneItemLayoutStateRecord LayerGeometry(const Placement& placement, const LayoutRecord& layout,
                                         std::wstring_view itemId);

// Appends the projection filter node of the layer item (UV texture, tilt, crop and
// asset transform), or nothing when the layer needs no projection.
void AppendLayerProjection(std::vector<FilterNodeRecord>& nodes, const Placement& placement,
                           const std::wstring& itemId);

} // namespace Orvex::Native::Core::VirtualSets
