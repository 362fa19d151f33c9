#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionDocumentRenderIndex.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/render/MotionNodeRuntimeTransform.h"
#include "runtime/motion/render/MotionTemplateSettings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

// How a template node's geometry at one moment is resolved: its stored geometry, the
// animation deltas of its ancestors (top-most first), then its own animations, image
// sequence preview and follow-transform effect. Pure functions of their arguments apart
// from the applied-animation counter and the set of nodes under resolution.
namespace Orvex::Native::Motion::Sources
{

// Stops every animation except a running data change while the designer shows the
// unanimated design.
inline constexpr std::wstring_view kMotionDesignerNoActiveAnimationMarker =
    L"__orvex_motion_designer_no_active_animation__";

// The ids being resolved further up one call tree; guards follow-transform cycles.
using MotionNodesUnderResolution = std::unordered_set<std::wstring_view>;

// What one resolution reads besides the node; `appliedAnimations` (may be null) counts
// every animation applied on the node, its ancestors and the nodes it follows.
struct MotionNodeResolveInputs
{
    const MotionDocumentRenderIndex& index;
    const MotionTemplateSettings& settings;
    const MotionGraphicsRuntimeContext& context;
    std::uint64_t* appliedAnimations = nullptr;
};

// The node's stored geometry, no animation: an element without a size is 320 x 96, any
// other node the document's size (at least 1 each way).
MotionNodeRuntimeTransform BaseNodeRuntimeTransform(const MotionTemplateDocumentSnapshot& document,
                                                    const MotionTemplateDocumentNodeRecord& node);

// The node's transform at the context's moment. A node already under resolution gives
// its base transform; the set is back to its starting content on return.
MotionNodeRuntimeTransform ResolveNodeRuntimeTransformInternal(const MotionNodeResolveInputs& inputs,
                                                               const MotionTemplateDocumentNodeRecord& node,
                                                               MotionNodesUnderResolution& underResolution);

// The same with a fresh set of nodes under resolution.
MotionNodeRuntimeTransform ResolveNodeRuntimeTransform(const MotionNodeResolveInputs& inputs,
                                                       const MotionTemplateDocumentNodeRecord& node);

// For single calls: builds the document's index first.
MotionNodeRuntimeTransform ResolveNodeRuntimeTransform(const MotionTemplateDocumentSnapshot& document,
                                                       const MotionTemplateDocumentNodeRecord& node,
                                                       const MotionTemplateSettings& settings,
                                                       const MotionGraphicsRuntimeContext& context,
                                                       std::uint64_t* appliedAnimations = nullptr);

// The node's own running animations, then the designer's image sequence preview, then
// its follow-transform effect, applied to `transform`.
void ApplyNodeRuntimeModifiers(const MotionNodeResolveInputs& inputs, const MotionTemplateDocumentNodeRecord& node,
                               MotionNodeRuntimeTransform& transform, MotionNodesUnderResolution& underResolution);

// Eased progress of the easing name (trimmed, lower-cased, matched exactly; any other
// name is linear).
double MotionAnimationEasing(std::wstring_view easing, double progress);

} // namespace Orvex::Native::Motion::Sources
