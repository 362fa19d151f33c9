#pragma once

// What an interactive scene edit shows between two full render states: the would-be
// geometry of the items a running move or transform drag changes, and the editing
// state the graphics session draws on top of its current render state.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"

#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

// True while a move or a resize (not a rotation) of an item showing a dynamic camera
// grid runs: that grid's provider lays out its slots from the item's geometry.
bool SceneEditChangesProviderRenderContext(const Core::DomainSnapshot& workspace, const Core::SceneEditSnapshot& edit);

// True while a move or transform drag runs with an item previewing new source settings
// (a source size drag): what the sources show changes, which only a full render state
// carries.
bool SceneEditPreviewsSourceSettings(const Core::SceneEditSnapshot& edit);

// The layout states the running edit would give, each with its source frame size (0 when
// unknown): the edited items in their groups' terms, the groups that follow them and,
// where scenes synchronise transforms, the items that would follow them. `graphics`
// (may be null) tells the sizes of running sources. Throws std::runtime_error when the
// transform synchronisation cannot be projected.
std::vector<Core::SourceGroups::GeometryPreview> BuildSceneEditGeometryPreview(const Core::DomainSnapshot& workspace,
                                                                               const Core::SceneEditSnapshot& edit,
                                                                               const Graphics::GraphicsSession* graphics);

// The delta the graphics session applies for `edit` on `workspace`, the selection routed
// to where the workspace's layered sources send edits. Throws what
// BuildSceneEditGeometryPreview throws.
Graphics::SceneEditRenderDelta BuildGraphicsSceneEditDelta(const Core::DomainSnapshot& workspace,
                                                           const Core::SceneEditSnapshot& edit,
                                                           const Graphics::GraphicsSession* graphics);

} // namespace Orvex::Native::Runtime
