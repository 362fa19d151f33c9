/*
 * Checks two ways of cutting a designer state into smaller states that are rendered on their own.
 * ResolveLayerCompositing hands sub-states to a callback and puts one canvas-sized image in place
 * of each layer run that uses additive or replace compositing. BuildCameraGridSlotPlans collects
 * the elements of each camera slot into a plan with local coordinates, from which
 * BuildCameraGridSlotImage makes the element that shows the filtered result. The helpers build
 * small states, and the tests compare element ids and order, since order decides what is drawn
 * over what.
 */
#include "runtime/graphics/designer/MotionDesignerLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::MotionDesignerComposition;

MotionDesignerRenderElement Element(const wchar_t* id, const wchar_t* layer, const wchar_t* mode = L"Blend",
                                    bool visible = true)
{
    MotionDesignerRenderElement element;
    element.id = id;
    element.layerId = layer;
    element.compositingMode = mode;
    element.visible = visible;
    element.kind = 1;
    return element;
}

// Gives the resize policy, document flag, selection, card regions and grid slots values that
// sub-states must not inherit. Without them, the checks that these are reset could pass on
// defaults alone.
MotionDesignerRenderState State(std::vector<MotionDesignerRenderElement> elements)
{
    MotionDesignerRenderState state;
    state.canvasWidth = 1280;
    state.canvasHeight = 720;
    state.resizePolicy = 2;
    state.designerDocumentFlag = true;
    state.selectedNodeIds = {L"a"};
    state.cardRegions.emplace_back();
    state.cameraGridSlots.emplace_back();
    state.elements = std::move(elements);
    return state;
}

// Keeps the order of the elements, so comparing ids also checks the drawing order.
std::vector<std::wstring> Ids(const std::vector<MotionDesignerRenderElement>& elements)
{
    std::vector<std::wstring> ids;
    for (const auto& element : elements)
        ids.push_back(element.id);
    return ids;
}

// Holds a copy of the sub-state, because the callback receives it by reference and the checks run
// after the resolve has returned.
struct Rendered
{
    std::wstring id;
    MotionDesignerRenderState state;
};

TEST(DesignerLayerCompositing, OnlyVisibleElementsWithTheExactWordsComposite)
{
    EXPECT_FALSE(HasLayerCompositing(State({Element(L"a", L"L", L"Replace", false)})));
    // The words are matched with their case, so "replace" and "ADDITIVE" count as ordinary
    // blending.
    EXPECT_FALSE(HasLayerCompositing(State({Element(L"a", L"L", L"replace"), Element(L"b", L"L", L"ADDITIVE")})));
    EXPECT_TRUE(HasLayerCompositing(State({Element(L"a", L"L", L"Additive")})));

    MotionDesignerRenderState unchanged = State({Element(L"a", L"L", L"Replace", false), Element(L"b", L"L")});
    // A null callback is acceptable here because no visible element composites, so nothing is
    // rendered. The hidden element stays in the list and keeps its mode.
    ResolveLayerCompositing(unchanged, nullptr);
    EXPECT_EQ(Ids(unchanged.elements), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(unchanged.elements[0].compositingMode, L"Replace");
}

TEST(DesignerLayerCompositing, CompositedLayersBecomeOneCanvasImageEach)
{
    // Neighbours with the same layer id form one run, giving five: back, fx, back, fx, quiet. The
    // layer fx is interrupted by "mid" and so is composited twice, as layer 0 and layer 1.
    MotionDesignerRenderState state = State({
        Element(L"bg", L"back"),
        Element(L"add1", L"fx", L"Additive"),
        Element(L"hidden", L"fx", L"Blend", false),
        Element(L"rep", L"fx", L"Replace"),
        Element(L"add2", L"fx", L"Additive"),
        Element(L"plain", L"fx"),
        Element(L"mid", L"back"),
        Element(L"add3", L"fx", L"Additive"),
        Element(L"hidden2", L"quiet", L"Blend", false),
    });
    std::vector<Rendered> rendered;
    ResolveLayerCompositing(state, [&](const std::wstring& id, const MotionDesignerRenderState& sub) {
        rendered.push_back({id, sub});
    });

    // Runs without compositing pass through as they are, which is why "hidden2" survives while
    // "hidden", inside a composited run, is gone.
    EXPECT_EQ(Ids(state.elements), (std::vector<std::wstring>{L"bg", L"::motion-composite-layer-0", L"mid",
                                                              L"::motion-composite-layer-1", L"hidden2"}));
    const MotionDesignerRenderElement& layer = state.elements[1];
    // The image finds its picture through videoSourceId, which must equal the id the callback was
    // given for the layer's sub-state.
    EXPECT_EQ(layer.videoSourceId, L"::motion-composite-layer-0");
    EXPECT_EQ(layer.kind, 1);
    EXPECT_EQ(layer.x, 0.0);
    EXPECT_EQ(layer.width, 1280.0);
    EXPECT_EQ(layer.height, 720.0);
    EXPECT_EQ(layer.imageFillSizeMode, L"Stretch");
    EXPECT_FALSE(layer.additiveBlend);
    EXPECT_FALSE(layer.replaceBlend);
    // The state keeps what it had besides its elements.
    EXPECT_EQ(state.resizePolicy, 2);
    EXPECT_EQ(state.cardRegions.size(), 1u);

    std::vector<std::wstring> order;
    for (const Rendered& r : rendered)
        order.push_back(r.id);
    // Items come before the layer that draws them. The item number starts again at 0 in each layer
    // while the layer number runs on, so item 0 is used a second time only after layer 0 has been
    // handed to the callback.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"::motion-composite-item-0", L"::motion-composite-item-1",
                                                L"::motion-composite-layer-0", L"::motion-composite-item-0",
                                                L"::motion-composite-layer-1"}));
    for (const Rendered& r : rendered)
    {
        EXPECT_EQ(r.state.resizePolicy, 4);
        EXPECT_FALSE(r.state.designerDocumentFlag);
        EXPECT_TRUE(r.state.selectedNodeIds.empty());
        EXPECT_TRUE(r.state.cardRegions.empty());
        EXPECT_TRUE(r.state.cameraGridSlots.empty());
        EXPECT_EQ(r.state.canvasWidth, 1280u);
    }
    // Each additive element is rendered alone into its own item. Its mode is cleared, so the
    // sub-state does not ask for compositing again.
    EXPECT_EQ(Ids(rendered[0].state.elements), std::vector<std::wstring>{L"add1"});
    EXPECT_TRUE(rendered[0].state.elements[0].compositingMode.empty());
    EXPECT_EQ(Ids(rendered[1].state.elements), std::vector<std::wstring>{L"add2"});

    const auto& layerElements = rendered[2].state.elements;
    // The item images take the places of "add1" and "add2", so the order within the layer is kept.
    // An additive element is drawn through its image with additiveBlend set, whereas a replace
    // element is drawn directly with replaceBlend set.
    EXPECT_EQ(Ids(layerElements), (std::vector<std::wstring>{L"::motion-composite-item-0", L"rep",
                                                             L"::motion-composite-item-1", L"plain"}));
    EXPECT_TRUE(layerElements[0].additiveBlend);
    EXPECT_EQ(layerElements[0].videoSourceId, L"::motion-composite-item-0");
    EXPECT_EQ(layerElements[0].width, 1280.0);
    EXPECT_TRUE(layerElements[1].replaceBlend);
    EXPECT_TRUE(layerElements[1].compositingMode.empty());
    EXPECT_FALSE(layerElements[3].replaceBlend);
    EXPECT_TRUE(layerElements[3].compositingMode.empty()) << "every drawn element gives up its mode";

    // A visible "Replace" element does need rendering, so here the empty callback is called and
    // throws.
    MotionDesignerRenderState again = State({Element(L"x", L"k", L"Replace")});
    EXPECT_THROW(ResolveLayerCompositing(again, nullptr), std::bad_function_call);
}

MotionDesignerRenderElement Slot(std::wstring id, double x, double y, double w, double h)
{
    MotionDesignerRenderElement element;
    element.id = std::move(id);
    element.x = x;
    element.y = y;
    element.width = w;
    element.height = h;
    return element;
}

TEST(DesignerCameraGridSlots, CutsOneSubStatePerSlot)
{
    // The slot id itself contains "::", so it must be cut at the known ending and not at the first
    // separator.
    const std::wstring a = L"dynamic-camera-grid-a::b";
    // Frame and background elements open a slot, and later identity elements join it even when
    // another slot was opened in between, as index 6 does after index 5. Ids without the grid
    // prefix, without a separator or with another ending are left out.
    MotionDesignerRenderState state = State({
        Slot(a + L"::__identity-avatar", 0, 0, 10, 10), // before its frame: lost
        Slot(a + L"::__camera-frame", 100, 50, 1280, 720),
        Slot(L"title", 0, 0, 10, 10),
        Slot(L"dynamic-camera-grid-nokey", 0, 0, 10, 10),
        Slot(L"dynamic-camera-grid-c::__identity-initials", 0, 0, 10, 10), // never opens a slot
        Slot(L"dynamic-camera-grid-d::__identity-background", 5, 6, 0.4, 1e9),
        Slot(a + L"::__identity-initials", 140, 80, 20, 10),
        Slot(a + L"::__other", 0, 0, 1, 1),
    });
    state.elements[6].hasClip = true;
    state.elements[6].clipLeft = 120;
    state.elements[6].clipTop = 60;
    state.elements[6].clipRight = 300;
    state.elements[6].clipBottom = 400;

    const std::vector<CameraGridSlotPlan> plans = BuildCameraGridSlotPlans(state);
    ASSERT_EQ(plans.size(), 2u);
    const CameraGridSlotPlan& first = plans[0];
    EXPECT_EQ(first.slotId, L"dynamic-camera-grid-a::b");
    // The indices refer to the full input state, so a caller can tell which elements the slot
    // stands for.
    EXPECT_EQ(first.elementIndices, (std::vector<std::uint64_t>{1, 6}));
    EXPECT_EQ(first.origin.x, 100.0);
    EXPECT_EQ(first.origin.y, 50.0);
    EXPECT_EQ(first.state.canvasWidth, 1280u);
    EXPECT_EQ(first.state.canvasHeight, 720u);
    EXPECT_EQ(first.state.resizePolicy, 4);
    EXPECT_FALSE(first.state.designerDocumentFlag);
    EXPECT_TRUE(first.state.selectedNodeIds.empty());
    ASSERT_EQ(first.state.elements.size(), 2u);
    EXPECT_EQ(first.state.elements[0].x, 0.0);
    // Positions and clip edges are moved by the frame's corner at (100, 50): x 140 becomes 40, y
    // 80 becomes 30, clip left 120 becomes 20 and clip bottom 400 becomes 350.
    EXPECT_EQ(first.state.elements[1].x, 40.0);
    EXPECT_EQ(first.state.elements[1].y, 30.0);
    EXPECT_EQ(first.state.elements[1].clipLeft, 20.0);
    EXPECT_EQ(first.state.elements[1].clipBottom, 350.0);
    // The canvas size is kept between 1 and 16384: a width of 0.4 is raised to 1 and a height of
    // 1e9 is cut to 16384.
    EXPECT_EQ(plans[1].state.canvasWidth, 1u);
    EXPECT_EQ(plans[1].state.canvasHeight, 16384u);

    // The image is centred on the slot at the size given. The slot's centre is (100 + 640, 50 +
    // 360), or (740, 410); taking off half of 640 by 360 gives (420, 230).
    const MotionDesignerRenderElement image = BuildCameraGridSlotImage(first, L"filtered-texture", 640, 360);
    EXPECT_EQ(image.id, L"dynamic-camera-grid-a::b::__filtered-slot");
    EXPECT_EQ(image.kind, 1);
    EXPECT_EQ(image.videoSourceId, L"filtered-texture");
    EXPECT_EQ(image.x, 420.0);
    EXPECT_EQ(image.y, 230.0);
    EXPECT_EQ(image.width, 640.0);
    EXPECT_EQ(image.height, 360.0);
    EXPECT_EQ(image.imageFillSizeMode, L"Stretch");
}

} // namespace
