#pragma once

// The natural extent of a scene item: its size in canvas pixels at scale 1 and without
// crop, after the visual filters that change its outline. Interactive edits hand it to
// the scene editing session for snapping and size arithmetic.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

// A source's current video frame size as the graphics session knows it; (0, 0) without
// a graphics session.
Core::SourceGroups::FrameSizeCallback SourceGroupFrameDimensions(const Graphics::GraphicsSession* graphics);

// The item's natural extent in `layout`; `baseExtent`, when given, receives the extent
// before the filters are measured. Never fails.
std::pair<double, double> ResolveSceneItemNaturalExtent(const Core::DomainSnapshot& domain,
                                                        const Core::LayoutRecord& layout,
                                                        const Core::SceneItemRecord& item,
                                                        const Core::SourceDefinitionRecord& source,
                                                        const Graphics::GraphicsSession* graphics,
                                                        std::pair<double, double>* baseExtent = nullptr);

// The natural extents of the scene's items in the layout, in model order; with a
// non-empty `onlyItemId` only that item's. Items whose source is missing are left out;
// an unknown scene or layout gives none.
std::vector<Core::SceneEditItemExtent> BuildSceneEditItemExtents(const Core::DomainSnapshot& domain,
                                                                 const std::wstring& sceneIdOrName,
                                                                 const std::wstring& layoutId,
                                                                 const Graphics::GraphicsSession* graphics,
                                                                 const std::wstring& onlyItemId = {});

} // namespace Orvex::Native::Runtime
