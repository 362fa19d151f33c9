/*
 * Checks content transitions in two stages. BuildContentTransitionPlan turns a source's settings
 * into a ContentTransitionPlan, replacing or clamping values outside their range.
 * BuildContentTransitionDrawPlan then combines a plan with a target size and a progress, and
 * yields quads with opacities, a covering colour, or a record for a luma or shader effect. Earlier
 * tests pass settings through SourceWith; later ones start from PlanOf and set plan fields
 * directly, so drawing is checked apart from parsing. In a draw plan Content 0 is the outgoing
 * content and Content 1 the incoming one.
 */
#include "runtime/graphics/composition/ContentTransitions.h"
#include "tests/graphics/support/QuadExpectations.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::GeneratedSources;
using Orvex::Tests::Graphics::ExpectQuad;
using Orvex::Tests::Graphics::Flag;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::PixelRect;
using Orvex::Tests::Graphics::Real;
using Orvex::Tests::Graphics::Text;

// Id and source type are fixed, so two plans can differ only through the settings passed in. The
// vector is taken by value and moved, which leaves the source owning its settings.
SceneRenderSource SourceWith(std::vector<SceneRenderSourceSetting> settings)
{
    SceneRenderSource source;
    source.id = L"document";
    source.sourceType = 89;
    source.settings = std::move(settings);
    return source;
}

// Bypasses the settings: fields other than Kind and Easing keep the struct's defaults. Easing 1 is
// linear, so a test that omits it works with the raw progress, 0.25 staying 0.25.
ContentTransitionPlan PlanOf(std::uint32_t kind, std::int64_t easing = 1)
{
    ContentTransitionPlan plan;
    plan.Kind = kind;
    plan.Easing = easing;
    return plan;
}

TEST(GeneratedContentTransitions, PlansWithoutSettingsFadeLinearlyAtOnce)
{
    const ContentTransitionPlan plan = BuildContentTransitionPlan(SourceWith({}));
    EXPECT_EQ(plan.Kind, 2u);
    EXPECT_EQ(plan.Easing, 1);
    EXPECT_EQ(plan.DurationMilliseconds, 0);
    EXPECT_EQ(plan.Direction, 1u);
    EXPECT_EQ(plan.LumaPattern, 1);
    EXPECT_TRUE(plan.SwipeIn);
    EXPECT_FALSE(plan.LumaInvert);
    EXPECT_EQ(plan.FadeColorArgb, 0xFF000000u);
    EXPECT_EQ(plan.SwitchPoint, 0.5);
    EXPECT_EQ(plan.LumaSoftness, 0.03);
    // Compared with freshly built records instead of literals: missing keys have to leave the
    // records' own defaults in place, whatever those are.
    EXPECT_EQ(plan.ShaderSettings, GraphicsShaderTransitionSettings{});
    EXPECT_EQ(plan.MoveSettings, GraphicsMoveTransitionSettings{});
}

TEST(GeneratedContentTransitions, PlansReadTheHiddenTransitionSettings)
{
    // Three of these values do not fit their field. The colour 0x1FF336699 needs 33 bits and loses
    // the top one, the switch point 1.5 is clamped to 1.0, and the softness -2.0 is clamped to
    // 0.0. The others must arrive unchanged.
    const ContentTransitionPlan plan = BuildContentTransitionPlan(SourceWith({
        Int(L"__orvexRuntimeContentTransitionDurationMs", 450),
        Int(L"__orvexRuntimeContentTransitionKind", 8),
        Int(L"__orvexRuntimeContentTransitionEasing", 4),
        Int(L"__orvexRuntimeContentTransitionDirection", 3),
        Flag(L"__orvexRuntimeContentTransitionSwipeIn", false),
        Int(L"__orvexRuntimeContentTransitionFadeColorArgb", 0x1FF336699),
        Real(L"__orvexRuntimeContentTransitionSwitchPoint", 1.5),
        Int(L"__orvexRuntimeContentTransitionLumaPattern", 100),
        Text(L"__orvexRuntimeContentTransitionLumaCustomImagePath", L"/wipes/\u00e9toile.png"),
        Flag(L"__orvexRuntimeContentTransitionLumaInvert", true),
        Real(L"__orvexRuntimeContentTransitionLumaSoftness", -2.0),
        Int(L"__orvexRuntimeContentShaderPreset", 12),
        Real(L"__orvexRuntimeContentMoveSwitchPointPercent", 20.0),
        Int(L"__orvexRuntimeContentMoveAppearingEasing", 1),
        Int(L"__orvexRuntimeContentMoveDisappearingEasingFunction", 6),
        Int(L"__orvexRuntimeContentMoveAppearingTransitionType", 2),
        Int(L"__orvexRuntimeContentMoveDisappearingPosition", 15),
        Real(L"__orvexRuntimeContentMoveDisappearingCustomY", -300.0),
    }));
    EXPECT_EQ(plan.DurationMilliseconds, 450);
    EXPECT_EQ(plan.Kind, 8u);
    EXPECT_EQ(plan.Easing, 4);
    EXPECT_EQ(plan.Direction, 3u);
    EXPECT_FALSE(plan.SwipeIn);
    EXPECT_EQ(plan.FadeColorArgb, 0xFF336699u) << "the low 32 bits";
    EXPECT_EQ(plan.SwitchPoint, 1.0);
    EXPECT_EQ(plan.LumaPattern, 100);
    // The wide setting is stored as UTF-8, so the one character U+00E9 becomes the two bytes C3
    // A9. The hex escape ends at the t, which is not a hex digit.
    EXPECT_EQ(plan.LumaCustomImagePath, "/wipes/\xc3\xa9toile.png") << "UTF-8";
    EXPECT_TRUE(plan.LumaInvert);
    EXPECT_EQ(plan.LumaSoftness, 0.0);
    EXPECT_EQ(plan.ShaderSettings.Preset, 12);
    EXPECT_EQ(plan.MoveSettings.switchPointPercent, 20.0);
    EXPECT_EQ(plan.MoveSettings.appearingEasing, 1u);
    EXPECT_EQ(plan.MoveSettings.disappearingEasing, 3u) << "unset move settings keep the record's defaults";
    EXPECT_EQ(plan.MoveSettings.disappearingEasingFunction, 6u);
    EXPECT_EQ(plan.MoveSettings.appearingTransitionType, 2u);
    EXPECT_EQ(plan.MoveSettings.disappearingPosition, 15u);
    EXPECT_EQ(plan.MoveSettings.disappearingCustomY, -300.0);
    // Position 11 has no offset of its own in MoveOffset and falls back to the left side, which is
    // why incoming content arrives from the left unless a setting says otherwise.
    EXPECT_EQ(plan.MoveSettings.appearingPosition, 11u);
}

TEST(GeneratedContentTransitions, KindsDirectionsAndPatternsOutsideTheirSetsFallBack)
{
    // Accepted kinds are 1 to 5 and 7 to 9; anything else becomes 2, the fade. The gap at 6 means
    // that a plain check for 1 to 9 would not be enough.
    const struct
    {
        std::int64_t setting;
        std::uint32_t kind;
    } kinds[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 2}, {7, 7}, {8, 8}, {9, 9}, {0, 2}, {10, 2}, {-1, 2}};
    for (const auto& k : kinds)
    {
        EXPECT_EQ(BuildContentTransitionPlan(SourceWith({Int(L"__orvexRuntimeContentTransitionKind", k.setting)})).Kind,
                  k.kind)
            << k.setting;
    }
    for (const std::int64_t direction : {0, 5, -3})
    {
        EXPECT_EQ(BuildContentTransitionPlan(SourceWith({Int(L"__orvexRuntimeContentTransitionDirection", direction)}))
                      .Direction,
                  1u);
    }
    // Pattern 100 is valid, as the previous test shows, but its neighbours 99 and 101 are not. 356
    // is 256 + 100, so a value cut down to eight bits before the check would wrongly pass as 100.
    for (const std::int64_t pattern : {0, 6, 99, 101, 356})
    {
        EXPECT_EQ(BuildContentTransitionPlan(SourceWith({Int(L"__orvexRuntimeContentTransitionLumaPattern", pattern)}))
                      .LumaPattern,
                  1)
            << pattern;
    }
    // A negative duration is raised to 0 and does not wrap round to a huge unsigned time.
    EXPECT_EQ(
        BuildContentTransitionPlan(SourceWith({Int(L"__orvexRuntimeContentTransitionDurationMs", -40)})).DurationMilliseconds,
        0);
}

TEST(GeneratedContentTransitions, ShaderSettingsAreClampedUnderTheirPrefix)
{
    // Unlike kinds, presets are clamped to the nearest end of 1 to 17 and do not fall back to a
    // default: 25 is stored as 17 and -8 as 1.
    const struct
    {
        std::int64_t preset;
        std::int32_t stored;
    } presets[] = {{0, 1}, {1, 1}, {2, 2}, {17, 17}, {25, 17}, {-8, 1}};
    for (const auto& p : presets)
    {
        EXPECT_EQ(ShaderTransitionSettings(SourceWith({Int(L"xPreset", p.preset)}), L"x").Preset, p.stored) << p.preset;
    }
    // Each value lies below its lower limit and must come back as that limit: 2 samples, depth 1,
    // power 0.5, and 0 for reflection and zoom. The key is the prefix followed by the setting
    // name, here "p" and "DiffuseSamples".
    const GraphicsShaderTransitionSettings low = ShaderTransitionSettings(
        SourceWith({Int(L"pDiffuseSamples", 1), Real(L"pSwapDepth", 0.0), Real(L"pPixelPower", 0.1),
                    Real(L"pSwapReflection", -1.0), Real(L"pZoomStrength", -1.0)}),
        L"p");
    EXPECT_EQ(low.DiffuseSamples, 2);
    EXPECT_EQ(low.SwapDepth, 1.0);
    EXPECT_EQ(low.PixelPower, 0.5);
    EXPECT_EQ(low.SwapReflection, 0.0);
    EXPECT_EQ(low.ZoomStrength, 0.0);
    // The same fields from above, where the limits differ by field: 100 samples, depth 10, power
    // 8, zoom 1.5, and 1 for perspective, transparency and the pixel centre. Only PixelCenterY is
    // too low here, so -0.5 becomes 0.
    const GraphicsShaderTransitionSettings high = ShaderTransitionSettings(
        SourceWith({Int(L"pDiffuseSamples", 500), Real(L"pSwapDepth", 11.0), Real(L"pPixelPower", 9.0),
                    Real(L"pSwapPerspective", 3.0), Real(L"pZoomStrength", 2.0), Real(L"pPageTransparency", 7.0),
                    Real(L"pPixelCenterX", 1.5), Real(L"pPixelCenterY", -0.5), Int(L"pSwapBackgroundArgb", 0x80112233),
                    Int(L"pPageColorArgb", 0x00FFFFFF)}),
        L"p");
    EXPECT_EQ(high.DiffuseSamples, 100);
    EXPECT_EQ(high.SwapDepth, 10.0);
    EXPECT_EQ(high.PixelPower, 8.0);
    EXPECT_EQ(high.SwapPerspective, 1.0);
    EXPECT_EQ(high.ZoomStrength, 1.5);
    EXPECT_EQ(high.PageTransparency, 1.0);
    EXPECT_EQ(high.PixelCenterX, 1.0);
    EXPECT_EQ(high.PixelCenterY, 0.0);
    // Colours are not clamped. The set top bit of 0x80112233 must survive the signed 64-bit
    // setting, and an alpha of 0 must not be replaced by an opaque one.
    EXPECT_EQ(high.SwapBackgroundArgb, 0x80112233u);
    EXPECT_EQ(high.PageColorArgb, 0x00FFFFFFu);
    EXPECT_EQ(ShaderTransitionSettings(SourceWith({Int(L"pPreset", 5)}), L"q").Preset, 1) << "another prefix";
}

TEST(GeneratedContentTransitions, EasingDirectionsAndMoveOffsets)
{
    // Comparisons with NaN are false, so a clamp built from them can let it through. Easing has to
    // return 0 for it, or the NaN would spread into opacities and vertices.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Easing 2 is x * x, 3 is 1 - (1 - x) * (1 - x), and 4 joins two quadratic halves: 2 * 0.25 *
    // 0.25 = 0.125, and 1 - 2 * 0.25 * 0.25 = 0.875 at 0.75. An unknown easing such as 9 is
    // linear, and x is limited to 0 to 1 first.
    const struct
    {
        std::int64_t easing;
        double x;
        double eased;
    } easings[] = {{1, 0.25, 0.25}, {2, 0.5, 0.25},   {3, 0.5, 0.75},  {4, 0.25, 0.125}, {4, 0.75, 0.875},
                   {9, 0.3, 0.3},   {2, 1.5, 1.0},    {3, -1.0, 0.0},  {1, nan, 0.0},    {4, 0.5, 0.5}};
    for (const auto& e : easings)
    {
        EXPECT_DOUBLE_EQ(ApplyTransitionEasing(e.easing, e.x), e.eased) << e.easing << " at " << e.x;
    }
    // The vector points to the side from which a slide brings in the incoming content, with y
    // growing downwards: 1 is left, 2 right, 3 top, 4 bottom. Unknown values act as 1.
    EXPECT_EQ(DirectionVector(1), std::make_pair(-1.0, 0.0));
    EXPECT_EQ(DirectionVector(2), std::make_pair(1.0, 0.0));
    EXPECT_EQ(DirectionVector(3), std::make_pair(0.0, -1.0));
    EXPECT_EQ(DirectionVector(4), std::make_pair(0.0, 1.0));
    EXPECT_EQ(DirectionVector(0), std::make_pair(-1.0, 0.0));
    EXPECT_EQ(DirectionVector(7), std::make_pair(-1.0, 0.0));

    // Offsets for a box of 100 by 50 at full amount. 3 to 9 run clockwise from the top left to the
    // bottom left, 12, 13 and 14 repeat top, right and bottom, and 15 takes the custom point (7,
    // -9). The remaining numbers mean left.
    const struct
    {
        std::uint32_t position;
        double x;
        double y;
    } offsets[] = {{3, -100, -50}, {4, 0, -50},   {12, 0, -50},   {5, 100, -50}, {6, 100, 0},   {13, 100, 0},
                   {7, 100, 50},   {8, 0, 50},    {14, 0, 50},    {9, -100, 50}, {15, 7, -9},   {0, -100, 0},
                   {1, -100, 0},   {2, -100, 0},  {10, -100, 0},  {11, -100, 0}, {16, -100, 0}};
    for (const auto& o : offsets)
    {
        EXPECT_EQ(MoveOffset(o.position, 7, -9, 100, 50, 1.0, false), std::make_pair(o.x, o.y)) << o.position;
    }
    // The last argument reverses the amount, as an arriving content needs: 0.25 gives 25 directly
    // but (1 - 0.25) * 100 = 75 reversed. The amount is clamped before it is reversed, so 3.0
    // counts as 1 and leaves no offset.
    EXPECT_EQ(MoveOffset(13, 0, 0, 100, 50, 0.25, false), std::make_pair(25.0, 0.0));
    EXPECT_EQ(MoveOffset(13, 0, 0, 100, 50, 0.25, true), std::make_pair(75.0, 0.0));
    EXPECT_EQ(MoveOffset(13, 0, 0, 100, 50, 3.0, true), std::make_pair(0.0, 0.0));
}

TEST(GeneratedContentTransitions, TheEndAndCutsShowTheIncomingContentAlone)
{
    // The loop includes 6, which settings cannot produce, because a plan can be filled in
    // directly. From progress 1 on the kind no longer matters: even luma and shader kinds draw one
    // plain layer.
    for (std::uint32_t kind = 1; kind <= 9; ++kind)
    {
        for (const double progress : {1.0, 1.5})
        {
            const ContentTransitionDrawPlan draw = BuildContentTransitionDrawPlan(PlanOf(kind), 1920, 1080, progress);
            // ASSERT stops the test here when the count is wrong, so the index below never reads
            // past an empty vector.
            ASSERT_EQ(draw.Layers.size(), 1u) << "kind " << kind;
            EXPECT_EQ(draw.Layers[0].Content, 1u);
            EXPECT_EQ(draw.Layers[0].Opacity, 1.0);
            ExpectQuad(draw.Layers[0].Vertices, 1920, 1080, {0, 0, 1920, 1080});
            EXPECT_FALSE(draw.UsesLuma);
            EXPECT_FALSE(draw.UsesShader);
            EXPECT_EQ(draw.ColorOpacity, 0.0);
        }
    }
    // A cut ignores progress, so the incoming content is already alone at 0.3.
    const ContentTransitionDrawPlan cut = BuildContentTransitionDrawPlan(PlanOf(1), 1920, 1080, 0.3);
    ASSERT_EQ(cut.Layers.size(), 1u);
    EXPECT_EQ(cut.Layers[0].Content, 1u);
}

TEST(GeneratedContentTransitions, FadesCrossTheTwoContentsByTheEasedProgress)
{
    // Easing 2 turns 0.5 into 0.25, which is the incoming opacity; the outgoing content gets the
    // rest, 0.75. The outgoing layer comes first in the list.
    const ContentTransitionDrawPlan fade = BuildContentTransitionDrawPlan(PlanOf(2, 2), 1920, 1080, 0.5);
    ASSERT_EQ(fade.Layers.size(), 2u);
    EXPECT_EQ(fade.Layers[0].Content, 0u);
    EXPECT_DOUBLE_EQ(fade.Layers[0].Opacity, 0.75);
    EXPECT_EQ(fade.Layers[1].Content, 1u);
    EXPECT_DOUBLE_EQ(fade.Layers[1].Opacity, 0.25);
    // Progress below 0 is clamped to 0. A fade keeps its invisible incoming layer, whereas a swipe
    // at 0 leaves that layer out.
    const ContentTransitionDrawPlan start = BuildContentTransitionDrawPlan(PlanOf(2), 1920, 1080, -1.0);
    EXPECT_DOUBLE_EQ(start.Layers[0].Opacity, 1.0);
    EXPECT_DOUBLE_EQ(start.Layers[1].Opacity, 0.0);
}

TEST(GeneratedContentTransitions, SwipesRevealTheIncomingContentFromAnEdge)
{
    const double w = 1920;
    const double h = 1080;
    // At a quarter of the way the revealed strip is 1920 * 0.25 = 480 wide or 1080 * 0.25 = 270
    // high. Clearing SwipeIn moves the strip to the opposite edge: direction 1 reveals 0 to 480
    // with it and 1440 to 1920 without it.
    const struct
    {
        std::uint32_t direction;
        bool swipeIn;
        PixelRect rect;
    } cases[] = {
        {1, true, {0, 0, 480, h}},        {1, false, {1440, 0, w, h}}, {2, true, {1440, 0, w, h}},
        {2, false, {0, 0, 480, h}},       {3, true, {0, 0, w, 270}},   {3, false, {0, 810, w, h}},
        {4, true, {0, 810, w, h}},        {4, false, {0, 0, w, 270}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " swipe in " << c.swipeIn);
        ContentTransitionPlan plan = PlanOf(3);
        plan.Direction = c.direction;
        plan.SwipeIn = c.swipeIn;
        const ContentTransitionDrawPlan draw = BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.25);
        ASSERT_EQ(draw.Layers.size(), 2u);
        EXPECT_EQ(draw.Layers[0].Content, 0u);
        ExpectQuad(draw.Layers[0].Vertices, w, h, {0, 0, w, h});
        EXPECT_EQ(draw.Layers[1].Content, 1u);
        EXPECT_EQ(draw.Layers[1].Opacity, 1.0);
        // The texture coordinates are the same fractions of the target as the rectangle, so 1440
        // of 1920 samples from 0.75. The content therefore stands still while it is uncovered;
        // full coordinates would squeeze it into the strip.
        ExpectQuad(draw.Layers[1].Vertices, w, h, c.rect,
                   {static_cast<float>(c.rect.Left / w), static_cast<float>(c.rect.Top / h),
                    static_cast<float>(c.rect.Right / w), static_cast<float>(c.rect.Bottom / h)});
    }
    const ContentTransitionDrawPlan none = BuildContentTransitionDrawPlan(PlanOf(3), 1920, 1080, 0.0);
    ASSERT_EQ(none.Layers.size(), 1u) << "nothing revealed yet";
    EXPECT_EQ(none.Layers[0].Content, 0u);
}

TEST(GeneratedContentTransitions, SlidesPushBothContentsAlongTheDirection)
{
    // dx and dy are the outgoing content's shift at the half. The incoming content has the
    // opposite shift, so the two share an edge: for direction 1 one starts at x = 960, where the
    // other ends.
    const struct
    {
        std::uint32_t direction;
        double dx;
        double dy;
    } cases[] = {{1, 960, 0}, {2, -960, 0}, {3, 0, 540}, {4, 0, -540}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction);
        ContentTransitionPlan plan = PlanOf(4);
        plan.Direction = c.direction;
        const ContentTransitionDrawPlan draw = BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.5);
        ASSERT_EQ(draw.Layers.size(), 2u);
        ExpectQuad(draw.Layers[0].Vertices, 1920, 1080, {c.dx, c.dy, 1920 + c.dx, 1080 + c.dy});
        ExpectQuad(draw.Layers[1].Vertices, 1920, 1080, {-c.dx, -c.dy, 1920 - c.dx, 1080 - c.dy});
        EXPECT_EQ(draw.Layers[1].Content, 1u);
    }
}

TEST(GeneratedContentTransitions, MovesEaseEachContentWithItsOwnSettings)
{
    // By default the outgoing content leaves to the right and the incoming one arrives
    // from the left, both eased in and out (cubic): at the half each is half way.
    const ContentTransitionDrawPlan half = BuildContentTransitionDrawPlan(PlanOf(5), 1920, 1080, 0.5);
    ASSERT_EQ(half.Layers.size(), 2u);
    ExpectQuad(half.Layers[0].Vertices, 1920, 1080, {960, 0, 2880, 1080});
    EXPECT_EQ(half.Layers[0].Opacity, 1.0);
    ExpectQuad(half.Layers[1].Vertices, 1920, 1080, {-960, 0, 960, 1080});
    EXPECT_EQ(half.Layers[1].Opacity, 1.0);

    // A quarter of the way: cubic in and out gives 0.0625.
    const ContentTransitionDrawPlan quarter = BuildContentTransitionDrawPlan(PlanOf(5), 1920, 1080, 0.25);
    // 4 * 0.25 * 0.25 * 0.25 = 0.0625, and 0.0625 * 1920 = 120, so the incoming quad starts at
    // -1920 + 120 = -1800. PlanOf(5) leaves the plan's own easing linear, so this curve comes from
    // the move settings.
    ExpectQuad(quarter.Layers[0].Vertices, 1920, 1080, {120, 0, 2040, 1080});
    ExpectQuad(quarter.Layers[1].Vertices, 1920, 1080, {-1800, 0, 120, 1080});

    ContentTransitionPlan plan = PlanOf(5);
    plan.MoveSettings.disappearingTransitionType = 2; // fade
    plan.MoveSettings.disappearingEasing = 0;         // linear
    plan.MoveSettings.appearingTransitionType = 1;    // cut at the switch point
    plan.MoveSettings.switchPointPercent = 40.0;
    // At 0.3 the linear fade leaves the outgoing content 1 - 0.3 = 0.7. The incoming one is before
    // its switch at 40 percent, yet its layer stays in the list with opacity 0. Neither a fade nor
    // a cut moves its quad.
    const ContentTransitionDrawPlan before = BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.3);
    EXPECT_DOUBLE_EQ(before.Layers[0].Opacity, 0.7);
    ExpectQuad(before.Layers[0].Vertices, 1920, 1080, {0, 0, 1920, 1080}) ;
    EXPECT_EQ(before.Layers[1].Opacity, 0.0);
    ExpectQuad(before.Layers[1].Vertices, 1920, 1080, {0, 0, 1920, 1080});
    // Reaching the switch point counts as having passed it, so 0.4 already shows the incoming
    // content. The outgoing cut below turns at the same value, which avoids a frame with both or
    // neither.
    EXPECT_EQ(BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.4).Layers[1].Opacity, 1.0);

    plan.MoveSettings.disappearingTransitionType = 1;
    EXPECT_EQ(BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.39).Layers[0].Opacity, 1.0);
    EXPECT_EQ(BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.4).Layers[0].Opacity, 0.0);
    plan.MoveSettings.appearingTransitionType = 2;
    plan.MoveSettings.appearingEasing = 1; // in: cubic
    // Easing 1 in the move settings is cubic, 0.5 * 0.5 * 0.5 = 0.125, while easing 1 of the plan
    // is linear. The two numberings must not be mixed.
    EXPECT_DOUBLE_EQ(BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.5).Layers[1].Opacity, 0.125);
}

TEST(GeneratedContentTransitions, FadesToColourCoverTheSwitch)
{
    // Only one content is drawn at a time, under a colour that thickens up to the switch point and
    // thins after it. With the default switch at 0.5, progress 0.25 gives 0.25 / 0.5 = 0.5, and
    // 0.75 gives (1 - 0.75) / (1 - 0.5) = 0.5.
    ContentTransitionPlan plan = PlanOf(7);
    plan.FadeColorArgb = 0xFF204060u;
    const ContentTransitionDrawPlan early = BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.25);
    ASSERT_EQ(early.Layers.size(), 1u);
    EXPECT_EQ(early.Layers[0].Content, 0u);
    EXPECT_DOUBLE_EQ(early.ColorOpacity, 0.5);
    EXPECT_EQ(early.FadeColorArgb, 0xFF204060u);
    const ContentTransitionDrawPlan late = BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.75);
    ASSERT_EQ(late.Layers.size(), 1u);
    EXPECT_EQ(late.Layers[0].Content, 1u);
    EXPECT_DOUBLE_EQ(late.ColorOpacity, 0.5);

    // A switch point of 0 acts as 0.0001: at that progress the incoming content is fully covered.
    plan.SwitchPoint = 0.0;
    const ContentTransitionDrawPlan atSwitch = BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.0001);
    ASSERT_EQ(atSwitch.Layers.size(), 1u);
    EXPECT_EQ(atSwitch.Layers[0].Content, 1u);
    EXPECT_DOUBLE_EQ(atSwitch.ColorOpacity, 1.0);
    // 0 is still before the raised switch point, so the outgoing content shows and the colour is 0
    // / 0.0001 = 0. With a true 0 as switch point this would be 0 / 0.
    const ContentTransitionDrawPlan atStart = BuildContentTransitionDrawPlan(plan, 1920, 1080, 0.0);
    EXPECT_EQ(atStart.Layers[0].Content, 0u);
    EXPECT_DOUBLE_EQ(atStart.ColorOpacity, 0.0);
}

TEST(GeneratedContentTransitions, LumaAndShaderTransitionsAreHandedOn)
{
    // Luma transitions produce no layers. The draw plan carries a record instead, with the eased
    // progress 0.5 * 0.5 = 0.25, so whoever reads it must not ease again. The path is turned back
    // from UTF-8 to wide text.
    ContentTransitionPlan luma = PlanOf(8, 2);
    luma.LumaPattern = 100;
    luma.LumaCustomImagePath = "/wipes/\xc3\xa9toile.png";
    luma.LumaInvert = true;
    luma.LumaSoftness = 0.2;
    const ContentTransitionDrawPlan wipe = BuildContentTransitionDrawPlan(luma, 1920, 1080, 0.5);
    EXPECT_TRUE(wipe.Layers.empty());
    EXPECT_TRUE(wipe.UsesLuma);
    EXPECT_FALSE(wipe.UsesShader);
    EXPECT_TRUE(wipe.LumaTransition.active);
    EXPECT_EQ(wipe.LumaTransition.kind, 8);
    EXPECT_DOUBLE_EQ(wipe.LumaTransition.progress, 0.25);
    EXPECT_EQ(wipe.LumaTransition.lumaPattern, 100);
    EXPECT_EQ(wipe.LumaTransition.lumaCustomImagePath, L"/wipes/\u00e9toile.png");
    EXPECT_NE(wipe.LumaTransition.effect.lumaInvert, 0u);
    EXPECT_EQ(wipe.LumaTransition.effect.lumaSoftness, 0.2);
    EXPECT_FALSE(wipe.ShaderTransition.active);

    // Shader transitions are handed over in the same way, here with easing 3: 1 - 0.5 * 0.5 =
    // 0.75. SwapDepth is not set, so the 3.0 expected below is the settings' default carried
    // across.
    ContentTransitionPlan shader = PlanOf(9, 3);
    shader.ShaderSettings.Preset = 14;
    shader.ShaderSettings.DiffuseSamples = 33;
    shader.ShaderSettings.PageColorArgb = 0x11223344u;
    shader.ShaderSettings.ZoomStrength = 1.25;
    const ContentTransitionDrawPlan effect = BuildContentTransitionDrawPlan(shader, 1920, 1080, 0.5);
    EXPECT_TRUE(effect.Layers.empty());
    EXPECT_TRUE(effect.UsesShader);
    EXPECT_FALSE(effect.UsesLuma);
    EXPECT_TRUE(effect.ShaderTransition.active);
    EXPECT_EQ(effect.ShaderTransition.kind, 9);
    EXPECT_DOUBLE_EQ(effect.ShaderTransition.progress, 0.75);
    EXPECT_EQ(effect.ShaderTransition.effect.shaderPreset, 14);
    EXPECT_EQ(effect.ShaderTransition.effect.diffuseSamples, 33);
    EXPECT_EQ(effect.ShaderTransition.effect.pageColor, 0x11223344u);
    EXPECT_EQ(effect.ShaderTransition.effect.zoomStrength, 1.25);
    EXPECT_EQ(effect.ShaderTransition.effect.swapDepth, 3.0);

    // Every setting reaches its own field of the transition record.
    GraphicsShaderTransitionSettings settings;
    // No two values are equal, so a setting copied into the wrong field fails a check below. The
    // odd numbers have no other meaning.
    settings.Preset = 6;
    settings.SwapReflection = 0.11;
    settings.SwapPerspective = 0.12;
    settings.SwapDepth = 4.5;
    settings.DiffuseSamples = 44;
    settings.SwapBackgroundArgb = 0x01020304u;
    settings.PageColorArgb = 0x05060708u;
    settings.PageTransparency = 0.13;
    settings.PixelPower = 5.5;
    settings.PixelCenterX = 0.14;
    settings.PixelCenterY = 0.15;
    settings.ZoomStrength = 0.16;
    GraphicsTransitionEffectParameters stored;
    StoreShaderTransitionSettings(settings, stored);
    EXPECT_EQ(stored.shaderPreset, 6);
    EXPECT_EQ(stored.swapReflection, 0.11);
    EXPECT_EQ(stored.swapPerspective, 0.12);
    EXPECT_EQ(stored.swapDepth, 4.5);
    EXPECT_EQ(stored.diffuseSamples, 44);
    EXPECT_EQ(stored.swapBackgroundColor, 0x01020304u);
    EXPECT_EQ(stored.pageColor, 0x05060708u);
    EXPECT_EQ(stored.pageTransparency, 0.13);
    EXPECT_EQ(stored.pixelPower, 5.5);
    EXPECT_EQ(stored.pixelCenterX, 0.14);
    EXPECT_EQ(stored.pixelCenterY, 0.15);
    EXPECT_EQ(stored.zoomStrength, 0.16);
    EXPECT_EQ(stored.lumaSoftness, 0.03) << "the luma settings are left alone";
}

TEST(GeneratedContentTransitions, AnEmptyTargetCountsAsOnePixel)
{
    ContentTransitionPlan plan = PlanOf(4);
    // A side of 0 is treated as 1, since positions are scaled by the target size and dividing by 0
    // would give infinite or NaN vertices. Half a slide then shifts by 0.5 pixel, from 0.5 to 1.5.
    const ContentTransitionDrawPlan draw = BuildContentTransitionDrawPlan(plan, 0, 0, 0.5);
    ASSERT_EQ(draw.Layers.size(), 2u);
    for (const TransitionDrawLayer& layer : draw.Layers)
    {
        for (const float value : layer.Vertices)
        {
            EXPECT_TRUE(std::isfinite(value));
        }
    }
    ExpectQuad(draw.Layers[0].Vertices, 1, 1, {0.5, 0, 1.5, 1});
}

} // namespace
