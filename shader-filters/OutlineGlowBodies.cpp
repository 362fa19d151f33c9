/*
 * Supplies the shader text for strokes, glows, shadows, blurs and a few neighbourhood filters.
 * OutlineGlowBody picks a branch by the definition's id, binds the parameters that branch's text
 * reads, and has Body put the common helpers between the macros and the text. Several effects
 * share a text and differ through a 0 or 1 macro or through an inserted function. Some texts also
 * read auxiliary images, which have to be bound when the program runs. CompiledLoopCounts belongs
 * to the advanced Gaussian blur, whose loop limits are compiled in and are not read while drawing.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

namespace Orvex::ShaderFilters
{
namespace
{

// Helpers placed ahead of each text in this family. OrvexRingTap steps around a circle whose
// radius is in pixels, with a half step added so that no tap starts on the axis: tap 0 of 4 lies
// at 45 degrees. OrvexOutputUv converts an input position to pixels, adds the offset in
// outputToInput.zw and divides by the scale in .xy; use it for images laid out like the output and
// not like the input. OrvexBorderPixels gives the distance to the nearest picture edge, scaled by
// the shorter side, and turns negative outside.
constexpr const char* kLuma = R"(
float OrvexLuma(float3 c)
{
    return dot(c, float3(0.2126, 0.7152, 0.0722));
}
float2 OrvexOutputUv(float2 uv)
{
    return (uv * inputSize.xy + outputToInput.zw) / outputToInput.xy;
}
float OrvexBorderPixels(float2 uv)
{
    return min(min(uv.x, 1.0 - uv.x), min(uv.y, 1.0 - uv.y)) * min(inputSize.x, inputSize.y);
}
float2 OrvexRingTap(float2 p, int k, int n, float r)
{
    float theta = 6.28318530718 * (float(k) + 0.5) / float(n);
    return p + float2(cos(theta), sin(theta)) * r * inputSize.zw;
}
)";

// Stroke positions 2 and 4 lie inside the source, and those above 2.5 draw repeated contours. An
// outer ring test succeeds when one tap is covered, an inner one only when all its taps are. With
// size 4 and offset 2, an outer pixel is painted if the ring at 6 pixels touches the source and
// the ring at 2 does not, which leaves a band from 2 to 6. Contours search outward in 32 steps, so
// spacing 10 gives an extent of at least 40 and steps of at least 1.25 pixels. Inner strokes go
// over the picture, outer ones under it.
constexpr const char* kStroke = R"(
float OrvexCornerMask(float2 uv)
{
    float r = clamp(p_corner_radius, 0.0, 0.5 * min(inputSize.x, inputSize.y));
    if (r <= 0.0)
    {
        return 1.0;
    }
    float2 q = abs((uv - 0.5) * inputSize.xy) - (0.5 * inputSize.xy - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float feather = max(fwidth(d), 0.5);
    return 1.0 - smoothstep(-feather, feather, d);
}
float OrvexAlpha(float2 uv)
{
    return SampleInput(uv).a * OrvexCornerMask(uv);
}
float OrvexRingAlpha(float2 uv, float radius, float threshold, int samples, float inner)
{
    float result = inner > 0.5 ? 1.0 : 0.0;
    [loop]
    for (int k = 0; k < 32; ++k)
    {
        if (k >= samples)
        {
            break;
        }
        float coverage = step(max(threshold, 0.0001), OrvexAlpha(OrvexRingTap(uv, k, samples, radius)));
        result = inner > 0.5 ? min(result, coverage) : max(result, coverage);
    }
    return result;
}
float OrvexEdgeDistance(float2 uv, float threshold, float inner, float extent, int samples)
{
    [loop]
    for (int index = 1; index <= 32; ++index)
    {
        float radius = extent * float(index) / 32.0;
        float ring = OrvexRingAlpha(uv, radius, threshold, samples, inner);
        float crossed = inner > 0.5 ? 1.0 - ring : ring;
        if (crossed > 0.5)
        {
            return radius;
        }
    }
    return extent;
}
float OrvexStrokeMask(float2 uv, float size, float offset, float threshold, float inner, float contour, float quality,
                      float spacing, float contourOffset, float spacingPower, float falloffStart, float falloffEnd)
{
    int n = quality > 1.5 ? 32 : 16;
    float center = step(max(threshold, 0.0001), OrvexAlpha(uv));
    float extent = max(1.0, max(size + offset, 4.0 * spacing));
    float mask;
    if (contour > 0.5)
    {
        float dist = OrvexEdgeDistance(uv, threshold, inner, extent, n);
        float c = dist + contourOffset * 0.01 * (spacing + size);
        float period = max(spacing, 0.001);
        float phase = abs(frac(c / period) - 0.5) * 2.0;
        float width = saturate(size / period);
        mask = (1.0 - smoothstep(0.0, max(width, 0.001), phase)) *
               pow(saturate(1.0 - smoothstep(falloffStart, max(falloffStart + 0.001, falloffEnd), dist)),
                   max(spacingPower, 0.01));
        mask *= inner > 0.5 ? center : 1.0 - center;
    }
    else if (inner > 0.5)
    {
        float nearOutside = 1.0 - OrvexRingAlpha(uv, max(offset, 0.0), threshold, n, inner);
        float farOutside = 1.0 - OrvexRingAlpha(uv, max(offset + size, 0.0), threshold, n, inner);
        mask = center * farOutside * (1.0 - nearOutside);
    }
    else
    {
        float near = OrvexRingAlpha(uv, max(offset + size, 0.0), threshold, n, inner);
        float far = offset <= 0.001 ? center : OrvexRingAlpha(uv, offset, threshold, n, inner);
        mask = (1.0 - center) * near * (1.0 - far);
    }
    return saturate(mask);
}
float4 ApplyEffect(float2 uv)
{
    float position = p_stroke_position;
    float inner = (position == 2.0 || position == 4.0) ? 1.0 : 0.0;
    float contour = position > 2.5 ? 1.0 : 0.0;
    float threshold = 0.01 * (inner > 0.5 ? p_jump_flood_threshold_inner : p_jump_flood_threshold_outer);
    float size = max(0.0, p_stroke_size);
    float offset = max(0.0, p_stroke_offset);
    float mask = OrvexStrokeMask(uv, size, offset, threshold, inner, contour, p_stroke_offset_quality,
                                 max(0.001, p_contour_spacing), p_contour_offset, p_contour_spacing_power,
                                 p_contour_falloff_start, p_contour_falloff_end);
    if (inner > 0.5 && p_ignore_source_border > 0.5)
    {
        mask *= smoothstep(0.0, 1.0, OrvexBorderPixels(uv));
    }
    if (inner < 0.5 && p_fill > 0.5 && offset <= 0.001)
    {
        int n = p_stroke_offset_quality > 1.5 ? 32 : 16;
        mask = max(mask, step(max(threshold, 0.0001), OrvexAlpha(uv)) * OrvexRingAlpha(uv, size, threshold, n, inner));
    }
    if (p_anti_alias > 0.5)
    {
        mask = smoothstep(0.0, 1.0, mask);
    }
    float4 base = SampleInput(uv) * OrvexCornerMask(uv);
    float4 paint = (p_stroke_fill_type > 1.5 && auxiliarySizes[0].x > 0.0) ? SampleAuxiliary(0, uv) : p_stroke_fill_color;
    float alpha = saturate(mask * paint.a);
    float4 effected = Premultiply(Unpremultiply(paint), alpha);
    return inner > 0.5 ? effected + base * (1.0 - alpha) : base + effected * (1.0 - base.a);
}
)";

// One of two versions of OrvexGlowAlpha. This one takes the silhouette straight from the picture's
// own alpha. Exactly one version may go into a program, ahead of kGlowCommon, since both define
// the same function.
constexpr const char* kGlowAlphaPlain = R"(
float OrvexGlowAlpha(float2 uv)
{
    return SampleInput(uv).a;
}
)";

// The shadow's version reads the red channel of auxiliary image 1, which is addressed in output
// coordinates. Positions outside that image count as empty; without the test, taps beyond the edge
// would depend on how the sampler treats them and could smear the border outward.
constexpr const char* kGlowAlphaShadow = R"(
float OrvexGlowAlpha(float2 uv)
{
    float2 mp = OrvexOutputUv(uv);
    if (mp.x < 0.0 || mp.x > 1.0 || mp.y < 0.0 || mp.y > 1.0)
    {
        return 0.0;
    }
    return SampleAuxiliary(1, mp).r;
}
)";

constexpr const char* kGlowCommon = R"(
float OrvexGlowRing(float2 uv, float radius, float threshold, int samples)
{
    float sum = 0.0;
    [loop]
    for (int k = 0; k < 24; ++k)
    {
        if (k >= samples)
        {
            break;
        }
        sum += step(max(threshold, 0.0001), OrvexGlowAlpha(OrvexRingTap(uv, k, samples, radius)));
    }
    return sum / float(max(samples, 1));
}
float OrvexGlowBlur(float2 uv, float size, float threshold, float blurType)
{
    if (size <= 0.0001)
    {
        return step(max(threshold, 0.0001), OrvexGlowAlpha(uv));
    }
    int rings = blurType > 1.5 ? 4 : 8;
    int taps = blurType > 1.5 ? 12 : 24;
    float sum = 0.0;
    float total = 0.0;
    [loop]
    for (int i = 0; i < 8; ++i)
    {
        if (i >= rings)
        {
            break;
        }
        float t = (float(i) + 0.5) / float(rings);
        float weight = t * (1.0 - t);
        sum += OrvexGlowRing(uv, 3.5 * size * t, threshold, taps) * weight;
        total += weight;
    }
    return sum / max(total, 0.0001);
}
float4 ApplyEffect(float2 uv)
{
    float inner = p_glow_position > 1.5 ? 1.0 : 0.0;
    float threshold = 0.01 * (inner > 0.5 ? p_threshold_inner : p_threshold_outer);
#if ORVEX_SHADOW
    float angle = p_glow_offset_angle * 0.01745329252;
    float2 effectUv = uv - float2(cos(angle), sin(angle)) * p_glow_offset_distance * inputSize.zw;
    float softness = p_shadow_softness;
#else
    float2 effectUv = uv;
    float softness = max(0.0, p_glow_size);
#endif
    float blur = OrvexGlowBlur(effectUv, softness, threshold, p_blur_type);
    float4 source = SampleInput(uv);
    float sourceAlpha = source.a;
    if (inner > 0.5 && p_ignore_source_border > 0.5)
    {
        blur = lerp(1.0, blur, smoothstep(0.0, 1.0, OrvexBorderPixels(effectUv)));
    }
    float mask = inner > 0.5 ? sourceAlpha * (1.0 - blur) : (p_fill > 0.5 ? blur : (1.0 - sourceAlpha) * blur);
    float4 paint = (p_glow_fill_type > 1.5 && auxiliarySizes[0].x > 0.0) ? SampleAuxiliary(0, effectUv) : p_glow_fill_color;
    float alpha = saturate(mask * p_glow_intensity * 0.01 * paint.a);
    float4 effected = Premultiply(Unpremultiply(paint), alpha);
    return inner > 0.5 ? effected + source * (1.0 - alpha) : source + effected * (1.0 - source.a);
}
)";

constexpr const char* kGlow = R"(
float4 ApplyEffect(float2 uv)
{
    float4 source = SampleInput(uv);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [unroll]
    for (int k = 0; k < 12; ++k)
    {
        sum += SampleInput(OrvexRingTap(uv, k, 12, p_blur));
    }
    float3 blurred = Unpremultiply(sum / 12.0);
    float lo = 0.01 * p_min_brightness;
    float hi = max(lo + 0.0001, 0.01 * p_max_brightness);
    float mask = smoothstep(lo, hi, OrvexLuma(blurred));
    float pulse = timing.x * p_pulse_speed * 0.01;
    float wave = p_ease > 0.5 ? 0.5 - 0.5 * cos(6.28318530718 * pulse) : frac(pulse);
    float amount = 0.01 * p_glow_percent * (0.5 + 0.5 * wave);
    return Premultiply(Unpremultiply(source) + blurred * mask * amount, source.a);
}
)";

// Adds the mean of the surrounding samples, each weighted by its own brightness so that bright
// areas contribute most. The loops have fixed limits of 20 and leave early, with both step counts
// clamped to 1..20 to match. Radii grow by one pixel per step: 8 angles and 4 radii make 32
// samples reaching 4 pixels out. Cost is the product of the two, 400 samples at most.
constexpr const char* kBloom = R"(
float4 ApplyEffect(float2 uv)
{
    float4 source = SampleInput(uv);
    int angles = int(clamp(round(p_Angle_Steps), 1.0, 20.0));
    int radii = int(clamp(round(p_Radius_Steps), 1.0, 20.0));
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float count = 0.0;
    [loop]
    for (int a = 0; a < 20; ++a)
    {
        if (a >= angles)
        {
            break;
        }
        float theta = 6.28318530718 * (float(a) + 0.5) / float(angles);
        [loop]
        for (int r = 1; r <= 20; ++r)
        {
            if (r > radii)
            {
                break;
            }
            float4 c = SampleInput(uv + float2(cos(theta), sin(theta)) * inputSize.zw * float(r));
            sum += c * OrvexLuma(Unpremultiply(c));
            count += 1.0;
        }
    }
    return source + p_ampFactor * sum / max(count, 1.0);
}
)";

// Blends four edge weights into one blur amount. Each opposite pair interpolates across the
// picture and the sum is halved, so four weights of 1 give 1 everywhere, while the left weight
// alone gives 0.5 at the left edge and 0 at the right. The result is clamped, so weights above 1
// widen the fully blurred area.
constexpr const char* kBlurMask = R"(
float OrvexBlurMask(float2 uv)
{
    return saturate(0.5 * (p_Mask_Left * (1.0 - uv.x) + p_Mask_Right * uv.x + p_Mask_Top * (1.0 - uv.y) +
                           p_Mask_Bottom * uv.y));
}
)";

// Does no blurring itself: it mixes the picture with what auxiliary image 1 holds, by the amount
// from OrvexBlurMask. That image has to be filled before this program runs, and it is addressed in
// output coordinates.
constexpr const char* kSeparableBlur = R"(
float4 ApplyEffect(float2 uv)
{
    float4 blurred = auxiliaryImage1.SampleLevel(linearClampSampler, OrvexOutputUv(uv), 0.0);
    return lerp(SampleInput(uv), blurred, OrvexBlurMask(uv));
}
)";

// Directions and rings are compiled in (c_Directions, c_Quality): with constant trip
// counts the compiler unrolls the loops and folds every angle and weight, which more than
// halves the cost of the default 65 taps on a CPU driver.
constexpr const char* kGaussianAdvanced = R"(
float4 ApplyEffect(float2 uv)
{
    float4 source = SampleInput(uv);
    float4 sum = source;
    float total = 1.0;
    float2 ring = inputSize.zw * (p_Size / float(c_Quality));
    // Unrolled whole, the spokes' sines and cosines are constants too; beyond the default
    // 64 taps the program would take too long to build.
#if c_Directions * c_Quality <= 64
    [unroll]
#endif
    for (int d = 0; d < c_Directions; ++d)
    {
        float theta = 6.28318530718 * (float(d) + 0.5) / float(c_Directions);
        float2 step = float2(cos(theta), sin(theta)) * ring;
        [unroll]
        for (int q = 1; q <= c_Quality; ++q)
        {
            float w = exp(-2.0 * float(q * q) / float(c_Quality * c_Quality));
            float2 tap = uv + step * float(q);
            // SampleInput without its branch: one sample, and no weight outside the picture.
            float4 c = InputPremultipliedColor(inputImage.SampleLevel(linearClampSampler, InputTextureUv(tap), 0.0));
            sum += c * (all(tap == saturate(tap)) ? w : 0.0);
            total += w;
        }
    }
    return lerp(source, sum / total, OrvexBlurMask(uv));
}
)";

// Blurs along a horizontal and a vertical line in one pass, so the footprint is a cross and not a
// square. Steps with an index at or beyond n are skipped: n = 5 uses -4 to 4, 18 samples in all,
// and the outermost lies at 0.8 of the LOD radius with weight exp(-2.56), about 0.08. With n = 1
// only the centre remains and the picture is unchanged. Each step adds two samples, hence twice
// the weight in the total.
constexpr const char* kGaussianSimple = R"(
float4 ApplyEffect(float2 uv)
{
    int n = int(clamp(round(p_samples), 1.0, 25.0));
    float radius = max(0.0, p_LOD);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float total = 0.0;
    [loop]
    for (int i = -25; i <= 25; ++i)
    {
        if (abs(i) >= n)
        {
            continue;
        }
        float t = float(i) / float(n);
        float w = exp(-4.0 * t * t);
        sum += (SampleInput(uv + float2(t * radius * inputSize.z, 0.0)) +
                SampleInput(uv + float2(0.0, t * radius * inputSize.w))) * w;
        total += 2.0 * w;
    }
    return sum / max(total, 0.0001);
}
)";

// The shadow's strength is the mean alpha of 16 taps on one ring around the shifted position. The
// offset is subtracted from the sampling position, so a positive x moves the shadow to the right.
// The colour has to be premultiplied before it is scaled and laid under the source; the
// rectangular variant does this unconditionally, and the other skips it when told that the colour
// is premultiplied already.
constexpr const char* kDropShadow = R"(
float4 ApplyEffect(float2 uv)
{
    float4 source = SampleInput(uv);
    float2 centre = uv - float2(p_shadow_offset_x, p_shadow_offset_y) * inputSize.zw;
    float shadowAlpha = 0.0;
    [unroll]
    for (int k = 0; k < 16; ++k)
    {
        shadowAlpha += SampleInput(OrvexRingTap(centre, k, 16, p_shadow_blur_size)).a;
    }
    shadowAlpha /= 16.0;
    float4 shadow = float4(p_shadow_color_x, p_shadow_color_y, p_shadow_color_z, p_shadow_color_w);
#if ORVEX_RECTANGULAR
    shadow.rgb *= shadow.a;
#else
    if (p_is_alpha_premultiplied < 0.5)
    {
        shadow.rgb *= shadow.a;
    }
#endif
    shadow *= shadowAlpha;
    return source + shadow * (1.0 - source.a);
}
)";

// Averages a 13x13 block, 169 samples, weighting each by its distance and by how far its colour is
// from the centre's, so that edges survive while flat areas smooth out. With uKSigma 3, a sample 6
// pixels along an axis has a spatial weight of exp(-2), about 0.14. Lowering uSigma or uThreshold
// rejects differing colours sooner. The floors on all three parameters keep the divisors above
// zero.
constexpr const char* kSmartDenoise = R"(
float4 ApplyEffect(float2 uv)
{
    float sigma = max(p_uSigma, 0.01);
    float kernel = max(p_uKSigma, 0.01);
    float threshold = max(p_uThreshold, 0.0001);
    float4 center = SampleInput(uv);
    float3 centerColor = Unpremultiply(center);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float total = 0.0;
    [loop]
    for (int y = -6; y <= 6; ++y)
    {
        [loop]
        for (int x = -6; x <= 6; ++x)
        {
            float spatial = exp(-float(x * x + y * y) / (2.0 * kernel * kernel));
            float4 c = SampleInput(uv + float2(x, y) * inputSize.zw);
            float delta = length(Unpremultiply(c) - centerColor);
            float range = exp(-delta * delta / (2.0 * sigma * sigma * threshold));
            float w = spatial * range;
            sum += c * w;
            total += w;
        }
    }
    return sum / max(total, 0.0001);
}
)";

// Mixes the pixel with four samples on a rotated grid, so that no two share a row or column.
// SpatialSigma scales their offsets in pixels, and ColorSigma sets how quickly differing colours
// lose weight: a difference of 0.5 with ColorSigma 0.25 gives exp(-1), about 0.37. The total
// starts at 1 for the centre, so the final division needs no guard.
constexpr const char* kRgssaa = R"(
float4 ApplyEffect(float2 uv)
{
    float4 center = SampleInput(uv);
    float3 centerColor = Unpremultiply(center);
    float4 sum = center;
    float total = 1.0;
    const float2 offsets[4] = {float2(-0.375, -0.125), float2(0.125, -0.375), float2(0.375, 0.125), float2(-0.125, 0.375)};
    [unroll]
    for (int k = 0; k < 4; ++k)
    {
        float4 c = SampleInput(uv + offsets[k] * inputSize.zw * p_SpatialSigma);
        float d = length(Unpremultiply(c) - centerColor);
        float w = exp(-d * d / max(p_ColorSigma, 0.001));
        sum += c * w;
        total += w;
    }
    return sum / total;
}
)";

// The order of the early returns matters: bypass wins over everything, the red frame is drawn just
// inside the scan area, and pixels outside the area come back untouched. Inside, the 5x5
// neighbours whose brightness is within the threshold of the centre's are counted, and the count
// is multiplied by 24 before it is compared with the cluster limits. A lone odd pixel scores 24
// and a flat area 600, so limits of 24 and 100 select pixels with 1 to 4 matches, counting the
// pixel itself.
constexpr const char* kDeadPixel = R"(
float4 ApplyEffect(float2 uv)
{
    float4 source = SampleInput(uv);
    if (p_Bypass > 0.5)
    {
        return source;
    }
    float2 pixel = uv * inputSize.xy;
    float2 start = float2(p_Scan_Offset_X, p_Scan_Offset_Y);
    float2 extent = float2(p_Scan_Width, p_Scan_Height);
    bool inside = all(pixel >= start) && all(pixel <= start + extent);
    float edge = min(min(pixel.x - start.x, pixel.y - start.y),
                     min(start.x + extent.x - pixel.x, start.y + extent.y - pixel.y));
    if (inside && edge < 1.5 && p_Show_Border > 0.5)
    {
        return float4(1.0, 0.0, 0.0, 1.0);
    }
    if (!inside)
    {
        return source;
    }
    float l0 = OrvexLuma(Unpremultiply(source));
    float count = 0.0;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [unroll]
    for (int y = -2; y <= 2; ++y)
    {
        [unroll]
        for (int x = -2; x <= 2; ++x)
        {
            float4 c = SampleInput(uv + float2(x, y) * inputSize.zw);
            float match = abs(OrvexLuma(Unpremultiply(c)) - l0) <= p_Contrast_Threshold ? 1.0 : 0.0;
            count += match;
            sum += c * match;
        }
    }
    float scaled = 24.0 * count;
    if (scaled < p_Min_Cluster_Size || scaled > p_Max_Cluster_Size)
    {
        return source;
    }
    return p_Show_Green > 0.5 ? float4(0.0, 1.0, 0.0, 1.0) : sum / max(count, 1.0);
}
)";

// Puts the pieces in the order the shader needs: macros, helpers, then the text that uses both.
// The macros are taken by value, so a caller can move its string in and have it extended in place.
std::string Body(std::string defines, const char* text)
{
    defines += kLuma;
    defines += text;
    return defines;
}

// The names correspond to c_Directions and c_Quality in the advanced Gaussian text. Both are used
// there as divisors, so neither may be compiled in as zero. Their product decides how the loops
// are built: 8 by 8 is 64 and unrolls fully, while 16 by 8 is 128 and keeps the outer loop.
constexpr CompiledLoopCount kGaussianAdvancedCounts[] = {{"Directions", 1, 32}, {"Quality", 1, 16}};

} // namespace

// Tells which parameters have to be fixed when the program is compiled. The span points at a
// static array, so a caller may keep it without copying.
std::span<const CompiledLoopCount> CompiledLoopCounts(const ShaderFilterDefinition& definition)
{
    if (definition.id == u"orvex_shader_gaussian_blur_advanced")
    {
        return kGaussianAdvancedCounts;
    }
    // An empty span means that the effect has no compiled loop counts.
    return {};
}

// Chooses the text by exact id and returns nothing for an id outside this family. In each branch,
// the listed parameters have to cover the p_ names its text reads, so a new p_ name in a text
// needs the matching id here.
std::optional<std::string> OutlineGlowBody(const ShaderFilterDefinition& d)
{
    const std::u16string& id = d.id;
    if (id == u"orvex_shader_stroke_advance")
    {
        // The fill colour goes through ColorDefine and not the list, because the text uses
        // p_stroke_fill_color as a whole float4. It is also the fallback paint when a fill type
        // above 1.5 asks for auxiliary image 0 and that image has no size.
        return Body(ParameterDefines(d, {"corner_radius", "stroke_position", "jump_flood_threshold_inner",
                                         "jump_flood_threshold_outer", "stroke_size", "stroke_offset",
                                         "stroke_offset_quality", "contour_spacing", "contour_offset",
                                         "contour_spacing_power", "contour_falloff_start", "contour_falloff_end",
                                         "ignore_source_border", "fill", "anti_alias", "stroke_fill_type"}) +
                        ColorDefine(d, "stroke_fill_color"),
                    kStroke);
    }
    // Glow and shadow share their blur and compositing. They differ in where the silhouette comes
    // from, whether it is shifted, and which parameter sets the softness.
    if (id == u"orvex_shader_glow_advance" || id == u"orvex_shader_shadow_advance")
    {
        const bool shadow = id == u"orvex_shader_shadow_advance";
        std::string defines =
            ParameterDefines(d, {"glow_position", "threshold_inner", "threshold_outer", "blur_type",
                                 "ignore_source_border", "fill", "glow_fill_type", "glow_intensity"}) +
            ColorDefine(d, "glow_fill_color");
        if (shadow)
        {
            // These three are read only inside the ORVEX_SHADOW part of the text, so they are
            // bound for the shadow alone, just as glow_size is bound only for the glow.
            defines += ParameterDefines(d, {"glow_offset_angle", "glow_offset_distance", "shadow_softness"});
            defines += "#define ORVEX_SHADOW 1\n";
        }
        else
        {
            defines += ParameterDefines(d, {"glow_size"});
            // Defined as 0 and not left out, so that the text's #if always tests a macro with a
            // value.
            defines += "#define ORVEX_SHADOW 0\n";
        }
        // The OrvexGlowAlpha version has to sit between the helpers and kGlowCommon: the shadow's
        // version calls OrvexOutputUv from the helpers, and OrvexGlowRing in the common text calls
        // OrvexGlowAlpha.
        return Body(std::move(defines), shadow ? kGlowAlphaShadow : kGlowAlphaPlain) + kGlowCommon;
    }
    if (id == u"orvex_shader_glow")
    {
        return Body(
            ParameterDefines(d, {"blur", "min_brightness", "max_brightness", "pulse_speed", "ease", "glow_percent"}),
            kGlow);
    }
    if (id == u"orvex_shader_bloom")
    {
        return Body(ParameterDefines(d, {"Angle_Steps", "Radius_Steps", "ampFactor"}), kBloom);
    }
    // Both ids get the same text. What sets them apart has to be in the auxiliary image that the
    // text mixes in.
    if (id == u"orvex_shader_box_blur" || id == u"orvex_shader_gaussian_blur_simple")
    {
        // The mask goes in through Body and the blur is added after it, because the blur's
        // ApplyEffect calls OrvexBlurMask.
        return Body(ParameterDefines(d, {"Mask_Left", "Mask_Right", "Mask_Top", "Mask_Bottom"}), kBlurMask) +
               kSeparableBlur;
    }
    if (id == u"orvex_shader_gaussian_blur_advanced")
    {
        // Directions and Quality are deliberately not in this list: the text reads them as
        // c_Directions and c_Quality, which must be integer constants for its #if and its unrolled
        // loops. Changing either one therefore calls for a new compile, unlike the size and the
        // mask weights.
        return Body(ParameterDefines(d, {"Size", "Mask_Left", "Mask_Right", "Mask_Top", "Mask_Bottom"}), kBlurMask) +
               kGaussianAdvanced;
    }
    if (id == u"orvex_shader_gaussian_simple")
    {
        return Body(ParameterDefines(d, {"samples", "LOD"}), kGaussianSimple);
    }
    // Three ids share one text. The plain and the two-pass shadow end up with identical source,
    // and only the rectangular one takes the other preprocessor branch.
    if (id == u"orvex_shader_drop_shadow" || id == u"orvex_shader_rectangular_drop_shadow" ||
        id == u"orvex_shader_two_pass_drop_shadow")
    {
        const bool rectangular = id == u"orvex_shader_rectangular_drop_shadow";
        std::string defines =
            ParameterDefines(d, {"shadow_offset_x", "shadow_offset_y", "shadow_blur_size", "shadow_color_x",
                                 "shadow_color_y", "shadow_color_z", "shadow_color_w"});
        if (rectangular)
        {
            defines += "#define ORVEX_RECTANGULAR 1\n";
        }
        else
        {
            // Bound only here because the rectangular branch of the text does not read it.
            defines += ParameterDefines(d, {"is_alpha_premultiplied"});
            defines += "#define ORVEX_RECTANGULAR 0\n";
        }
        return Body(std::move(defines), kDropShadow);
    }
    if (id == u"orvex_shader_smart_denoise")
    {
        return Body(ParameterDefines(d, {"uSigma", "uKSigma", "uThreshold"}), kSmartDenoise);
    }
    if (id == u"orvex_shader_rgssaa")
    {
        return Body(ParameterDefines(d, {"SpatialSigma", "ColorSigma"}), kRgssaa);
    }
    if (id == u"orvex_shader_walking_dead_pixel_fixer")
    {
        return Body(
            ParameterDefines(d, {"Bypass", "Scan_Offset_X", "Scan_Offset_Y", "Scan_Width", "Scan_Height", "Show_Border",
                                 "Contrast_Threshold", "Min_Cluster_Size", "Max_Cluster_Size", "Show_Green"}),
            kDeadPixel);
    }
    // Reached for ids of other families, so the caller should go on looking and not treat this as
    // a failure.
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
