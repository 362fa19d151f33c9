#pragma once

#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <string>

// The scene editing surface's live overlay on the presented render state: the selection,
// the items being dragged at their live placement and the theme colour of the overlay.
namespace Orvex::Native::Graphics
{

// The delta names an edit: a layout or scene, a selection, an override or the edit flag.
bool SceneEditDeltaHasContent(const SceneEditRenderDelta& delta) noexcept;

// Replaces the previous overlay of `presented` (a copy of `committed` with animations
// applied) by the delta's, or by the committed edit state when the delta is empty or
// older than the committed edit revision. The theme is `applicationThemeId` when it is
// not empty, else the committed one. Filter previews are not applied here.
void ApplySceneEditOverlay(SceneRenderState& presented, const SceneRenderState& committed,
                           const SceneEditRenderDelta& delta, const std::wstring& applicationThemeId);

} // namespace Orvex::Native::Graphics
