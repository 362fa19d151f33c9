#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <optional>
#include <string_view>

// Conversions between a layer item's per-layout geometry (layout pixels, y down) and
// layer poses in the set's frame (-1..1, Y up).
namespace Orvex::Native::Core::VirtualSets
{

// Writes the layer's Pose and Crop from the item's geometry: the pose of the whole,
// uncropped source. False, leaving the layer, when the crop leaves nothing.
bool CaptureLayoutPlacement(Layer& layer, const LayoutRecord& layout, const SceneItemLayoutStateRecord& state,
                            const SourceDefinitionRecord& source);

// The pose of the item's whole source in the layout's frame, when capturable and in
// the accepted ranges.
std::optional<Pose> CaptureLayerPose(const LayoutRecord& layout, const SceneItemLayoutStateRecord& state,
                                     const SourceDefinitionRecord& source);

// The geometry moved, scaled and turned by the change from `before` to `after`.
SceneItemLayoutStateRecord ApplyLayerPoseEdit(SceneItemLayoutStateRecord state, const LayoutRecord& layout,
                                              const SourceDefinitionRecord& source, const Pose& before,
                                              const Pose& after);

// Moves a layer item's geometry from camera zoom `from` to `to`, keeping its place in
// the set's own frame.
void ApplyCameraZoom(SceneItemLayoutStateRecord& state, const LayoutRecord& layout,
                     const SourceDefinitionRecord& source, const Pose& from, const Pose& to);

// The draft of the item's layered source with each slot's pose refreshed from its
// layer item in the layout; none when the source does not show this set or its draft
// does not decode.
std::optional<Draft> EditableLayeredDraft(const DomainSnapshot& snapshot, const Set& set, const SceneItemRecord& item,
                                          std::wstring_view layoutId);

} // namespace Orvex::Native::Core::VirtualSets
