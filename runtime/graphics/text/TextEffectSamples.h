#pragma once

#include "runtime/graphics/renderstate/MotionDesignerRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the copies of a soft or outlined text effect go and how strong each is. Soft
// shadows and glows are rings of offset copies whose alphas compose to exactly the
// wanted opacity; strokes are rings of opaque copies behind the fill; trimmed and
// dashed strokes cover character ranges. Pure functions of one effect record.
namespace Orvex::Native::Graphics::Text
{

struct EffectSample
{
    double x = 0.0; // offset in output pixels
    double y = 0.0;
    double weight = 1.0; // alpha multiplier in (0, 1]

    bool operator==(const EffectSample&) const = default;
};

struct EffectTextRange
{
    std::uint32_t start = 0; // character indices into the element's text
    std::uint32_t length = 0;

    bool operator==(const EffectTextRange&) const = default;
};

// xScale, yScale convert the offset to output pixels, scale the blur and spread;
// opacity multiplies the shadow's alpha. At most 257 samples, and at most
// `maximumSamples` (but one a ring and the centre) with the rings thinned evenly.
std::vector<EffectSample> BuildShadowSamples(const MotionDesignerRenderTextShadow& shadow, double xScale,
                                             double yScale, double scale, double opacity,
                                             std::size_t maximumSamples = SIZE_MAX);

// Centred on the text; a hollow glow leaves out the centre and the innermost rings. At
// most 257 samples, thinned as a shadow's are.
std::vector<EffectSample> BuildGlowSamples(const MotionDesignerRenderGlow& glow, double scale, double opacity,
                                           std::size_t maximumSamples = SIZE_MAX);

// Rings of weight 1 out to the stroke's radius, without a centre. At most 320 samples.
std::vector<EffectSample> BuildStrokeSamples(const MotionDesignerRenderTextStroke& stroke, double scale);

// The characters of [textStart, textStart + textLength) that the stroke's trim and dash
// pattern cover; the pattern is anchored at textStart.
std::vector<EffectTextRange> BuildStrokeTextRanges(const MotionDesignerRenderTextStroke& stroke,
                                                   std::uint32_t textStart, std::uint32_t textLength);

} // namespace Orvex::Native::Graphics::Text
