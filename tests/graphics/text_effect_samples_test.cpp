/*
 * Checks the lists of offset copies that draw soft shadows, glows and strokes, and the character
 * ranges that a trimmed or dashed stroke covers. Small builders fill a shadow, glow or stroke, and
 * the Build functions turn it into samples with an x, a y and a weight. Rings folds those samples
 * back into radii and Coverage composes their weights, so geometry and opacity are compared
 * separately. Rings and the checks by index lean on the sample order: the centre first, if there
 * is one, then ring by ring outwards.
 */
#include "runtime/graphics/text/TextEffectSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Text;

// Passed as an opacity, blur, intensity, width or offset to check that a non-finite number gives
// nothing or counts as zero, and does not spread into the sample positions.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The colour stays black, since the alpha is the one channel the samples depend on here. It is
// multiplied by the opacity given to the builder.
MotionDesignerRenderTextShadow Shadow(double alpha, double offsetX, double offsetY, double blur, double spread)
{
    MotionDesignerRenderTextShadow shadow;
    shadow.color = {0.0, 0.0, 0.0, alpha};
    shadow.offsetX = offsetX;
    shadow.offsetY = offsetY;
    shadow.blur = blur;
    shadow.spread = spread;
    return shadow;
}

// The blur type is matched without regard to case or outer spaces, which is why the tests spell it
// both "box" and " BOX ".
MotionDesignerRenderGlow Glow(double size, const wchar_t* blurType, bool hollow = false, double intensity = 1.0,
                              double alpha = 1.0)
{
    MotionDesignerRenderGlow glow;
    glow.color = {1.0, 1.0, 0.0, alpha};
    glow.size = size;
    glow.blurType = blurType;
    glow.ignoreSourceBorder = hollow;
    glow.intensity = intensity;
    return glow;
}

// The position goes into the stroke's direction field and decides how far the rings reach for the
// same width.
MotionDesignerRenderTextStroke Stroke(double width, const wchar_t* position = L"Normal")
{
    MotionDesignerRenderTextStroke stroke;
    stroke.color = {1.0, 0.0, 0.0, 1.0};
    stroke.width = width;
    stroke.direction = position;
    return stroke;
}

// For a shadow, (x, y) must be its scaled offset. Measured from the origin, one ring around an
// offset centre would show many different radii.
double Radius(const EffectSample& sample, double x = 0.0, double y = 0.0)
{
    return std::hypot(sample.x - x, sample.y - y);
}

// The distinct ring radii of samples around (x, y), the centre counting as 0.
std::vector<double> Rings(const std::vector<EffectSample>& samples, double x = 0.0, double y = 0.0)
{
    std::vector<double> rings;
    // Each radius is compared with the last one kept, not with the whole list, so a ring counts
    // once only if its samples are neighbours. Radii 0, 2, 2, 4 give {0, 2, 4}, while 2, 4, 2
    // gives three entries and so exposes samples that are out of order.
    for (const EffectSample& sample : samples)
    {
        const double radius = Radius(sample, x, y);
        if (rings.empty() || std::abs(rings.back() - radius) > 1e-9)
        {
            rings.push_back(radius);
        }
    }
    return rings;
}

void ExpectRings(const std::vector<EffectSample>& samples, const std::vector<double>& radii)
{
    const std::vector<double> rings = Rings(samples);
    // The assertion leaves this helper before the loop can index past the shorter list; the
    // calling test still runs on.
    ASSERT_EQ(rings.size(), radii.size());
    for (std::size_t i = 0; i < radii.size(); ++i)
    {
        EXPECT_NEAR(rings[i], radii[i], 1e-9) << i;
    }
}

// 1 - the product of (1 - alpha) over the copies: their composed coverage.
double Coverage(const std::vector<EffectSample>& samples, double opacity)
{
    // Two copies of weight 0.5 at opacity 1 leave 0.5 * 0.5 = 0.25 uncovered, so they cover 0.75,
    // not 1.
    double uncovered = 1.0;
    for (const EffectSample& sample : samples)
    {
        uncovered *= 1.0 - opacity * sample.weight;
    }
    return 1.0 - uncovered;
}

TEST(TextEffectSamples, AnUnblurredShadowIsOneCopyAtItsOffset)
{
    const std::vector<EffectSample> samples = BuildShadowSamples(Shadow(0.8, 3.0, -2.0, 0.2, 0.4), 2.0, 3.0, 1.0, 1.0);
    ASSERT_EQ(samples.size(), 1u);
    // The offsets take the two scales separately: 3 * 2 = 6 across and -2 * 3 = -6 down.
    EXPECT_EQ(samples[0], (EffectSample{6.0, -6.0, 1.0}));
    // The blur scale decides what counts as unblurred.
    EXPECT_GT(BuildShadowSamples(Shadow(0.8, 3.0, -2.0, 0.2, 0.4), 2.0, 3.0, 2.0, 1.0).size(), 1u);

    // Zero colour alpha, zero opacity and a NaN opacity each give no samples at all, even with a
    // blur that would otherwise make rings.
    EXPECT_TRUE(BuildShadowSamples(Shadow(0.0, 3.0, -2.0, 4.0, 0.0), 1.0, 1.0, 1.0, 1.0).empty());
    EXPECT_TRUE(BuildShadowSamples(Shadow(1.0, 3.0, -2.0, 4.0, 0.0), 1.0, 1.0, 1.0, 0.0).empty());
    EXPECT_TRUE(BuildShadowSamples(Shadow(1.0, 3.0, -2.0, 4.0, 0.0), 1.0, 1.0, 1.0, kNaN).empty());
    // A non-finite blur counts as none.
    EXPECT_EQ(BuildShadowSamples(Shadow(1.0, 1.0, 1.0, kNaN, kNaN), 1.0, 1.0, 1.0, 1.0).size(), 1u);
}

TEST(TextEffectSamples, GaussianShadowCopiesComposeToTheWantedOpacity)
{
    for (const double opacity : {0.5, 0.25, 0.9})
    {
        // The shadow's alpha of 0.5 times the argument gives the wanted opacity back. For 0.9 the
        // argument is 1.8, so it must not be cut to 1 before the product is taken.
        const std::vector<EffectSample> samples =
            BuildShadowSamples(Shadow(0.5, 4.0, 5.0, 6.0, 2.0), 1.0, 1.0, 1.0, opacity * 2.0);
        ASSERT_GT(samples.size(), 1u);
        // 257 is the centre plus eight rings of at most 32 copies.
        EXPECT_LE(samples.size(), 257u);
        EXPECT_NEAR(Coverage(samples, opacity), opacity, 1e-6) << opacity;
        // Centre first, then rings outwards about the offset, the core fully weighted.
        EXPECT_EQ(samples[0].x, 4.0);
        EXPECT_EQ(samples[0].y, 5.0);
        double previous = 0.0;
        for (const EffectSample& sample : samples)
        {
            // The small tolerance is for rounding: points on one ring can differ in the last
            // digits of their radius.
            EXPECT_GE(Radius(sample, 4.0, 5.0), previous - 1e-9);
            previous = Radius(sample, 4.0, 5.0);
            EXPECT_GT(sample.weight, 1e-6);
            EXPECT_LE(sample.weight, 1.0);
            EXPECT_LE(sample.weight, samples[0].weight + 1e-12);
        }
    }
}

TEST(TextEffectSamples, BoxAndGaussianGlowsHaveTheirRings)
{
    // Box, size 4: outer radius 4 in two rings; the ring at 4 px has weight 0.
    const std::vector<EffectSample> box = BuildGlowSamples(Glow(4.0, L" BOX "), 1.0, 1.0);
    // Nine is the centre plus the least ring of 8 points.
    ASSERT_EQ(box.size(), 9u);
    ExpectRings(box, {0.0, 2.0});
    // Odd rings start half a step round.
    EXPECT_NEAR(std::atan2(box[1].y, box[1].x), std::numbers::pi / 8.0, 1e-12);
    // Raw weights 1 and 0.5 over a sum of 5, composing to coverage 0.999999.
    EXPECT_NEAR(box[0].weight, 1.0 - std::pow(1e-6, 1.0 / 5.0), 1e-9);
    // The centre leaves (1e-6)^(1/5) uncovered and each of the 8 ring copies (1e-6)^(0.5/5). The
    // exponents add up to 0.2 + 8 * 0.1 = 1, so together they leave 1e-6. The weights come to
    // about 0.937 and 0.749.
    EXPECT_NEAR(box[1].weight, 1.0 - std::pow(1e-6, 0.5 / 5.0), 1e-9);

    // Gaussian, size 4: outer radius 12 in six rings, all kept; ring points grow with
    // the circumference from 8 to at most 32.
    const std::vector<EffectSample> gaussian = BuildGlowSamples(Glow(4.0, L"gaussian"), 1.0, 1.0);
    ExpectRings(gaussian, {0.0, 2.0, 4.0, 6.0, 8.0, 10.0, 12.0});
    // Each count is half the circumference rounded up, then held between 8 and 32: radius 2 gives
    // 6.3 and becomes 8, radius 4 gives 12.6 and becomes 13, radius 12 gives 37.7 and becomes 32.
    EXPECT_EQ(gaussian.size(), 1u + 8 + 13 + 19 + 26 + 32 + 32);

    // The scale converts the size; a large glow has at most eight rings.
    EXPECT_EQ(Rings(BuildGlowSamples(Glow(2.0, L"box"), 2.0, 1.0)), Rings(box));
    const std::vector<EffectSample> large = BuildGlowSamples(Glow(500.0, L"gaussian"), 1.0, 1.0);
    EXPECT_EQ(Rings(large).size(), 9u);
    EXPECT_EQ(large.size(), 257u);
}

TEST(TextEffectSamples, GlowStrengthAndHollowGlows)
{
    EXPECT_TRUE(BuildGlowSamples(Glow(6.0, L"box", false, 0.0), 1.0, 1.0).empty());
    EXPECT_TRUE(BuildGlowSamples(Glow(6.0, L"box", false, 1.0, 0.0), 1.0, 1.0).empty());
    EXPECT_TRUE(BuildGlowSamples(Glow(6.0, L"box", false, kNaN), 1.0, 1.0).empty());
    // The intensity is the coverage where the copies overlap.
    EXPECT_NEAR(Coverage(BuildGlowSamples(Glow(6.0, L"gaussian", false, 0.4), 1.0, 1.0), 1.0), 0.4, 1e-9);
    // An intensity of 3 does not lift the result above the opacity of 0.5.
    EXPECT_NEAR(Coverage(BuildGlowSamples(Glow(6.0, L"gaussian", false, 3.0), 1.0, 0.5), 0.5), 0.5, 1e-9);

    // Unblurred: one centred copy, or nothing for a hollow glow.
    EXPECT_EQ(BuildGlowSamples(Glow(0.4, L"box"), 1.0, 1.0), (std::vector<EffectSample>{{0.0, 0.0, 1.0}}));
    EXPECT_TRUE(BuildGlowSamples(Glow(0.4, L"box", true), 1.0, 1.0).empty());
    // A size of 1 at scale 0.5 is 0.5 px, which still counts as unblurred.
    EXPECT_TRUE(BuildGlowSamples(Glow(1.0, L"box", true), 0.5, 1.0).empty());

    // A hollow glow has no centre and skips the rings inside a fifth of its size.
    const std::vector<EffectSample> hollow = BuildGlowSamples(Glow(40.0, L"box", true), 1.0, 1.0);
    // A fifth of 40 is 8, so the ring at 5 goes and the one at 10 is the first kept. The ring at
    // 40 is absent from both lists because a box weight has fallen to 0 there.
    ExpectRings(hollow, {10.0, 15.0, 20.0, 25.0, 30.0, 35.0});
    const std::vector<EffectSample> solid = BuildGlowSamples(Glow(40.0, L"box"), 1.0, 1.0);
    ExpectRings(solid, {0.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 35.0});
}

// A text too heavy to draw every copy asks for fewer: the rings are thinned evenly,
// keep their radii and their share of the coverage, and still compose to the opacity.
TEST(TextEffectSamples, ThinnedSoftCopiesKeepTheirRingsAndTheirCoverage)
{
    // Both offsets are equal so that a single number can describe the centre of the rings in each
    // case below.
    const MotionDesignerRenderTextShadow shadow = Shadow(1.0, 0.7, 0.7, 12.0, 0.0);
    const struct
    {
        const char* name;
        std::vector<EffectSample> full;
        std::vector<EffectSample> thinned;
        std::size_t limit;
        double centre; // x and y of the rings' centre
        double opacity;
        double coverage;
    } cases[] = {
        {"shadow", BuildShadowSamples(shadow, 1.0, 1.0, 1.0, 0.6), BuildShadowSamples(shadow, 1.0, 1.0, 1.0, 0.6, 40),
         40, 0.7, 0.6, 0.6},
        {"gaussian glow", BuildGlowSamples(Glow(4.0, L"gaussian"), 1.0, 1.0),
         BuildGlowSamples(Glow(4.0, L"gaussian"), 1.0, 1.0, 60), 60, 0.0, 1.0, 0.999999},
        {"hollow glow", BuildGlowSamples(Glow(40.0, L"box", true), 1.0, 1.0),
         BuildGlowSamples(Glow(40.0, L"box", true), 1.0, 1.0, 20), 20, 0.0, 1.0, 0.999999},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // If the full list already fitted the limit, nothing would be thinned and the remaining
        // checks would prove nothing.
        ASSERT_GT(c.full.size(), c.limit);
        EXPECT_LE(c.thinned.size(), c.limit);
        // The lower bound catches thinning that cuts much deeper than the limit asks for.
        EXPECT_GE(c.thinned.size(), c.limit / 2);
        const std::vector<double> rings = Rings(c.full, c.centre, c.centre);
        const std::vector<double> thinnedRings = Rings(c.thinned, c.centre, c.centre);
        ASSERT_EQ(thinnedRings.size(), rings.size());
        for (std::size_t i = 0; i < rings.size(); ++i)
        {
            EXPECT_NEAR(thinnedRings[i], rings[i], 1e-9) << i;
        }
        EXPECT_NEAR(Coverage(c.thinned, c.opacity), c.coverage, 1e-6);
        // The copies of a ring add up to the same optical depth, thinned or not.
        const auto depth = [&](const std::vector<EffectSample>& samples, double ring) {
            // Depth is -ln(1 - alpha), which adds where uncovered shares multiply. If 32 copies
            // become 8, each must carry four times the depth, which is less than four times the
            // alpha.
            double sum = 0.0;
            for (const EffectSample& sample : samples)
            {
                if (std::abs(Radius(sample, c.centre, c.centre) - ring) < 1e-9)
                {
                    // Capping the alpha just below 1 keeps log1p finite, since log1p(-1) is minus
                    // infinity.
                    sum -= std::log1p(-std::min(c.opacity * sample.weight, 1.0 - 1e-12));
                }
            }
            return sum;
        };
        for (const double ring : rings)
        {
            EXPECT_NEAR(depth(c.thinned, ring), depth(c.full, ring), 1e-6) << ring;
        }
    }
    // Never fewer than one copy a ring and the centre; a limit above the count changes
    // nothing.
    const std::vector<EffectSample> sparse = BuildShadowSamples(shadow, 1.0, 1.0, 1.0, 1.0, 0);
    // With one copy a ring, each sample has its own radius and the two counts agree; a second copy
    // on a ring would make the list longer than its rings.
    EXPECT_EQ(sparse.size(), Rings(sparse, 0.7, 0.7).size());
    EXPECT_EQ(BuildShadowSamples(shadow, 1.0, 1.0, 1.0, 0.6, 257), cases[0].full);
}

TEST(TextEffectSamples, StrokeRingsReachTheStrokeRadius)
{
    const struct
    {
        double width;
        const wchar_t* position;
        double scale;
        double radius;
        std::size_t rings;
    } cases[] = {
        {200.0, L"Normal", 1.0, 150.0, 10}, {200.0, L" Inside", 1.0, 100.0, 10}, {200.0, L"OUTSIDE", 1.0, 150.0, 10},
        {3.0, L"", 1.0, 3.0, 2},            {1.0, L"outside", 2.0, 3.0, 2},      {1.0, L"inside", 2.0, 1.0, 1},
    };
    for (const auto& c : cases)
    {
        // Inside reaches half the scaled width, Normal the whole and outside one and a half times:
        // 1 * 2 * 1.5 = 3. At width 200 both Normal and outside stop at 150.
        const std::vector<EffectSample> samples = BuildStrokeSamples(Stroke(c.width, c.position), c.scale);
        const std::vector<double> rings = Rings(samples);
        ASSERT_EQ(rings.size(), c.rings) << c.width << c.position;
        EXPECT_NEAR(rings.back(), c.radius, 1e-9) << c.width << c.position;
        // The first ring lies one even step out, so a stroke has no centre copy.
        EXPECT_NEAR(rings.front(), c.radius / c.rings, 1e-9) << c.width << c.position;
        EXPECT_LE(samples.size(), 320u);
        for (const EffectSample& sample : samples)
        {
            // Stroke copies are unweighted: the rings give a solid edge, not a falloff.
            EXPECT_EQ(sample.weight, 1.0);
        }
    }
    // Width 3: rings at 1.5 px (8 points, the least) and 3 px (13 points, 1.5 px apart),
    // each starting at angle 0.
    const std::vector<EffectSample> three = BuildStrokeSamples(Stroke(3.0), 1.0);
    // Radius 1.5 needs 9.4 / 1.5 = 6.3 points, raised to 8; radius 3 needs 18.8 / 1.5 = 12.6,
    // rounded up to 13. Index 8 is thus the start of the second ring.
    ASSERT_EQ(three.size(), 21u);
    EXPECT_NEAR(three[0].x, 1.5, 1e-12);
    EXPECT_NEAR(three[0].y, 0.0, 1e-12);
    EXPECT_NEAR(three[8].x, 3.0, 1e-12);
    EXPECT_NEAR(std::atan2(three[9].y, three[9].x), 2.0 * std::numbers::pi / 13.0, 1e-12);
    EXPECT_EQ(BuildStrokeSamples(Stroke(200.0), 1.0).size(), 320u);

    EXPECT_TRUE(BuildStrokeSamples(Stroke(0.5), 1.0).empty());
    // Inside halves 0.9 to 0.45 px, too little for a ring, as is the 0.5 px above.
    EXPECT_TRUE(BuildStrokeSamples(Stroke(0.9, L"inside"), 1.0).empty());
    EXPECT_TRUE(BuildStrokeSamples(Stroke(-4.0), 1.0).empty());
    EXPECT_TRUE(BuildStrokeSamples(Stroke(kNaN), 1.0).empty());
}

TEST(TextEffectSamples, StrokeRangesFollowTheTrimAndTheDashPattern)
{
    struct Case
    {
        const char* name;
        const wchar_t* style;
        // Spacing counts characters, offset is a percentage of the dash period, the trim ends are
        // percentages of the text and trimOffset is in degrees, so 180 moves the trim by half the
        // text.
        double spacing, offset, trimStart, trimEnd, trimOffset;
        std::uint32_t start, length;
        std::vector<EffectTextRange> ranges;
    };
    // Trim ends round outwards: 15 to 45 percent of 10 characters is 1.5 to 4.5, giving {1, 4}. A
    // dot is one character and a dash twice the spacing, followed by a gap of the spacing: dashes
    // at 2 have a period of 6, and an offset of 50 shifts them by 3. The pattern counts from the
    // start of the text, not of the trim, so trimming 25 percent of 8 characters leaves {3, 2} and
    // {6, 2}. A wrapping trim lists its tail before its head.
    const Case cases[] = {
        {"whole", L"Solid", 0, 0, 0, 100, 0, 5, 10, {{5, 10}}},
        {"no text", L"Solid", 0, 0, 0, 100, 0, 5, 0, {}},
        {"empty style", L"", 0, 0, 20, 60, 0, 0, 10, {{2, 4}}},
        {"start equals end", L"solid", 0, 0, 30, 30, 0, 0, 10, {}},
        {"a whole trim ignores the offset", L"solid", 0, 0, 0, 100, 90, 0, 10, {{0, 10}}},
        {"wrapping trim", L"solid", 0, 0, 80, 20, 0, 5, 10, {{13, 2}, {5, 2}}},
        {"offset trim", L"solid", 0, 0, 0, 50, 180, 0, 10, {{5, 5}}},
        {"negative offset", L"solid", 0, 0, 0, 50, -180, 0, 10, {{5, 5}}},
        {"partial characters", L"solid", 0, 0, 15, 45, 0, 0, 10, {{1, 4}}},
        {"non-finite offset", L"solid", 0, 0, 20, 60, kNaN, 0, 10, {{2, 4}}},
        {"dotted", L"Dotted", 3, 0, 0, 100, 0, 0, 10, {{0, 1}, {4, 1}, {8, 1}}},
        {"dashed", L"Dashed", 2, 0, 0, 100, 0, 0, 10, {{0, 4}, {6, 4}}},
        {"dash offset", L"Dashed", 2, 50, 0, 100, 0, 0, 10, {{0, 1}, {3, 4}, {9, 1}}},
        {"negative dash offset", L"dash", 2, -50, 0, 100, 0, 0, 10, {{0, 1}, {3, 4}, {9, 1}}},
        {"non-finite dash offset", L"dash", 2, kNaN, 0, 100, 0, 0, 10, {{0, 4}, {6, 4}}},
        {"anchored at the start", L"Dashed", 2, 0, 0, 100, 0, 100, 10, {{100, 4}, {106, 4}}},
        {"dashes in a trim", L"dash", 1, 0, 25, 100, 0, 0, 8, {{3, 2}, {6, 2}}},
        {"spacing at least 1", L" DOT ", 0.2, 0, 0, 100, 0, 0, 5, {{0, 1}, {2, 1}, {4, 1}}},
        {"spacing rounded", L"dot", 1.5, 0, 0, 100, 0, 0, 7, {{0, 1}, {3, 1}, {6, 1}}},
        {"spacing at most 64", L"dash", 1000, 0, 0, 100, 0, 0, 200, {{0, 128}, {192, 8}}},
    };
    for (const Case& c : cases)
    {
        MotionDesignerRenderTextStroke stroke = Stroke(2.0);
        stroke.style = c.style;
        stroke.spacing = c.spacing;
        stroke.offset = c.offset;
        stroke.trimStart = c.trimStart;
        stroke.trimEnd = c.trimEnd;
        stroke.trimOffset = c.trimOffset;
        EXPECT_EQ(BuildStrokeTextRanges(stroke, c.start, c.length), c.ranges) << c.name;
    }
}

} // namespace
