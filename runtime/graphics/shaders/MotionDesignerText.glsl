// Body of the designer text shaders: text and stroke triangles in one colour, or with
// GLYPH defined, a bitmap glyph (texture 1) placed at its rectangle of the text's uv
// space, tinted with the colour or shown in its own colours. Define MASKED to read the
// shape mask from texture 0.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
#ifdef MASKED
layout(binding = 0) uniform sampler2D maskTexture;
#endif
#ifdef GLYPH
layout(binding = 1) uniform sampler2D glyphTexture;
#define TEXT_BINDING 3
#else
#define TEXT_BINDING 4
#endif
layout(binding = TEXT_BINDING, scalar) uniform Text
{
    vec4 color;
    float featherUvX;
    float featherUvY;
#include "MotionDesignerAreaMembers.glsl"
    vec4 glyphUvRect;
    float glyphImageEnabled;
    float glyphColorEnabled;
    float glyphReserved;
    float padding;
} t;

#include "MotionDesignerCommon.glsl"

void main()
{
    const vec2 uv = inTexCoord;
    if (!InsideCrop(uv, vec4(t.cropUvMinX, t.cropUvMinY, t.cropUvMaxX, t.cropUvMaxY)))
    {
        outColor = vec4(0.0);
        return;
    }
    vec4 color = t.color;
#ifdef GLYPH
    if (t.glyphImageEnabled > 0.5)
    {
        // The rectangle may have a negative size (mirrored text).
        const vec2 size = t.glyphUvRect.zw;
        const vec2 local = (uv - t.glyphUvRect.xy) / vec2(abs(size.x) > 1e-8 ? size.x : 1e-8,
                                                           abs(size.y) > 1e-8 ? size.y : 1e-8);
        if (any(lessThan(local, vec2(0.0))) || any(greaterThan(local, vec2(1.0))))
        {
            outColor = vec4(0.0);
            return;
        }
        const vec4 glyph = texture(glyphTexture, local);
        color = t.glyphColorEnabled > 0.5 ? vec4(t.color.rgb, glyph.a * t.color.a)
                                          : vec4(glyph.rgb, glyph.a * t.color.a);
    }
#endif
    float alpha = color.a * FeatherFactor(uv, vec2(t.featherUvX, t.featherUvY)) *
                  ReflectionFactor(uv, t.reflectionClipRatio, t.reflectionFade) *
                  ClipFactor(t.clipEnabled, vec4(t.clipLeft, t.clipTop, t.clipRight, t.clipBottom));
#ifdef MASKED
    if (t.maskEnabled > 0.5)
    {
        alpha *= MaskFactor(maskTexture, uv, vec2(1.0), vec2(0.0), t.maskOpacity, t.maskInvert);
    }
#endif
    outColor = vec4(color.rgb, alpha);
}
