#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_GOOGLE_include_directive : require
// The built-in source filter effect. Specialization constant 0 holds the feature bits
// (see FrameEncoder::EffectVariant), so a variant compiles only the features it uses.
// Output is premultiplied, with the opacity in alpha. Every loop is bounded: blurs take
// at most 63 taps and stride over larger radii, outlines at most 32 and sharpening 4.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D sourceTexture;
// The mask, recursion history or held frame.
layout(binding = 1) uniform sampler2D auxiliaryTexture;
// The colour lookup table or the virtual set UV field.
layout(binding = 2) uniform sampler2D fieldTexture;

layout(constant_id = 0) const uint kFeatures = 0u;
const uint kLumaKey = 1u << 0;
const uint kColorKey = 1u << 1;
const uint kSharpen = 1u << 2;
const uint kFill = 1u << 3;
const uint kBlur = 1u << 4;
const uint kMask = 1u << 5;
const uint kAdvancedMask = 1u << 6;
const uint kLut = 1u << 7;
const uint kUndistort = 1u << 8;
const uint kScroll = 1u << 9;
const uint kBorder = 1u << 10;
const uint kShadow = 1u << 11;
const uint kGlow = 1u << 12;
const uint kChromaKey = 1u << 13;
const uint kRecursion = 1u << 14;
const uint kPixelArt = 1u << 15;
const uint kEffect3d = 1u << 16;
const uint kFreezeComposite = 1u << 17;
const uint kFreezeMask = 1u << 18;
const uint kVirtualSetUv = 1u << 19;
const int kMaximumBlurSide = 31;
const int kOutlineDirections = 16;

#include "QuadEffectBlock.glsl"
#include "ColorTransfer.glsl"
#include "QuadEffectSource.glsl"

bool Has(uint feature)
{
    return (kFeatures & feature) != 0u;
}

vec2 TargetSize()
{
    return 1.0 / max(vec2(fx.texelWidth, fx.texelHeight), vec2(1e-6));
}

float Luma(vec3 rgb)
{
    return dot(rgb, vec3(0.2126, 0.7152, 0.0722));
}

// Straight colour of the source, transparent outside its valid window.
vec4 SourceAt(vec2 uv)
{
    return InsideQuadSourceWindow(uv) ? ReadQuadSource(uv) : vec4(0.0);
}

vec4 Premultiplied(vec4 c)
{
    return vec4(c.rgb * c.a, c.a);
}

vec4 Straight(vec4 c)
{
    return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0);
}

// A Gaussian along the pass's step vector (the whole radius in texture units), averaged
// premultiplied; at most 2 × 31 + 1 taps, spaced wider on larger radii.
vec4 BlurAlong(vec2 uv, vec2 radiusVector)
{
    const float radiusPixels = length(radiusVector * TargetSize());
    const int side = clamp(int(ceil(radiusPixels)), 1, kMaximumBlurSide);
    const float sigma = max(float(side) * 0.5, 0.5);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = -kMaximumBlurSide; i <= kMaximumBlurSide; ++i)
    {
        if (abs(i) > side)
        {
            continue;
        }
        const float w = exp(-0.5 * float(i * i) / (sigma * sigma));
        sum += w * Premultiplied(SourceAt(uv + radiusVector * (float(i) / float(side))));
        weights += w;
    }
    return Straight(sum / weights);
}

vec4 Sharpened(vec2 uv, vec4 center)
{
    const vec2 step = vec2(fx.texelWidth, fx.texelHeight) * fx.sharpenRadius;
    const vec3 around = (SourceAt(uv + vec2(step.x, 0.0)).rgb + SourceAt(uv - vec2(step.x, 0.0)).rgb +
                         SourceAt(uv + vec2(0.0, step.y)).rgb + SourceAt(uv - vec2(0.0, step.y)).rgb) * 0.25;
    const vec3 detail = center.rgb - around;
    if (max(max(abs(detail.r), abs(detail.g)), abs(detail.b)) <= fx.sharpenThreshold)
    {
        return center;
    }
    return vec4(clamp(center.rgb + fx.sharpness * detail, 0.0, 1.0), center.a);
}

vec3 AdjustColor(vec3 rgb)
{
    return ApplyGamma(ColorAdjustmentMatrix() * vec4(rgb, 1.0));
}

// Kept between lumaMin and lumaMax, with soft edges of the two smoothing widths.
float LumaKeyAlpha(vec3 rgb)
{
    const float l = Luma(rgb);
    const float low = fx.lumaMinSmooth > 0.0 ? smoothstep(fx.lumaMin - fx.lumaMinSmooth, fx.lumaMin, l)
                                             : step(fx.lumaMin, l);
    const float high = fx.lumaMaxSmooth > 0.0 ? 1.0 - smoothstep(fx.lumaMax, fx.lumaMax + fx.lumaMaxSmooth, l)
                                              : step(l, fx.lumaMax);
    return low * high;
}

vec2 Chroma(vec3 rgb)
{
    return vec2(dot(rgb, vec3(-0.1146, -0.3854, 0.5)), dot(rgb, vec3(0.5, -0.4542, -0.0458)));
}

// Keys out colours near the key colour by their chroma distance and pulls the key's hue
// out of what stays.
vec4 ColorKeyed(vec4 c, vec3 key, float similarity, float smoothness, float spill)
{
    const float distance = length(Chroma(c.rgb) - Chroma(key)) * 2.0;
    const float keep = smoothstep(similarity, similarity + max(smoothness, 1e-4), distance);
    const float spillAmount = pow(clamp((distance - similarity) / max(spill, 1e-4), 0.0, 1.0), 1.5);
    const vec3 desaturated = vec3(Luma(c.rgb));
    return vec4(mix(desaturated, c.rgb, spillAmount), c.a * keep);
}

float MaskValue(vec4 m)
{
    const int mode = int(fx.maskBlendMode + 0.5);
    float value = m.a;
    if (mode == 1)
    {
        value = Luma(m.rgb) * m.a;
    }
    else if (mode == 2)
    {
        value = m.r;
    }
    else if (mode == 3)
    {
        value = m.g;
    }
    else if (mode == 4)
    {
        value = 1.0 - clamp(length(m.rgb - vec3(fx.maskColorR, fx.maskColorG, fx.maskColorB)), 0.0, 1.0);
    }
    return fx.maskInvert > 0.5 ? 1.0 - value : value;
}

// The largest source alpha on two rings of 16 directions at `radius` pixels.
float OutlineAlpha(vec2 uv, float radius)
{
    const vec2 texel = vec2(fx.texelWidth, fx.texelHeight);
    float alpha = 0.0;
    for (int i = 0; i < kOutlineDirections; ++i)
    {
        const float angle = 6.283185307179586 * float(i) / float(kOutlineDirections);
        const vec2 direction = vec2(cos(angle), sin(angle)) * texel * radius;
        alpha = max(alpha, SourceAt(uv + direction).a);
        alpha = max(alpha, SourceAt(uv + direction * 0.5).a);
    }
    return alpha;
}

// Average source alpha over 32 points of a disc of `radius` pixels around uv.
float SoftAlpha(vec2 uv, float radius)
{
    if (radius < 0.5)
    {
        return SourceAt(uv).a;
    }
    const vec2 texel = vec2(fx.texelWidth, fx.texelHeight);
    float alpha = 0.0;
    for (int i = 0; i < kOutlineDirections; ++i)
    {
        const float angle = 6.283185307179586 * float(i) / float(kOutlineDirections);
        const vec2 direction = vec2(cos(angle), sin(angle)) * texel * radius;
        alpha += SourceAt(uv + direction * 0.35).a + SourceAt(uv + direction * 0.85).a;
    }
    return alpha / float(2 * kOutlineDirections);
}

// Straight `top` over straight `bottom`.
vec4 Over(vec4 top, vec4 bottom)
{
    const float a = top.a + bottom.a * (1.0 - top.a);
    return a > 0.0 ? vec4((top.rgb * top.a + bottom.rgb * bottom.a * (1.0 - top.a)) / a, a) : vec4(0.0);
}

vec3 LookUp(vec3 rgb)
{
    const float n = max(fx.lutSize, 2.0);
    const vec3 cell = clamp(rgb, 0.0, 1.0) * (n - 1.0);
    const float slice = floor(cell.b);
    const float nextSlice = min(slice + 1.0, n - 1.0);
    const vec2 textureSize = vec2(fx.lutWidth, fx.lutHeight);
    const float columns = max(fx.lutMacroWidth / n, 1.0);
    vec3 result[2];
    for (int i = 0; i < 2; ++i)
    {
        const float s = i == 0 ? slice : nextSlice;
        const vec2 tile = vec2(mod(s, columns), floor(s / columns)) * n;
        result[i] = texture(fieldTexture, (tile + cell.rg + 0.5) / textureSize).rgb;
    }
    return mix(result[0], result[1], cell.b - slice);
}

// Signed distance in target pixels to the advanced mask's shape: 1 rectangle (rounded),
// 2 circle, 3 ellipse, 4 polygon, 5 star, 6 heart, 7 super ellipse; centred on the
// shape centre (automatic: the target's centre) and turned by the shape rotation.
float AdvancedShapeDistance(vec2 pixel)
{
    const vec2 size = TargetSize();
    const vec2 center = vec2(fx.shapeCenterX < -1e8 ? 0.5 * size.x : fx.shapeCenterX,
                             fx.shapeCenterY < -1e8 ? 0.5 * size.y : fx.shapeCenterY);
    const float c = cos(-fx.shapeRotationRadians);
    const float s = sin(-fx.shapeRotationRadians);
    const vec2 p = mat2(c, s, -s, c) * (pixel - center) / max(fx.sourceZoom, 0.01);
    const int type = int(fx.advancedShapeType + 0.5);
    if (type == 2)
    {
        return length(p) - fx.circleRadius;
    }
    if (type == 3)
    {
        const vec2 r = max(0.5 * vec2(fx.ellipseWidth, fx.ellipseHeight), vec2(1e-3));
        return (length(p / r) - 1.0) * min(r.x, r.y);
    }
    if (type == 4 || type == 5)
    {
        // Regular polygon or star of the given corners, by the angle to the nearest corner.
        const float corners = type == 4 ? max(fx.polygonSides, 3.0) : max(fx.starPoints, 3.0);
        const float outer = type == 4 ? 0.5 * min(fx.rectangleWidth, fx.rectangleHeight) : fx.starOuterRadius;
        const float sector = 6.283185307179586 / corners;
        const float a = mod(atan(p.x, -p.y) + 0.5 * sector, sector) - 0.5 * sector;
        const float inner = type == 4 ? outer * cos(0.5 * sector) : outer * clamp(fx.starInnerRadius, 0.0, 100.0) / 100.0;
        const float edge = type == 4 ? inner / max(cos(a), 1e-3) : mix(outer, inner, abs(a) / (0.5 * sector));
        return length(p) - edge;
    }
    if (type == 6)
    {
        // The implicit heart (x² + y² − 1)³ − x² y³ ≤ 0, y up, scaled to the heart size;
        // its value stands in for a distance near the outline.
        const vec2 q = vec2(p.x, -p.y) / max(fx.heartSize, 1.0) * 2.6;
        const float r = dot(q, q) - 1.0;
        return (r * r * r - q.x * q.x * q.y * q.y * q.y) * fx.heartSize * 0.25;
    }
    if (type == 7)
    {
        const vec2 r = max(0.5 * vec2(fx.superEllipseWidth, fx.superEllipseHeight), vec2(1e-3));
        const float n = max(fx.superEllipseCurvature, 0.1);
        const vec2 q = abs(p) / r;
        return (pow(pow(q.x, n) + pow(q.y, n), 1.0 / n) - 1.0) * min(r.x, r.y);
    }
    const vec2 halfSize = 0.5 * vec2(fx.rectangleWidth, fx.rectangleHeight);
    const float radius = clamp(fx.rectangleCornerRadius, 0.0, min(halfSize.x, halfSize.y));
    const vec2 q = abs(p) - halfSize + radius;
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - radius;
}

// The advanced mask's value at a pixel: 1 keeps the picture. Type 1 is a shape, type 2
// a linear gradient across the gradient position; effect 2 keeps the outside instead.
float AdvancedMaskValue(vec2 pixel)
{
    const int type = int(fx.advancedMaskType + 0.5);
    float value = 1.0;
    if (type == 2)
    {
        const vec2 size = TargetSize();
        const float position = fx.gradientPosition < -1e8 ? 0.5 * size.x : fx.gradientPosition;
        const vec2 direction = vec2(cos(fx.gradientRotationRadians), sin(fx.gradientRotationRadians));
        const float along = dot(pixel - 0.5 * size, direction) + 0.5 * size.x - position;
        value = clamp(0.5 - along / max(fx.gradientWidth, 1.0), 0.0, 1.0);
        if (fx.gradientInvert > 0.5)
        {
            value = 1.0 - value;
        }
    }
    else
    {
        const float feather = max(fx.shapeFeatherAmount, 0.5);
        value = clamp(0.5 - AdvancedShapeDistance(pixel) / feather, 0.0, 1.0);
        if (fx.shapeInvert > 0.5)
        {
            value = 1.0 - value;
        }
    }
    return fx.advancedMaskEffect > 1.5 ? 1.0 - value : value;
}

// Ordered dithering thresholds of the 2 × 2 and 4 × 4 Bayer matrices, -0.5..0.5.
float BayerThreshold(ivec2 pixel, int level)
{
    if (level <= 0)
    {
        return 0.0;
    }
    const int b2[4] = int[4](0, 2, 3, 1);
    if (level == 1)
    {
        return (float(b2[(pixel.y & 1) * 2 + (pixel.x & 1)]) + 0.5) / 4.0 - 0.5;
    }
    const int b4[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    return (float(b4[(pixel.y & 3) * 4 + (pixel.x & 3)]) + 0.5) / 16.0 - 0.5;
}

#include "QuadEffectPasses.glsl"

void main()
{
    vec2 uv = inTexCoord;
    vec4 helper;
    if (HelperPass(uv, helper))
    {
        outColor = helper;
        return;
    }
    // Outside the layer crop (the padding of a border, glow or shadow among it) the
    // picture is transparent, and the edge effects below still draw there.
    const vec4 layerCrop = fx.layerCrop;
    const bool outsideLayer = any(lessThan(uv, layerCrop.xy)) || any(greaterThan(uv, layerCrop.zw));
    if (Has(kVirtualSetUv))
    {
        const vec4 field = texture(fieldTexture, uv);
        if (field.a < 0.5)
        {
            outColor = vec4(0.0);
            return;
        }
        uv = field.rg;
    }
    if (fx.assetInverseRow0.w > 0.5 && fx.assetInverseRow1.w > 0.5)
    {
        const vec3 p = vec3(dot(fx.assetInverseRow0.xyz, vec3(uv, 1.0)), dot(fx.assetInverseRow1.xyz, vec3(uv, 1.0)),
                            dot(fx.assetInverseRow2.xyz, vec3(uv, 1.0)));
        uv = p.xy / (abs(p.z) > 1e-8 ? p.z : 1e-8);
        if (any(lessThan(uv, fx.assetCrop.xy)) || any(greaterThan(uv, fx.assetCrop.zw)))
        {
            outColor = vec4(0.0);
            return;
        }
    }
    if (Has(kEffect3d) && fx.effect3dTransformValid > 0.5)
    {
        // The inverse projection in target pixels about the centre.
        const vec2 size = TargetSize();
        const vec3 point = vec3(uv * size - 0.5 * size, 1.0);
        const vec3 p = vec3(dot(fx.effect3dInverseRow0.xyz, point), dot(fx.effect3dInverseRow1.xyz, point),
                            dot(fx.effect3dInverseRow2.xyz, point));
        if (p.z <= 1e-6)
        {
            outColor = vec4(0.0);
            return;
        }
        uv = (p.xy / p.z + 0.5 * size) / size;
    }
    if (Has(kScroll))
    {
        uv = uv * vec2(fx.scrollMulX, fx.scrollMulY) + vec2(fx.scrollOffsetX, fx.scrollOffsetY);
        if (fx.scrollLoop > 0.5)
        {
            uv = fract(uv);
        }
    }
    if (Has(kUndistort) && fx.scaleUndistortEnabled > 0.5)
    {
        // Radial undistortion about the centre: factor 1 keeps the picture.
        const vec2 d = uv - 0.5;
        uv = 0.5 + d * (1.0 + (fx.scaleUndistortFactor - 1.0) * dot(d, d));
    }
    if (Has(kPixelArt))
    {
        const vec2 cells = max(vec2(fx.pixelArtOutputWidth, fx.pixelArtOutputHeight), vec2(1.0));
        uv = (floor(uv * cells) + 0.5) / cells;
    }

    vec4 color = outsideLayer ? vec4(0.0) : SourceAt(uv);
    if (Has(kBlur))
    {
        const vec4 blurred = BlurAlong(uv, vec2(fx.blurTexelWidth, fx.blurTexelHeight));
        color = mix(color, blurred, clamp(fx.blurOpacity, 0.0, 1.0));
    }
    if (Has(kSharpen))
    {
        color = Sharpened(uv, color);
    }
    color.rgb = AdjustColor(color.rgb);
    if (Has(kLut) && fx.lutEnabled > 0.5)
    {
        color.rgb = mix(color.rgb, LookUp(color.rgb), clamp(fx.lutAmount, 0.0, 1.0));
    }
    if (Has(kLumaKey))
    {
        color.a *= LumaKeyAlpha(color.rgb);
    }
    if (Has(kColorKey) || Has(kChromaKey))
    {
        color = ColorKeyed(color, vec3(fx.keyColorR, fx.keyColorG, fx.keyColorB), fx.keySimilarity,
                           fx.keySmoothness, fx.keySpill);
    }
    if (Has(kFill))
    {
        color.rgb = mix(color.rgb, vec3(fx.fillR, fx.fillG, fx.fillB), clamp(fx.fillOpacity, 0.0, 1.0));
    }
    if (Has(kMask) && fx.maskEnabled > 0.5)
    {
        const vec4 m = texture(auxiliaryTexture, inTexCoord * vec2(fx.maskUvMulX, fx.maskUvMulY) +
                                                     vec2(fx.maskUvAddX, fx.maskUvAddY));
        color.a *= mix(1.0, MaskValue(m), clamp(fx.maskOpacity, 0.0, 1.0));
    }
    if (Has(kAdvancedMask) && fx.advancedMaskEnabled > 0.5)
    {
        const float value = AdvancedMaskValue(inTexCoord * TargetSize());
        color = fx.advancedShowMatte > 0.5 ? vec4(vec3(value), 1.0) : vec4(color.rgb, color.a * value);
    }
    if (Has(kBorder) && fx.borderEnabled > 0.5)
    {
        // With the distance field of the picture (slot 2, seeds in pixels) the border is
        // exact; without it two rings of taps find the picture's edge.
        float ring = 0.0;
        if (fx.auxiliaryFieldAvailable > 0.5)
        {
            const vec2 pixel = floor(gl_FragCoord.xy);
            const vec2 seed = texelFetch(fieldTexture, ivec2(pixel), 0).rg;
            ring = seed.x < 0.0 ? 0.0 : clamp(fx.borderWidth + 0.5 - length(seed - pixel), 0.0, 1.0);
        }
        else
        {
            ring = OutlineAlpha(uv, fx.borderWidth);
        }
        ring *= clamp(fx.borderOpacity, 0.0, 1.0);
        color = Over(color, vec4(fx.borderR, fx.borderG, fx.borderB, ring));
    }
    if (Has(kGlow) && fx.glowEnabled > 0.5)
    {
        const float glow = clamp(SoftAlpha(uv, fx.glowRadius) * fx.glowIntensity, 0.0, 1.0);
        color = Over(color, vec4(fx.glowR, fx.glowG, fx.glowB, glow));
    }
    if (Has(kShadow) && fx.shadowEnabled > 0.5)
    {
        const vec2 offset = vec2(fx.shadowOffsetX, fx.shadowOffsetY) * vec2(fx.texelWidth, fx.texelHeight);
        const float shadow = SoftAlpha(uv - offset, fx.shadowBlurRadius) * clamp(fx.shadowOpacity, 0.0, 1.0);
        color = Over(color, vec4(fx.shadowR, fx.shadowG, fx.shadowB, shadow));
    }
    if (Has(kPixelArt))
    {
        const vec3 levels = max(vec3(fx.pixelArtRedColorCount, fx.pixelArtGreenColorCount,
                                     fx.pixelArtBlueColorCount) - 1.0, vec3(1.0));
        const float dither = BayerThreshold(ivec2(gl_FragCoord.xy), int(fx.pixelArtBayerLevel + 0.5)) *
                             fx.pixelArtDitherSpread;
        color.rgb = clamp(floor(color.rgb * levels + 0.5 + dither) / levels, 0.0, 1.0);
    }
    if (Has(kRecursion) && fx.recursionHistoryAvailable > 0.5)
    {
        // The history, moved, scaled and turned about the centre, behind (or, inversed,
        // before) the current picture.
        const vec2 size = TargetSize();
        vec2 p = inTexCoord * size - 0.5 * size - vec2(fx.recursionOffsetX, fx.recursionOffsetY);
        const float c = cos(-fx.recursionRotationRadians);
        const float s = sin(-fx.recursionRotationRadians);
        p = mat2(c, s, -s, c) * p / vec2(fx.recursionScaleX, fx.recursionScaleY);
        const vec2 historyUv = (p + 0.5 * size) / size;
        vec4 history = vec4(0.0);
        if (all(greaterThanEqual(historyUv, vec2(0.0))) && all(lessThanEqual(historyUv, vec2(1.0))))
        {
            history = Straight(texture(auxiliaryTexture, historyUv));
            history.a *= clamp(fx.recursionAlpha, 0.0, 1.0);
        }
        color = fx.recursionInversed > 0.5 ? Over(history, color) : Over(color, history);
    }
    if (Has(kFreezeComposite) && fx.freezeCompositeEnabled > 0.5)
    {
        bool held = true;
        if (Has(kFreezeMask))
        {
            held = inTexCoord.x < fx.freezeMaskLeft || inTexCoord.x > 1.0 - fx.freezeMaskRight ||
                   inTexCoord.y < fx.freezeMaskTop || inTexCoord.y > 1.0 - fx.freezeMaskBottom;
        }
        if (held)
        {
            color = Straight(texture(auxiliaryTexture, inTexCoord));
        }
    }
    const float alpha = clamp(color.a, 0.0, 1.0);
    outColor = vec4(clamp(color.rgb, 0.0, 1.0) * alpha, alpha * clamp(fx.opacity, 0.0, 1.0));
}
