/*
 * Checks how a clock reading becomes a motion progress from 0 to 1, how that progress becomes a
 * texture transform, and how the 3D effect builds its own projective matrix. Both kinds of matrix
 * run backwards, from normalized output coordinates to source coordinates, so a picture enlarged
 * by s has 1 / s on its diagonal. The motion tests pair a filter node with a frame of clock values
 * and compare the result with a pose worked out by hand. An empty transform stands for the
 * identity as well as for a motion that has no progress, so tests of neutral poses expect no
 * value.
 */
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/Effect3dProjectiveTransform.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

constexpr double kPi = std::numbers::pi;

// Builds a valid frame driven by the item clock. The content and appearance flags keep their
// defaults, so a test that wants one of those clocks has to set both its flag and its seconds
// afterwards.
DynamicMotionFrame ItemClock(double elapsed, bool settled = false, double settledSeconds = 0.0)
{
    DynamicMotionFrame frame;
    frame.Valid = true;
    frame.ElapsedSeconds = elapsed;
    frame.Settled = settled;
    frame.SettledSeconds = settledSeconds;
    return frame;
}

// A parameter left out of the list takes the filter's default. The tests below show some of them:
// a zoom in about the centre, 3 seconds long, played once at an intensity of 35.
SceneRenderFilterNode Motion(std::initializer_list<SceneRenderFilterParameter> parameters)
{
    return FilterNode(std::wstring(kDynamicMotionFilterKind), parameters);
}

TEST(DynamicMotionFilter, ProgressByPlaybackDurationAndEasing)
{
    // Linear easing makes the result equal to the raw progress, so these cases test duration and
    // playback alone. The result is dereferenced unchecked below, so the cases passed in must be
    // ones that yield a progress.
    const auto linear = [](std::initializer_list<SceneRenderFilterParameter> extra, double t) {
        SceneRenderFilterNode node = Motion(extra);
        node.parameters.push_back(Text(L"easing", L"linear"));
        return DynamicMotionProgress(node, ItemClock(t));
    };
    EXPECT_DOUBLE_EQ(*linear({}, 1.5), 0.5);                                      // 3 s by default
    // 50 ms is raised to 100 ms, hence 0.05 / 0.1 = 0.5. In the next case 90 s is lowered to 60 s,
    // hence 30 / 60 = 0.5.
    EXPECT_DOUBLE_EQ(*linear({Real(L"duration_ms", 50.0)}, 0.05), 0.5);           // 100 ms at least
    EXPECT_DOUBLE_EQ(*linear({Real(L"duration_ms", 90000.0)}, 30.0), 0.5);        // 60 s at most
    EXPECT_EQ(*linear({}, 10.0), 1.0);                                             // once holds the end
    // A time before the start is held at the first pose.
    EXPECT_EQ(*linear({}, -1.0), 0.0);
    // The loop keeps the fraction of the run: 2.25 runs give 0.25.
    EXPECT_DOUBLE_EQ(*linear({Text(L"playback", L"loop")}, 2.25 * 3.0), 0.25);
    // Ping-pong plays odd runs backwards. At 1.5 runs both directions give 0.5, so the case of
    // 1.25 runs is the one that proves the reversal: 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(*linear({Text(L"playback", L"ping_pong")}, 1.5 * 3.0), 0.5);
    EXPECT_DOUBLE_EQ(*linear({Text(L"playback", L"ping_pong")}, 0.5 * 3.0), 0.5);
    EXPECT_DOUBLE_EQ(*linear({Text(L"playback", L"ping_pong")}, 1.25 * 3.0), 0.75);

    // At 0.75 s of 3 s the raw progress p is 0.25. Ease in is p * p = 0.0625, ease out is 1 - 0.75
    // * 0.75 = 0.4375, and smooth is p * p * (3 - 2p) = 0.15625.
    const auto eased = [](const wchar_t* easing) {
        return *DynamicMotionProgress(Motion({Text(L"easing", easing)}), ItemClock(0.75));
    };
    EXPECT_DOUBLE_EQ(eased(L"ease_in"), 0.0625);
    EXPECT_DOUBLE_EQ(eased(L"ease_out"), 0.4375);
    EXPECT_DOUBLE_EQ(eased(L"smooth"), (3.0 - 0.5) * 0.0625);
}

TEST(DynamicMotionFilter, ProgressNeedsAValidFrameAnEnabledNodeAndSettledTimingWhenAsked)
{
    // A default frame is not valid, which leaves the progress empty rather than 0. The difference
    // matters because 0 would show the start pose.
    EXPECT_FALSE(DynamicMotionProgress(Motion({}), DynamicMotionFrame{}));
    SceneRenderFilterNode disabled = Motion({});
    disabled.enabled = false;
    EXPECT_FALSE(DynamicMotionProgress(disabled, ItemClock(1.0)));
    EXPECT_FALSE(DynamicMotionProgress(FilterNode(L"orvex_opacity"), ItemClock(1.0)));
    // A clock that is not a number must give no progress, otherwise it would spread into the
    // matrix.
    EXPECT_FALSE(DynamicMotionProgress(Motion({}), ItemClock(std::nan(""))));

    const SceneRenderFilterNode after =
        Motion({Text(L"execution_timing", L"after_transition"), Text(L"easing", L"linear")});
    // With after_transition the motion waits until the item has settled and then counts from that
    // moment. The item clock reads 2 s in the three cases, yet the progress is empty, then 0, then
    // 1.5 / 3 = 0.5.
    EXPECT_FALSE(DynamicMotionProgress(after, ItemClock(2.0, false)));
    EXPECT_EQ(*DynamicMotionProgress(after, ItemClock(2.0, true, 0.0)), 0.0);
    EXPECT_DOUBLE_EQ(*DynamicMotionProgress(after, ItemClock(2.0, true, 1.5)), 0.5);

    // A named clock that is absent falls back to the item clock.
    const SceneRenderFilterNode content = Motion({Text(L"restart_trigger", L"content"), Text(L"easing", L"linear")});
    DynamicMotionFrame frame = ItemClock(1.5);
    frame.ContentElapsedSeconds = 0.3;
    EXPECT_DOUBLE_EQ(*DynamicMotionProgress(content, frame), 0.5);
    // Setting the flag switches from the item clock, 1.5 / 3 = 0.5, to the content clock, 0.3 / 3
    // = 0.1.
    frame.HasContent = true;
    EXPECT_DOUBLE_EQ(*DynamicMotionProgress(content, frame), 0.1);
    const SceneRenderFilterNode appearance =
        Motion({Text(L"restart_trigger", L"appearance"), Text(L"easing", L"linear")});
    frame.HasAppearance = true;
    frame.AppearanceElapsedSeconds = 0.6;
    EXPECT_DOUBLE_EQ(*DynamicMotionProgress(appearance, frame), 0.2);
}

TEST(DynamicMotionFilter, TransformOfAZoomAboutTheAnchor)
{
    // Start of the default zoom in: scale 1 / 1.35 about the centre of a 1920 x 1080 frame.
    const auto m = ResolveDynamicMotionTransform(Motion({}), ItemClock(0.0), 1920.0, 1080.0);
    ASSERT_TRUE(m);
    const double s = 1.0 / 1.35;
    EXPECT_DOUBLE_EQ((*m)[0], 1.0 / s);
    EXPECT_NEAR((*m)[1], 0.0, 1e-15);
    // For a fixed anchor a the translation is a - a / s. Here it is 0.5 - 0.5 * 1.35 = -0.175, so
    // the edges of the output sample outside the source and the picture looks smaller.
    EXPECT_DOUBLE_EQ((*m)[2], 0.5 - 0.5 / s);
    EXPECT_DOUBLE_EQ((*m)[4], 1.0 / s);
    EXPECT_DOUBLE_EQ((*m)[5], 0.5 - 0.5 / s);
    // The frame's centre samples the source's centre.
    EXPECT_DOUBLE_EQ((*m)[0] * 0.5 + (*m)[1] * 0.5 + (*m)[2], 0.5);

    const auto corner =
        ResolveDynamicMotionTransform(Motion({Text(L"anchor", L"bottom_left")}), ItemClock(0.0), 100.0, 100.0);
    ASSERT_TRUE(corner);
    EXPECT_DOUBLE_EQ((*corner)[2], 0.0);            // the left edge stays
    EXPECT_DOUBLE_EQ((*corner)[5], 1.0 - 1.0 / s); // the bottom edge stays
    // An unknown anchor name falls back to the centre.
    const auto odd = ResolveDynamicMotionTransform(Motion({Text(L"anchor", L"xx")}), ItemClock(0.0), 100.0, 100.0);
    EXPECT_DOUBLE_EQ((*odd)[2], 0.5 - 0.5 / s);

    // The end of a once motion, and an intensity of 0, are the identity: no transform.
    EXPECT_FALSE(ResolveDynamicMotionTransform(Motion({}), ItemClock(5.0), 1920.0, 1080.0));
    EXPECT_FALSE(ResolveDynamicMotionTransform(Motion({Real(L"intensity", 0.0)}), ItemClock(0.0), 1920.0, 1080.0));
}

TEST(DynamicMotionFilter, RotationKeepsTheAspectAndAFullTurnIsTheIdentity)
{
    // The rotation starts at a share of a full turn set by the intensity and runs to 0. An
    // intensity of 25 gives -0.25 * 360 = -90 degrees at the start.
    const SceneRenderFilterNode rotation =
        Motion({Text(L"effect_type", L"rotation"), Real(L"intensity", 25.0), Text(L"easing", L"linear")});
    const auto m = ResolveDynamicMotionTransform(rotation, ItemClock(0.0), 200.0, 100.0);
    ASSERT_TRUE(m);
    const double r = -kPi / 2.0;
    EXPECT_NEAR((*m)[0], std::cos(r), 1e-12);
    // Normalized coordinates are stretched on a frame of 200 x 100, so the sine terms carry the
    // ratio of the sides: 100 / 200 in the first row and 200 / 100 in the second. Without these
    // factors a turned picture would be sheared.
    EXPECT_NEAR((*m)[1], std::sin(r) / 2.0, 1e-12);
    EXPECT_NEAR((*m)[3], -2.0 * std::sin(r), 1e-12);

    // The start pose is two full turns. It has to be recognised as the identity although its angle
    // is not 0.
    const SceneRenderFilterNode turn = Motion({Text(L"start_mode", L"custom"), Real(L"start_rotation_degrees", 720.0),
                                               Text(L"end_mode", L"custom"), Real(L"end_rotation_degrees", 360.0)});
    EXPECT_FALSE(ResolveDynamicMotionTransform(turn, ItemClock(0.0), 100.0, 100.0));
}

TEST(DynamicMotionFilter, LoopMotionsAddOnlyInsideTheRun)
{
    // The swing follows sin(2 pi p) with a peak of 30 degrees at full intensity. It is therefore
    // zero at both ends of the run, and the peak is reached at p = 0.75 / 3 = 0.25.
    const SceneRenderFilterNode swing =
        Motion({Text(L"effect_type", L"swing"), Real(L"intensity", 100.0), Text(L"easing", L"linear")});
    EXPECT_FALSE(ResolveDynamicMotionTransform(swing, ItemClock(0.0), 100.0, 100.0));
    EXPECT_FALSE(ResolveDynamicMotionTransform(swing, ItemClock(3.0), 100.0, 100.0));
    const auto quarter = ResolveDynamicMotionTransform(swing, ItemClock(0.75), 100.0, 100.0);
    ASSERT_TRUE(quarter);
    EXPECT_NEAR((*quarter)[1], std::sin(kPi / 6.0), 1e-12);

    // Shake at p = 0.5: A = I, the offsets follow sin(7 pi) and sin(5 pi), both zero.
    const SceneRenderFilterNode shake =
        Motion({Text(L"effect_type", L"shake"), Real(L"intensity", 100.0), Text(L"easing", L"linear")});
    EXPECT_FALSE(ResolveDynamicMotionTransform(shake, ItemClock(1.5), 100.0, 100.0));
    const auto shaken = ResolveDynamicMotionTransform(shake, ItemClock(0.15), 100.0, 100.0); // p = 0.05
    ASSERT_TRUE(shaken);
    // The envelope sin(pi p) fades the shake in and out, while the two axes oscillate at different
    // rates. At p = 0.05 dx is about 0.0057 and dy about 0.0044.
    const double a = std::sin(kPi * 0.05);
    const double dx = 0.045 * a * std::sin(14.0 * kPi * 0.05);
    const double dy = 0.028 * a * std::sin(10.0 * kPi * 0.05);
    // The picture is enlarged by twice the larger offset, which adds exactly that offset on either
    // side, so the shift does not uncover an edge.
    const double s = 1.0 + 2.0 * std::max(std::abs(dx), std::abs(dy));
    EXPECT_NEAR((*shaken)[0], 1.0 / s, 1e-12);
    EXPECT_NEAR((*shaken)[2], 0.5 - (dx + 0.5) / s, 1e-12);

    const SceneRenderFilterNode pan = Motion({Text(L"effect_type", L"directional_pan"), Text(L"pan_direction", L"up"),
                                              Real(L"intensity", 100.0), Text(L"anchor", L"top_left")});
    const auto panned = ResolveDynamicMotionTransform(pan, ItemClock(0.0), 100.0, 100.0);
    ASSERT_TRUE(panned);
    // Pans keep the centre anchor; the start is moved against the direction (down here).
    const double ps = 1.56;
    EXPECT_NEAR((*panned)[2], 0.5 - 0.5 / ps, 1e-12);
    EXPECT_NEAR((*panned)[5], 0.5 - (0.28 + 0.5) / ps, 1e-12);
}

TEST(DynamicMotionFilter, OnlyEnabledNodesCount)
{
    SceneRenderSource source = SourceWithFilters({Motion({}), Motion({Real(L"intensity", 10.0)})});
    source.filters[0].enabled = false;
    EXPECT_TRUE(HasDynamicMotionFilter(&source));
    // The pointer must refer to the node inside the source's own list, and the disabled node
    // before it is skipped.
    EXPECT_EQ(FirstDynamicMotionNode(source), &source.filters[1]);
    source.filters[1].enabled = false;
    EXPECT_FALSE(HasDynamicMotionFilter(&source));
    EXPECT_FALSE(HasDynamicMotionFilter(nullptr));
}

struct Mapped
{
    double u;
    double v;
};

// Maps an output point through the matrix and divides by w, as a projective transform requires.
// The point must not lie where w is 0.
Mapped Apply(const Effect3dProjectiveTransform& t, double u, double v)
{
    const auto& m = t.Matrix;
    const double w = m[6] * u + m[7] * v + m[8];
    return {(m[0] * u + m[1] * v + m[2]) / w, (m[3] * u + m[4] * v + m[5]) / w};
}

TEST(Effect3dProjectiveTransform, NeutralParametersGiveTheIdentity)
{
    for (const std::uint32_t mode : {0u, 1u})
    {
        SourceFilterEffect effect;
        effect.Effect3dMode = mode;
        const Effect3dProjectiveTransform t = BuildEffect3dProjectiveTransform(effect, 1920, 1080);
        ASSERT_TRUE(t.Valid);
        const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (std::size_t i = 0; i < 9; ++i)
        {
            EXPECT_NEAR(t.Matrix[i], identity[i], 1e-12) << i;
        }
        // The two modes share the neutral matrix but differ in depth: mode 0 yields a constant 1,
        // mode 1 leaves the row at zero.
        EXPECT_EQ(t.DepthRow, (std::array<double, 3>{0.0, 0.0, mode == 0 ? 1.0 : 0.0}));
    }
}

TEST(Effect3dProjectiveTransform, PositionScaleFieldOfViewAndDepth)
{
    for (const std::uint32_t mode : {0u, 1u})
    {
        SourceFilterEffect moved;
        moved.Effect3dMode = mode;
        // The position is in pixels: 960 of 1920 moves the picture right by 0.5, so the output at
        // 0.7 samples 0.2.
        moved.Effect3dPositionX = 960.0;
        const Mapped p = Apply(BuildEffect3dProjectiveTransform(moved, 1920, 1080), 0.7, 0.3);
        EXPECT_NEAR(p.u, 0.2, 1e-12);
        EXPECT_NEAR(p.v, 0.3, 1e-12);
    }
    SourceFilterEffect scaled;
    scaled.Effect3dScaleX = 2.0;
    scaled.Effect3dScaleY = 2.0;
    const Mapped corner = Apply(BuildEffect3dProjectiveTransform(scaled, 640, 480), 0.0, 0.0);
    EXPECT_NEAR(corner.u, 0.25, 1e-12);
    EXPECT_NEAR(corner.v, 0.25, 1e-12);

    SourceFilterEffect narrow;
    narrow.Effect3dFieldOfView = kPi / 3.0;
    // Enlarged by 1 / tan(30 degrees): the output corner samples nearer the centre.
    const Mapped enlarged = Apply(BuildEffect3dProjectiveTransform(narrow, 100, 100), 0.0, 0.0);
    EXPECT_NEAR(enlarged.u, 0.5 - 0.5 * std::tan(kPi / 6.0), 1e-12);

    SourceFilterEffect tilted;
    tilted.Effect3dRotationX = kPi / 6.0;
    const Effect3dProjectiveTransform t = BuildEffect3dProjectiveTransform(tilted, 500, 500);
    ASSERT_TRUE(t.Valid);
    // The row evaluates to 1.5 - v: depth 1.5 at v = 0, 1 at the centre and 0.5 at v = 1. A tilt
    // about the x axis leaves it independent of u.
    EXPECT_NEAR(t.DepthRow[0], 0.0, 1e-12);
    EXPECT_NEAR(t.DepthRow[1], -1.0, 1e-12);
    EXPECT_NEAR(t.DepthRow[2], 1.5, 1e-12);

    SourceFilterEffect flat;
    // A zero scale on a frame without size cannot be inverted. The result is marked invalid but
    // still holds the identity matrix, so its entries stay finite.
    flat.Effect3dScaleX = 0.0;
    const Effect3dProjectiveTransform invalid = BuildEffect3dProjectiveTransform(flat, 0, 0);
    EXPECT_FALSE(invalid.Valid);
    EXPECT_EQ(invalid.Matrix, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

} // namespace

namespace
{

// One motion with the pose expected at a given time. The parameter list does not own its elements,
// which live as long as the array of cases initialised with them.
struct PoseCase
{
    std::initializer_list<SceneRenderFilterParameter> parameters;
    double elapsed;
    double scale;    // the pose's scale
    double offsetX;  // the pose's offsets, fractions of the frame
    double offsetY;
    double anchorX;
    double anchorY;
};

TEST(DynamicMotionFilter, StartPosesAndLoopsOfEveryMotionKind)
{
    // The default intensity of 35 percent, which applies because the cases set none.
    const double i = 0.35;
    // The start poses are read at 0 s; pulse and float are zero at the ends of a run, so they are
    // read at their peak, 1.5 s of 3 s. The custom cases test limits: an offset of 150 percent is
    // cut to 1.0, a scale of 1 percent is raised to 0.05 and one of 500 percent is lowered to 4.0.
    // That last case reads the end pose, held at 9 s.
    const PoseCase cases[] = {
        {{Text(L"effect_type", L"zoom_out")}, 0.0, 1.0 + 0.85 * i, 0, 0, 0.5, 0.5},
        {{Text(L"effect_type", L"ken_burns")}, 0.0, 1.0 / (1.0 + 0.9 * i), -0.12 * i, -0.12 * i, 0.5, 0.5},
        {{Text(L"effect_type", L"ken_burns"), Text(L"diagonal_direction", L"up_right"), Text(L"anchor", L"top_right")},
         0.0, 1.0 / (1.0 + 0.9 * i), -0.12 * i, 0.12 * i, 1.0, 0.0},
        {{Text(L"effect_type", L"diagonal_pan"), Text(L"diagonal_direction", L"up_left")}, 0.0, 1.0 + 0.56 * i,
         0.28 * i, 0.28 * i, 0.5, 0.5},
        {{Text(L"effect_type", L"diagonal_pan"), Text(L"diagonal_direction", L"right")}, 0.0, 1.0 + 0.56 * i,
         -0.28 * i, -0.28 * i, 0.5, 0.5},
        {{Text(L"effect_type", L"directional_pan"), Text(L"pan_direction", L"down_left")}, 0.0, 1.0 + 0.56 * i,
         0.28 * i, -0.28 * i, 0.5, 0.5},
        {{Text(L"effect_type", L"directional_pan"), Text(L"pan_direction", L"down_right")}, 0.0, 1.0 + 0.56 * i,
         -0.28 * i, 0, 0.5, 0.5},
        {{Text(L"effect_type", L"zoom_in"), Text(L"anchor", L"left")}, 0.0, 1.0 / (1.0 + i), 0, 0, 0.0, 0.5},
        {{Text(L"effect_type", L"pulse"), Text(L"easing", L"linear")}, 1.5, 1.0 + 0.45 * i, 0, 0, 0.5, 0.5},
        {{Text(L"effect_type", L"float"), Text(L"pan_direction", L"down"), Text(L"easing", L"linear")}, 1.5, 1.0, 0,
         0.11 * i, 0.5, 0.5},
        {{Text(L"effect_type", L"float"), Text(L"easing", L"linear"), Text(L"anchor", L"top_left")}, 1.5, 1.0,
         0.11 * i, 0, 0.5, 0.5},
        {{Text(L"start_mode", L"custom"), Real(L"start_x_percent", 150.0), Real(L"start_y_percent", -20.0),
          Real(L"start_scale_percent", 1.0)},
         0.0, 0.05, 1.0, -0.2, 0.5, 0.5},
        {{Text(L"end_mode", L"custom"), Real(L"end_scale_percent", 500.0), Text(L"easing", L"linear")}, 9.0, 4.0, 0, 0,
         0.5, 0.5},
    };
    for (const PoseCase& c : cases)
    {
        SceneRenderFilterNode node = Motion(c.parameters);
        const auto m = ResolveDynamicMotionTransform(node, ItemClock(c.elapsed), 100.0, 100.0);
        ASSERT_TRUE(m) << c.scale;
        EXPECT_NEAR((*m)[0], 1.0 / c.scale, 1e-12);
        EXPECT_NEAR((*m)[1], 0.0, 1e-12);
        // The inverse of scaling about the anchor and then shifting. For the custom start this
        // gives 0.5 - (1.0 + 0.5) / 0.05 = -29.5.
        EXPECT_NEAR((*m)[2], c.anchorX - (c.offsetX + c.anchorX) / c.scale, 1e-12);
        EXPECT_NEAR((*m)[5], c.anchorY - (c.offsetY + c.anchorY) / c.scale, 1e-12);
    }
}

TEST(DynamicMotionFilter, CounterclockwiseReversesRotationAndSwing)
{
    // On a square frame without scaling this matrix entry is the plain sine of the angle. A
    // missing transform counts as 0, the sine of no rotation.
    const auto sine = [](std::initializer_list<SceneRenderFilterParameter> parameters, double t) {
        const auto m = ResolveDynamicMotionTransform(Motion(parameters), ItemClock(t), 100.0, 100.0);
        return m ? (*m)[1] : 0.0;
    };
    const double start = sine({Text(L"effect_type", L"rotation"), Real(L"intensity", 10.0)}, 0.0);
    EXPECT_NEAR(start, std::sin(-2 * kPi * 0.1), 1e-12);
    EXPECT_NEAR(sine({Text(L"effect_type", L"rotation"), Real(L"intensity", 10.0),
                      Text(L"rotation_direction", L"counterclockwise")},
                     0.0),
                -start, 1e-12);
    const double swing = sine({Text(L"effect_type", L"swing"), Real(L"intensity", 100.0), Text(L"easing", L"linear")},
                              0.75);
    EXPECT_NEAR(sine({Text(L"effect_type", L"swing"), Real(L"intensity", 100.0), Text(L"easing", L"linear"),
                      Text(L"rotation_direction", L"counterclockwise")},
                     0.75),
                -swing, 1e-12);
}

} // namespace
