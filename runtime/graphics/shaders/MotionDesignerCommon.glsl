// What the designer shaders share: shapes as signed distances, and the crop,
// clip, feather, reflection and mask factors every designer draw applies. Coordinates:
// uv is 0..1 over the drawn area; shape space is uv about the centre with x scaled by
// the area's aspect ratio, so distances are in units of the area's height.

const float kDesignerPi = 3.14159265358979;

float RoundedBoxDistance(vec2 p, vec2 halfSize, vec4 radii)
{
    // radii: top-left, top-right, bottom-right, bottom-left (v runs down).
    float r = p.x < 0.0 ? (p.y < 0.0 ? radii.x : radii.w) : (p.y < 0.0 ? radii.y : radii.z);
    r = clamp(r, 0.0, min(halfSize.x, halfSize.y));
    const vec2 q = abs(p) - halfSize + r;
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

float EllipseDistance(vec2 p, vec2 halfSize)
{
    const vec2 q = p / max(halfSize, vec2(1e-5));
    return (length(q) - 1.0) * min(halfSize.x, halfSize.y);
}

float TriangleDistance(vec2 p, vec2 halfSize)
{
    // Apex at the top centre, base along the bottom edge.
    const vec2 q = vec2(abs(p.x) / max(halfSize.x, 1e-5), p.y / max(halfSize.y, 1e-5));
    const float side = (q.x * 2.0 + q.y - 1.0) / sqrt(5.0);
    return max(side, q.y - 1.0) * min(halfSize.x, halfSize.y);
}

float StarDistance(vec2 p, vec2 halfSize)
{
    // Five points; the inner radius is 0.45 of the outer.
    const vec2 q = p / max(halfSize, vec2(1e-5));
    const float angle = atan(q.x, -q.y);
    const float sector = 2.0 * kDesignerPi / 5.0;
    const float a = mod(angle + sector * 0.5, sector) - sector * 0.5;
    const float t = abs(a) / (sector * 0.5);
    const float edge = mix(1.0, 0.45, t);
    return (length(q) - edge) * min(halfSize.x, halfSize.y);
}

// Kinds: 0 rectangle, 1 ellipse, 2 triangle, 3 star, 4 square, 5 circle.
float ShapeDistance(int kind, vec2 uv, float aspect, vec4 radii)
{
    aspect = max(aspect, 1e-4);
    const vec2 p = (uv - 0.5) * vec2(aspect, 1.0);
    vec2 halfSize = vec2(0.5 * aspect, 0.5);
    if (kind == 4 || kind == 5)
    {
        halfSize = vec2(min(halfSize.x, halfSize.y));
    }
    if (kind == 1 || kind == 5)
    {
        return EllipseDistance(p, halfSize);
    }
    if (kind == 2)
    {
        return TriangleDistance(p, halfSize);
    }
    if (kind == 3)
    {
        return StarDistance(p, halfSize);
    }
    return RoundedBoxDistance(p, halfSize, radii * min(halfSize.x, halfSize.y) * 2.0);
}

// The size of a target pixel in shape units; call it where control flow is uniform.
float ShapePixel(vec2 uv, float aspect)
{
    return max(0.5 * (fwidth(uv.x) * max(aspect, 1e-4) + fwidth(uv.y)), 1e-6);
}

// Antialiased coverage of a signed distance, `pixel` being ShapePixel's value.
float Coverage(float distance, float pixel)
{
    return clamp(0.5 - distance / pixel, 0.0, 1.0);
}

bool InsideCrop(vec2 uv, vec4 crop)
{
    return all(greaterThanEqual(uv, crop.xy)) && all(lessThanEqual(uv, crop.zw));
}

// Target-pixel clip rectangle (left, top, right, bottom).
float ClipFactor(float enabled, vec4 clip)
{
    if (enabled < 0.5)
    {
        return 1.0;
    }
    const vec2 p = gl_FragCoord.xy;
    return all(greaterThanEqual(p, clip.xy)) && all(lessThan(p, clip.zw)) ? 1.0 : 0.0;
}

// Fades the last `feather` fraction toward every edge of the area.
float FeatherFactor(vec2 uv, vec2 feather)
{
    float f = 1.0;
    if (feather.x > 0.0)
    {
        f *= clamp(min(uv.x, 1.0 - uv.x) / feather.x, 0.0, 1.0);
    }
    if (feather.y > 0.0)
    {
        f *= clamp(min(uv.y, 1.0 - uv.y) / feather.y, 0.0, 1.0);
    }
    return f;
}

// A reflection shows the part above the clip ratio, fading toward it.
float ReflectionFactor(vec2 uv, float clipRatio, float fade)
{
    if (clipRatio >= 1.0 && fade <= 0.0)
    {
        return 1.0;
    }
    const float ratio = max(clipRatio, 1e-4);
    if (uv.y > ratio)
    {
        return 0.0;
    }
    return 1.0 - clamp(fade, 0.0, 1.0) * (uv.y / ratio);
}

float MaskFactor(sampler2D mask, vec2 uv, vec2 scale, vec2 offset, float opacity, float invert)
{
    float m = texture(mask, uv * scale + offset).a;
    if (invert > 0.5)
    {
        m = 1.0 - m;
    }
    return mix(1.0, m, clamp(opacity, 0.0, 1.0));
}
