/*
 * Drives the session's transform drag through its stages: begin, update, then cancel or prepare
 * and finish a commit. Begin takes the item's geometry from the snapshot into a transaction item,
 * updates recompute that working item from the pointer position and the flags, and the tests read
 * it through State(). The snapshot is not altered by a drag; a commit hands back updates for the
 * caller to apply. One transaction can be active at a time, so a test has to cancel or finish a
 * drag before it begins the next.
 */
#include "runtime/core/scenes/SceneEditSession.h"

#include "tests/core/scenes_edit_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{
namespace
{

using namespace SceneEdit;
using Role = SceneEditTransformDragRole;
using S = SettingValue;

// With snapping off, a resize ends where the pointer delta puts it, so expected sizes can be
// worked out by hand. It does not stop rotation from snapping; that takes the kTransformDragNoSnap
// flag.
SceneEditSnapConfig NoSnapping()
{
    SceneEditSnapConfig config;
    config.enabled = false;
    return config;
}

// Wraps the drag calls with the fixture's scene and layout. The helpers leave the drag active so
// that a test can look at the state, and the test itself has to end it.
class SceneEditDrag : public SceneEditFixture
{
protected:
    CoreResult Begin(const std::wstring& item, Role role, PointD start, SceneEditSnapConfig config = NoSnapping())
    {
        return session.BeginTransformDrag(snapshot, kScene, kLayout, item, role, start.x, start.y, config, {});
    }

    // Begins at `start`, moves to `start + delta` and hands back the working item.
    SceneEditTransactionItem Drag(const std::wstring& item, Role role, PointD start, PointD delta,
                                  std::uint32_t flags = 0, SceneEditSnapConfig config = NoSnapping())
    {
        // EXPECT records a failure and goes on, as a function returning a value cannot use ASSERT.
        // If no item exists afterwards, at(0) below throws instead of reading past the end.
        EXPECT_TRUE(Begin(item, role, start, config).Succeeded());
        EXPECT_TRUE(session.UpdateTransformDrag(start.x + delta.x, start.y + delta.y, flags).Succeeded());
        return State().transactionItems.at(0);
    }

    // Prepares the commit without finishing it: the drag stays active, and the caller still has to
    // finish or cancel it.
    std::vector<SceneEditTransformCropUpdate> Commit()
    {
        std::wstring sceneId;
        std::vector<SceneEditTransformCropUpdate> updates;
        EXPECT_TRUE(session.PrepareTransformDragCommit(snapshot, sceneId, updates).Succeeded());
        EXPECT_EQ(sceneId, kScene);
        return updates;
    }

    // The canvas bounding box of an item's working geometry.
    static SceneEditSnapReferenceBounds CanvasBounds(const SceneEditTransactionItem& item)
    {
        const DomainTransform& t = item.currentTransform;
        // In bounds mode the box gives the visible size. Otherwise the working scales are sizes in
        // pixels, negative for a mirrored item, so the magnitude is used; TransformBounds gives no
        // result for a negative size.
        const double w = item.currentBounds.type != 0 ? item.currentBounds.width : std::abs(t.scale_x);
        const double h = item.currentBounds.type != 0 ? item.currentBounds.height : std::abs(t.scale_y);
        return *TransformBounds({t.x, t.y, w, h}, t.rotation_degrees); // alignment 5: (x, y) is the top-left
    }
};

TEST_F(SceneEditDrag, RotationSnapsToTheStartAngleAndToMultiplesOf45)
{
    struct Case
    {
        double startRotation;
        double turn;
        std::uint32_t flags;
        double expected;
    };
    // With no flags, 43 goes to 45 while 39 is too far away and stays, and 10 + 3 returns to the
    // start angle 10. Alternate uses steps of 15: 52 is nearer to 45, 53 nearer to 60. Results are
    // brought into 0 to 360, so -30 becomes 330 and 350 + 20 becomes 10. From a start of 3 the
    // multiple 0 wins over the start angle.
    const Case cases[] = {
        {0, 43, 0, 45},
        {0, 39, 0, 39},
        {10, 3, 0, 10},
        {0, 52, kTransformDragAlternate, 45},
        {0, 53, kTransformDragAlternate, 60},
        {0, 43, kTransformDragNoSnap, 43},
        {0, -30, 0, 330},
        {0, -30, kTransformDragNoSnap, 330},
        {3, 0, 0, 0},
        {12, 0, 0, 12},
        {350, 20, kTransformDragNoSnap, 10},
    };
    AddBox(L"box", 100, 100, 200, 100);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.startRotation) + " " + testing::PrintToString(c.turn));
        // Written before Begin, which reads the start angle from the snapshot.
        StateOf(L"box").rotation_degrees = c.startRotation;
        // The pivot is the centre of the unrotated box, (200, 150).
        const double radians = c.turn * 0.017453292519943295;
        // The pointer starts 100 to the right of the pivot, at angle 0, so the angle of its later
        // position equals the turn of the row.
        ASSERT_TRUE(Begin(L"box", Role::Rotate, {300, 150}).Succeeded());
        ASSERT_TRUE(
            session.UpdateTransformDrag(200 + 100 * std::cos(radians), 150 + 100 * std::sin(radians), c.flags)
                .Succeeded());
        const SceneEditTransactionItem item = State().transactionItems.at(0);
        EXPECT_NEAR(item.currentTransform.rotation_degrees, c.expected, 1e-9);
        // The resulting angle is passed as its own expectation, so this checks that position and
        // size are untouched by a rotation.
        ExpectTransform(item.currentTransform, 100, 100, 200, 100, item.currentTransform.rotation_degrees);
        // Without this the next row's Begin would be refused because a drag is still active.
        ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    }
}

TEST_F(SceneEditDrag, ResizeKeepsTheAnchorAndTheAspectRatioRule)
{
    AddBox(L"box", 100, 100, 200, 100);
    // Alternate frees the ratio, so each axis follows the pointer: 200 + 50 and 100 + 10.
    ExpectTransform(Drag(L"box", Role::BottomRight, {300, 200}, {50, 10}, kTransformDragAlternate).currentTransform,
                    100, 100, 250, 110);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    // Without the flag the 2:1 ratio holds and the larger factor wins: 250 / 200 = 1.25 against
    // 110 / 100 = 1.1, so the height becomes 125.
    ExpectTransform(Drag(L"box", Role::BottomRight, {300, 200}, {50, 10}).currentTransform, 100, 100, 250, 125);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    // Top keeps the bottom edge and the horizontal centre.
    ExpectTransform(Drag(L"box", Role::Top, {200, 100}, {0, 20}).currentTransform, 120, 120, 160, 80);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    // Mirrored scales keep their signs.
    StateOf(L"box").scale_x = -200;
    // The size grows from 200 to 300 and the sign stays negative. x remains 100, since it is the
    // left edge of a mirrored item too.
    ExpectTransform(Drag(L"box", Role::Right, {300, 150}, {100, 0}, kTransformDragAlternate).currentTransform, 100,
                    100, -300, 100);
}

TEST_F(SceneEditDrag, ResizeStopsAtTheMinimumSize)
{
    AddBox(L"box", 100, 100, 30, 30);
    // The pull would leave a width of 10. It stops at 24, and the height follows to 24 because the
    // ratio of the square box is kept.
    const SceneEditTransactionItem item = Drag(L"box", Role::Left, {100, 115}, {20, 0});
    EXPECT_DOUBLE_EQ(item.currentTransform.scale_x, 24);
    // The left edge has to move just 6, to 106. Moving it by the full 20 while limiting the width
    // would shift the right edge.
    EXPECT_DOUBLE_EQ(item.currentTransform.x + item.currentTransform.scale_x, 130) << "the right edge stays";
    EXPECT_DOUBLE_EQ(item.currentTransform.scale_y, 24);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    // Past the opposite edge as well.
    const SceneEditTransactionItem crossed = Drag(L"box", Role::TopLeft, {100, 100}, {500, 500});
    // Dragging far past the opposite corner does not flip the box. It stays at the minimum size
    // with its bottom right corner at (130, 130).
    ExpectTransform(crossed.currentTransform, 106, 106, 24, 24);
}

TEST_F(SceneEditDrag, BoundsModeResizesTheBoundsAndAlternateKeepsTheNaturalRatio)
{
    AddSolid(L"src_box", 200, 100);
    AddItem(L"box", L"src_box");
    // The scale of 1 leaves the natural size of 200 x 100 as the working transform, while the
    // bounds, given as type, alignment, width and height, decide the visible box.
    AddState(L"box", 100, 100, 1, 1).bounds = {2, 0, 200, 100};
    // No flag is passed and the axes still move independently, to 250 x 110. In bounds mode the
    // flag works the other way round: Alternate is what locks a ratio.
    SceneEditTransactionItem item = Drag(L"box", Role::BottomRight, {300, 200}, {50, 10});
    EXPECT_EQ(item.currentBounds, (DomainBounds{2, 0, 250, 110}));
    ExpectTransform(item.currentTransform, 100, 100, 200, 100);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());

    StateOf(L"box").bounds = {2, 0, 300, 100}; // a 200 x 100 source shown in a wider box
    // The pointer asks for 400 x 110. Measured against the 200 x 100 source these are factors 2
    // and 1.1; the larger one applies to both axes and gives 400 x 200. The old 3:1 box ratio
    // plays no part.
    item = Drag(L"box", Role::BottomRight, {400, 200}, {100, 10}, kTransformDragAlternate);
    EXPECT_EQ(item.currentBounds, (DomainBounds{2, 0, 400, 200}));
}

TEST_F(SceneEditDrag, AFlexyContainerResizesFitInsideBounds)
{
    // This setting is what makes the source a flexy container. The item itself has no bounds, just
    // a size of 400 x 200.
    AddSource(L"src_flexy", SourceType::Browser, {{L"behavior.flexy", S::Boolean(true)}});
    AddItem(L"flexy", L"src_flexy");
    AddState(L"flexy", 0, 0, 400, 200);
    // The resize turns the plain size into bounds of type 2, so the result has to be read from
    // currentBounds.
    SceneEditTransactionItem item = Drag(L"flexy", Role::Right, {400, 100}, {100, 0});
    EXPECT_TRUE(item.usesFlexyContainer);
    EXPECT_EQ(item.currentBounds, (DomainBounds{2, 0, 500, 200})) << "a side handle keeps no ratio";
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    // The pointer moves along x alone. The width grows by 1.25 to 500, and the height follows from
    // 200 to 250.
    item = Drag(L"flexy", Role::BottomRight, {400, 200}, {100, 0});
    EXPECT_EQ(item.currentBounds, (DomainBounds{2, 0, 500, 250})) << "a corner keeps the box's ratio";
}

TEST_F(SceneEditDrag, ARotatedResizeKeepsTheHandlesAnchorOnTheCanvas)
{
    AddBox(L"box", 100, 100, 200, 100).rotation_degrees = 90;
    // The anchor of the top handle is the middle of the bottom edge, which at 90 degrees lies at
    // (150, 150) on the canvas. The arguments are edges, not sizes: 300 and 200 are right and
    // bottom.
    const PointD before = ResizeAnchorWorld(Role::Top, 100, 100, 300, 200, 90);
    // In canvas terms the item's top edge faces right; pulling it in shrinks the box.
    const SceneEditTransactionItem item = Drag(L"box", Role::Top, {150, 150}, {-20, 0}, kTransformDragAlternate);
    const DomainTransform& t = item.currentTransform;
    EXPECT_NEAR(t.scale_y, 80, 1e-9);
    EXPECT_NEAR(t.scale_x, 200, 1e-9);
    // Rotation is about the box's centre, so a new height moves that centre, and x and y have to
    // change with it. Keeping the anchor at (150, 150) with a height of 80 puts the centre at
    // (190, 150), hence x = 90 and y = 110.
    const PointD after = ResizeAnchorWorld(Role::Top, t.x, t.y, t.x + t.scale_x, t.y + t.scale_y, 90);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
}

TEST_F(SceneEditDrag, CropDragsCropSourcePixels)
{
    AddBox(L"box", 100, 100, 400, 200); // a 400 x 200 source shown 1:1
    // Crops are whole source pixels, so 30.4 becomes 30. The left edge and the width use the
    // rounded crop: x is 130 and the width is 370.
    SceneEditTransactionItem item = Drag(L"box", Role::Left, {100, 200}, {30.4, 0}, kTransformDragCrop);
    EXPECT_EQ(item.currentCrop, (DomainCrop{30, 0, 0, 0}));
    ExpectTransform(item.currentTransform, 130, 100, 370, 200);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());

    // A crop lists left, top, right, bottom. The pull of 1000 is limited to 398, so the visible
    // width ends at 2.
    item = Drag(L"box", Role::Right, {500, 200}, {-1000, 0}, kTransformDragCrop);
    EXPECT_EQ(item.currentCrop, (DomainCrop{0, 0, 398, 0})) << "two source pixels stay";
    ExpectTransform(item.currentTransform, 100, 100, 2, 200);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());

    // With the symmetric flag one handle crops both opposite sides. 20.5 rounds to 21 on each, so
    // the top moves to 121 and the height is 200 - 42 = 158.
    item = Drag(L"box", Role::Bottom, {300, 300}, {0, -20.5}, kTransformDragCrop | kTransformDragSymmetricCrop);
    EXPECT_EQ(item.currentCrop, (DomainCrop{0, 21, 0, 21}));
    ExpectTransform(item.currentTransform, 100, 121, 400, 158);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());

    StateOf(L"box").crop = {0, 5, 0, 10};
    // Both sides change by the same amount, and the top runs out after 5. The bottom therefore
    // goes from 10 to 5, not to 0 as it would if each side were limited alone.
    item = Drag(L"box", Role::Top, {300, 100}, {0, -50}, kTransformDragCrop | kTransformDragSymmetricCrop);
    EXPECT_EQ(item.currentCrop, (DomainCrop{0, 0, 0, 5})) << "symmetric uncropping stops at zero";
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());

    // A mirrored item crops its right side through its left handle.
    StateOf(L"box").crop = {};
    StateOf(L"box").scale_x = -400;
    // In the mirrored item the source's right side appears on the left. The left edge moves to 140
    // and the width keeps its negative sign at -360.
    item = Drag(L"box", Role::Left, {100, 200}, {40, 0}, kTransformDragCrop);
    EXPECT_EQ(item.currentCrop, (DomainCrop{0, 0, 40, 0}));
    ExpectTransform(item.currentTransform, 140, 100, -360, 200);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());

    // In bounds mode only the content is cropped; the box stays.
    StateOf(L"box").scale_x = 1;
    StateOf(L"box").scale_y = 1;
    StateOf(L"box").bounds = {2, 0, 800, 400};
    // The 400 x 200 content fills an 800 x 400 box, so 100 canvas pixels are 50 source pixels.
    item = Drag(L"box", Role::Left, {100, 300}, {100, 0}, kTransformDragCrop);
    EXPECT_EQ(item.currentCrop, (DomainCrop{50, 0, 0, 0})) << "the content is shown at twice its size";
    // Without bounds a crop narrows the working size; here it stays at 400 x 200, as the box
    // determines what is shown.
    ExpectTransform(item.currentTransform, 100, 100, 400, 200);
    EXPECT_EQ(item.currentBounds, (DomainBounds{2, 0, 800, 400}));
}

TEST_F(SceneEditDrag, EdgesSnapToTheLayoutUnlessSnappingIsOff)
{
    AddBox(L"box", 1000, 100, 200, 100);
    // The right edge would end at 1914, 6 short of the layout's right edge.
    SceneEditTransactionItem item = Drag(L"box", Role::Right, {1200, 150}, {714, 0}, kTransformDragAlternate, {});
    // x is added back in because the width alone would not show that the edge itself lies on the
    // layout's border.
    EXPECT_DOUBLE_EQ(item.currentTransform.x + item.currentTransform.scale_x, 1920);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    // The flag overrides the default snap config passed here, so snapping can be suspended for a
    // single update.
    item = Drag(L"box", Role::Right, {1200, 150}, {714, 0}, kTransformDragAlternate | kTransformDragNoSnap, {});
    EXPECT_DOUBLE_EQ(item.currentTransform.x + item.currentTransform.scale_x, 1914);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    // Crop drags never snap: a resize by this delta would end 6 short of the edge.
    StateOf(L"box") = {kLayout, L"box", 5, 1740, 100, 150, 100, 0, {0, 0, 50, 0}, {}};
    // The visible right edge starts at 1890 and ends at 1914, so the right crop of 50 shrinks by
    // 24 to 26. Snapping to 1920 would have given 20.
    item = Drag(L"box", Role::Right, {1890, 150}, {24, 0}, kTransformDragCrop, {});
    EXPECT_EQ(item.currentCrop.right, 26);
}

TEST_F(SceneEditDrag, EdgesOfARotatedItemSnapThroughTheItemsAxes)
{
    AddBox(L"box", 400, 300, 200, 100).rotation_degrees = 30;
    const PointD delta{80, 40};
    SceneEditSnapConfig config;
    // Keeps other items from serving as snap targets, so the layout has to be what attracts the
    // edges.
    config.otherSources = false;
    // First measures without snapping where the rotated box's outer edges end, so that the layout
    // can then be sized to lie within snapping distance of them.
    const SceneEditSnapReferenceBounds free =
        CanvasBounds(Drag(L"box", Role::BottomRight, {600, 400}, delta, kTransformDragAlternate | kTransformDragNoSnap));
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    // A layout whose right and bottom edges lie just beyond where the edges would end.
    snapshot.layouts.front().width = static_cast<std::uint32_t>(std::ceil(free.maxX)) + 5;
    snapshot.layouts.front().height = static_cast<std::uint32_t>(std::ceil(free.maxY)) + 4;
    // Both canvas edges have to land at once. In a box turned by 30 degrees each of them depends
    // on width and height together, so the two corrections cannot be applied one axis at a time.
    const SceneEditSnapReferenceBounds snapped =
        CanvasBounds(Drag(L"box", Role::BottomRight, {600, 400}, delta, kTransformDragAlternate, config));
    EXPECT_NEAR(snapped.maxX, snapshot.layouts.front().width, 1e-6);
    EXPECT_NEAR(snapped.maxY, snapshot.layouts.front().height, 1e-6);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());

    // A single moving edge.
    const SceneEditSnapReferenceBounds right =
        CanvasBounds(Drag(L"box", Role::Right, {600, 350}, {60, 0}, kTransformDragAlternate | kTransformDragNoSnap));
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    snapshot.layouts.front().width = static_cast<std::uint32_t>(std::ceil(right.maxX)) + 3;
    const SceneEditSnapReferenceBounds rightSnapped =
        CanvasBounds(Drag(L"box", Role::Right, {600, 350}, {60, 0}, kTransformDragAlternate, config));
    // The right handle changes the width alone, which leaves one value to adjust and so one canvas
    // edge that can be met. The bottom is not checked.
    EXPECT_NEAR(rightSnapped.maxX, snapshot.layouts.front().width, 1e-6);
}

TEST_F(SceneEditDrag, CommitsExplicitSizesAfterAResizeAndNaturalOnesAfterARotation)
{
    AddSolid(L"src_natural", 200, 100);
    AddItem(L"natural", L"src_natural");
    // The left crop of 10 leaves 190 x 100 visible, which puts the pivot at x = 100 + 95 = 195.
    AddState(L"natural", 100, 100, 1, 1).crop = {10, 0, 0, 0};
    // The pointer goes from the right of the pivot to straight below it, a turn of 90 degrees.
    Drag(L"natural", Role::Rotate, {390, 150}, {-195, 195}, kTransformDragNoSnap); // about (195, 150)
    std::vector<SceneEditTransformCropUpdate> updates = Commit();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].itemId, L"natural");
    EXPECT_EQ(updates[0].layoutId, kLayout);
    // A rotation commits the stored scale of 1, not the working size of 190 x 100. Writing the
    // size would tie the item to today's size of its source.
    ExpectTransform(updates[0].transform, 100, 100, 1, 1, 90);
    EXPECT_EQ(updates[0].crop, (DomainCrop{10, 0, 0, 0}));
    EXPECT_EQ(updates[0].alignment, 5);
    EXPECT_TRUE(updates[0].sourceSettings.empty());
    EXPECT_TRUE(State().transformDragActive) << "preparing leaves the drag active";
    // Read after preparing, so the single step below belongs to FinishTransformDragCommit.
    const std::uint64_t revision = Revision();
    session.FinishTransformDragCommit();
    EXPECT_FALSE(State().transformDragActive);
    EXPECT_TRUE(State().transactionItems.empty());
    // The role outlasts the drag, so transformDragActive and not the role tells whether one is
    // running.
    EXPECT_EQ(State().transformDragRole, Role::Rotate);
    EXPECT_EQ(Revision(), revision + 1);

    // The earlier updates were not applied to the snapshot, so this drag starts unrotated again.
    // The visible 190 x 100 grows by 10 on each axis, and a resize commits that size explicitly.
    Drag(L"natural", Role::BottomRight, {290, 200}, {10, 10}, kTransformDragAlternate);
    updates = Commit();
    ASSERT_EQ(updates.size(), 1u);
    ExpectTransform(updates[0].transform, 100, 100, 200, 110);
}

TEST_F(SceneEditDrag, SourceSizeModeResizesTheSourceAndKeepsTheScale)
{
    AddSource(L"src_page", SourceType::Browser);
    AddItem(L"page", L"src_page");
    AddState(L"page", 0, 0, 1, 1);
    // The item has to be the single selected one before the toggle, or source size mode is
    // refused.
    ASSERT_TRUE(session.SetSelection(snapshot, kScene, kLayout, {L"page"}, SceneEditSelectionMode::Replace)
                    .Succeeded());
    ASSERT_TRUE(session.ToggleSourceSize(snapshot, L"page").Succeeded());

    ASSERT_TRUE(Begin(L"page", Role::Right, {1920, 540}).Succeeded());
    // The source has no settings at this point; the preview spells out the default size, with both
    // values as Int64.
    const std::vector<SourceSettingRecord> current = {{L"width", S::Int64(1920)}, {L"height", S::Int64(1080)}};
    EXPECT_EQ(State().transactionItems.at(0).sourceSettingsPreview, current) << "the current size, canonical";
    ASSERT_TRUE(session.UpdateTransformDrag(2400, 540, 0).Succeeded());
    SceneEditTransactionItem item = State().transactionItems.at(0);
    EXPECT_EQ(item.sourceSettingsPreview,
              (std::vector<SourceSettingRecord>{{L"width", S::Int64(2400)}, {L"height", S::Int64(1080)}}));
    // The stored scale is 1, so the working size follows the source's new width. The page gets
    // wider instead of being stretched.
    ExpectTransform(item.currentTransform, 0, 0, 2400, 1080);

    // The pointer asks for 9000. A drag stops at the limit of 8192, and the working size is
    // limited along with the preview so that the two agree.
    ASSERT_TRUE(session.UpdateTransformDrag(9000, 540, 0).Succeeded());
    item = State().transactionItems.at(0);
    EXPECT_EQ(item.sourceSettingsPreview[0], (SourceSettingRecord{L"width", S::Int64(8192)}));
    ExpectTransform(item.currentTransform, 0, 0, 8192, 1080);

    const std::vector<SceneEditTransformCropUpdate> updates = Commit();
    ASSERT_EQ(updates.size(), 1u);
    // These are the settings the source had when the drag began, still empty here. They let a
    // commit be checked against a source that changed in between.
    EXPECT_TRUE(updates[0].expectedSourceSettings.empty());
    EXPECT_EQ(updates[0].sourceSettings[0], (SourceSettingRecord{L"width", S::Int64(8192)}));

    // The source changed meanwhile: the commit is refused and the drag goes on.
    snapshot.source_definitions.back().settings.push_back({L"url", S::Text(L"https://example.com")});
    std::wstring sceneId;
    // Filled with one entry so that the check below shows a refused commit clears the output
    // instead of leaving old updates in it.
    std::vector<SceneEditTransformCropUpdate> refused = {SceneEditTransformCropUpdate{}};
    const CoreResult stale = session.PrepareTransformDragCommit(snapshot, sceneId, refused);
    EXPECT_EQ(stale.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(stale.messageKey, L"quickSource.size.stale");
    EXPECT_TRUE(refused.empty());
    EXPECT_TRUE(State().transformDragActive);
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());

    // A corner keeps the box's ratio; a rotation previews nothing.
    snapshot.source_definitions.back().settings.clear();
    // The width grows by a factor of 1.1 to 2112, and the height follows from 1080 to 1188.
    item = Drag(L"page", Role::BottomRight, {1920, 1080}, {192, 0});
    EXPECT_EQ(item.sourceSettingsPreview,
              (std::vector<SourceSettingRecord>{{L"width", S::Int64(2112)}, {L"height", S::Int64(1188)}}));
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    ASSERT_TRUE(Begin(L"page", Role::Rotate, {1920, 540}).Succeeded());
    // The source definition is still captured for a rotation, so an empty preview and not a
    // missing definition shows that the source size is left alone.
    EXPECT_TRUE(State().transactionItems.at(0).sourceDefinition.has_value());
    EXPECT_TRUE(State().transactionItems.at(0).sourceSettingsPreview.empty());
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    EXPECT_EQ(State().sourceSizeItemId, L"page") << "a drag of the selected item keeps source size mode";

    // A source size that its crop would swallow is refused; the plain resize stays.
    StateOf(L"page").crop = {2000, 0, 0, 0};
    // The left crop of 2000 exceeds the default width of 1920, so the visible width is the minimum
    // of 1 and the right handle sits at x = 1.
    ASSERT_TRUE(Begin(L"page", Role::Right, {1, 540}).Succeeded());
    const std::uint64_t revision = Revision();
    const CoreResult swallowed = session.UpdateTransformDrag(11, 540, kTransformDragAlternate);
    EXPECT_EQ(swallowed.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(swallowed.messageKey, L"quickSource.size.crop");
    // The refused update keeps the revision, although the working size, the pointer position and
    // the flags checked below have already been stored.
    EXPECT_EQ(Revision(), revision);
    item = State().transactionItems.at(0);
    EXPECT_TRUE(item.sourceSettingsPreview.empty());
    EXPECT_EQ(item.currentTransform.scale_x, 24) << "the resize to the minimum size";
    EXPECT_EQ(State().transformDragCurrent, (PointD{11, 540}));
    EXPECT_EQ(State().transformDragFlags, kTransformDragAlternate);
    std::vector<SceneEditTransformCropUpdate> unavailable;
    // The refused update left no preview, and without one a source size drag has nothing to
    // commit.
    EXPECT_EQ(session.PrepareTransformDragCommit(snapshot, sceneId, unavailable).messageKey,
              L"quickSource.size.unavailable.SceneEditSession3");
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    StateOf(L"page").crop = {};

    // A drag of another item selects it alone and leaves source size mode.
    AddBox(L"box", 0, 0, 100, 50);
    // No selection call comes first: Begin itself replaces the selection with the dragged item,
    // and that ends the mode for page.
    ASSERT_TRUE(Begin(L"box", Role::Right, {100, 25}).Succeeded());
    EXPECT_EQ(State().selectedItemIds, std::vector<std::wstring>{L"box"});
    EXPECT_EQ(State().sourceSizeItemId, L"");
    EXPECT_FALSE(State().transactionItems.at(0).sourceDefinition.has_value());
}

TEST_F(SceneEditDrag, RefusedBeginsUpdatesAndCommitsChangeNothing)
{
    AddRefusalCases();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const wchar_t* scene;
        const wchar_t* layout;
        const wchar_t* item;
        // Kept as a plain integer so that the table can hold values outside the supported roles,
        // such as 1 and 11.
        std::int32_t role;
        double x;
        const wchar_t* key;
    };
    // Each row has one faulty argument, so the key identifies the check that refused it. Role 3 is
    // a supported one and serves the rows that test something else.
    const Case cases[] = {
        {L"", kLayout, L"box", 3, 0, L"native.8b5a05fbd9747ab3"},
        {kScene, kLayout, L"", 3, 0, L"native.9586f089bf5b07a7"},
        {kScene, kLayout, L"box", 1, 0, L"native.604b98e26bbbba32"},
        {kScene, kLayout, L"box", 11, 0, L"native.604b98e26bbbba32"},
        {kScene, kLayout, L"box", 3, kNaN, L"native.0a22606aa921c490"},
        {L"nowhere", kLayout, L"box", 3, 0, L"native.936c0193be14fecd"},
        {kScene, L"lay_foreign", L"box", 3, 0, L"native.71146d006102c21d"},
        {kScene, kLayout, L"ghost", 3, 0, L"native.0deaccc3dece747d"},
        {kScene, kLayout, L"draw", 3, 0, L"native.SceneEditSession.e831cf2a3b5e"},
        {kScene, kLayout, L"unplaced", 3, 0, L"native.5408ff54fc5dafc4"},
        {kScene, kLayout, L"locked", 3, 0, L"native.cc35c753be71f466"},
    };
    const SceneEditSnapshot before = State();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.key));
        const CoreResult result = session.BeginTransformDrag(snapshot, c.scene, c.layout, c.item,
                                                             static_cast<Role>(c.role), c.x, 0, {}, {});
        EXPECT_EQ(result.messageKey, c.key);
        EXPECT_EQ(State(), before);
    }

    EXPECT_EQ(session.UpdateTransformDrag(1, 1, 0).messageKey, L"native.376fe18950353d5b");
    std::wstring sceneId;
    std::vector<SceneEditTransformCropUpdate> updates;
    EXPECT_EQ(session.PrepareTransformDragCommit(snapshot, sceneId, updates).messageKey, L"native.0107d9d3b33d2d05");

    ASSERT_TRUE(Begin(L"box", Role::Right, {100, 25}).Succeeded());
    EXPECT_EQ(Begin(L"box", Role::Right, {100, 25}).messageKey, L"native.8afe5b2b46ac93c5");
    // A move and a transform drag share the one active transaction, so a running drag also blocks
    // BeginMove.
    EXPECT_EQ(session.BeginMove(snapshot, kScene, kLayout, {L"box"}, 0, 0, {}, {}).messageKey,
              L"native.7e3d19ed812bb466");
    // Gives the working item a changed size, so the comparison after the refused updates would
    // notice a reset as well as an advance.
    ASSERT_TRUE(session.UpdateTransformDrag(120, 25, kTransformDragAlternate).Succeeded());
    const SceneEditSnapshot dragging = State();
    // 16 lies outside the supported flags. 8 asks for symmetric crop without the crop flag, and 10
    // adds another flag that does not supply it; 9 below contains both and is accepted.
    for (const std::uint32_t flags : {16u, 8u, 10u})
    {
        EXPECT_EQ(session.UpdateTransformDrag(1, 1, flags).messageKey, L"native.cdb0292272dc707a");
    }
    EXPECT_EQ(session.UpdateTransformDrag(kNaN, 1, 0).messageKey, L"native.7fd945b092f2e4fa");
    EXPECT_EQ(State(), dragging);
    EXPECT_TRUE(session.UpdateTransformDrag(120, 25, 9).Succeeded()) << "symmetric crop with crop";

    // Takes the snapshot by value, so each case tries its own altered workspace against the same
    // running drag.
    const auto commitKey = [&](DomainSnapshot changed) {
        return session.PrepareTransformDragCommit(changed, sceneId, updates).messageKey;
    };
    DomainSnapshot locked = snapshot;
    // The result is dereferenced without a check, which relies on box being in the snapshot; the
    // drag begun above already needed it.
    std::find_if(locked.scene_items.begin(), locked.scene_items.end(), [](auto& i) {
        return i.id == L"box";
    })->is_locked = true;
    EXPECT_EQ(commitKey(locked), L"native.8d235957e60015eb");
    DomainSnapshot unplaced = snapshot;
    std::erase_if(unplaced.scene_item_layout_states, [](auto& s) { return s.scene_item_id == L"box"; });
    EXPECT_EQ(commitKey(unplaced), L"native.dc0653fd37779e14");
    DomainSnapshot removed = snapshot;
    std::erase_if(removed.scene_items, [](auto& i) { return i.id == L"box"; });
    EXPECT_EQ(commitKey(removed), L"native.8bb42c33bebf77c0");
    DomainSnapshot noLayout = snapshot;
    noLayout.layouts.clear();
    EXPECT_EQ(commitKey(noLayout), L"native.989c5b5f4726651b");
    DomainSnapshot noScene = snapshot;
    std::erase_if(noScene.scenes, [](auto& s) { return s.id == L"scn_main"; });
    EXPECT_EQ(commitKey(noScene), L"native.9da6741251bcbf23");
    // The refused commits leave both outputs empty, so a caller cannot mistake leftovers for
    // updates to apply.
    EXPECT_TRUE(sceneId.empty());
    EXPECT_TRUE(updates.empty());
    // A refused commit does not end the drag; the caller still has to cancel it or try again.
    EXPECT_TRUE(State().transformDragActive);

    const std::uint64_t revision = Revision();
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    EXPECT_EQ(Revision(), revision + 1);
    // Cancelling with no drag active succeeds and does nothing, so callers need not check first,
    // and the revision does not step a second time.
    ASSERT_TRUE(session.CancelTransformDrag().Succeeded());
    EXPECT_EQ(Revision(), revision + 1);
    EXPECT_EQ(State().transformDragFlags, 0u);
    // Cancelling resets the flags but keeps the last accepted pointer position, which came from
    // the update with flags 9.
    EXPECT_EQ(State().transformDragCurrent, (PointD{120, 25}));
}

} // namespace
} // namespace Orvex::Native::Core::Testing
