#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <string>
#include <unordered_set>

// The presets the host previews before one is selected, drawn as hidden scenes of the
// render copy of the workspace.
namespace Orvex::Native::Core::VirtualSets
{

// Adds to `render` (the render workspace being built) one hidden scene per preview id
// that draws the previewed preset of its item from `committed`: copies of the item, its
// source and its layer items, the layers moved to the named zoom preset when the id
// names one. Ids that name nothing, or whose item cannot be copied, add nothing.
void ProjectPresetPreviews(const DomainSnapshot& committed, const std::unordered_set<std::wstring>& previewIds,
                           DomainSnapshot& render);

// The preset preview of `item` (an item of `snapshot`) seen through the zoom pose
// `zoom`, built from `snapshot` and appended to it as the hidden scene `previewId`.
void ProjectZoomPreview(DomainSnapshot& snapshot, const SceneItemRecord& item, const std::wstring& previewId,
                        const Pose& zoom);

} // namespace Orvex::Native::Core::VirtualSets
