/*
 * Checks how a preset transition sorts the layers of two scenes into groups and turns sliding
 * groups into viewport scenes, using plain data and no graphics device. Small builders make items
 * and canvases, and most results are compared as ordered lists of item ids. The first tests cover
 * the prominence score and the grouping by growth and content. The later ones share a fixture with
 * ready-made groups: they set the transition kinds, make one call, then read both the groups,
 * which are changed in place, and the viewports filled beside them.
 */
#include "runtime/graphics/composition/PresetTransitionLayers.h"
#include "tests/graphics/support/SceneItemBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;

SceneRenderItem Layer(std::wstring id, std::wstring sourceId, double x, double y, double width, double height,
                      std::int64_t order = 0)
{
    return Orvex::Tests::Graphics::PlacedItem(std::move(id), std::move(sourceId), order, x, y, width, height);
}

// The pixel format and layout id are set so that tests can see them carried over to the scenes
// derived from this one.
SceneRenderScene Canvas(std::wstring id, std::vector<SceneRenderItem> items)
{
    SceneRenderScene scene;
    scene.id = std::move(id);
    scene.layoutId = L"L";
    scene.width = 1920;
    scene.height = 1080;
    scene.colorProfile.pixelFormat = 1;
    scene.items = std::move(items);
    return scene;
}

// Keeps the order of the items, so a comparison with Names checks the layer order as well as the
// membership.
std::vector<std::wstring> Ids(const SceneRenderScene& scene)
{
    std::vector<std::wstring> ids;
    for (const SceneRenderItem& item : scene.items)
    {
        ids.push_back(item.id);
    }
    return ids;
}

using Names = std::vector<std::wstring>;

TEST(PresetLayerProminence, AreaReducedAwayFromTheCentre)
{
    const SceneRenderScene scene = Canvas(L"s", {});
    // The expected values fit area / (1 + squared distance of the centre) in coordinates from -1
    // to 1. The full canvas has area 2 x 2 = 4 and its centre at (0, 0), which gives 4.
    EXPECT_NEAR(PresetLayerProminence(scene, Layer(L"a", L"s", 0, 0, 1920, 1080)), 4.0, 1e-6);
    // A quarter canvas in the top-left corner: area 1, centre (-0.5, 0.5).
    EXPECT_NEAR(PresetLayerProminence(scene, Layer(L"a", L"s", 0, 0, 960, 540)), 1.0 / 1.5, 1e-6);
    // Half of it off the canvas counts only the visible part.
    EXPECT_NEAR(PresetLayerProminence(scene, Layer(L"a", L"s", -960, 0, 1920, 1080)), 2.0 / 1.25, 1e-6);
    // A hidden or fully transparent layer must score exactly 0, hence no tolerance. visible is
    // restored before opacity drops to 0, so each condition is tested alone.
    SceneRenderItem hidden = Layer(L"a", L"s", 0, 0, 1920, 1080);
    hidden.visible = false;
    EXPECT_EQ(PresetLayerProminence(scene, hidden), 0.0);
    hidden.visible = true;
    hidden.opacity = 0.0;
    EXPECT_EQ(PresetLayerProminence(scene, hidden), 0.0);
}

// A layer goes to the first group when it grows, is new or shows other content. One that stays
// equal, shrinks or leaves goes to the second.
TEST(PresetTransitionGroups, ChangingLayersGoToTheFirstGroups)
{
    SceneRenderState fromState;
    SceneRenderState toState;
    // Both states get the same sources in the same order, so an index means the same id in each: 2
    // is cam3, 4 is other.
    for (SceneRenderState* state : {&fromState, &toState})
    {
        for (const wchar_t* id : {L"cam1", L"cam2", L"cam3", L"logo", L"other"})
        {
            SceneRenderSource source;
            source.id = id;
            state->sources.push_back(source);
        }
    }
    // Two sources that show one content.
    fromState.sources.Edit(2).contentKey = L"guest-7";
    // The layer "same" now counts as unchanged, although its source id goes from cam3 to other.
    toState.sources.Edit(4).contentKey = L"guest-7";

    // With opacity 0 its prominence is 0 despite the full-canvas size, so "t" does not count as
    // growing from its 100 x 100 layer.
    SceneRenderItem transparent = Layer(L"t", L"logo", 0, 0, 1920, 1080);
    transparent.opacity = 0.0;
    // The ids k-in and k-out differ, but the equal itemText pairs them. Without that match k-in
    // would count as new and land in the first group.
    SceneRenderItem keyed = Layer(L"k-in", L"cam1", 0, 0, 10, 10);
    keyed.itemText = L"slot";
    SceneRenderItem keyedOut = Layer(L"k-out", L"cam1", 0, 0, 10, 10);
    keyedOut.itemText = L"slot";
    SceneRenderScene from = Canvas(L"from", {Layer(L"big", L"cam1", 0, 0, 1920, 1080),
                                             Layer(L"small", L"cam2", 0, 0, 480, 270),
                                             Layer(L"same", L"cam3", 0, 0, 480, 270), Layer(L"gone", L"logo", 0, 0, 10, 10),
                                             Layer(L"t", L"logo", 0, 0, 100, 100), keyedOut});
    SceneRenderScene to = Canvas(L"to", {Layer(L"big", L"cam1", 0, 0, 480, 270),   // shrinks
                                         Layer(L"small", L"cam2", 0, 0, 1920, 1080), // grows
                                         Layer(L"same", L"other", 0, 0, 480, 270),   // same content key
                                         Layer(L"new", L"logo", 0, 0, 10, 10), transparent, keyed});
    const PresetTransitionGroups groups = GroupPresetTransitionLayers(fromState, toState, from, to);
    EXPECT_EQ(Ids(groups.FromLayers[0]), (Names{L"small"}));
    EXPECT_EQ(Ids(groups.FromLayers[1]), (Names{L"big", L"same", L"gone", L"t", L"k-out"}));
    EXPECT_EQ(Ids(groups.ToLayers[0]), (Names{L"small", L"new"}));
    EXPECT_EQ(Ids(groups.ToLayers[1]), (Names{L"big", L"same", L"t", L"k-in"}));
    // Only the items are divided: a group is still a complete scene with the id, size and colour
    // profile of the scene it came from.
    for (const SceneRenderScene* scene : {&groups.FromLayers[0], &groups.FromLayers[1]})
    {
        EXPECT_EQ(scene->id, L"from");
        EXPECT_EQ(scene->width, 1920u);
        EXPECT_EQ(scene->colorProfile.pixelFormat, 1u);
    }
    EXPECT_EQ(groups.ToLayers[1].id, L"to");

    // Another content under the same layer key changes it even at the same size.
    toState.sources.Edit(4).contentKey.clear();
    EXPECT_EQ(Ids(GroupPresetTransitionLayers(fromState, toState, from, to).ToLayers[0]),
              (Names{L"small", L"same", L"new"}));
}

// The display orders 4, 6, 1, 2 and 3 of a, b, c, h and d all differ, so the order of a proxy
// shows which layer it replaced.
class PresetSlideViewports : public ::testing::Test
{
protected:
    PresetSlideViewports()
    {
        groups.FromLayers = {Canvas(L"from", {Layer(L"a", L"s", 0, 0, 100, 100, 4)}),
                             Canvas(L"from", {Layer(L"b", L"s", 0, 0, 100, 100, 6)})};
        SceneRenderItem hidden = Layer(L"h", L"s", 0, 0, 100, 100, 2);
        hidden.visible = false;
        groups.ToLayers = {Canvas(L"to", {Layer(L"c", L"s", 0, 0, 100, 100, 1), hidden}),
                           Canvas(L"to", {Layer(L"d", L"s", 0, 0, 100, 100, 3)})};
    }

    PresetTransitionGroups groups;
    MultilayerPresetRenderState preset;
    std::vector<SceneRenderScene> viewports;
};

TEST_F(PresetSlideViewports, NoSlideChangesNothing)
{
    // Kinds 2 and 5 do not slide; the tests below use 4 for a slide.
    preset.firstTransition.kind = 2;
    preset.secondTransition.kind = 5;
    PreparePresetSlideViewports(groups, preset, L"pre", viewports);
    EXPECT_TRUE(viewports.empty());
    EXPECT_EQ(Ids(groups.FromLayers[0]), (Names{L"a"}));
}

TEST_F(PresetSlideViewports, SlidingTogetherMakesOneViewportASide)
{
    preset.firstTransition.kind = 4;
    preset.secondTransition.kind = 4;
    preset.firstTransition.direction = 2;
    preset.secondTransition.direction = 2;
    PreparePresetSlideViewports(groups, preset, L"pre", viewports);
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0].id, L"pre:from:");
    EXPECT_EQ(Ids(viewports[0]), (Names{L"a", L"b"}));
    EXPECT_EQ(viewports[0].layoutId, L"L");
    EXPECT_EQ(viewports[0].width, 1920u);
    EXPECT_EQ(viewports[1].id, L"pre:to:");
    // Whole groups move into the shared viewport, so the hidden layer h comes along; it is dropped
    // only when layers get viewports of their own.
    EXPECT_EQ(Ids(viewports[1]), (Names{L"c", L"h", L"d"}));
    // An ASSERT, because items[0] is read next and must exist.
    ASSERT_EQ(Ids(groups.FromLayers[0]), (Names{L"pre:from:"}));
    const SceneRenderItem& proxy = groups.FromLayers[0].items[0];
    EXPECT_EQ(proxy.sourceId, L"pre:from:");
    // One proxy stands for both a and b, so it takes order 0 instead of their 4 or 6 and spans the
    // full canvas.
    EXPECT_EQ(proxy.displayOrder, 0);
    EXPECT_EQ(proxy.horizontalScale, 1920.0);
    EXPECT_EQ(proxy.verticalScale, 1080.0);
    EXPECT_EQ(proxy.referenceWidth, 1920.0);
    EXPECT_EQ(proxy.x, 0.0);
    EXPECT_EQ(proxy.alignment, 5);
    // The second groups must end up empty, or b and d would be drawn again beside the viewport
    // that already holds them.
    EXPECT_TRUE(groups.FromLayers[1].items.empty());
    EXPECT_TRUE(groups.ToLayers[1].items.empty());
}

TEST_F(PresetSlideViewports, OnlyTheFirstTransitionSlidingMakesOneViewportALayer)
{
    preset.firstTransition.kind = 4;
    preset.secondTransition.kind = 2;
    PreparePresetSlideViewports(groups, preset, L"pre", viewports);
    ASSERT_EQ(viewports.size(), 2u); // the hidden layer is dropped
    EXPECT_EQ(viewports[0].id, L"pre:from:a");
    EXPECT_EQ(viewports[1].id, L"pre:to:c");
    ASSERT_EQ(groups.ToLayers[0].items.size(), 1u);
    EXPECT_EQ(groups.ToLayers[0].items[0].id, L"pre:to:c");
    // The proxy inherits order 1 from c and so keeps its place among the layers.
    EXPECT_EQ(groups.ToLayers[0].items[0].displayOrder, 1);
    EXPECT_EQ(Ids(groups.FromLayers[1]), (Names{L"b"}));
    EXPECT_EQ(Ids(groups.ToLayers[1]), (Names{L"d"}));
}

TEST_F(PresetSlideViewports, DifferentDirectionsOrParametersSlideApart)
{
    preset.firstTransition.kind = 4;
    preset.secondTransition.kind = 4;
    // Kinds and directions are equal here, so the unequal parameters alone keep the groups from
    // sliding together.
    preset.firstTransitionParameter = 1;
    preset.secondTransitionParameter = 2;
    PreparePresetSlideViewports(groups, preset, L"pre", viewports);
    // The layers a, b, c and d get one viewport each, and the hidden h gets none.
    ASSERT_EQ(viewports.size(), 4u);
    EXPECT_EQ(viewports[1].id, L"pre:from:b");
    EXPECT_EQ(Ids(groups.FromLayers[1]), (Names{L"pre:from:b"}));
    EXPECT_EQ(groups.FromLayers[1].items[0].displayOrder, 6);
}

} // namespace
