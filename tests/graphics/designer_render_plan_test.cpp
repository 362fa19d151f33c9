/*
 * Checks how a designer render state becomes a render plan: where the canvas lands on the target,
 * which elements and cube faces get a plan, and what vertices and constants the passes carry.
 * States are made with Canvas and Rectangle and run through BuildRenderPlan, while narrower tests
 * build one element with PlanOf or BuildElement. Two tests keep a plan across frames, where old
 * content must vanish but text storage must stay. A plan points at the elements of its state, so
 * the state has to outlive the plan that is read.
 */
#include "runtime/graphics/designer/MotionDesignerComposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::MotionDesignerComposition;

// NaN compares unequal to everything, itself included, so the tests below look for the value it is
// replaced with.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Mode 4 is the default because it scales each axis on its own: the canvas fills the target
// exactly and offsets stay 0, which keeps the expected coordinates simple.
MotionDesignerRenderState Canvas(std::uint32_t width, std::uint32_t height, std::int32_t mode = 4)
{
    MotionDesignerRenderState state;
    state.valid = true;
    state.canvasWidth = width;
    state.canvasHeight = height;
    state.resizePolicy = mode;
    return state;
}

// Position and size are in canvas units, and the fill is opaque red. Every other field keeps its
// default, so a test sets just what it is about.
MotionDesignerRenderElement Rectangle(const wchar_t* id, double x, double y, double w, double h)
{
    MotionDesignerRenderElement element;
    element.id = id;
    element.kind = 1;
    element.x = x;
    element.y = y;
    element.width = w;
    element.height = h;
    element.fillColor = {1, 0, 0, 1};
    return element;
}

TEST(DesignerViewport, PlacesTheCanvasByResizeMode)
{
    struct Case
    {
        std::int32_t mode;
        Viewport expected;
    };
    // Mode 3 takes the larger scale: max(1.92, 1.08) gives a 1920 square, cropped by (1080 - 1920)
    // / 2 = -420 at the top. Mode 2 takes the smaller one: a 1080 square with (1920 - 1080) / 2 =
    // 420 at the left. Mode 1 keeps 1000 units as 1000 pixels and centres them at (460, 40). Mode
    // 4 stretches each axis, and the unknown mode 9 gives the same result.
    const std::vector<Case> cases = {
        {3, {0, -420, 1920, 1920, 1.92, 1.92}},
        {2, {420, 0, 1080, 1080, 1.08, 1.08}},
        {1, {460, 40, 1000, 1000, 1, 1}},
        {4, {0, 0, 1920, 1080, 1.92, 1.08}},
        {9, {0, 0, 1920, 1080, 1.92, 1.08}},
    };
    for (const Case& c : cases)
    {
        const Viewport v = ResolveViewport(Canvas(1000, 1000, c.mode), 1920, 1080);
        EXPECT_DOUBLE_EQ(v.offsetX, c.expected.offsetX) << c.mode;
        EXPECT_DOUBLE_EQ(v.offsetY, c.expected.offsetY) << c.mode;
        EXPECT_DOUBLE_EQ(v.width, c.expected.width) << c.mode;
        EXPECT_DOUBLE_EQ(v.height, c.expected.height) << c.mode;
        EXPECT_DOUBLE_EQ(v.pixelsPerUnitX, c.expected.pixelsPerUnitX) << c.mode;
        EXPECT_DOUBLE_EQ(v.pixelsPerUnitY, c.expected.pixelsPerUnitY) << c.mode;
    }

    // With neither a canvas nor a target the viewport still measures 1 x 1 at scale 1, so code
    // that divides by its size or scale gets finite numbers.
    const Viewport empty = ResolveViewport(Canvas(0, 0, 3), 0, 0);
    EXPECT_EQ(empty.width, 1.0);
    EXPECT_EQ(empty.height, 1.0);
    EXPECT_EQ(empty.pixelsPerUnitX, 1.0);
    EXPECT_EQ(empty.offsetX, 0.0);
}

TEST(DesignerRenderPlan, ClampsTheCheckerboard)
{
    struct Case
    {
        double tile;
        float expected;
    };
    // Tile sizes are held to 1 to 256, and NaN ends at the lower bound: 0.5 becomes 1, 300 becomes
    // 256, and 12 passes through.
    for (const Case c : {Case{0.5, 1.0f}, Case{300, 256.0f}, Case{kNaN, 1.0f}, Case{12, 12.0f}})
    {
        MotionDesignerRenderState state = Canvas(100, 100);
        state.guideSize = c.tile;
        // Colour channels are held to 0 to 1: 2.0 becomes 1, and both NaN and -1.0 become 0. The
        // alternate colour's alpha is not set here and stays 1.
        state.firstGuideColor[0] = 2.0;
        state.firstGuideColor[1] = kNaN;
        state.secondGuideColor[2] = -1.0;
        const RenderPlan plan = BuildRenderPlan(state, 200, 100, false);
        EXPECT_EQ(plan.checkerboard.tileSize, c.expected) << c.tile;
        EXPECT_EQ(plan.checkerboard.baseColor[0], 1.0f);
        EXPECT_EQ(plan.checkerboard.baseColor[1], 0.0f);
        EXPECT_EQ(plan.checkerboard.alternateColor[2], 0.0f);
        EXPECT_EQ(plan.checkerboard.alternateColor[3], 1.0f);
        EXPECT_EQ(plan.checkerboard.opacity, 1.0f);
    }
    // Mode 3 crops a square canvas on a wide target, and the checkerboard must keep the negative
    // top of -420. Clamping it to 0 would shift the pattern against the canvas.
    MotionDesignerRenderState fill = Canvas(1000, 1000, 3);
    const RenderPlan plan = BuildRenderPlan(fill, 1920, 1080, false);
    EXPECT_EQ(plan.checkerboard.viewportTop, -420.0f);
}

TEST(DesignerRenderPlan, SkipsElementsThatCannotBeDrawnAndPlansEveryVisibleFace)
{
    MotionDesignerRenderState state = Canvas(1000, 1000);
    // Three elements that must yield no plan: a width of 0, a NaN height and a hidden one. NaN
    // needs its own case because a plain test for height <= 0 is false for it.
    state.elements.push_back(Rectangle(L"zero-wide", 0, 0, 0, 10));
    state.elements.push_back(Rectangle(L"nan-high", 0, 0, 10, kNaN));
    state.elements.push_back(Rectangle(L"hidden", 0, 0, 10, 10));
    state.elements.back().visible = false;
    // A cube with no depth has no side or top to show, so it gives a single plan even though it is
    // tilted by 20 degrees.
    MotionDesignerRenderElement flatBox = Rectangle(L"flat-box", 0, 0, 100, 100);
    flatBox.cubeGeometry = 1;
    flatBox.scaleZ = 0;
    flatBox.rotationXDegrees = 20;
    state.elements.push_back(flatBox);
    // Depth together with a turn about both the X and Y axes brings three faces into view, and
    // each becomes a plan of its own.
    MotionDesignerRenderElement box = Rectangle(L"box", 0, 0, 100, 100);
    box.cubeGeometry = 1;
    box.scaleZ = 0.5;
    box.rotationXDegrees = 30;
    box.rotationYDegrees = 30;
    box.selected = true;
    state.elements.push_back(box);

    const RenderPlan plan = BuildRenderPlan(state, 1000, 1000, true);
    // Five elements went in: three are dropped, the flat box gives one plan and the box gives
    // three, so 1 + 3 = 4, in the order of the elements.
    ASSERT_EQ(plan.elements.size(), 4u);
    EXPECT_EQ(plan.elements[0].elementId, L"flat-box");
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(plan.elements[i].elementId, L"box");
    // The first plan of the box alone carries the selection. Marking all three faces would outline
    // the same element three times.
    EXPECT_TRUE(plan.elements[1].selected);
    EXPECT_FALSE(plan.elements[2].selected);
    EXPECT_FALSE(plan.elements[3].selected);
    EXPECT_FALSE(plan.elements[1].selectionPasses.empty());

    const ElementFaces faces = ProjectElementFaces(box);
    ASSERT_EQ(faces.count, 3u);
    // Front, side and top, each turned towards the viewer.
    for (std::uint64_t i = 0; i < faces.count; ++i)
    {
        // The cross product of the projected axes is the signed area of the face. It is positive
        // when the face keeps its winding, and the small threshold also rules out a face seen
        // edge-on.
        const FaceProjection& f = faces.faces[i];
        EXPECT_GT(f.axisU.x * f.axisV.y - f.axisU.y * f.axisV.x, 1e-10) << i;
    }
    // Turning by 30 degrees about Y shortens the front face's horizontal axis to cos 30, about
    // 0.866. The turn about X leaves that component alone.
    EXPECT_NEAR(faces.faces[0].axisU.x, std::cos(std::numbers::pi / 6), 1e-12);

    // Without cube geometry or rotation the projection is the identity with no offset, so flat
    // elements keep their exact coordinates.
    const ElementFaces flat = ProjectElementFaces(Rectangle(L"plain", 0, 0, 10, 10));
    EXPECT_EQ(flat.count, 1u);
    EXPECT_EQ(flat.faces[0].axisU.x, 1.0);
    EXPECT_EQ(flat.faces[0].axisV.y, 1.0);
    EXPECT_EQ(flat.faces[0].offset.x, 0.0);
}

TEST(DesignerRenderPlan, SelectionAndGuidesBelongToTheDesignerOnly)
{
    MotionDesignerRenderState state = Canvas(1000, 1000);
    // This flag alone brings no guides: the preview below is built with it set and still has none,
    // because the last argument of BuildRenderPlan is false.
    state.designerDocumentFlag = true;
    state.elements.push_back(Rectangle(L"a", 100, 100, 100, 50));
    // There are two ways to be selected: "a" through its own flag and "b" through the state's id
    // list. The designer plan must honour both, and the preview neither.
    state.elements.back().selected = true;
    state.elements.push_back(Rectangle(L"b", 400, 300, 50, 100));
    state.selectedNodeIds = {L"b"};

    const RenderPlan preview = BuildRenderPlan(state, 1000, 1000, false);
    EXPECT_FALSE(preview.canvasGuides);
    EXPECT_TRUE(preview.guidePasses.empty());
    EXPECT_TRUE(preview.groupSelectionPasses.empty());
    for (const ElementPlan& element : preview.elements)
        EXPECT_FALSE(element.selected) << std::string(element.elementId.begin(), element.elementId.end());

    const RenderPlan designer = BuildRenderPlan(state, 1000, 1000, true);
    EXPECT_TRUE(designer.canvasGuides);
    ASSERT_EQ(designer.guidePasses.size(), 2u);
    // Vertical first: one pixel wide around the centre x.
    EXPECT_NEAR(designer.guidePasses[0].vertices[0].x, -0.001, 1e-6);
    // Clip space spans 2 units over 1000 pixels, so one pixel is 0.002 wide and reaches 0.001 to
    // each side of the centre.
    EXPECT_NEAR(designer.guidePasses[0].vertices[1].x, 0.001, 1e-6);
    // Vertices run top left, top right, bottom left, bottom right, so vertex 2 sits on the bottom
    // edge, which is -1 because clip y points up.
    EXPECT_NEAR(designer.guidePasses[0].vertices[2].y, -1.0, 1e-6);
    EXPECT_FLOAT_EQ(designer.guidePasses[0].constants.fillColor[2], 0.92f);
    // The horizontal guide is the same line turned: half a pixel above the centre at its top edge,
    // and reaching the right border at x = 1.
    EXPECT_NEAR(designer.guidePasses[1].vertices[0].y, 0.001, 1e-6);
    EXPECT_NEAR(designer.guidePasses[1].vertices[1].x, 1.0, 1e-6);
    ASSERT_TRUE(designer.elements[0].selected);
    ASSERT_TRUE(designer.elements[1].selected);
    ASSERT_EQ(designer.groupSelectionPasses.size(), 1u);
    const SolidRectanglePass& group = designer.groupSelectionPasses[0];
    // The union of (100, 100)-(200, 150) and (400, 300)-(450, 400).
    EXPECT_FLOAT_EQ(group.vertices[0].x, 2.0f * 100 / 1000 - 1);
    // The right edge 450 gives 0.9 - 1 = -0.1, and the bottom edge 400 gives 1 - 0.8 = 0.2.
    EXPECT_FLOAT_EQ(group.vertices[3].x, 2.0f * 450 / 1000 - 1);
    EXPECT_FLOAT_EQ(group.vertices[3].y, 1 - 2.0f * 400 / 1000);
    // The outline's width is given as a share of the box. The union is 350 wide and 300 high, so 3
    // pixels need a different fraction on each axis to look equally thick.
    EXPECT_FLOAT_EQ(group.constants.strokeUvX, 3.0f / 350.0f);
    EXPECT_FLOAT_EQ(group.constants.strokeUvY, 3.0f / 300.0f);
    EXPECT_FLOAT_EQ(group.constants.strokeColor[3], 0.82f);
    EXPECT_EQ(group.constants.fillColor[3], 0.0f);
    ASSERT_EQ(designer.groupSelectionStrokes.size(), 1u);
    EXPECT_FALSE(designer.groupSelectionStrokes[0].vertices.empty());
    EXPECT_FLOAT_EQ(designer.groupSelectionStrokes[0].constants.color[3], 0.98f);

    // Without the id list "a" stays selected through its own flag. One selected element has its
    // own outline, so no group box is drawn around it.
    state.selectedNodeIds.clear();
    const RenderPlan single = BuildRenderPlan(state, 1000, 1000, true);
    EXPECT_TRUE(single.elements[0].selected);
    EXPECT_FALSE(single.elements[1].selected);
    EXPECT_TRUE(single.groupSelectionPasses.empty());
    EXPECT_TRUE(single.groupSelectionStrokes.empty());
}

TEST(DesignerRenderPlan, PacksStyledQrModulesOnlyWhenTheStylesMatchTheModules)
{
    MotionDesignerRenderElement element;
    element.qrShapes = 1;
    element.qrModules = {1, 0, 1};
    element.qrFunctionModules = {1, 1, 0};
    // A set module that is also a function module becomes 2, a plain set module 1, and an unset
    // one 0 even where the function mask is 1. Hence {1, 0, 1} with {1, 1, 0} packs to {2, 0, 1}.
    EXPECT_EQ(PackStyledQrModules(element), (std::vector<std::uint8_t>{2, 0, 1}));
    // Two function entries cannot be matched to three modules, so the result is empty and nothing
    // is read past the shorter list.
    element.qrFunctionModules = {1, 1};
    EXPECT_TRUE(PackStyledQrModules(element).empty());
    // The lengths match again, so the next empty result can come from the shapes value alone.
    element.qrFunctionModules = {1, 1, 0};
    element.qrShapes = 0x100; // shapes without the styled switch
    EXPECT_TRUE(PackStyledQrModules(element).empty());
}

// Builds one unrotated element on a 2000 x 2000 target with the viewport at the origin. At scale 1
// a canvas unit is a target pixel, and a larger scale makes the element cover more pixels.
ElementPlan PlanOf(const MotionDesignerRenderElement& element, double scale = 1.0)
{
    Viewport viewport;
    viewport.pixelsPerUnitX = viewport.pixelsPerUnitY = scale;
    viewport.width = viewport.height = 1000 * scale;
    return BuildElement(element, viewport, 2000, 2000, {}, FaceProjection{});
}

TEST(DesignerRenderPlan, SolidRectanglesAndImageConstants)
{
    const ElementPlan plan = PlanOf(Rectangle(L"r", 0, 0, 400, 200));
    // A radius of 7 is more than half of the short side 10, so the corners stop at 0.5. The aspect
    // ratio is 20 / 10 = 2.
    const SolidRectanglePass pass = BuildSolidRectanglePass(plan, 0, 0, 20, 10, {0, 1, 0, 1}, 7);
    EXPECT_EQ(pass.constants.cornerTopLeft, 0.5f);
    EXPECT_EQ(pass.constants.cornerBottomLeft, 0.5f);
    EXPECT_EQ(pass.constants.shapeAspectRatio, 2.0f);
    // The mask is laid over the whole element, so a smaller pass covers just its share of it: 20
    // of 400 and 10 of 200, 0.05 on both axes.
    EXPECT_FLOAT_EQ(pass.constants.maskUvScaleX, 20.0f / 400.0f);
    EXPECT_FLOAT_EQ(pass.constants.maskUvScaleY, 10.0f / 200.0f);
    EXPECT_EQ(pass.constants.fillColor[1], 1.0f);
    // (20, 10) of the element is target pixel (20, 10) of a 2000-pixel target.
    EXPECT_FLOAT_EQ(pass.vertices[3].x, 2.0f * 20 / 2000 - 1);
    EXPECT_FLOAT_EQ(pass.vertices[3].y, 1 - 2.0f * 10 / 2000);
    EXPECT_EQ(pass.vertices[3].u, 1.0f);

    // A 100 x 100 texture fitted into 400 x 200 covers 200 x 200, a share of 0.5 and 1, and the
    // scale of 1.5 makes that 0.75 and 1.5. Filling covers 400 x 400, so 1 and 2 become 1.5 and 3.
    // The other words, " fit" with its leading space among them, give the stretched share of 1 and
    // 1.
    struct Case
    {
        const wchar_t* fit;
        float x;
        float y;
    };
    // Image scale 1.5 on a 400 x 200 element showing a 100 x 100 texture; the fit text
    // is lower-cased and compared whole.
    for (const Case c : {Case{L"Fit", 0.75f, 1.5f}, Case{L"fill", 1.5f, 3.0f}, Case{L"Stretch", 1.5f, 1.5f},
                         Case{L" fit", 1.5f, 1.5f}, Case{L"contain", 1.5f, 1.5f}})
    {
        MotionDesignerRenderElement image = Rectangle(L"i", 0, 0, 400, 200);
        image.kind = 5;
        image.imagePath = L"/a.png";
        image.imageFillSizeMode = c.fit;
        image.imageFillScaleX = image.imageFillScaleY = 1.5;
        const MotionDesignerImageConstants constants = BuildImageConstants(PlanOf(image), 100, 100);
        const std::wstring fit = c.fit;
        EXPECT_FLOAT_EQ(constants.displayScaleX, c.x) << std::string(fit.begin(), fit.end());
        EXPECT_FLOAT_EQ(constants.displayScaleY, c.y) << std::string(fit.begin(), fit.end());
        EXPECT_EQ(constants.shapeClipEnabled, 1.0f);
    }
    MotionDesignerRenderElement text = Rectangle(L"t", 0, 0, 10, 10);
    text.kind = 4;
    // Text is not clipped to the element's shape, unlike the images above. A default plan, built
    // from no element, gives 0 too.
    EXPECT_EQ(BuildImageConstants(PlanOf(text), 1, 1).shapeClipEnabled, 0.0f);
    EXPECT_EQ(BuildImageConstants(ElementPlan{}, 1, 1).shapeClipEnabled, 0.0f);

    // The original size still follows the viewport: at scale 2 the 100-pixel texture covers 200
    // pixels of an element that is 800 x 400, which is 0.25 and 0.5.
    MotionDesignerRenderElement original = Rectangle(L"o", 0, 0, 400, 200);
    original.imageFillSizeMode = L"ORIGINAL";
    const MotionDesignerImageConstants natural = BuildImageConstants(PlanOf(original, 2.0), 100, 100);
    EXPECT_FLOAT_EQ(natural.displayScaleX, 2.0f * 100 / 800);
    EXPECT_FLOAT_EQ(natural.displayScaleY, 2.0f * 100 / 400);

    const ElementPlan textPlan = PlanOf(text);
    const MotionDesignerTextConstants textConstants = BuildTextConstants(textPlan, {0.1f, 0.2f, 0.3f, 0.4f});
    // The colour is the caller's, and without a mask or crop the remaining constants must be
    // neutral: the full texture range and full mask opacity.
    EXPECT_EQ(textConstants.color[3], 0.4f);
    EXPECT_EQ(textConstants.cropUvMaxX, 1.0f);
    EXPECT_EQ(textConstants.maskOpacity, 1.0f);
    EXPECT_EQ(textConstants.glyphImageEnabled, 0.0f);
}

} // namespace

namespace
{

// The parts of an element plan a frame's drawing reads, compared field by field.
void ExpectSamePlan(const ElementPlan& actual, const ElementPlan& expected, std::size_t index)
{
    // Adds the plan's index to each failure, since the caller runs this in a loop.
    SCOPED_TRACE(index);
    EXPECT_EQ(actual.passKind, expected.passKind);
    EXPECT_EQ(actual.elementId, expected.elementId);
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(actual.fontFamily, expected.fontFamily);
    EXPECT_EQ(actual.imagePath, expected.imagePath);
    EXPECT_EQ(actual.maskPath, expected.maskPath);
    EXPECT_EQ(actual.liveSourceId, expected.liveSourceId);
    EXPECT_EQ(actual.textIdentity, expected.textIdentity);
    EXPECT_EQ(actual.selected, expected.selected);
    EXPECT_EQ(actual.imageFit, expected.imageFit);
    // This compares addresses, so both plans must be built from the same state object, not from
    // equal copies.
    EXPECT_EQ(actual.element, expected.element);
    // Comparing the bytes covers every constant at once, including one added later, and lets equal
    // NaN bits match.
    EXPECT_EQ(std::memcmp(&actual.constants, &expected.constants, sizeof(actual.constants)), 0);
    EXPECT_EQ(std::memcmp(actual.quad.data(), expected.quad.data(), sizeof(actual.quad)), 0);
    const auto samePasses = [](const std::vector<SolidRectanglePass>& a, const std::vector<SolidRectanglePass>& b) {
        // The sizes are compared first because std::equal reads as many items from the second list
        // as the first one holds.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const SolidRectanglePass& x, const SolidRectanglePass& y) {
                   return std::memcmp(&x, &y, sizeof(SolidRectanglePass)) == 0;
               });
    };
    EXPECT_TRUE(samePasses(actual.behindPasses, expected.behindPasses));
    EXPECT_TRUE(samePasses(actual.innerGlowPasses, expected.innerGlowPasses));
    EXPECT_TRUE(samePasses(actual.selectionPasses, expected.selectionPasses));
    EXPECT_EQ(actual.selectionStrokes.size(), expected.selectionStrokes.size());
    EXPECT_EQ(actual.stroke.vertices.size(), expected.stroke.vertices.size());
}

} // namespace

// A plan kept from one frame and rebuilt for the next is what a new plan of that frame
// would be: nothing of the older document (more elements, shadows, selections, texts,
// an image and a mask) is left in it, whether the next frame has fewer or more elements.
TEST(DesignerRenderPlan, RebuildingAKeptPlanGivesWhatANewPlanGives)
{
    MotionDesignerRenderState busy = Canvas(800, 600);
    for (int i = 0; i < 4; ++i)
    {
        MotionDesignerRenderElement element = Rectangle(L"", 10.0 * i, 20, 100, 40);
        // Ids this long do not fit in a string's built-in buffer, so the kept plan holds heap text
        // that a shorter id must fully replace.
        element.id = L"busy-element-with-a-long-id-" + std::to_wstring(i);
        element.shadows = {{{0, 0, 0, 0.5}, 4, 4, 6, 2}, {{0, 0, 1, 0.5}, -2, 2, 3, 0}};
        element.boundings = {{{1, 1, 1, 0.5}, 2, 2, 2, 2, 4}};
        element.strokeThickness = 2;
        element.strokeColor = {0, 1, 0, 1};
        element.imagePath = L"/images/a-rather-long-image-path.png";
        element.maskImagePath = L"/images/a-rather-long-mask-path.png";
        element.selected = true;
        busy.elements.push_back(element);
    }
    MotionDesignerRenderElement text;
    text.id = L"headline-of-the-busy-frame";
    text.kind = 4;
    text.x = 5;
    text.y = 5;
    text.width = 300;
    text.height = 50;
    text.text = L"A headline longer than the next one";
    text.fontFamily = L"A Font Family With A Long Name";
    // First, where the next frame has a rectangle.
    busy.elements.insert(busy.elements.begin(), text);

    MotionDesignerRenderState calm = Canvas(800, 600);
    MotionDesignerRenderElement plain = Rectangle(L"plain", 50, 60, 70, 80);
    plain.imageFillSizeMode = L"Fit";
    calm.elements.push_back(plain);
    MotionDesignerRenderElement caption = text;
    caption.id = L"caption";
    caption.text = L"Short";
    caption.fontFamily = L"Sans";
    calm.elements.push_back(caption);

    // The first build is a designer one, so the kept plan starts with selections, group outlines
    // and guides that the later preview builds have to remove. Five plans are the text and four
    // rectangles.
    RenderPlan kept = BuildRenderPlan(busy, 800, 600, true);
    ASSERT_EQ(kept.elements.size(), 5u);
    ASSERT_FALSE(kept.groupSelectionPasses.empty());
    // The order makes the plan shrink from five elements to two, grow back to five and shrink
    // again, so both directions run on used storage.
    for (const MotionDesignerRenderState* next : {&calm, &busy, &calm})
    {
        BuildRenderPlan(*next, 800, 600, false, kept);
        const RenderPlan fresh = BuildRenderPlan(*next, 800, 600, false);
        EXPECT_FALSE(kept.designer);
        EXPECT_TRUE(kept.groupSelectionPasses.empty());
        EXPECT_TRUE(kept.groupSelectionStrokes.empty());
        EXPECT_TRUE(kept.guidePasses.empty());
        ASSERT_EQ(kept.elements.size(), fresh.elements.size());
        for (std::size_t i = 0; i < fresh.elements.size(); ++i)
            ExpectSamePlan(kept.elements[i], fresh.elements[i], i);
    }
    // The last frame was the calm one, whose first element asks for "Fit", so the slot that began
    // as a text must now hold that fit value.
    EXPECT_EQ(kept.elements[0].imageFit, 3);
}

// A frame with fewer elements (or none, as an entrance begins) keeps the plans it does
// not use with their storage: the next frame with more elements reuses them.
TEST(DesignerRenderPlan, PlansAFrameLeavesUnusedKeepTheirStorageForALaterFrame)
{
    MotionDesignerRenderState shown = Canvas(800, 600);
    for (int i = 0; i < 3; ++i)
    {
        MotionDesignerRenderElement element = Rectangle(L"", 10.0 * i, 20, 100, 40);
        // The id must be too long for a string's built-in buffer, otherwise data() would point
        // into the plan itself and say nothing about reused storage.
        element.id = L"an-element-id-too-long-for-short-text-" + std::to_wstring(i);
        shown.elements.push_back(element);
    }
    const MotionDesignerRenderState empty = Canvas(800, 600);
    RenderPlan kept;
    BuildRenderPlan(shown, 800, 600, false, kept);
    ASSERT_EQ(kept.elements.size(), 3u);
    // Holds the addresses of the id buffers after the first frame, to be recognised after the
    // empty one.
    std::set<const wchar_t*> storage;
    for (const ElementPlan& element : kept.elements)
        storage.insert(element.elementId.data());

    // The plan must report no elements here, yet the buffers noted above may not be released.
    BuildRenderPlan(empty, 800, 600, false, kept);
    EXPECT_TRUE(kept.elements.empty());
    BuildRenderPlan(shown, 800, 600, false, kept);
    ASSERT_EQ(kept.elements.size(), 3u);
    for (std::size_t i = 0; i < kept.elements.size(); ++i)
    {
        EXPECT_EQ(kept.elements[i].elementId, shown.elements[i].id);
        // The plan refers to the element inside the state, so it is valid only while that state's
        // element list stays alive and in place.
        EXPECT_EQ(kept.elements[i].element, &shown.elements[i]);
        // Membership in the set is enough: a plan may take over any of the earlier buffers, while
        // the id check above proves that the text in it is right.
        EXPECT_TRUE(storage.contains(kept.elements[i].elementId.data())) << "plan " << i << " made its text anew";
    }
}

// The image fit, gradient kind and gradient wrap words are read in any letter case.
TEST(DesignerRenderPlan, ReadsTheVocabularyWordsInAnyLetterCase)
{
    struct Case
    {
        const wchar_t* fit;
        std::int32_t imageFit;
        const wchar_t* gradientType;
        float gradientKind;
        const wchar_t* gradientWrap;
        float wrap;
    };
    // An unknown fit word gives 1, an unknown gradient type 0 and an unknown wrap 0. Words are not
    // trimmed or completed, so "fill " with its trailing space, "radia" and "mirro" all fall back.
    // "Repeat" and "WrapAround" share the value 1.
    const Case cases[] = {
        {L"original", 2, L"linear", 0.0f, L"clamp", 0.0f},
        {L"ORIGINAL", 2, L"Radial", 1.0f, L"MIRROR", 2.0f},
        {L"Fit", 3, L"radialGradient", 1.0f, L"Repeat", 1.0f},
        {L"fILL", 4, L"RADIAL", 1.0f, L"WrapAround", 1.0f},
        {L"fill ", 1, L"radia", 0.0f, L"mirro", 0.0f},
        {L"", 1, L"", 0.0f, L"", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.fit) + L"|" + c.gradientType + L"|" + c.gradientWrap);
        MotionDesignerRenderElement element = Rectangle(L"r", 0, 0, 10, 10);
        element.imageFillSizeMode = c.fit;
        element.gradientType = c.gradientType;
        element.gradientWrap = c.gradientWrap;
        // The viewport and target are placeholders in size, since the three values checked come
        // from the element's words.
        const ElementPlan plan = BuildElement(element, Viewport{}, 10, 10, {}, FaceProjection{});
        EXPECT_EQ(plan.imageFit, c.imageFit);
        EXPECT_EQ(plan.constants.gradientKind, c.gradientKind);
        EXPECT_EQ(plan.constants.gradientWrap, c.wrap);
    }
}
