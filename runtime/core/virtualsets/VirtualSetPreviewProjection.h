#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <string>
#include <unordered_map>

// The editor previews of virtual sets and multilayer layouts, drawn as hidden scenes of
// the render copy of the workspace.
namespace Orvex::Native::Core::VirtualSets
{

// Adds to `snapshot` (a render copy, never the stored workspace) one hidden scene with
// the preview's id that shows the preview's draft: a copy of the previewed item's scene
// with the item replaced by a set item carrying the draft, or, in layers-only mode, the
// layers alone. A preview with a zoom pose draws the previewed preset instead. `idMap`,
// when given, learns (copy id -> item it copies) and (layer item -> saved layer item it
// replaces) without replacing existing keys. True only when the collection's preview
// scene was switched to the preview scene; a preview that does not fit the workspace
// adds nothing.
bool ProjectPreview(DomainSnapshot& snapshot, const ScenePreview& preview,
                    std::unordered_map<std::wstring, std::wstring>* idMap);

} // namespace Orvex::Native::Core::VirtualSets
