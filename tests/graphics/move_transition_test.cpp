/*
 * Checks the arithmetic of move transitions, from the easing curve up to finished geometry. A time
 * from 0 to 1 goes through EaseIn, EaseMoveProgress builds its modes on that curve, and the item
 * functions turn progress into position, size and opacity, either between two matched items or
 * between one item and a state away from its place. The expected values are worked out by hand for
 * simple boxes. The cases for unmatched items use easing 0, which leaves time linear, so they do
 * not depend on the curves.
 */
#include "runtime/graphics/composition/MoveItemInterpolation.h"
#include "runtime/graphics/composition/MoveTransitionEasing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;
using MoveTransitionEasing::EaseIn;

TEST(MoveTransitionEasing, EveryCurveRunsFromZeroToOne)
{
    for (std::uint32_t function = 0; function <= 11; ++function)
    {
        EXPECT_NEAR(EaseIn(0.0, function), 0.0, 1e-12) << function;
        EXPECT_NEAR(EaseIn(1.0, function), 1.0, 1e-12) << function;
        // Times outside 0 to 1 count as the nearest end, so a late or early clock cannot push an
        // item past its curve.
        EXPECT_EQ(EaseIn(-0.5, function), EaseIn(0.0, function)) << function;
        EXPECT_EQ(EaseIn(7.0, function), EaseIn(1.0, function)) << function;
    }
    // The exponential curve needs a special case at its start: 2^(10(t - 1)) alone would give
    // 2^-10, about 0.001, and the item would jump on the first frame.
    EXPECT_EQ(EaseIn(0.0, 6), 0.0);
}

TEST(MoveTransitionEasing, CurvesAtTheMiddle)
{
    struct Case
    {
        std::uint32_t function;
        double t;
        double expected;
    };
    const double pi = 3.141592653589793;
    // At t = 0.5 functions 0 to 3 are plain powers, 0.5 to the 2nd, 3rd, 4th and 5th. Function 8
    // is piecewise, so its second row at 0.9 reaches another segment and expects 1 - 0.075625 =
    // 0.924375. Number 255 has no curve of its own and gets the cubic value of function 1.
    for (const Case& c : {
             Case{0, 0.5, 0.25},
             Case{1, 0.5, 0.125},
             Case{2, 0.5, 0.0625},
             Case{3, 0.5, 0.03125},
             Case{4, 0.5, 1.0 - std::sqrt(0.5)},
             Case{5, 0.5, 1.0 - std::sqrt(0.75)},
             Case{6, 0.5, std::pow(2.0, -5.0)},
             Case{7, 0.5, std::sin(20.420352248333657 * 0.5) * std::pow(2.0, -5.0)},
             Case{8, 0.5, 1.0 - (9.075 * 0.25 - 9.9 * 0.5 + 3.4)},
             Case{8, 0.9, 1.0 - 121.0 * 0.01 / 16.0},
             Case{9, 0.5, 0.125 - 0.5 * std::sin(pi * 0.5)},
             Case{10, 0.5, 0.125},
             Case{255, 0.5, 0.125},
         })
    {
        EXPECT_NEAR(EaseIn(c.t, c.function), c.expected, 1e-12) << c.function << " " << c.t;
    }
    // 0.1 cubed is 0.001, less 0.1 * sin(0.1 * pi), about 0.031, which leaves roughly -0.03.
    EXPECT_LT(EaseIn(0.1, 9), 0.0); // back dips below 0 and is not clamped
    EXPECT_EQ(EaseIn(0.0, 5), 0.0);
}

TEST(MoveTransitionEasing, ModesBuildOutAndInOutFromIn)
{
    EXPECT_EQ(EaseMoveProgress(0.3, 0, 0), 0.3);
    EXPECT_EQ(EaseMoveProgress(0.3, 7, 0), 0.3);
    EXPECT_NEAR(EaseMoveProgress(0.5, 1, 0), 0.25, 1e-12);
    EXPECT_NEAR(EaseMoveProgress(0.5, 2, 0), 0.75, 1e-12);
    EXPECT_NEAR(EaseMoveProgress(0.25, 3, 0), 0.125, 1e-12);
    EXPECT_NEAR(EaseMoveProgress(0.75, 3, 0), 0.875, 1e-12);
}

// The scales are set straight to the wanted size, so a scale of 100 reads as a width of 100 in
// these cases.
SceneRenderItem Box(double x, double y, double width, double height)
{
    SceneRenderItem item;
    item.x = x;
    item.y = y;
    item.horizontalScale = width;
    item.verticalScale = height;
    return item;
}

TEST(MoveItemInterpolation, ScaleTypesAtTheMiddle)
{
    const SceneRenderItem from = Box(0, 0, 100, 100);
    const SceneRenderItem to = Box(0, 0, 50, 100);
    struct Case
    {
        std::uint32_t scaleType;
        double width, height;
    };
    // Type 2 interpolates each axis alone (75 and 100), type 1 gives both axes the mean of those
    // two, 87.5, and type 0 stays at the outgoing 100. The unknown type 9 behaves as type 1.
    for (const Case& c : {Case{0, 100, 100}, Case{1, 87.5, 87.5}, Case{2, 75, 100}, Case{9, 87.5, 87.5}})
    {
        const SceneRenderItem item = InterpolateMoveItem(from, to, from, 0.5, 0.0, c.scaleType);
        EXPECT_DOUBLE_EQ(item.horizontalScale, c.width) << c.scaleType;
        EXPECT_DOUBLE_EQ(item.verticalScale, c.height) << c.scaleType;
    }
    // A growing item keeps its outgoing size under "maxOnly".
    const SceneRenderItem grown = InterpolateMoveItem(from, Box(0, 0, 200, 100), from, 0.7, 0.0, 0);
    // Plain interpolation would give 170 at progress 0.7.
    EXPECT_EQ(grown.horizontalScale, 100.0);
    // A mirrored axis keeps its sign while the signed interpolation is negative.
    const SceneRenderItem mirrored = InterpolateMoveItem(Box(0, 0, -100, 100), Box(0, 0, 60, 100), from, 0.25, 0.0, 2);
    // Size and sign are worked out apart. The size goes from 100 to 60, which is 90 at a quarter;
    // the signed value is -100 + 0.25 * 160 = -60, still negative, so the result is -90 and not
    // -60.
    EXPECT_DOUBLE_EQ(mirrored.horizontalScale, -90.0);
}

TEST(MoveItemInterpolation, PathEndsAndCurveAndSwitchedSettings)
{
    SceneRenderItem from = Box(0, 0, 10, 10);
    SceneRenderItem to = Box(100, 0, 10, 10);
    from.alignment = 5;
    to.alignment = 10;
    to.boundsType = 2;
    to.rotationDegrees = 90;
    to.cropLeft = 8;
    // The curve may bend the path but must not move its ends, whatever its strength or sign.
    for (double curve : {0.0, 0.5, -3.0})
    {
        EXPECT_EQ(InterpolateMoveItem(from, to, from, 0.0, curve, 2).x, 0.0);
        EXPECT_EQ(InterpolateMoveItem(from, to, from, 1.0, curve, 2).x, 100.0);
    }
    // A curve this small counts as straight: y is exactly 0, where the bend checked below would
    // scale to 0.0045.
    EXPECT_EQ(InterpolateMoveItem(from, to, from, 0.5, 0.00009, 2).y, 0.0);
    const SceneRenderItem bent = InterpolateMoveItem(from, to, from, 0.5, 0.5, 2);
    EXPECT_DOUBLE_EQ(bent.x, 50.0);
    // The path is 100 long and the curve 0.5, and the bend at the middle is half their product:
    // 0.5 * 100 / 2 = 25.
    EXPECT_DOUBLE_EQ(bent.y, 25.0);
    // Settings that have no value in between switch over at progress 0.5, while rotation and crop
    // are interpolated. The check at 0.49 below still sees the outgoing alignment.
    EXPECT_EQ(bent.alignment, 10);
    EXPECT_EQ(bent.boundsType, 2);
    EXPECT_EQ(bent.rotationDegrees, 45.0);
    EXPECT_EQ(bent.cropLeft, 4.0);
    EXPECT_EQ(InterpolateMoveItem(from, to, from, 0.49, 0.0, 2).alignment, 5);
    // A NaN progress counts as the start, so it never reaches the item's position.
    EXPECT_EQ(InterpolateMoveItem(from, to, from, std::numeric_limits<double>::quiet_NaN(), 0.0, 2).x, 0.0);
}

TEST(UnmatchedMoveItems, ArrivingFromTheLeftEdgeWithSlide)
{
    SceneRenderScene scene;
    scene.width = 1920;
    scene.height = 1080;
    const SceneRenderItem item = Box(800, 400, 200, 100);
    GraphicsMoveTransitionSettings settings;
    settings.appearingPosition = 11;
    settings.appearingZoomPercent = 100.0;
    settings.appearingTransitionType = 4;
    settings.appearingEasing = 0;
    MoveTransitionRenderEntry start = ResolveUnmatchedMoveTransitionItem(item, scene, settings, true, 0.0);
    EXPECT_EQ(start.Scene, &scene);
    // Position 11 puts the item just outside the left edge, at minus its own width of 200, and
    // keeps its y. A slide does not fade, so the opacity is 1 from the start.
    EXPECT_DOUBLE_EQ(start.Item.x, -200.0);
    EXPECT_DOUBLE_EQ(start.Item.y, 400.0);
    EXPECT_DOUBLE_EQ(start.Item.verticalScale, 100.0);
    EXPECT_EQ(start.OpacityScale, 1.0);
    const MoveTransitionRenderEntry end = ResolveUnmatchedMoveTransitionItem(item, scene, settings, true, 1.0);
    EXPECT_DOUBLE_EQ(end.Item.x, 800.0);
    EXPECT_DOUBLE_EQ(end.Item.horizontalScale, 200.0);
}

TEST(UnmatchedMoveItems, DelayCutFadeAndAwayFromCentre)
{
    SceneRenderScene scene;
    scene.width = 1000;
    scene.height = 1000;
    const SceneRenderItem item = Box(450, 450, 100, 100); // centred on the canvas
    GraphicsMoveTransitionSettings settings;
    settings.appearingEasing = 0;

    settings.appearingDelayPercent = 100.0; // counts as 99 %
    settings.appearingTransitionType = 2;
    EXPECT_EQ(ResolveUnmatchedMoveTransitionItem(item, scene, settings, true, 0.99).OpacityScale, 0.0);
    // The remaining 1 % is stretched to the full range: (0.995 - 0.99) / 0.01 = 0.5. Dividing by
    // 0.01 magnifies rounding, hence the wider tolerance.
    EXPECT_NEAR(ResolveUnmatchedMoveTransitionItem(item, scene, settings, true, 0.995).OpacityScale, 0.5, 1e-6);

    settings.appearingDelayPercent = 0.0;
    settings.appearingTransitionType = 1;
    // A cut ignores gradual progress and flips at the switch point, with 0.3 itself already on the
    // new side. Hiding is the exact reverse of showing.
    settings.switchPointPercent = 30.0;
    EXPECT_EQ(ResolveUnmatchedMoveTransitionItem(item, scene, settings, true, 0.29).OpacityScale, 0.0);
    const MoveTransitionRenderEntry shown = ResolveUnmatchedMoveTransitionItem(item, scene, settings, true, 0.3);
    EXPECT_EQ(shown.OpacityScale, 1.0);
    EXPECT_EQ(shown.Item.x, 450.0);
    settings.disappearingTransitionType = 1;
    settings.disappearingEasing = 0;
    EXPECT_EQ(ResolveUnmatchedMoveTransitionItem(item, scene, settings, false, 0.29).OpacityScale, 1.0);
    EXPECT_EQ(ResolveUnmatchedMoveTransitionItem(item, scene, settings, false, 0.3).OpacityScale, 0.0);

    settings.disappearingTransitionType = 2;
    EXPECT_NEAR(ResolveUnmatchedMoveTransitionItem(item, scene, settings, false, 0.25).OpacityScale, 0.75, 1e-12);

    settings.appearingTransitionType = 3;
    settings.appearingPosition = 2;
    // The item's centre is the canvas centre, so there is no direction to push it in; it must
    // still leave, towards the top left.
    const MoveTransitionRenderEntry away = ResolveUnmatchedMoveTransitionItem(item, scene, settings, true, 0.0);
    EXPECT_LT(away.Item.x, 0.0);
    EXPECT_LT(away.Item.y, 0.0);
    EXPECT_EQ(away.Item.horizontalScale, 0.0); // zoom 0 shrinks the edge state to nothing

    // Position 15 takes the custom coordinates as they are, and a zoom of 50 halves the width of
    // 100.
    settings.appearingPosition = 15;
    settings.appearingCustomX = -300;
    settings.appearingCustomY = 20;
    settings.appearingZoomPercent = 50;
    const MoveTransitionRenderEntry custom = ResolveUnmatchedMoveTransitionItem(item, scene, settings, true, 0.0);
    EXPECT_EQ(custom.Item.x, -300.0);
    EXPECT_EQ(custom.Item.y, 20.0);
    EXPECT_EQ(custom.Item.horizontalScale, 50.0);
}

TEST(UnmatchedMoveItems, VisibilityGeometryOfAMoveShow)
{
    GraphicsMoveTransitionSettings settings;
    settings.appearingEasing = 0;
    settings.appearingTransitionType = 2;
    settings.appearingPosition = 0;
    // The geometry is passed by reference and changed in place. The fade multiplies the opacity
    // already there, 0.8 * 0.5 = 0.4, instead of replacing it.
    double x = 10, y = 20, width = 30, height = 40, opacity = 0.8;
    ApplyMoveVisibilityGeometry(settings, true, 0.5, 1920, 1080, x, y, width, height, opacity);
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(width, 30.0);
    EXPECT_NEAR(opacity, 0.4, 1e-12);
}

} // namespace
