#pragma once

#include "runtime/graphics/designer/MotionDesignerComposition.h"

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{

// Renders a sub-state into an offscreen texture registered under the id for the rest
// of the frame, so that an element whose live source id is that id shows it.
using RenderLayerFunction = std::function<void(const std::wstring& textureId, const MotionDesignerRenderState&)>;

// Some visible element blends by "Replace" or "Additive" (exactly those words).
bool HasLayerCompositing(const MotionDesignerRenderState& state);

// Replaces every run of elements of one layer that holds such an element by one
// full-canvas element showing the layer rendered apart ("::motion-composite-layer-<n>");
// within it every additive element is rendered apart as well
// ("::motion-composite-item-<n>"). Other runs stay as they are.
void ResolveLayerCompositing(MotionDesignerRenderState& state, const RenderLayerFunction& renderLayer);

// One participant slot of a dynamic camera grid, cut out of the state to be filtered alone.
struct CameraGridSlotPlan
{
    std::wstring slotId;
    std::vector<std::uint64_t> elementIndices; // into the source state's elements
    Point2 origin;                             // canvas position of the slot
    MotionDesignerRenderState state;           // the slot alone, at its own size
};

// The slots of the state's camera grid elements, in order of their first element.
std::vector<CameraGridSlotPlan> BuildCameraGridSlotPlans(const MotionDesignerRenderState& state);

// The element that shows a slot's filtered picture (a width x height texture named
// liveSourceId) centred on the slot.
MotionDesignerRenderElement BuildCameraGridSlotImage(const CameraGridSlotPlan& plan, const std::wstring& liveSourceId,
                                                     std::uint32_t width, std::uint32_t height);

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
