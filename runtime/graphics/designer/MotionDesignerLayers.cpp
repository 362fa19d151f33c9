/*
 * Breaks a render state into smaller states that are rendered apart and shown again through image
 * elements. Compositing turns the "Replace" and "Additive" modes into blend flags and offscreen
 * pictures, rewriting the given state in place and rendering through the caller's callback as it
 * goes. Slot planning only groups copies of camera grid elements into slot-sized states and leaves
 * its source alone; the caller filters each slot and then asks for the element that puts the
 * picture back.
 */
#include "runtime/graphics/designer/MotionDesignerLayers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{
namespace
{

bool CompositingMode(const std::wstring& mode)
{
    return mode == L"Replace" || mode == L"Additive";
}

// Its live source id equals the id given to renderLayer, which is how it finds the rendered
// texture; at the origin and in canvas size, the picture lands where its elements were.
MotionDesignerRenderElement CanvasImage(const std::wstring& id, const MotionDesignerRenderState& state)
{
    MotionDesignerRenderElement element;
    element.id = id;
    element.videoSourceId = id;
    element.kind = 1;
    element.x = 0.0;
    element.y = 0.0;
    element.width = state.canvasWidth;
    element.height = state.canvasHeight;
    element.imageFillSizeMode = L"Stretch";
    return element;
}

constexpr std::wstring_view kCameraGridPrefix = L"dynamic-camera-grid-";
constexpr std::array<std::wstring_view, 4> kSlotSuffixes = {L"__camera-frame", L"__identity-background",
                                                            L"__identity-avatar", L"__identity-initials"};

} // namespace

bool HasLayerCompositing(const MotionDesignerRenderState& state)
{
    return std::any_of(state.elements.begin(), state.elements.end(), [](const MotionDesignerRenderElement& element) {
        return element.visible && CompositingMode(element.compositingMode);
    });
}

// For a layer holding a plain, an "Additive" and a hidden element, renderLayer is called first for
// the additive item alone, then for the layer with the plain element and the item's picture; the
// state gets one element. Item numbers restart at 0 in each run, so one item id can be passed more
// than once in a call.
void ResolveLayerCompositing(MotionDesignerRenderState& state, const RenderLayerFunction& renderLayer)
{
    std::vector<MotionDesignerRenderElement> elements = std::move(state.elements);
    state.elements.clear();

    // Copied after the elements were moved out, so each sub-state starts empty but keeps the
    // canvas size and the other settings.
    MotionDesignerRenderState base = state;
    // ResolveViewport has no case for 4 and so stretches the canvas over the whole target.
    base.resizePolicy = 4;
    base.designerDocumentFlag = false;
    base.selectedNodeIds.clear();
    base.cardRegions.clear();
    base.cameraGridSlots.clear();

    std::size_t layerCounter = 0;
    for (std::size_t first = 0; first < elements.size();)
    {
        std::size_t end = first + 1;
        // Only neighbours form a run: layers A, A, B, A give three runs, which keeps the paint
        // order.
        while (end < elements.size() && elements[end].layerId == elements[first].layerId)
            ++end;
        const bool composited = std::any_of(elements.begin() + first, elements.begin() + end, [](const auto& e) {
            return e.visible && CompositingMode(e.compositingMode);
        });
        if (!composited)
        {
            // Hidden elements survive here, whereas a composited run drops them.
            for (std::size_t i = first; i < end; ++i)
                state.elements.push_back(std::move(elements[i]));
            first = end;
            continue;
        }

        const std::wstring layerId = L"::motion-composite-layer-" + std::to_wstring(layerCounter);
        MotionDesignerRenderState layer = base;
        std::size_t itemCounter = 0;
        for (std::size_t i = first; i < end; ++i)
        {
            MotionDesignerRenderElement& element = elements[i];
            if (!element.visible)
                continue;
            // The mode is taken out so that HasLayerCompositing no longer counts the element
            // inside the sub-state.
            const std::wstring mode = std::move(element.compositingMode);
            element.compositingMode.clear();
            if (mode == L"Additive")
            {
                const std::wstring itemId = L"::motion-composite-item-" + std::to_wstring(itemCounter);
                MotionDesignerRenderState item = base;
                item.elements.push_back(std::move(element));
                renderLayer(itemId, item);
                MotionDesignerRenderElement added = CanvasImage(itemId, state);
                added.additiveBlend = true;
                layer.elements.push_back(std::move(added));
                ++itemCounter;
            }
            else if (mode == L"Replace")
            {
                element.replaceBlend = true;
                layer.elements.push_back(std::move(element));
            }
            else
            {
                layer.elements.push_back(std::move(element));
            }
        }
        // Must follow the loop, since the layer's elements refer to item textures rendered there.
        renderLayer(layerId, layer);
        state.elements.push_back(CanvasImage(layerId, state));
        ++layerCounter;
        first = end;
    }
}

std::vector<CameraGridSlotPlan> BuildCameraGridSlotPlans(const MotionDesignerRenderState& state)
{
    std::vector<CameraGridSlotPlan> plans;
    for (std::size_t index = 0; index < state.elements.size(); ++index)
    {
        const MotionDesignerRenderElement& element = state.elements[index];
        const std::wstring_view id = element.id;
        if (!id.starts_with(kCameraGridPrefix))
            continue;
        // The last "::" splits the id, so the slot key may contain "::" itself:
        // "dynamic-camera-grid-a::__camera-frame" belongs to slot "dynamic-camera-grid-a".
        const std::size_t separator = id.rfind(L"::");
        if (separator == std::wstring_view::npos)
            continue;
        const std::wstring_view suffix = id.substr(separator + 2);
        if (std::find(kSlotSuffixes.begin(), kSlotSuffixes.end(), suffix) == kSlotSuffixes.end())
            continue;
        const std::wstring_view key = id.substr(0, separator);

        // Matching goes by key, so the elements of a slot need not be neighbours.
        auto plan = std::find_if(plans.begin(), plans.end(), [&](const auto& p) { return p.slotId == key; });
        if (plan == plans.end())
        {
            if (suffix != kSlotSuffixes[0] && suffix != kSlotSuffixes[1])
                continue; // an avatar or initials element never opens a slot
            CameraGridSlotPlan& opened = plans.emplace_back();
            opened.slotId = key;
            // The element that opens the slot fixes its origin and size; later ones are only
            // shifted to fit.
            opened.origin = {element.x, element.y};
            opened.state = state;
            opened.state.elements.clear();
            opened.state.selectedNodeIds.clear();
            opened.state.designerDocumentFlag = false;
            opened.state.resizePolicy = 4;
            const auto side = [](double extent) {
                // Rounded up so that a fractional edge still has a pixel: 320.2 becomes 321. NaN
                // and infinity give 1.
                const double rounded = std::ceil(extent);
                return static_cast<std::uint32_t>(std::isfinite(rounded) ? std::clamp(rounded, 1.0, 16384.0) : 1.0);
            };
            opened.state.canvasWidth = side(element.width);
            opened.state.canvasHeight = side(element.height);
            // emplace_back may have moved the storage, so the iterator is taken anew.
            plan = plans.end() - 1;
        }
        plan->elementIndices.push_back(index);
        MotionDesignerRenderElement& moved = plan->state.elements.emplace_back(element);
        // With the slot at (400, 100), an avatar at (450, 130) moves to (50, 30). The clip edges
        // are canvas positions too and need the same shift.
        moved.x -= plan->origin.x;
        moved.y -= plan->origin.y;
        if (moved.hasClip)
        {
            moved.clipLeft -= plan->origin.x;
            moved.clipRight -= plan->origin.x;
            moved.clipTop -= plan->origin.y;
            moved.clipBottom -= plan->origin.y;
        }
    }
    return plans;
}

MotionDesignerRenderElement BuildCameraGridSlotImage(const CameraGridSlotPlan& plan, const std::wstring& liveSourceId,
                                                     std::uint32_t width, std::uint32_t height)
{
    MotionDesignerRenderElement element;
    // This suffix is not among kSlotSuffixes, so the element is not taken for part of a slot if
    // plans are built again.
    element.id = plan.slotId + L"::__filtered-slot";
    element.kind = 1;
    element.videoSourceId = liveSourceId;
    element.width = width;
    element.height = height;
    // Half the size difference goes to each side: a picture 360 wide on a slot 320 wide starts 20
    // left of it. The cast to double lets that difference be negative instead of wrapping.
    element.x = plan.origin.x + (static_cast<double>(plan.state.canvasWidth) - width) / 2.0;
    element.y = plan.origin.y + (static_cast<double>(plan.state.canvasHeight) - height) / 2.0;
    element.imageFillSizeMode = L"Stretch";
    return element;
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
