// The helper passes of the effect shader, chosen by the block at run time: the
// auxiliary passes of edge effects and blurs (distance seeds and jump steps, alpha
// threshold, kawase levels, triangular blur) and the composite blur passes
// (background, gaussian, box, pixelate, temporal, mask). Needs the effect shader's
// textures and helpers. Distance passes write seed positions in pixels to red and green,
// -1 where there is none.

const float kNoSeed = -1.0;

vec2 InputSize()
{
    return vec2(textureSize(sourceTexture, 0));
}

vec4 DistanceSeed(vec2 uv)
{
    // Seeds are the picture's pixels (alpha of one half or more); with transparent
    // seeds the empty ones, so distances are measured inward.
    // Positions are the target's pixels; outside the source (the padding of the pass)
    // nothing is picture.
    const bool within = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
    const bool inside = within && texture(sourceTexture, uv).a >= 0.5;
    const bool seed = fx.auxiliarySeedTransparent > 0.5 ? !inside : inside;
    return seed ? vec4(floor(gl_FragCoord.xy), 0.0, 1.0) : vec4(kNoSeed, kNoSeed, 0.0, 1.0);
}

vec4 DistanceStep(vec2 uv)
{
    const vec2 size = InputSize();
    const vec2 pixel = floor(uv * size);
    const float step = max(fx.auxiliaryPassValue, 1.0);
    vec2 best = vec2(kNoSeed);
    float bestDistance = 1e30;
    for (int y = -1; y <= 1; ++y)
    {
        for (int x = -1; x <= 1; ++x)
        {
            const vec2 at = pixel + vec2(x, y) * step;
            if (any(lessThan(at, vec2(0.0))) || any(greaterThanEqual(at, size)))
            {
                continue;
            }
            const vec2 seed = texelFetch(sourceTexture, ivec2(at), 0).rg;
            if (seed.x < 0.0)
            {
                continue;
            }
            const float d = dot(seed - pixel, seed - pixel);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = seed;
            }
        }
    }
    return vec4(best, 0.0, 1.0);
}

vec4 AlphaThreshold(vec2 uv)
{
    const bool within = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
    const float on = within && texture(sourceTexture, uv).a >= fx.auxiliaryPassValue ? 1.0 : 0.0;
    return vec4(on);
}

// Dual-filter kawase: a level down reads four diagonal taps and the centre of the
// larger input; a level up reads eight taps round the smaller one.
vec4 KawaseDown(vec2 uv)
{
    const vec2 halfTexel = 0.5 / InputSize();
    vec4 sum = texture(sourceTexture, uv) * 4.0;
    sum += texture(sourceTexture, uv + vec2(-halfTexel.x, -halfTexel.y));
    sum += texture(sourceTexture, uv + vec2(halfTexel.x, -halfTexel.y));
    sum += texture(sourceTexture, uv + vec2(-halfTexel.x, halfTexel.y));
    sum += texture(sourceTexture, uv + vec2(halfTexel.x, halfTexel.y));
    return sum / 8.0;
}

vec4 KawaseUp(vec2 uv)
{
    const vec2 halfTexel = 0.5 / InputSize();
    vec4 sum = texture(sourceTexture, uv + vec2(-halfTexel.x * 2.0, 0.0));
    sum += texture(sourceTexture, uv + vec2(-halfTexel.x, halfTexel.y)) * 2.0;
    sum += texture(sourceTexture, uv + vec2(0.0, halfTexel.y * 2.0));
    sum += texture(sourceTexture, uv + vec2(halfTexel.x, halfTexel.y)) * 2.0;
    sum += texture(sourceTexture, uv + vec2(halfTexel.x * 2.0, 0.0));
    sum += texture(sourceTexture, uv + vec2(halfTexel.x, -halfTexel.y)) * 2.0;
    sum += texture(sourceTexture, uv + vec2(0.0, -halfTexel.y * 2.0));
    sum += texture(sourceTexture, uv + vec2(-halfTexel.x, -halfTexel.y)) * 2.0;
    return sum / 12.0;
}

// A triangle-weighted blur of `radius` pixels along the pass direction, at most 63 taps.
vec4 TriangularBlur(vec2 uv)
{
    vec2 direction = vec2(fx.blurTexelWidth, fx.blurTexelHeight);
    direction = dot(direction, direction) > 0.0 ? normalize(direction) : vec2(1.0, 0.0);
    const float radius = max(fx.auxiliaryPassValue, 0.0);
    const int side = clamp(int(ceil(radius)), 1, kMaximumBlurSide);
    const vec2 stride = direction / InputSize() * (radius / float(side));
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = -kMaximumBlurSide; i <= kMaximumBlurSide; ++i)
    {
        if (abs(i) > side)
        {
            continue;
        }
        const float w = float(side + 1 - abs(i));
        sum += w * texture(sourceTexture, uv + stride * float(i));
        weights += w;
    }
    return sum / weights;
}

// Averages (Gaussian or flat) along the pass direction over the composite radius,
// premultiplied; at most 63 taps.
vec4 CompositeBlur(vec2 uv, bool box)
{
    vec2 direction = vec2(fx.blurTexelWidth, fx.blurTexelHeight);
    direction = dot(direction, direction) > 0.0 ? normalize(direction) : vec2(1.0, 0.0);
    const float radius = max(fx.compositeBlurRadius, 0.0);
    const int side = clamp(int(ceil(radius)), 1, kMaximumBlurSide);
    const vec2 stride = direction / InputSize() * (radius / float(side));
    const float sigma = max(float(side) * 0.5, 0.5);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = -kMaximumBlurSide; i <= kMaximumBlurSide; ++i)
    {
        if (abs(i) > side)
        {
            continue;
        }
        const float w = box ? 1.0 : exp(-0.5 * float(i * i) / (sigma * sigma));
        const vec4 s = texture(sourceTexture, uv + stride * float(i));
        sum += w * vec4(s.rgb * s.a, s.a);
        weights += w;
    }
    return Straight(sum / weights);
}

float CompositeMaskWeight(vec2 uv)
{
    const int type = int(fx.compositeMaskType + 0.5);
    float w = 1.0;
    if (type == 1)
    {
        // Crop: the blur shows outside the inset rectangle.
        const bool inside = uv.x >= fx.compositeMaskCropLeft && uv.x <= 1.0 - fx.compositeMaskCropRight &&
                            uv.y >= fx.compositeMaskCropTop && uv.y <= 1.0 - fx.compositeMaskCropBottom;
        w = inside ? 0.0 : 1.0;
        if (fx.compositeMaskCropInvert > 0.5)
        {
            w = 1.0 - w;
        }
    }
    else if (type == 2)
    {
        const float d = length((uv - vec2(fx.compositeMaskCircleCenterX, fx.compositeMaskCircleCenterY)) *
                               vec2(fx.texelHeight / max(fx.texelWidth, 1e-6), 1.0));
        const float feather = max(fx.compositeMaskCircleFeathering, 1e-4);
        w = 1.0 - smoothstep(fx.compositeMaskCircleRadius - feather, fx.compositeMaskCircleRadius, d);
        if (fx.compositeMaskCircleInvert > 0.5)
        {
            w = 1.0 - w;
        }
    }
    else if (type == 3)
    {
        const vec2 d = abs(uv - vec2(fx.compositeMaskRectCenterX, fx.compositeMaskRectCenterY)) -
                       0.5 * vec2(fx.compositeMaskRectWidth, fx.compositeMaskRectHeight);
        const float feather = max(fx.compositeMaskRectFeathering, 1e-4);
        w = 1.0 - smoothstep(-feather, 0.0, max(d.x, d.y));
        if (fx.compositeMaskRectInvert > 0.5)
        {
            w = 1.0 - w;
        }
    }
    else if (type >= 4)
    {
        // A mask picture in slot 2, its channels weighted.
        const vec4 m = texture(fieldTexture, uv);
        w = clamp(dot(m, vec4(fx.compositeMaskWeightR, fx.compositeMaskWeightG, fx.compositeMaskWeightB,
                              fx.compositeMaskWeightA)) * fx.compositeMaskMultiplier, 0.0, 1.0);
        if (fx.compositeMaskSourceInvert > 0.5)
        {
            w = 1.0 - w;
        }
    }
    return w;
}

// The output of a helper pass, or false when the block asks for the effect itself.
bool HelperPass(vec2 uv, out vec4 result)
{
    const int auxiliary = int(fx.auxiliaryPassMode + 0.5);
    const int composite = int(fx.compositeBlurPassMode + 0.5);
    if (auxiliary == 1)
    {
        result = DistanceSeed(uv);
    }
    else if (auxiliary == 2)
    {
        result = DistanceStep(uv);
    }
    else if (auxiliary == 3)
    {
        result = AlphaThreshold(uv);
    }
    else if (auxiliary == 4)
    {
        result = KawaseDown(uv);
    }
    else if (auxiliary == 5)
    {
        result = KawaseUp(uv);
    }
    else if (auxiliary == 6)
    {
        result = mix(texture(sourceTexture, uv), texture(auxiliaryTexture, uv), clamp(fx.auxiliaryPassValue, 0.0, 1.0));
    }
    else if (auxiliary == 7)
    {
        result = TriangularBlur(uv);
    }
    else if (composite == 1)
    {
        // The picture over the background source.
        const vec4 top = texture(sourceTexture, uv);
        const vec4 back = texture(auxiliaryTexture, uv);
        result = Premultiplied(Over(top, back));
    }
    else if (composite == 2 || composite == 3)
    {
        result = Premultiplied(CompositeBlur(uv, composite == 3));
    }
    else if (composite == 4)
    {
        const vec2 cell = max(vec2(fx.compositeBlurRadius), vec2(1.0)) / InputSize();
        result = Premultiplied(texture(sourceTexture, (floor(uv / cell) + 0.5) * cell));
    }
    else if (composite == 5)
    {
        // Temporal: the history (slot 1) fades toward the current picture.
        const vec4 current = texture(sourceTexture, uv);
        if (fx.compositeBlurAuxiliaryAvailable < 0.5)
        {
            result = Premultiplied(current);
        }
        else
        {
            const vec4 history = Straight(texture(auxiliaryTexture, uv));
            result = Premultiplied(mix(history, current, clamp(fx.compositeTemporalCurrentWeight, 0.0, 1.0)));
        }
    }
    else if (composite == 6)
    {
        // Mask composite: the sharp input, the blurred picture (slot 1, premultiplied)
        // where the mask says so.
        const vec4 sharp = Premultiplied(texture(sourceTexture, uv));
        const vec4 blurred = texture(auxiliaryTexture, uv);
        result = mix(sharp, blurred, CompositeMaskWeight(uv));
    }
    else
    {
        return false;
    }
    return true;
}
