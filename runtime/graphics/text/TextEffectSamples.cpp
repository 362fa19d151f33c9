/*
 * Turns shadows, glows and strokes into rings of offset copies, and stroke trims and dashes into
 * character ranges. Shadows and glows share one routine, which places the rings, thins them to a
 * limit and then solves the weights so that the copies together reach the wanted opacity. Strokes
 * use rings of full-weight copies instead. The functions keep no state, so the caller must apply
 * the same opacity to the layers as it passed in for the weights.
 */
#include "runtime/graphics/text/TextEffectSamples.h"

#include "foundation/text/CodePointCase.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Orvex::Native::Graphics::Text
{
namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// In scaled pixels, applied after the stroke's position factor.
constexpr double kMaximumStrokeRadius = 150.0;
// Together with the ring limits this bounds the cost: 8 rings and a centre give at most 257 soft
// copies, and 10 rings at most 320 stroke copies.
constexpr std::uint32_t kMaximumRingPoints = 32;
constexpr std::uint32_t kMinimumRingPoints = 8;

double FiniteOr(double value, double fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}

// A non-finite value counts as 0, so infinity switches an effect off where a plain clamp would
// give 1.
double Clamp01(double value) noexcept
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// The fractional part in [0, 1); 0 for a non-finite value.
double Fraction(double value) noexcept
{
    if (!std::isfinite(value))
    {
        return 0.0;
    }
    // fmod keeps the sign of its argument, so -0.25 has to be lifted to 0.75.
    const double fraction = std::fmod(value, 1.0);
    return fraction < 0.0 ? fraction + 1.0 : fraction;
}

// One point for each `spacing` along the given length, held to 8..32. The clamp comes before the
// cast, so a large ring cannot overflow the integer.
std::uint32_t RingPoints(double circumference, double spacing) noexcept
{
    return static_cast<std::uint32_t>(std::clamp(std::ceil(circumference / spacing),
                                                 static_cast<double>(kMinimumRingPoints),
                                                 static_cast<double>(kMaximumRingPoints)));
}

// Copies around (x, y) that compose to full coverage out to `core` and a soft edge of
// width `falloff` beyond it (Gaussian, or linear for a box blur), weighted so that where
// all of them overlap the coverage is exactly opacity x strength. Above
// `maximumSamples` copies the rings are thinned evenly (down to one copy a ring), each
// ring keeping its share of the coverage.
std::vector<EffectSample> BuildSoftSamples(double x, double y, double core, double falloff, bool linear,
                                           double strength, double opacity, bool hollow, std::size_t maximumSamples)
{
    core = FiniteOr(core, 0.0);
    falloff = FiniteOr(falloff, 0.0);
    strength = Clamp01(strength);
    opacity = Clamp01(opacity);
    std::vector<EffectSample> samples;
    // Also keeps the final division by opacity away from zero.
    if (strength == 0.0 || opacity == 0.0)
    {
        return samples;
    }
    // The result when there is nothing to spread: one copy in place, or none for a hollow effect,
    // which has no centre.
    const auto unblurred = [&]() {
        std::vector<EffectSample> single;
        if (!hollow)
        {
            single.push_back({x, y, strength});
        }
        return single;
    };
    const double m = std::max(core, 0.0);
    const double o = std::max(falloff, 0.0);
    if (m <= 0.5 && o <= 0.5)
    {
        return unblurred();
    }

    // A Gaussian is followed out to three falloffs and a linear edge to one. A falloff of 4
    // without a core reaches 12 pixels, and ceil(12 / 2) gives 6 rings at 2, 4 and so on to 12.
    const double outer = (linear ? 1.0 : 3.0) * o + m;
    const auto rings = static_cast<std::uint32_t>(std::clamp(std::ceil(outer / 2.0), 2.0, 8.0));
    samples.reserve(kMaximumRingPoints * rings + 1);
    // A hollow effect leaves out the rings closest to the centre as well as the centre copy.
    const double minimumRadius = hollow ? std::max(0.2 * o, 0.5) : 0.0;
    if (!hollow)
    {
        samples.push_back({x, y, 1.0});
    }
    // The number of samples ahead of the rings, 0 or 1, which thinning must keep.
    const std::size_t centre = samples.size();
    const auto appendRings = [&](double density) {
        for (std::uint32_t ring = 1; ring <= rings; ++ring)
        {
            const double radius = ring * outer / rings;
            if (minimumRadius > radius + 1e-6)
            {
                continue;
            }
            // Rings within the core count fully, and the weight falls off only beyond it.
            double weight = 1.0;
            if (radius > m)
            {
                // Without a soft edge, rings outside the core are left out; dividing by such a
                // small falloff would be meaningless.
                if (o <= 1e-6)
                {
                    continue;
                }
                const double e = (radius - m) / o;
                if (linear)
                {
                    if (1.0 - e < 0.0)
                    {
                        continue;
                    }
                    weight = std::min(1.0, 1.0 - e);
                }
                else
                {
                    weight = std::exp(-0.5 * e * e);
                }
            }
            if (weight <= 0.001)
            {
                continue;
            }
            const std::uint32_t full = RingPoints(std::numbers::pi * radius, 1.0);
            const auto points = static_cast<std::uint32_t>(std::max(1.0, std::floor(full * density)));
            // Fewer copies carry more weight each, so the ring's total stays the same: thinning 20
            // points to 5 multiplies the weight by 4.
            const double ringWeight = weight * full / points;
            // Odd rings turn by half a step so that neighbouring rings interleave.
            const double phase = ring % 2 == 1 ? std::numbers::pi / points : 0.0;
            for (std::uint32_t j = 0; j < points; ++j)
            {
                const double angle = j * kTwoPi / points + phase;
                samples.push_back({x + radius * std::cos(angle), y + radius * std::sin(angle), ringWeight});
            }
        }
    };
    appendRings(1.0);
    // The first pass finds the full count and the second places fewer. With 201 samples and a
    // limit of 50, the density is 49 / 200 = 0.245, and a ring of 32 keeps 7. As each ring keeps
    // at least one copy, a very small limit can still be passed.
    if (samples.size() > maximumSamples && samples.size() > centre)
    {
        const double density =
            static_cast<double>(maximumSamples > centre ? maximumSamples - centre : 0) / (samples.size() - centre);
        samples.resize(centre);
        appendRings(density);
    }

    double sum = 0.0;
    for (const EffectSample& sample : samples)
    {
        sum += sample.weight;
    }
    if (!(sum > 0.0) || !std::isfinite(sum))
    {
        return unblurred();
    }
    // The product of (1 - opacity x weight) over all copies is the uncovered part B.
    const double uncovered = 1.0 - std::min(opacity * strength, 0.999999);
    std::vector<EffectSample> normalised;
    normalised.reserve(samples.size());
    for (const EffectSample& sample : samples)
    {
        // Each copy takes a share of the exponent, so the uncovered parts multiply back to
        // `uncovered`. With opacity 0.5, strength 1 and two equal copies, each weight is (1 -
        // 0.5^0.5) / 0.5 = 0.586; each covers 0.293, and both together 1 - 0.707 x 0.707 = 0.5.
        // The cap of 0.999999 keeps the base above zero, where every copy would turn fully opaque.
        const double weight = (1.0 - std::pow(uncovered, sample.weight / sum)) / opacity;
        if (weight > 1e-6)
        {
            normalised.push_back({sample.x, sample.y, std::min(weight, 1.0)});
        }
    }
    return normalised;
}

} // namespace

std::vector<EffectSample> BuildShadowSamples(const MotionDesignerRenderTextShadow& shadow, double xScale,
                                             double yScale, double scale, double opacity, std::size_t maximumSamples)
{
    // The offset follows each axis, while spread, as the solid core, and blur, as the soft edge,
    // use the common scale.
    return BuildSoftSamples(shadow.offsetX * xScale, shadow.offsetY * yScale, std::max(shadow.spread, 0.0) * scale,
                            std::max(shadow.blur, 0.0) * scale, false, 1.0, opacity * shadow.color.alpha, false,
                            maximumSamples);
}

std::vector<EffectSample> BuildGlowSamples(const MotionDesignerRenderGlow& glow, double scale, double opacity,
                                           std::size_t maximumSamples)
{
    const bool box = Core::Text::TrimLowerCodePoints(glow.blurType) == L"box";
    // A glow has no offset and no core; its intensity is the strength, and ignoreSourceBorder
    // makes it hollow.
    return BuildSoftSamples(0.0, 0.0, 0.0, std::max(glow.size, 0.0) * scale, box, Clamp01(glow.intensity),
                            opacity * glow.color.alpha, glow.ignoreSourceBorder, maximumSamples);
}

std::vector<EffectSample> BuildStrokeSamples(const MotionDesignerRenderTextStroke& stroke, double scale)
{
    const std::wstring position = Core::Text::TrimLowerCodePoints(stroke.direction);
    // A width of 4 at scale 1 gives a radius of 2 inside, 6 outside and 4 for any other position.
    const double factor = position == L"inside" ? 0.5 : position == L"outside" ? 1.5 : 1.0;
    const double radius = std::clamp(FiniteOr(scale * stroke.width * factor, 0.0), 0.0, kMaximumStrokeRadius);
    std::vector<EffectSample> samples;
    // Half a pixel or less gives no copies, and AppendStroke then draws nothing.
    if (radius <= 0.5)
    {
        return samples;
    }
    // Rings stand at most 1.5 pixels apart until the limit of 10 is reached: a radius of 6 gives
    // rings at 1.5, 3, 4.5 and 6.
    const auto rings = static_cast<std::uint32_t>(std::clamp(std::ceil(radius / 1.5), 1.0, 10.0));
    samples.reserve(kMaximumRingPoints * rings);
    for (std::uint32_t ring = 1; ring <= rings; ++ring)
    {
        const double r = ring * radius / rings;
        const std::uint32_t points = RingPoints(kTwoPi * r, 1.5);
        for (std::uint32_t i = 0; i < points; ++i)
        {
            const double angle = i * kTwoPi / points;
            samples.push_back({r * std::cos(angle), r * std::sin(angle), 1.0});
        }
    }
    return samples;
}

std::vector<EffectTextRange> BuildStrokeTextRanges(const MotionDesignerRenderTextStroke& stroke,
                                                   std::uint32_t textStart, std::uint32_t textLength)
{
    std::vector<EffectTextRange> trimmed;
    if (textLength == 0)
    {
        return trimmed;
    }
    const double length = textLength;
    // The characters of the fraction [a, b) of the range.
    const auto appendFraction = [&](double a, double b) {
        // Rounds outwards, so a character that is partly covered counts whole: 0.25 to 0.5 of 10
        // characters gives characters 2, 3 and 4.
        const double first = std::floor(a * length);
        const double last = std::ceil(b * length);
        if (first >= last)
        {
            return;
        }
        const auto begin = static_cast<std::uint32_t>(std::min(length, first));
        const auto end = static_cast<std::uint32_t>(std::min(length, last));
        trimmed.push_back({textStart + begin, end - begin});
    };
    // An untrimmed stroke must be caught here. Below, 0% and 100% would land on the same fraction
    // after the shift and be taken for an empty trim.
    if (std::abs(stroke.trimStart) <= 1e-4 && std::abs(stroke.trimEnd - 100.0) <= 1e-4)
    {
        trimmed.push_back({textStart, textLength});
    }
    else
    {
        // The offset is in degrees, a full turn being the whole text. A trim of 0 to 50 with an
        // offset of 270 runs from 0.75 round to 0.25, which for 10 characters gives 7 to 9 and
        // then 0 to 2.
        const double shift = Fraction(stroke.trimOffset / 360.0);
        const double e0 = Fraction(std::clamp(stroke.trimStart / 100.0, 0.0, 1.0) + shift);
        const double e1 = Fraction(std::clamp(stroke.trimEnd / 100.0, 0.0, 1.0) + shift);
        if (std::abs(e0 - e1) <= 1e-6)
        {
            return trimmed;
        }
        if (e0 < e1)
        {
            appendFraction(e0, e1);
        }
        else
        {
            // The trim wraps past the end of the text to its start.
            appendFraction(e0, 1.0);
            const auto wrapped = static_cast<std::uint32_t>(std::min(length, std::ceil(e1 * length)));
            if (wrapped != 0)
            {
                trimmed.push_back({textStart, wrapped});
            }
        }
    }

    const std::wstring style = Core::Text::TrimLowerCodePoints(stroke.style);
    if (style.empty() || style == L"solid")
    {
        return trimmed;
    }
    const auto spacing =
        static_cast<std::uint64_t>(std::min(std::round(std::max(FiniteOr(stroke.spacing, 1.0), 1.0)), 64.0));
    // Counted in whole characters: a spacing of 3 gives dots of 1 on and 3 off, or dashes of 6 on
    // and 3 off.
    const std::uint64_t on = style.find(L"dot") != std::wstring::npos ? 1 : 2 * spacing;
    const std::uint64_t period = on + spacing;
    double offset = FiniteOr(std::fmod(stroke.offset, 100.0), 0.0);
    if (offset < 0.0)
    {
        offset += 100.0;
    }
    // The offset is a percentage of one period: 50 with a period of 9 gives 4.5, rounded to 5. The
    // remainder is needed because an offset just under 100 can round up to a whole period.
    const std::uint64_t phase = static_cast<std::uint64_t>(std::round(period * offset / 100.0)) % period;
    std::vector<EffectTextRange> dashes;
    for (const EffectTextRange& range : trimmed)
    {
        std::uint64_t at = range.start;
        const std::uint64_t end = static_cast<std::uint64_t>(range.start) + range.length;
        while (at < end)
        {
            // Measured from the start of the whole text range, not of the trimmed part, so the
            // pattern stays in step across a trim that wraps.
            const std::uint64_t p = (phase + at - textStart) % period;
            if (p < on)
            {
                // Each step jumps to the end of the current dash or gap, cut at the range's end.
                // Both steps are at least 1, so the loop finishes.
                const std::uint64_t dash = std::min(end - at, on - p);
                dashes.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(dash)});
                at += dash;
            }
            else
            {
                at += std::min(end - at, period - p);
            }
        }
    }
    // May be empty when the trimmed part falls wholly into a gap; the caller then draws no stroke.
    return dashes;
}

} // namespace Orvex::Native::Graphics::Text
