#pragma once

// What the scene editor shows before it is stored, projected onto the throw-away copy of
// the workspace (or of the scene edit state) that a render state is built from. None of
// these reports an error: a missing scene, source, layout or setting leaves that piece
// as it is.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SceneEditSession.h"

#include <string_view>

namespace Orvex::Native::Runtime
{

// Shows the size of each source being resized by the running drag: the dimensions the
// drag proposes are written under the source's own size keys, and the source's items
// follow as they would after the edit is stored.
void ApplySourceSizePreview(Core::DomainSnapshot& workspace, const Core::SceneEditSnapshot& edit);

// Lays out the items of scenes that arrange automatically in a grid on each layout: one
// row, one column or a square-ish grid, with the scene's margin and padding, each item's
// bounds fitted to its cell at its rotation. An empty filter means every scene or layout.
void ProjectSceneAutoArrangement(Core::DomainSnapshot& workspace, std::wstring_view sceneFilter,
                                 std::wstring_view layoutFilter);

// With the preview locked only a single drawing or scene zoom item may stay selected;
// any other selection is cleared.
void RestrictLockedPreviewSelection(const Core::DomainSnapshot& workspace, Core::SceneEditSnapshot& edit);

} // namespace Orvex::Native::Runtime
