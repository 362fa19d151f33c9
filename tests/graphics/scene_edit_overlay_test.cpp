/*
 * Checks how a live edit delta is laid over a presented render state, with the committed state as
 * the reference to fall back to. The tests copy the state from Committed(), apply deltas and read
 * back edit marks, placements and theme. The committed revision 4 is the pivot: deltas of revision
 * 4, 5 and 6 take effect, while an older or empty one shows the committed edit state. Several
 * tests apply to an already changed presented state, since the overlay has to undo what a previous
 * call left there.
 */
#include "runtime/graphics/SceneEditOverlay.h"

#include "support/SceneItemBuilders.h"
#include "support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

// Scenes "main" (items a, b) and "side" (item c) of layout "L"; edit revision 4.
SceneRenderState Committed()
{
    // The items sit at x 10, 20 and 30, so an x read back later tells which committed placement it
    // came from.
    SceneRenderState state = StateWith({Source(L"src")}, {Scene(L"main", {PlacedItem(L"a", L"src", 0, 10, 10),
                                                                          PlacedItem(L"b", L"src", 1, 20, 20)}),
                                                          Scene(L"side", {PlacedItem(L"c", L"src", 0, 30, 30)})});
    state.sceneEditRevision = 4;
    state.appearanceTheme = L"dark";
    state.canvasColor = 0xFF123456u;
    return state;
}

// Builds a delta for scene "main" with the active flag set, so it has content even when nothing is
// selected. A test that needs a delta without content uses a default SceneEditRenderDelta instead.
SceneEditRenderDelta Delta(std::uint64_t revision, std::vector<std::wstring> selected = {})
{
    SceneEditRenderDelta delta;
    delta.revision = revision;
    delta.layoutId = L"L";
    delta.sceneId = L"main";
    delta.selectedItemIds = std::move(selected);
    delta.sceneEditActive = true;
    delta.editSessionText = L"session";
    delta.noSceneEdit = false;
    return delta;
}

// Builds an override whose y repeats x and whose scale of 3 stands apart from the committed 100.
// An empty scene leaves the choice to the delta, which puts the override in "main".
SceneEditRenderDeltaItem Override(std::wstring item, double x, double width = 0, double height = 0,
                                  std::wstring scene = {})
{
    SceneEditRenderDeltaItem override;
    override.itemId = std::move(item);
    override.x = x;
    override.y = x;
    override.horizontalScale = 3;
    override.rotationDegrees = 45;
    override.width = width;
    override.height = height;
    override.sceneId = std::move(scene);
    return override;
}

TEST(SceneEditOverlay, ASelectionMarksItsItemsWithoutOverridingThem)
{
    const SceneRenderState committed = Committed();
    SceneRenderState presented = committed;
    ApplySceneEditOverlay(presented, committed, Delta(4, {L"b"}), L"");

    EXPECT_EQ(presented.sceneEditRevision, 4u);
    EXPECT_EQ(presented.editSceneId, L"main");
    EXPECT_EQ(presented.editLayoutId, L"L");
    EXPECT_EQ(presented.editSelection, std::vector<std::wstring>{L"b"});
    EXPECT_TRUE(presented.sceneEditActive);
    EXPECT_FALSE(presented.noSceneEdit);
    const SceneRenderScene& main = presented.scenes[0];
    EXPECT_TRUE(main.editScene);
    EXPECT_EQ(main.editSessionText, L"session");
    EXPECT_FALSE(main.items[0].editSelected);
    EXPECT_TRUE(main.items[1].editSelected);
    EXPECT_FALSE(main.items[1].editGeometryPreview);
    // Sharing holds only while nothing asks for write access to scene 1, so the overlay must edit
    // just the scenes it changes.
    EXPECT_TRUE(presented.scenes.SharesElementWith(committed.scenes, 1)) << "other scenes are not copied";
}

TEST(SceneEditOverlay, OverridesMoveTheirItemsInTheirOwnSceneAndSkipWhatIsMissing)
{
    const SceneRenderState committed = Committed();
    SceneRenderState presented = committed;
    SceneEditRenderDelta delta = Delta(5, {L"c"});
    // The last entry names a scene that does not exist: if that name were ignored, item a would
    // end at x 300 instead of 100. Item x is in neither scene and must be passed over without
    // disturbing the others.
    delta.items = {Override(L"a", 100, 0, 100), Override(L"c", 200, 64, 32, L"side"), Override(L"x", 1),
                   Override(L"a", 300, 1, 1, L"nowhere")};
    ApplySceneEditOverlay(presented, committed, delta, L"");

    const SceneRenderItem& a = presented.scenes[0].items[0];
    EXPECT_EQ(a.x, 100.0);
    EXPECT_EQ(a.horizontalScale, 3.0);
    EXPECT_EQ(a.rotationDegrees, 45.0);
    EXPECT_EQ(a.referenceWidth, 100.0) << "an extent of 0 x 100 keeps the measured extent";
    EXPECT_TRUE(a.editGeometryPreview);
    EXPECT_FALSE(a.editSelected);
    const SceneRenderItem& c = presented.scenes[1].items[0];
    EXPECT_EQ(c.x, 200.0);
    EXPECT_EQ(c.referenceWidth, 64.0);
    EXPECT_EQ(c.referenceHeight, 32.0);
    EXPECT_TRUE(c.editGeometryPreview);
    EXPECT_TRUE(c.editSelected) << "selected through the delta's selection";
    // The presented copy starts out sharing its scenes with the committed state, so a write in
    // place would show up here as 100.
    EXPECT_EQ(committed.scenes[0].items[0].x, 10.0);
}

TEST(SceneEditOverlay, TheNextOverlayGivesDraggedItemsTheirCommittedPlacementBack)
{
    const SceneRenderState committed = Committed();
    SceneRenderState presented = committed;
    SceneEditRenderDelta drag = Delta(5, {L"a"});
    drag.items = {Override(L"a", 100, 50, 50)};
    ApplySceneEditOverlay(presented, committed, drag, L"");
    // Makes sure the drag took hold, since the checks below would pass on an untouched state as
    // well.
    ASSERT_EQ(presented.scenes[0].items[0].x, 100.0);

    struct Case
    {
        const char* name;
        SceneEditRenderDelta next;
    };
    // Covers two ways out of a drag: a newer delta that no longer lists item a, and a delta
    // without content.
    const std::vector<Case> cases = {{"selection only", Delta(6, {L"b"})}, {"empty delta", SceneEditRenderDelta{}}};
    for (const Case& test : cases)
    {
        SceneRenderState again = presented;
        ApplySceneEditOverlay(again, committed, test.next, L"");
        const SceneRenderItem& a = again.scenes[0].items[0];
        EXPECT_EQ(a.x, 10.0) << test.name;
        EXPECT_EQ(a.horizontalScale, 100.0) << test.name;
        EXPECT_EQ(a.referenceWidth, 100.0) << test.name;
        EXPECT_FALSE(a.editGeometryPreview) << test.name;
        EXPECT_FALSE(a.editSelected) << test.name;
    }
}

TEST(SceneEditOverlay, AnEmptyOrOutdatedDeltaShowsTheCommittedEditState)
{
    // The committed state has its own selection here, so falling back to it can be told from
    // merely clearing the edit marks.
    SceneRenderState committed = Committed();
    committed.editSceneId = L"main";
    committed.editSelection = {L"a"};
    committed.sceneEditActive = true;
    committed.scenes.Edit(0).items[0].editSelected = true;
    committed.scenes.Edit(0).editScene = true;

    for (const SceneEditRenderDelta& delta : {Delta(3, {L"b"}), SceneEditRenderDelta{}})
    {
        SceneRenderState presented = committed;
        // A stale overlay from an earlier delta on the presented state.
        presented.scenes.Edit(1).items[0].editGeometryPreview = true;
        // The preview flag set above is what lets the overlay find this item and put x back to 30;
        // the same change without the flag needs a full copy.
        presented.scenes.Edit(1).items[0].x = 999;
        ApplySceneEditOverlay(presented, committed, delta, L"");
        EXPECT_EQ(presented.sceneEditRevision, 4u);
        EXPECT_EQ(presented.editSelection, std::vector<std::wstring>{L"a"});
        EXPECT_TRUE(presented.scenes[0].editScene);
        EXPECT_TRUE(presented.scenes[0].items[0].editSelected);
        EXPECT_FALSE(presented.scenes[0].items[1].editSelected);
        EXPECT_FALSE(presented.scenes[1].items[0].editGeometryPreview);
        EXPECT_EQ(presented.scenes[1].items[0].x, 30.0);
    }
}

TEST(SceneEditOverlay, TheOverlayColourFollowsTheAppliedTheme)
{
    const SceneRenderState committed = Committed();
    SceneRenderState presented = committed;
    ApplySceneEditOverlay(presented, committed, SceneEditRenderDelta{}, L"light");
    EXPECT_EQ(presented.appearanceTheme, L"light");
    EXPECT_EQ(presented.canvasColor, 0xFFE8EEF6u);
    // An empty theme name means the committed theme and colour, even though the presented state
    // still holds the light ones from the call before.
    ApplySceneEditOverlay(presented, committed, SceneEditRenderDelta{}, L"");
    EXPECT_EQ(presented.appearanceTheme, L"dark");
    EXPECT_EQ(presented.canvasColor, 0xFF123456u);
}

TEST(SceneEditOverlay, APresentedStateWithAPreviewRevisionStartsFromTheCommittedOne)
{
    const SceneRenderState committed = Committed();
    SceneRenderState presented = committed;
    // A generation that differs from the committed one makes the overlay start over from a full
    // copy instead of repairing single items.
    presented.generation = committed.generation + 5;
    presented.scenes.Edit(1).items[0].x = 999; // not flagged: only a full copy removes it
    ApplySceneEditOverlay(presented, committed, Delta(4, {L"a"}), L"");
    EXPECT_EQ(presented.generation, committed.generation);
    EXPECT_EQ(presented.scenes[1].items[0].x, 30.0);
    EXPECT_TRUE(presented.scenes[0].items[0].editSelected);
}

TEST(SceneEditOverlay, DeltaContent)
{
    EXPECT_FALSE(SceneEditDeltaHasContent(SceneEditRenderDelta{}));
    SceneEditRenderDelta delta;
    delta.revision = 9; // a revision alone is no content
    delta.basicFunctionality = true;
    EXPECT_FALSE(SceneEditDeltaHasContent(delta));
    // Changes one field of a default delta at a time, so each field tried below has to count as
    // content without help from another.
    const auto with = [](auto change) {
        SceneEditRenderDelta d;
        change(d);
        return SceneEditDeltaHasContent(d);
    };
    EXPECT_TRUE(with([](SceneEditRenderDelta& d) { d.layoutId = L"L"; }));
    EXPECT_TRUE(with([](SceneEditRenderDelta& d) { d.sceneId = L"s"; }));
    EXPECT_TRUE(with([](SceneEditRenderDelta& d) { d.selectedItemIds = {L"a"}; }));
    EXPECT_TRUE(with([](SceneEditRenderDelta& d) { d.items.resize(1); }));
    EXPECT_TRUE(with([](SceneEditRenderDelta& d) { d.sceneEditActive = true; }));
}

} // namespace
