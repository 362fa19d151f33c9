/*
 * Builds the shader text for one effect from a definition. Each parameter is bound to an FS_ macro
 * first, and the fixed text after it reads only those macros and the shared input names. In the
 * shader, ApplyEffect works out the geometry once and hands it to the functions that cut the
 * source, draw the border ring and soften the silhouette for shadow and glow. Colours are
 * premultiplied throughout, so layers combine as top + bottom * (1 - top alpha): border over
 * source, then that frame over glow, then shadow at the back.
 */
#include "shader-filters/FrameStyleBody.h"

#include "shader-filters/ShaderProgramAssembly.h"

namespace Orvex::ShaderFilters
{
namespace
{

// These ids must match the FS_ names in kFixedText letter for letter: an id dropped here leaves
// its FS_ name undeclared in the shader. They are bound through the x component alone, so a
// parameter with several components does not belong in this list.
constexpr const char* kNumberIds[] = {
    "shape",           "shape_size",      "shape_width",     "shape_height",       "shape_center_x",  "shape_center_y",
    "shape_rotation",  "shape_sides",     "shape_points",    "shape_inner_radius", "corners_enabled", "corner_radius",
    "border_enabled",  "border_width",    "border_position", "border_opacity",     "shadow_enabled",  "shadow_opacity",
    "shadow_softness", "shadow_offset_x", "shadow_offset_y", "glow_enabled",       "glow_opacity",    "glow_softness",
};

// Kept apart from the numbers because the shader text reads these as float4: it takes their .a to
// decide whether a layer is drawn at all and passes them whole to FrameLayer.
constexpr const char* kColorIds[] = {"border_color", "shadow_color", "glow_color"};

// FS_shape picks the outline: 0 the whole input, 1 and 2 boxes, 3 and 4 ellipses, 5 three sides, 6
// four sides, 7 a polygon, 8 a star. Distances are negative inside. A turned shape is shrunk until
// it fits: a full 1920x1080 box turned 90 degrees about the middle has half extents 540 by 960
// against 960 by 540 available, so it is scaled by 540/960 = 0.5625. The soft silhouette takes 7x7
// taps spaced a third of the radius apart; the weights add up to 64 per axis, hence the division
// by 4096.
constexpr const char* kFixedText = R"(
float FrameBoxDistance(float2 p, float2 halfSize)
{
    float r = FS_corners_enabled > 0.5 ? min(FS_corner_radius, min(halfSize.x, halfSize.y)) : 0.0;
    float2 q = abs(p) - (halfSize - r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float FramePolygonDistance(float2 p, float radius, float count, bool star, float innerRadius)
{
    float sector = 6.28318530718 / count;
    float angle = abs(frac(atan2(p.x, -p.y) / sector + 0.5) * sector - sector * 0.5);
    float2 folded = float2(sin(angle), -cos(angle)) * length(p);
    float endpointAngle = star ? sector * 0.5 : sector;
    float2 start = float2(0.0, -radius);
    float2 end = float2(sin(endpointAngle), -cos(endpointAngle)) * radius * (star ? innerRadius : 1.0);
    float2 edge = end - start;
    float2 delta = folded - start;
    float2 nearest = delta - edge * saturate(dot(delta, edge) / max(dot(edge, edge), 0.000001));
    float side = edge.x * delta.y - edge.y * delta.x >= 0.0 ? -1.0 : 1.0;
    return length(nearest) * side;
}

struct FrameGeometry
{
    float2 centre;
    float2 halfSize;
    float2 rotation;
};

FrameGeometry FrameGetGeometry()
{
    FrameGeometry g;
    float2 inputHalf = inputSize.xy * 0.5;
    g.centre = inputHalf;
    g.halfSize = inputHalf;
    g.rotation = float2(1.0, 0.0);
    float shape = FS_shape;
    if (shape < 0.5)
    {
        return g;
    }
    g.centre = float2(FS_shape_center_x, FS_shape_center_y) * 0.01 * inputSize.xy;
    if (shape < 1.5 || (shape > 3.5 && shape < 4.5))
    {
        g.halfSize = inputHalf * float2(FS_shape_width, FS_shape_height) * 0.01;
    }
    else
    {
        float side = min(inputHalf.x, inputHalf.y) * FS_shape_size * 0.01;
        g.halfSize = float2(side, side);
    }
    float angle = (shape > 2.5 && shape < 3.5) ? 0.0 : FS_shape_rotation * 0.01745329252;
    g.rotation = float2(cos(angle), sin(angle));
    float c = abs(g.rotation.x);
    float s = abs(g.rotation.y);
    float2 extent = float2(c * g.halfSize.x + s * g.halfSize.y, s * g.halfSize.x + c * g.halfSize.y);
    float2 available = max(min(g.centre, inputSize.xy - g.centre), 0.0);
    g.halfSize = g.halfSize * min(1.0, min(available.x / max(extent.x, 0.0001), available.y / max(extent.y, 0.0001)));
    g.halfSize = max(g.halfSize, 0.0001);
    return g;
}

float FrameDistance(float2 uv, FrameGeometry g)
{
    float2 p = uv * inputSize.xy - g.centre;
    float2 q = float2(g.rotation.x * p.x + g.rotation.y * p.y, -g.rotation.y * p.x + g.rotation.x * p.y);
    float shape = FS_shape;
    if (shape < 2.5)
    {
        return FrameBoxDistance(q, g.halfSize);
    }
    if (shape < 4.5)
    {
        float k0 = length(q / g.halfSize);
        float k1 = length(q / (g.halfSize * g.halfSize));
        return k1 > 0.000001 ? k0 * (k0 - 1.0) / k1 : -min(g.halfSize.x, g.halfSize.y);
    }
    float count = shape < 5.5 ? 3.0 : (shape < 6.5 ? 4.0 : (shape < 7.5 ? round(FS_shape_sides) : round(FS_shape_points)));
    return FramePolygonDistance(q, min(g.halfSize.x, g.halfSize.y), count, shape > 7.5, FS_shape_inner_radius * 0.01);
}

float FrameCoverage(float d)
{
    return saturate(0.5 - d / max(fwidth(d), 0.0001));
}

float FrameBorderAlpha()
{
    return FS_border_enabled > 0.5 ? FS_border_color.a * FS_border_opacity : 0.0;
}

bool FrameCuts()
{
    return FS_shape > 0.5 || (FS_corners_enabled > 0.5 && FS_corner_radius > 0.0);
}

float4 FrameSource(float2 uv, FrameGeometry g)
{
    float4 source = SampleInput(uv);
    float coverage = FrameCoverage(FrameDistance(uv, g));
    return FrameCuts() ? source * coverage : source;
}

float FrameRing(float2 uv, FrameGeometry g)
{
    float d = FrameDistance(uv, g);
    float w = FS_border_width;
    float inside = saturate(FrameCoverage(d) - FrameCoverage(d + w));
    float outside = saturate(FrameCoverage(d - w) - FrameCoverage(d));
    if (w <= 0.0 || FrameBorderAlpha() <= 0.0)
    {
        return 0.0;
    }
    return FS_border_position < 0.5 ? inside : outside;
}

float FrameAlpha(float2 uv, FrameGeometry g)
{
    float d = FrameDistance(uv, g);
    float coverage = FrameCoverage(d);
    float w = FS_border_width;
    float a = SampleInput(uv).a;
    if (FrameCuts())
    {
        a = a * coverage;
    }
    float inner = saturate(coverage - FrameCoverage(d + w));
    float outer = saturate(FrameCoverage(d - w) - coverage);
    float border = 0.0;
    if (w > 0.0 && FrameBorderAlpha() > 0.0)
    {
        border = (FS_border_position < 0.5 ? inner : outer) * FrameBorderAlpha();
    }
    return saturate(a + border * (1.0 - a));
}

float FrameSoftAlpha(float2 uv, float radius, FrameGeometry g)
{
    if (radius <= 0.0001)
    {
        return FrameAlpha(uv, g);
    }
    float weights[7] = {1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0};
    float total = 0.0;
    [loop]
    for (int y = 0; y < 7; ++y)
    {
        [loop]
        for (int x = 0; x < 7; ++x)
        {
            float2 tap = uv + float2(float(x - 3), float(y - 3)) * (radius / 3.0) * inputSize.zw;
            total += FrameAlpha(tap, g) * weights[x] * weights[y];
        }
    }
    return saturate(total / 4096.0);
}

float4 FrameLayer(float4 color, float coverage, float opacity)
{
    float alpha = saturate(color.a * coverage * opacity);
    return float4(color.rgb * alpha, alpha);
}

float4 ApplyEffect(float2 uv)
{
    FrameGeometry g = FrameGetGeometry();
    float4 source = FrameSource(uv, g);
    float4 border = FrameLayer(FS_border_color, FrameRing(uv, g), FS_border_opacity);
    float4 frame = border + source * (1.0 - border.a);
    float4 backdrop = float4(0.0, 0.0, 0.0, 0.0);
    if (FS_shadow_enabled > 0.5 && FS_shadow_opacity > 0.0 && FS_shadow_color.a > 0.0)
    {
        float2 offset = float2(FS_shadow_offset_x, FS_shadow_offset_y) * inputSize.zw;
        backdrop = FrameLayer(FS_shadow_color, FrameSoftAlpha(uv - offset, FS_shadow_softness, g), FS_shadow_opacity);
    }
    if (FS_glow_enabled > 0.5 && FS_glow_opacity > 0.0 && FS_glow_color.a > 0.0)
    {
        float4 glow = FrameLayer(FS_glow_color, FrameSoftAlpha(uv, FS_glow_softness, g), FS_glow_opacity);
        backdrop = glow + backdrop * (1.0 - glow.a);
    }
    return frame + backdrop * (1.0 - frame.a);
}
)";

} // namespace

// The definition must carry the ids in both lists above. Nothing is checked here, and what happens
// for an absent id is decided by P.
std::string FrameStyleBody(const ShaderFilterDefinition& definition)
{
    // Order matters in this string: the preprocessor replaces a name only in text that follows its
    // #define, so both loops have to run before the fixed text is added.
    std::string body;
    for (const char* id : kNumberIds)
    {
        body += "#define FS_";
        body += id;
        // The parentheses keep the bound value in one piece inside larger expressions, such as
        // FS_shape_rotation * 0.01745329252, whatever expression P hands back.
        body += " (";
        body += P(definition, A(id), 'x');
        body += ")\n";
    }
    for (const char* id : kColorIds)
    {
        // Converted once, since the four component lookups below share the same id.
        const std::u16string wide = A(id);
        body += "#define FS_";
        body += id;
        // Written as a constructor call so that the macro works both as a whole colour and with a
        // suffix: FS_glow_color.a expands to float4(...).a.
        body += " float4(";
        body += P(definition, wide, 'x') + "," + P(definition, wide, 'y') + "," + P(definition, wide, 'z') + "," +
                P(definition, wide, 'w');
        body += ")\n";
    }
    body += kFixedText;
    return body;
}

} // namespace Orvex::ShaderFilters
