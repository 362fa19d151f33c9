// Pose arithmetic of virtual sets: zoom steps and base poses composed and undone, and
// the exact equality the rest of the model relies on.

#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

// The tilt and crop overrides stay unset, which matters because equality distinguishes an unset
// member from one that holds a neutral value.
Pose MakePose(double x, double y, double zoomX, double zoomY, double rotation)
{
    Pose pose;
    pose.X = x;
    pose.Y = y;
    pose.ZoomX = zoomX;
    pose.ZoomY = zoomY;
    pose.Rotation = rotation;
    return pose;
}

// Offsets, zooms and rotation are calculated and may differ by rounding. Tilt and crop are only
// carried along, so they must match exactly.
void ExpectNear(const Pose& actual, const Pose& expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-12);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-12);
    EXPECT_NEAR(actual.ZoomX, expected.ZoomX, 1e-12);
    EXPECT_NEAR(actual.ZoomY, expected.ZoomY, 1e-12);
    EXPECT_NEAR(actual.Rotation, expected.Rotation, 1e-12);
    EXPECT_EQ(actual.RotationX, expected.RotationX);
    EXPECT_EQ(actual.RotationY, expected.RotationY);
    EXPECT_EQ(actual.Crop, expected.Crop);
}

TEST(VirtualSetPoses, RemovingAZoomUndoesApplyingItForRotatedNonUniformZooms)
{
    Pose layer = MakePose(0.3, -0.45, 0.5, 0.25, 12.0);
    layer.RotationX = 5.0;
    layer.Crop = CropRect{0.1, 0.0, 0.9, 1.0};
    // The first two zooms scale differently on each axis and are rotated, so undoing the steps in
    // the wrong order would not lead back to the layer. The third is the identity.
    for (const Pose& zoom : {MakePose(0.2, -0.1, 2.0, 0.5, 30.0), MakePose(-0.7, 0.4, 0.3, 3.0, -135.0),
                             MakePose(0.0, 0.0, 1.0, 1.0, 0.0)})
    {
        const Pose applied = ApplyZoom(layer, zoom);
        ExpectNear(RemoveZoom(applied, zoom), layer);
        // The tilt and crop overrides travel unchanged.
        EXPECT_EQ(applied.RotationX, layer.RotationX);
        EXPECT_EQ(applied.Crop, layer.Crop);
    }
}

TEST(VirtualSetPoses, ApplyingAZoomScalesThenTurnsThenMoves)
{
    // (1, 0) scaled by 2 across and turned by 90 degrees lands at (0, 2), then moves.
    const Pose applied = ApplyZoom(MakePose(1.0, 0.0, 0.5, 0.5, 10.0), MakePose(0.1, 0.2, 2.0, 4.0, 90.0));
    // The move is added last: 0 + 0.1 and 2 + 0.2. Zooms multiply per axis, 0.5 * 2 = 1 and 0.5 *
    // 4 = 2, and rotations add up to 10 + 90 = 100.
    EXPECT_NEAR(applied.X, 0.1, 1e-12);
    EXPECT_NEAR(applied.Y, 2.2, 1e-12);
    EXPECT_DOUBLE_EQ(applied.ZoomX, 1.0);
    EXPECT_DOUBLE_EQ(applied.ZoomY, 2.0);
    EXPECT_DOUBLE_EQ(applied.Rotation, 100.0);
}

TEST(VirtualSetPoses, TheIdentityZoomLeavesAPoseUnchanged)
{
    const Pose pose = MakePose(0.25, -0.5, 0.75, 0.125, 33.0);
    // Exact equality holds here, so the identity must not bring in any rounding.
    EXPECT_EQ(ApplyZoom(pose, Pose{}), pose);
    EXPECT_EQ(RemoveZoom(pose, Pose{}), pose);
}

TEST(VirtualSetPoses, TheDraftCameraAppliesTheZoomStepThenTheBasePose)
{
    Set set;
    set.Zooms = {{L"Full", Pose{}},
                 {L"Wide", MakePose(0.5, 0.0, 0.5, 0.5, 0.0)},
                 {L"Middle", MakePose(0.0, 0.25, 0.25, 0.5, 45.0)}};
    Draft draft;
    draft.ZoomIndex = 2;
    // This copies the chosen step into the draft. It has to run before a layer or camera pose is
    // resolved, because those calls receive only the draft and not the set.
    ResolveDraftZoom(set, draft);
    EXPECT_EQ(draft.Zoom, set.Zooms[2].Pose);

    const Pose layer = MakePose(0.4, 0.2, 0.5, 0.5, 5.0);
    draft.BasePose = MakePose(0.1, -0.1, 2.0, 0.5, -20.0);
    // The two steps differ from one combined camera when the base is not uniform and the
    // step is rotated: the rule is step first, then base.
    const Pose resolved = ResolveLayerPose(layer, draft);
    ExpectNear(resolved, ApplyZoom(ApplyZoom(layer, draft.Zoom), *draft.BasePose));
    // Recovering takes the camera away in reverse, first the base pose and then the step.
    ExpectNear(RecoverLayerPose(resolved, draft), layer);
    ExpectNear(DraftCameraPose(draft), ApplyZoom(draft.Zoom, *draft.BasePose));
}

TEST(VirtualSetPoses, BaseZoomSetsUseTheBasePoseAloneOrElseTheZoomStep)
{
    Set set;
    set.BaseZoom = true;
    set.Zooms = {{L"Desk", MakePose(0.3, 0.3, 0.5, 0.5, 0.0)}};
    Draft draft;
    draft.ZoomIndex = 0;
    ResolveDraftZoom(set, draft);
    // The flag comes from the set and reaches the draft through ResolveDraftZoom.
    ASSERT_TRUE(draft.BaseZoom);
    const Pose layer = MakePose(0.5, 0.5, 1.0, 1.0, 0.0);

    // No base pose is set yet, so the step is used: the layer offset 0.5 becomes 0.5 * 0.5 + 0.3 =
    // 0.55.
    ExpectNear(ResolveLayerPose(layer, draft), ApplyZoom(layer, set.Zooms[0].Pose));
    EXPECT_EQ(DraftCameraPose(draft), set.Zooms[0].Pose);

    const Pose base = MakePose(-0.2, 0.1, 3.0, 3.0, 15.0);
    // In such a set a base pose replaces the step instead of being applied after it, although
    // ZoomIndex still selects "Desk".
    draft.BasePose = base;
    ExpectNear(ResolveLayerPose(layer, draft), ApplyZoom(layer, base));
    ExpectNear(RecoverLayerPose(ApplyZoom(layer, base), draft), layer);
    EXPECT_EQ(DraftCameraPose(draft), base);
}

TEST(VirtualSetPoses, WithoutZoomStepOrBasePoseALayerPoseStaysAsItIs)
{
    const Draft draft;
    Pose layer = MakePose(0.7, -0.3, 0.2, 0.4, 90.0);
    layer.RotationY = -12.0;
    EXPECT_EQ(ResolveLayerPose(layer, draft), layer);
    EXPECT_EQ(RecoverLayerPose(layer, draft), layer);
}

TEST(VirtualSetPoses, EqualityIsExactAndCountsPresenceOfOptionalMembers)
{
    const Pose plain;
    Pose tilted;
    // A tilt of 0 that is present differs from no tilt at all: it overrides the tilt of a layer,
    // while an unset one lets it through.
    tilted.RotationX = 0.0;
    EXPECT_NE(plain, tilted);
    Pose tilted2;
    tilted2.RotationX = 0.0;
    EXPECT_EQ(tilted, tilted2);

    Pose cropped;
    cropped.Crop = CropRect{0.0, 0.0, 1.0, 1.0};
    EXPECT_NE(plain, cropped);

    // The difference is far below the tolerance of ExpectNear but still counts for equality.
    EXPECT_NE(plain, MakePose(1e-15, 0.0, 1.0, 1.0, 0.0));
    // NaN is unequal to itself, so a pose that contains one never equals even its own copy.
    const Pose nan = MakePose(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0, 1.0, 0.0);
    EXPECT_NE(nan, nan);
}

TEST(VirtualSetPoses, OnlyBuiltInVirtualSetsListTheirLayersFrontToBack)
{
    struct Case
    {
        Kind kind;
        std::wstring id;
        bool backToFront;
    };
    // Front to back needs both the virtual set kind and the whole prefix "builtin-virtual-set-".
    // The bare prefix is enough, a shortened one is not, and the same id under the multilayer kind
    // stays back to front.
    const Case cases[] = {
        {Kind::VirtualSet, L"builtin-virtual-set-studio", false},
        {Kind::VirtualSet, L"builtin-virtual-set-", false},
        {Kind::Multilayer, L"builtin-virtual-set-studio", true},
        {Kind::VirtualSet, L"0123456789abcdef0123456789abcdef", true},
        {Kind::VirtualSet, L"builtin-virtual-se", true},
        {Kind::VirtualSet, L"builtin-multilayer-grid", true},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(LayerStackBackToFront(entry.kind, entry.id), entry.backToFront)
            << std::string(entry.id.begin(), entry.id.end());
    }
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
