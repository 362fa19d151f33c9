/*
 * Checks which multiview cell a window point lands on, and which scene or source id comes back for
 * it. Grid builds one definition, StateOf puts definitions into a render state, and At sends a
 * single request through HitTestMultiviewCell and returns the verdict with both ids. The tests
 * then vary one thing at a time: cell order, unusable input, the choice of definition, badge mode
 * and the page. The expected coordinates rest on the 800 × 450 canvas of StateOf and the window
 * height of 225 in At, so changing either moves the cells under the tested points.
 */
#include "runtime/graphics/MultiviewHitTesting.h"

#include "support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

// Shows the scene grid and leaves the preview and program flags at their defaults. Grid mode 0
// gives four columns. No display order is set, so definitions built here tie on it and differ by
// id.
MultiviewRenderDefinition Grid(std::wstring id, std::vector<MultiviewRenderScene> scenes,
                               std::vector<MultiviewRenderSource> sources = {}, std::int32_t gridMode = 0)
{
    MultiviewRenderDefinition definition;
    definition.id = std::move(id);
    definition.collectionId = L"c";
    definition.showScenes = true;
    definition.gridMode = gridMode;
    definition.scenes = std::move(scenes);
    definition.sources = std::move(sources);
    return definition;
}

// An 800 × 450 canvas: a four-column grid alone is 800 × 225, cells 200 × 112.5, drawn
// one to one into an 800 × 225 window.
SceneRenderState StateOf(std::vector<MultiviewRenderDefinition> multiviews)
{
    SceneRenderState state = StateWith({}, {});
    // The same collection id that Grid writes into its definitions, so state and definitions
    // agree.
    state.collectionId = L"c";
    state.canvasWidth = 800;
    state.canvasHeight = 450;
    for (auto& multiview : multiviews)
    {
        state.multiviews.push_back(std::move(multiview));
    }
    return state;
}

// Outcome of one hit test. A scene cell fills the scene id and a source badge fills the source id;
// the other one is expected to be empty.
struct Hit
{
    bool hit = false;
    std::wstring scene;
    std::wstring source;
};

// With the defaults the request names no multiview, asks for page 0 and leaves badge mode off. The
// width is a parameter so that a window without area can be tried.
Hit At(const SceneRenderState& state, double x, double y, bool badges = false, std::wstring id = {},
       std::uint32_t page = 0, std::uint32_t width = 800)
{
    MultiviewHitTestRequest request;
    request.multiviewId = std::move(id);
    request.layoutId = L"L";
    request.x = x;
    request.y = y;
    request.width = width;
    request.height = 225;
    request.page = page;
    request.sourceBadges = badges;
    // Both ids start with a leftover text, so the tests that expect empty ids prove that the call
    // clears them, even when it reports no hit.
    Hit result{false, L"stale", L"stale"};
    result.hit = HitTestMultiviewCell(state, request, result.scene, result.source);
    return result;
}

TEST(MultiviewHitTesting, CellsAreHitInOrderOfTheirOrderValueThenId)
{
    // The scenes are listed out of order on purpose. Three of them share order value 1 and are
    // sorted by id, where s2 comes before s2b; s3 has order value 2 and goes last.
    const SceneRenderState state = StateOf({Grid(L"m", {{L"s3", 2}, {L"s1", 1}, {L"s2b", 1}, {L"s2", 1}})});
    // Cells are 200 wide, so these x values are the centres of slots 0 to 3.
    const std::vector<std::pair<double, std::wstring>> cells = {{100, L"s1"}, {300, L"s2"}, {500, L"s2b"}, {700, L"s3"}};
    for (const auto& [x, scene] : cells)
    {
        const Hit hit = At(state, x, 50);
        EXPECT_TRUE(hit.hit);
        EXPECT_EQ(hit.scene, scene) << x;
        EXPECT_TRUE(hit.source.empty());
    }
    // Edges belong to the cell, and the first cell in order wins a shared edge.
    EXPECT_EQ(At(state, 200, 112.5).scene, L"s1");
    // Below the filled cells nothing is hit.
    EXPECT_FALSE(At(state, 100, 150).hit);
}

TEST(MultiviewHitTesting, UnusablePointsWindowsAndDefinitionsHitNothing)
{
    const SceneRenderState state = StateOf({Grid(L"m", {{L"s1", 1}})});
    MultiviewRenderDefinition noGrid = Grid(L"n", {{L"s1", 1}});
    // The definition still has a scene, so a miss here comes from the hidden grid and not from an
    // empty list.
    noGrid.showScenes = false;
    const SceneRenderState withoutGrid = StateOf({noGrid});
    const SceneRenderState empty = StateOf({Grid(L"m", {})});
    struct Case
    {
        const char* name;
        // Filled while the table is built, so the hit tests have already run when the loop starts
        // checking.
        Hit hit;
    };
    const std::vector<Case> cases = {
        {"x not a number", At(state, std::nan(""), 50)},
        {"y infinite", At(state, 50, INFINITY)},
        {"zero width", At(state, 50, 50, false, {}, 0, 0)},
        {"unknown multiview id", At(state, 50, 50, false, L"other")},
        {"grid not shown", At(withoutGrid, 50, 50)},
        {"no cells", At(empty, 50, 50)},
    };
    for (const Case& test : cases)
    {
        EXPECT_FALSE(test.hit.hit) << test.name;
        EXPECT_TRUE(test.hit.scene.empty()) << test.name;
        EXPECT_TRUE(test.hit.source.empty()) << test.name;
    }
}

TEST(MultiviewHitTesting, WithoutAnIdTheFirstDefinitionByOrderThenIdIsTested)
{
    // The two definitions tie on order and are stored with ab first. Getting from-a shows that the
    // id decides, as a sorts before ab, and not the position in the list.
    const SceneRenderState state = StateOf({Grid(L"ab", {{L"from-ab", 0}}), Grid(L"a", {{L"from-a", 0}})});
    EXPECT_EQ(At(state, 50, 50).scene, L"from-a");
    EXPECT_EQ(At(state, 50, 50, false, L"ab").scene, L"from-ab");
}

TEST(MultiviewHitTesting, SourceCellsAreHitOnTheirCornerBadgeInBadgeMode)
{
    // Slot 1 is the source cell: x 200..400. Its badge is 20.25 wide, 12 in from the
    // right and the top: x 367.75..388, y 12..32.25.
    const SceneRenderState state = StateOf({Grid(L"m", {{L"scene", 0}}, {{L"camera", L"Camera", 0}})});
    const Hit badgeWithoutBadges = At(state, 378, 20);
    EXPECT_FALSE(badgeWithoutBadges.hit) << "a source cell is no scene cell";
    EXPECT_TRUE(badgeWithoutBadges.scene.empty());
    // The same point as above now hits: 378 lies within 367.75..388 and 20 within 12..32.25.
    const Hit badge = At(state, 378, 20, true);
    EXPECT_TRUE(badge.hit);
    EXPECT_EQ(badge.source, L"camera");
    EXPECT_TRUE(badge.scene.empty());
    // Inside the source cell, which starts at x 200, but left of the badge and below it.
    EXPECT_FALSE(At(state, 250, 80, true).hit) << "elsewhere on the source cell";
    EXPECT_FALSE(At(state, 100, 50, true).hit) << "scene cells give nothing in badge mode";
    // This is the exact bottom left corner of the badge, so both limits are tested at once.
    EXPECT_TRUE(At(state, 367.75, 32.25, true).hit) << "badge edges included";
}

TEST(MultiviewHitTesting, PagedGridsStartAtTheirPage)
{
    std::vector<MultiviewRenderScene> scenes;
    for (int index = 0; index < 20; ++index)
    {
        // Counting from 100 keeps all ids equally long, so sorting by id and sorting by order
        // value agree.
        scenes.push_back({L"s" + std::to_wstring(100 + index), index});
    }
    // Eight columns: cells 100 wide; the grid is 800 × 112.5 drawn into 800 × 225 at
    // scale 1, centred 56.25 down.
    const SceneRenderState paged = StateOf({Grid(L"m", scenes, {}, 6)});
    // Each page moves the start on by one row of eight: page 1 begins at index 8 and page 2 at
    // index 16. A y of 60 is just below the 56.25 offset and so falls in the first row.
    EXPECT_EQ(At(paged, 50, 60, false, {}, 1).scene, L"s108");
    EXPECT_EQ(At(paged, 50, 60, false, {}, 2).scene, L"s116");
    // Indexes 16 to 19 fill x 0..400, and 550 lies in the sixth slot, which is empty.
    EXPECT_FALSE(At(paged, 550, 60, false, {}, 2).hit) << "page 2 holds four cells";
    // Kind 3 has eight columns too but no pages.
    const SceneRenderState unpaged = StateOf({Grid(L"m", scenes, {}, 3)});
    // Page 1 is ignored here, so the first cell still shows index 0.
    EXPECT_EQ(At(unpaged, 50, 60, false, {}, 1).scene, L"s100");
}

} // namespace
