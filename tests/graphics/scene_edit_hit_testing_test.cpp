/*
 * Checks which scene item a point hits, with which role and geometry, and how far snapping would
 * shift that item. Each test builds boxes and a request with the small helpers, changes just the
 * fields under study, and passes both to the service, so the expected values follow from plain
 * arithmetic on 100-pixel boxes. Several tests reuse one request and edit it step by step, so the
 * order of their statements matters: a field keeps its last value until it is set again.
 */
#include "runtime/graphics/SceneEditHitTesting.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Role = SceneEditInteractionRole;

// A 100 x 100 box with its top-left corner at (left, top).
SceneEditItemBox Box(std::wstring id, double left, double top, std::int64_t order = 0)
{
    SceneEditItemBox box;
    box.ItemId = std::move(id);
    // Built from box.ItemId because id has already been moved from on the line above.
    box.SourceId = L"src-" + box.ItemId;
    box.DisplayOrder = order;
    box.X = left;
    box.Y = top;
    // ScaleX and ScaleY act as a size in pixels here, not as a factor: 100 gives a box 100 wide,
    // not 100 times its source width.
    box.ScaleX = 100.0;
    box.ScaleY = 100.0;
    box.SourceWidth = 100.0;
    box.SourceHeight = 100.0;
    return box;
}

SceneEditHitTestRequest At(double x, double y, double scale = 1.0)
{
    SceneEditHitTestRequest request;
    // Without this, a request that names no target and no selection would hit nothing, and most
    // tests pass just boxes.
    request.AllowUnselectedItems = true;
    request.X = x;
    request.Y = y;
    request.CanvasWidth = 1920.0;
    request.CanvasHeight = 1080.0;
    request.Scale = scale;
    return request;
}

SceneEditHitTestResult HitTest(const SceneEditHitTestRequest& request, const std::vector<SceneEditItemBox>& boxes)
{
    // A new service for each call, so no instance state carries over from one request to the next.
    return SceneEditViewService{}.HitTest(request, boxes);
}

TEST(SceneEditHitTest, UnusablePointCanvasOrScaleGivesTheEmptyResult)
{
    const std::vector<SceneEditItemBox> boxes{Box(L"a", 0, 0)};
    SceneEditHitTestRequest zeroScale = At(50, 50, 0.0);
    SceneEditHitTestRequest infinitePoint = At(std::numeric_limits<double>::infinity(), 50);
    SceneEditHitTestRequest noCanvas = At(50, 50);
    noCanvas.CanvasWidth = 0.0;
    SceneEditHitTestRequest nanCanvas = At(50, 50);
    nanCanvas.CanvasHeight = std::numeric_limits<double>::quiet_NaN();
    for (const SceneEditHitTestRequest& request : {zeroScale, infinitePoint, noCanvas, nanCanvas})
    {
        const SceneEditHitTestResult result = HitTest(request, boxes);
        EXPECT_FALSE(result.Hit);
        EXPECT_EQ(result.CandidateCount, 0u);
        EXPECT_TRUE(result.AllowUnselectedItems);
    }
    // The same box with a usable request is hit, which shows that the empty results above come
    // from the request and not from the box.
    const SceneEditHitTestResult hit = HitTest(At(50, 50), boxes);
    EXPECT_TRUE(hit.Hit);
    EXPECT_EQ(hit.CandidateCount, 1u);
    EXPECT_EQ(hit.ItemId, L"a");
    EXPECT_EQ(hit.SourceId, L"src-a");
    EXPECT_EQ(hit.Role, Role::Move);
    EXPECT_TRUE(hit.Editable);
}

TEST(SceneEditHitTest, BoxesThatAreNotCandidates)
{
    SceneEditItemBox unnamed = Box(L"", 0, 0);
    SceneEditItemBox locked = Box(L"locked", 0, 0);
    locked.Locked = true;
    SceneEditItemBox disabled = Box(L"disabled", 0, 0);
    disabled.Enabled = false;
    SceneEditItemBox zoom = Box(L"zoom", 0, 0);
    zoom.SourceType = 77;
    SceneEditItemBox nan = Box(L"nan", 0, 0);
    // One crop that is not a number is enough to leave the whole box out, even though its position
    // and size are fine.
    nan.CropLeft = std::numeric_limits<double>::quiet_NaN();
    SceneEditItemBox croppedAway = Box(L"cropped", 0, 0);
    croppedAway.ScaleX = 1.0; // the cropped source size
    croppedAway.CropLeft = 60.0;
    // 60 + 40 uses up the source width of 100, so no width remains to hit.
    croppedAway.CropRight = 40.0;
    SceneEditHitTestRequest request = At(50, 50);
    request.SceneId = L"scene";
    request.Flags = SkipLockedItems;
    // Every box is left out, the one cropped away entirely too.
    EXPECT_EQ(HitTest(request, {unnamed, locked, disabled, zoom, nan, croppedAway}).CandidateCount, 0u);
    // One pixel remains, 100 - 60 - 39 = 1, so the point has to move to x = 0.5 to fall inside it.
    // The other five boxes stay left out, hence a count of 1.
    croppedAway.CropRight = 39.0;
    request.X = 0.5;
    const SceneEditHitTestResult sliver = HitTest(request, {unnamed, locked, disabled, zoom, nan, croppedAway});
    EXPECT_EQ(sliver.CandidateCount, 1u);
    EXPECT_EQ(sliver.Width, 1.0);

    // With both the flag and the scene id gone, the locked box and the one with an empty id become
    // candidates again. The locked one is hit but reported as not editable.
    request.Flags = 0;
    request.SceneId.clear();
    request.X = 50.0;
    const SceneEditHitTestResult lockedHit = HitTest(request, {locked, unnamed});
    EXPECT_EQ(lockedHit.CandidateCount, 2u);
    EXPECT_EQ(lockedHit.ItemId, L"locked"); // order 0 ties: "" sorts first, "locked" is on top
    EXPECT_FALSE(lockedHit.Editable);
    EXPECT_TRUE(lockedHit.Locked);
}

TEST(SceneEditHitTest, SizesAndAlignment)
{
    SceneEditItemBox bounded = Box(L"b", 500, 500);
    // Bounds replace the scale as the size: 300 x 200 centred on (500, 500) starts at 500 - 150 =
    // 350 and 500 - 100 = 400. The point (600, 550) would miss a centred 100 x 100 box.
    bounded.HasBounds = true;
    bounded.BoundsWidth = 300;
    bounded.BoundsHeight = 200;
    bounded.Alignment = 0; // centred on (500, 500)
    SceneEditHitTestResult result = HitTest(At(600, 550), {bounded});
    ASSERT_TRUE(result.Hit);
    EXPECT_EQ(result.Left, 350.0);
    EXPECT_EQ(result.Top, 400.0);
    EXPECT_EQ(result.Width, 300.0);

    SceneEditItemBox natural = Box(L"n", 500, 500);
    natural.ScaleX = -1.0; // natural size, cropped
    natural.ScaleY = 1.0;
    natural.SourceWidth = 200.0;
    natural.SourceHeight = 0.0; // counts as 1
    natural.CropLeft = 20.0;
    natural.CropRight = -5.0; // negative crops count as 0
    natural.Alignment = 2 | 8; // right and bottom
    // The width is 200 - 20 - 0 = 180. Right and bottom alignment make (500, 500) the far corner,
    // so the box starts at 500 - 180 = 320 and 500 - 1 = 499, and y = 499.5 lies within its single
    // row.
    result = HitTest(At(499, 499.5), {natural});
    ASSERT_TRUE(result.Hit);
    EXPECT_EQ(result.Width, 180.0);
    EXPECT_EQ(result.Height, 1.0);
    EXPECT_EQ(result.Left, 320.0);
    EXPECT_EQ(result.Top, 499.0);
}

// The tolerance applies to each axis by itself and includes its limit: (94, 94) is 6 out both
// ways, about 8.5 along the diagonal, and still takes the corner. (150, 105) lies inside the body,
// yet the top handle wins over a move.
TEST(SceneEditHitTest, HandlesScaleWithTheDisplay)
{
    SceneEditHitTestRequest request = At(0, 0, 2.0);
    request.TargetItemId = L"a";
    request.Flags = TargetHandlesFirst;
    const std::vector<SceneEditItemBox> boxes{Box(L"a", 100, 100)};
    struct Case
    {
        double x;
        double y;
        Role role;
    };
    // Tolerance 12 target pixels = 6 scene pixels at scale 2; the rotation handle 14 above.
    for (const Case& c : {Case{150, 86, Role::Rotate}, Case{94, 94, Role::ResizeTopLeft}, Case{150, 105, Role::ResizeTop},
                          Case{206, 100, Role::ResizeTopRight}, Case{100, 150, Role::ResizeLeft},
                          Case{200, 150, Role::ResizeRight}, Case{100, 200, Role::ResizeBottomLeft},
                          Case{150, 200, Role::ResizeBottom}, Case{200, 200, Role::ResizeBottomRight},
                          Case{130, 130, Role::Move}})
    {
        request.X = c.x;
        request.Y = c.y;
        const SceneEditHitTestResult result = HitTest(request, boxes);
        EXPECT_TRUE(result.Hit) << c.x << "," << c.y;
        EXPECT_EQ(result.Role, c.role) << c.x << "," << c.y;
    }
    request.X = 93.5; // 6.5 scene pixels out: beyond the tolerance
    request.Y = 94;
    EXPECT_FALSE(HitTest(request, boxes).Hit);

    // 5 target pixels outside the corner at scale 1: a handle with the flag, nothing without.
    SceneEditHitTestRequest corner = At(95, 95);
    corner.TargetItemId = L"a";
    corner.Flags = TargetHandlesFirst;
    EXPECT_EQ(HitTest(corner, boxes).Role, Role::ResizeTopLeft);
    corner.Flags = 0;
    EXPECT_FALSE(HitTest(corner, boxes).Hit);

    // A locked target has no handles, but its body is still hit unless locked items are skipped.
    std::vector<SceneEditItemBox> locked = boxes;
    locked[0].Locked = true;
    corner.Flags = TargetHandlesFirst;
    EXPECT_FALSE(HitTest(corner, locked).Hit);
    corner.X = 150;
    corner.Y = 150;
    EXPECT_EQ(HitTest(corner, locked).Role, Role::Move);
    corner.Flags = TargetHandlesFirst | SkipLockedItems;
    EXPECT_FALSE(HitTest(corner, locked).Hit);
}

TEST(SceneEditHitTest, RotatedBoxesAreHitInTheirOwnFrame)
{
    SceneEditItemBox box = Box(L"a", 0, 0);
    box.ScaleX = 200.0;
    box.ScaleY = 20.0;
    // Turning about the centre makes the bar cover x 90 to 110 and y -90 to 110. Unrotated it
    // would cover y 0 to 20, so both expectations would be reversed.
    box.Rotation = 90.0; // a bar standing upright around (100, 10)
    EXPECT_TRUE(HitTest(At(100, 80), {box}).Hit);
    EXPECT_FALSE(HitTest(At(180, 10), {box}).Hit);
}

TEST(SceneEditHitTest, TopmostAndBelowTheTarget)
{
    // The point (75, 75) lies in both boxes. The higher display order wins, not the later place in
    // the list.
    const std::vector<SceneEditItemBox> boxes{Box(L"two", 0, 0, 2), Box(L"one", 50, 50, 1)};
    SceneEditHitTestRequest request = At(75, 75);
    EXPECT_EQ(HitTest(request, boxes).ItemId, L"two");
    request.Flags = SelectBelowTarget;
    request.TargetItemId = L"two";
    EXPECT_EQ(HitTest(request, boxes).ItemId, L"one");
    // Nothing lies below the lowest box, and the search does not wrap round to the top.
    request.TargetItemId = L"one";
    EXPECT_FALSE(HitTest(request, boxes).Hit);
    request.TargetItemId.clear();
    EXPECT_EQ(HitTest(request, boxes).ItemId, L"two");

    // Without unselected items only the target and the selection are hit.
    SceneEditHitTestRequest selected = At(75, 75);
    selected.AllowUnselectedItems = false;
    EXPECT_FALSE(HitTest(selected, boxes).Hit);
    // The selected box is reached even though an unselected one covers it at this point.
    selected.SelectedItemIds = {L"one"};
    EXPECT_EQ(HitTest(selected, boxes).ItemId, L"one");
    selected.SelectedItemIds.clear();
    selected.TargetItemId = L"two";
    EXPECT_EQ(HitTest(selected, boxes).ItemId, L"two");
    EXPECT_FALSE(HitTest(selected, boxes).AllowUnselectedItems);
}

TEST(SceneEditHitTest, SnapsToTheNearestTarget)
{
    SceneEditHitTestRequest request = At(50, 550);
    request.SnapEnabled = true;
    request.SnapScreenEdges = true;
    request.SnapSensitivity = 5.0;
    // The delta is what must be added to the box position: the left edge at 3 needs -3 to reach 0.
    // Vertically the box spans 500 to 600, far from both canvas edges, so that axis stays
    // unsnapped.
    SceneEditHitTestResult result = HitTest(request, {Box(L"a", 3, 500)});
    EXPECT_TRUE(result.SnappedX);
    EXPECT_EQ(result.SnapDeltaX, -3.0);
    EXPECT_FALSE(result.SnappedY);
    EXPECT_EQ(result.SnapDeltaY, 0.0);
    request.X = 57;
    // 7 from the edge exceeds the sensitivity of 5, so the box is hit but does not snap.
    result = HitTest(request, {Box(L"a", 7, 500)});
    EXPECT_TRUE(result.Hit);
    EXPECT_FALSE(result.SnappedX);
    EXPECT_EQ(result.SnapDeltaX, 0.0);
    request.X = 1900; // the end: 1920 - 1918 = 2
    result = HitTest(request, {Box(L"a", 1818, 500)});
    EXPECT_EQ(result.SnapDeltaX, 2.0);

    // The middle 2 from the canvas middle beats another item's end 4 away.
    request.SnapCenterLines = true;
    request.SnapOtherSources = true;
    request.X = 920;
    request.Y = 50;
    // The point misses the other box, which still serves as a snap target. Both distances, 2 and
    // 4, are within the sensitivity of 5, so the choice depends on the nearer one and not on the
    // limit.
    const std::vector<SceneEditItemBox> boxes{Box(L"a", 908, 0, 1), Box(L"other", 804, 600, 0)};
    result = HitTest(request, boxes);
    EXPECT_EQ(result.ItemId, L"a");
    EXPECT_EQ(result.SnapDeltaX, 2.0); // the canvas middle 960 - the box middle 958
    request.SnapCenterLines = false;
    result = HitTest(request, boxes);
    EXPECT_EQ(result.SnapDeltaX, -4.0); // other's end at 904: 904 - 908
    request.SnapOtherSources = false;
    EXPECT_FALSE(HitTest(request, boxes).SnappedX);
    request.SnapOtherSources = true;
    request.SnapEnabled = false;
    EXPECT_FALSE(HitTest(request, boxes).SnappedX);
    request.SnapEnabled = true;
    // A sensitivity of zero turns snapping off here; it does not mean an unlimited reach.
    request.SnapSensitivity = 0.0;
    EXPECT_FALSE(HitTest(request, boxes).SnappedX);
}

} // namespace
