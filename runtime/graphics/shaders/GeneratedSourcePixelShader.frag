#version 450
#extension GL_EXT_scalar_block_layout : require
// Gradient and noise sources, and flat colour quads (a gradient of one stop). Output is
// straight colour; the opacity is already in the stops' alpha.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 4, scalar) uniform GeneratedSource
{
    float outputWidth;
    float outputHeight;
    uint gradientType;
    float angleRadians;
    float centerX;
    float centerY;
    float radiusX;
    float radiusY;
    float smoothness;
    float stopCount;
    float reserved0[2];
    vec4 stopColors[18];
    vec4 stopOffsets[18];
    float noiseEnabled;
    float noiseTime;
    float noiseType;
    float channels;
    float billow;
    float ridged;
    float contour;
    float contourCount;
    float brightness;
    float contrast;
    float exponent;
    float layers;
    float layerCombination;
    float baseRotation;
    float baseOffsetX;
    float baseOffsetY;
    float pixelWidth;
    float pixelHeight;
    float subScaleX;
    float subScaleY;
    float subInfluence;
    float subRotation;
    float subDisplaceX;
    float subDisplaceY;
    float domainWarpIterations;
    float domainWarpStrengthX;
    float domainWarpStrengthY;
    float reserved1;
    vec4 colorOne;
    vec4 colorTwo;
} g;

const float kPi = 3.14159265358979;
const int kMaximumStops = 18;
const int kMaximumLayers = 9;
const int kMaximumWarps = 6;

// Gradient position 0..1 of a point in normalized target coordinates (y down).
float GradientPosition(vec2 p)
{
    const vec2 direction = vec2(cos(g.angleRadians), sin(g.angleRadians));
    // The projection onto the direction, spanning the target corner to corner.
    const float linear = 0.5 + dot(p - 0.5, direction) / max(abs(direction.x) + abs(direction.y), 1e-6);
    const vec2 d = (p - vec2(g.centerX, g.centerY)) / max(vec2(g.radiusX, g.radiusY), vec2(0.01));
    const float turn = atan(d.y, d.x) / (2.0 * kPi);
    switch (g.gradientType)
    {
    case 1u:
        return abs(2.0 * linear - 1.0);
    case 2u:
        return abs(d.x) + abs(d.y);
    case 3u:
        return length(d);
    case 4u:
        return fract(turn - g.angleRadians / (2.0 * kPi));
    case 5u:
        return fract(turn + length(d));
    case 6u:
        return fract(-turn + length(d));
    default:
        return linear;
    }
}

// The stop colours interpolated at t; smoothness 1 blends linearly between stops and 0
// makes hard edges halfway between them.
vec4 StopColor(float t)
{
    const int count = clamp(int(g.stopCount + 0.5), 1, kMaximumStops);
    t = clamp(t, 0.0, 1.0);
    if (count == 1 || t <= g.stopOffsets[0].x)
    {
        return g.stopColors[0];
    }
    for (int i = 1; i < kMaximumStops; ++i)
    {
        if (i >= count)
        {
            break;
        }
        const float start = g.stopOffsets[i - 1].x;
        const float end = g.stopOffsets[i].x;
        if (t <= end)
        {
            float f = end > start ? (t - start) / (end - start) : 1.0;
            f = clamp((f - 0.5) / max(g.smoothness, 1e-4) + 0.5, 0.0, 1.0);
            return mix(g.stopColors[i - 1], g.stopColors[i], f);
        }
    }
    return g.stopColors[count - 1];
}

float Hash(vec3 p)
{
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

vec3 HashGradient(vec3 p)
{
    return normalize(vec3(Hash(p), Hash(p + 17.0), Hash(p + 41.0)) * 2.0 - 1.0 + 1e-6);
}

// Value (0), gradient (1, 2) and cellular (3) noise in 0..1; 4 is white noise per cell.
float BaseNoise(vec3 p, int type)
{
    const vec3 cell = floor(p);
    const vec3 f = fract(p);
    if (type == 4)
    {
        // Changes per cell and continuously with time.
        return Hash(vec3(cell.xy, p.z));
    }
    if (type == 3)
    {
        float nearest = 8.0;
        for (int z = -1; z <= 1; ++z)
        {
            for (int y = -1; y <= 1; ++y)
            {
                for (int x = -1; x <= 1; ++x)
                {
                    const vec3 o = vec3(x, y, z);
                    const vec3 feature = o + vec3(Hash(cell + o), Hash(cell + o + 5.0), Hash(cell + o + 9.0));
                    nearest = min(nearest, length(feature - f));
                }
            }
        }
        return clamp(nearest, 0.0, 1.0);
    }
    const vec3 u = f * f * (3.0 - 2.0 * f);
    float corners[8];
    for (int i = 0; i < 8; ++i)
    {
        const vec3 o = vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1);
        corners[i] = type == 0 ? Hash(cell + o) : dot(HashGradient(cell + o), f - o) * 0.5 + 0.5;
    }
    const float x00 = mix(corners[0], corners[1], u.x);
    const float x10 = mix(corners[2], corners[3], u.x);
    const float x01 = mix(corners[4], corners[5], u.x);
    const float x11 = mix(corners[6], corners[7], u.x);
    return mix(mix(x00, x10, u.y), mix(x01, x11, u.y), u.z);
}

mat2 Rotation(float radians)
{
    const float c = cos(radians);
    const float s = sin(radians);
    return mat2(c, s, -s, c);
}

// Layered noise: each layer scaled by the sub scale, turned, displaced and weighted by
// the sub influence; layers add (normalized) or multiply.
float LayeredNoise(vec2 p, float seed)
{
    const int type = int(g.noiseType + 0.5);
    const int layers = clamp(int(g.layers + 0.5), 1, kMaximumLayers);
    float sum = 0.0;
    float weights = 0.0;
    float product = 1.0;
    float amplitude = 1.0;
    vec2 q = p;
    for (int i = 0; i < kMaximumLayers; ++i)
    {
        if (i >= layers)
        {
            break;
        }
        const float n = BaseNoise(vec3(q, g.noiseTime + seed * 13.0 + float(i) * 7.0), type);
        sum += n * amplitude;
        weights += amplitude;
        product *= mix(1.0, n * 2.0, amplitude);
        amplitude *= g.subInfluence;
        q = Rotation(g.subRotation) * (q / max(vec2(g.subScaleX, g.subScaleY), vec2(0.01))) +
            vec2(g.subDisplaceX, g.subDisplaceY) / max(vec2(g.pixelWidth, g.pixelHeight), vec2(1.0));
    }
    return g.layerCombination > 1.5 ? clamp(product * 0.5, 0.0, 1.0) : sum / max(weights, 1e-6);
}

float ShapeNoise(float n)
{
    if (g.billow > 0.5)
    {
        n = abs(2.0 * n - 1.0);
    }
    if (g.ridged > 0.5)
    {
        n = 1.0 - abs(2.0 * n - 1.0);
    }
    if (g.contour > 0.5 && g.contourCount > 0.5)
    {
        n = fract(n * g.contourCount);
    }
    n = (n - 0.5) * (1.0 + g.contrast) + 0.5 + g.brightness;
    return pow(clamp(n, 0.0, 1.0), max(g.exponent, 1e-4));
}

vec4 Noise(vec2 uv)
{
    const vec2 pixel = uv * vec2(g.outputWidth, g.outputHeight);
    vec2 p = Rotation(g.baseRotation) * ((pixel + vec2(g.baseOffsetX, g.baseOffsetY)) /
                                         max(vec2(g.pixelWidth, g.pixelHeight), vec2(1.0)));
    const int warps = clamp(int(g.domainWarpIterations + 0.5), 0, kMaximumWarps);
    for (int i = 0; i < kMaximumWarps; ++i)
    {
        if (i >= warps)
        {
            break;
        }
        const vec2 warp = vec2(LayeredNoise(p, 3.0 + float(i)), LayeredNoise(p, 5.0 + float(i))) - 0.5;
        p += warp * vec2(g.domainWarpStrengthX, g.domainWarpStrengthY) / max(vec2(g.pixelWidth, g.pixelHeight),
                                                                             vec2(1.0));
    }
    if (g.channels < 0.5)
    {
        return mix(g.colorOne, g.colorTwo, ShapeNoise(LayeredNoise(p, 0.0)));
    }
    // Colour noise: red, green and blue each from its own field.
    const vec3 n = vec3(ShapeNoise(LayeredNoise(p, 0.0)), ShapeNoise(LayeredNoise(p, 1.0)),
                        ShapeNoise(LayeredNoise(p, 2.0)));
    return vec4(mix(g.colorOne.rgb, g.colorTwo.rgb, n), mix(g.colorOne.a, g.colorTwo.a, dot(n, vec3(1.0 / 3.0))));
}

void main()
{
    outColor = g.noiseEnabled > 0.5 ? Noise(inTexCoord) : StopColor(GradientPosition(inTexCoord));
}
