#pragma once

// The natural extent of a scene item: its size in canvas pixels at scale 1 and without
// crop, after the visual filters that change its outline. Interactive edits hand it to
// the scene editing session for snapping and size arithmetic.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Visual filter chains by owner id, each in filter node order.
using VisualFilterChains = std::unordered_map<std::wstring_view, std::vector<Graphics::SceneRenderFilterNode>>;

// A workspace's visual filter chains by owner kind; nodes whose kind names no visual
// filter are left out. Views point into the workspace.
struct VisualFilterChainIndex
{
    VisualFilterChains sources;     // owner kind 1
    VisualFilterChains items;       // owner kind 2
    VisualFilterChains scenes;      // owner kind 3
    VisualFilterChains itemSources; // owner kind 6
};

VisualFilterChainIndex IndexVisualFilterChains(const Core::DomainSnapshot& domain);

using SourceDefinitionIndex = std::unordered_map<std::wstring_view, const Core::SourceDefinitionRecord*>;

// What measuring the extents of many items of one workspace looks up, indexed once, so
// that each item costs a constant number of lookups.
struct SceneItemExtentLookups
{
    const Core::DomainSnapshot& domain;
    const SourceDefinitionIndex& sources;
    const VisualFilterChainIndex& chains;
};

// Whether an item's extent is the content bounds of the group it shows (groups, virtual
// sets and multilayer sources) rather than its source's own size.
bool MeasuresGroupContent(const Core::SourceDefinitionRecord& source) noexcept;

// The item's extent before its filters: its source's natural size in `layout`, or the
// content bounds of the group it shows.
std::pair<double, double> SceneItemBaseExtent(const Core::DomainSnapshot& domain, const Core::LayoutRecord& layout,
                                              const Core::SceneItemRecord& item,
                                              const Core::SourceDefinitionRecord& source,
                                              const Core::SourceGroups::FrameSizeCallback& frameSize);

// The extent an item of `base` size covers once the filters that apply to it have run;
// `state` (may be null) is the item's layout state in `layout`, whose crops count.
std::pair<double, double> MeasureSceneItemFilteredExtent(const SceneItemExtentLookups& lookups,
                                                         const Core::LayoutRecord& layout,
                                                         const Core::SceneItemRecord& item,
                                                         const Core::SourceDefinitionRecord& source,
                                                         const Core::SceneItemLayoutStateRecord* state,
                                                         std::pair<double, double> base);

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
