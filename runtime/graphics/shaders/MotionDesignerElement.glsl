// Body of the designer element shaders (fills, borders, gradients, outer effects and
// inner glows of a shape). Define MASKED to read the shape mask from texture 0.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
#ifdef MASKED
layout(binding = 0) uniform sampler2D maskTexture;
#endif
layout(binding = 4, scalar) uniform Element
{
    float shapeKind;
    float opacity;
    float strokeUvX;
    float strokeUvY;
    float featherUvX;
    float featherUvY;
    float cornerTopLeft;
    float cornerTopRight;
    float cornerBottomRight;
    float cornerBottomLeft;
    float gradientEnabled;
    float gradientKind;
    float gradientAngleRadians;
    float gradientStart;
    float gradientEnd;
    float gradientOffset;
    float gradientWrap;
#include "MotionDesignerAreaMembers.glsl"
    float shapeAspectRatio;
    float visualEffectMode;
    float visualEffectSpreadUv;
    float visualEffectBlurUv;
    float visualEffectFlags;
    float maskUvScaleX;
    float maskUvScaleY;
    float maskUvOffsetX;
    float maskUvOffsetY;
    vec4 fillColor;
    vec4 strokeColor;
    vec4 gradientStartColor;
    vec4 gradientEndColor;
} e;

#include "MotionDesignerCommon.glsl"

vec4 FillAt(vec2 uv)
{
    if (e.gradientEnabled < 0.5)
    {
        return e.fillColor;
    }
    float t;
    if (e.gradientKind > 0.5)
    {
        t = length(uv - 0.5) * 2.0;
    }
    else
    {
        const vec2 direction = vec2(cos(e.gradientAngleRadians), sin(e.gradientAngleRadians));
        t = 0.5 + dot(uv - 0.5, direction) / max(abs(direction.x) + abs(direction.y), 1e-5);
    }
    t = (t - e.gradientStart) / max(e.gradientEnd - e.gradientStart, 1e-5) + e.gradientOffset;
    const int wrap = int(e.gradientWrap + 0.5);
    if (wrap == 1)
    {
        t = fract(t);
    }
    else if (wrap == 2)
    {
        t = 1.0 - abs(mod(t, 2.0) - 1.0);
    }
    return mix(e.gradientStartColor, e.gradientEndColor, clamp(t, 0.0, 1.0));
}

void main()
{
    const vec2 uv = inTexCoord;
    const float pixel = ShapePixel(uv, max(e.shapeAspectRatio, 1e-4));
    const vec4 crop = vec4(e.cropUvMinX, e.cropUvMinY, e.cropUvMaxX, e.cropUvMaxY);
    if (!InsideCrop(uv, crop))
    {
        outColor = vec4(0.0);
        return;
    }
    const float aspect = max(e.shapeAspectRatio, 1e-4);
    const int kind = int(e.shapeKind + 0.5);
    const vec4 radii = vec4(e.cornerTopLeft, e.cornerTopRight, e.cornerBottomRight, e.cornerBottomLeft);
    const float distance = ShapeDistance(kind, uv, aspect, radii);
    vec4 color;
    const int effect = int(e.visualEffectMode + 0.5);
    if (effect == 1)
    {
        // Shadow or outer glow: full within the spread, falling off over the blur.
        const float d = (int(e.visualEffectFlags + 0.5) & 1) != 0
                            ? RoundedBoxDistance((uv - 0.5) * vec2(aspect, 1.0), vec2(0.5 * aspect, 0.5), vec4(0.0))
                            : distance;
        float a = 1.0 - smoothstep(e.visualEffectSpreadUv, e.visualEffectSpreadUv + max(e.visualEffectBlurUv, 1e-5),
                                   d);
        if ((int(e.visualEffectFlags + 0.5) & 2) != 0 && distance < 0.0)
        {
            a = 0.0;
        }
        color = vec4(e.fillColor.rgb, e.fillColor.a * a);
    }
    else if (effect == 2)
    {
        // Inner glow: strongest at the edge, fading inward.
        const float inside = -distance;
        const float a = distance > 0.0 ? 0.0
                                       : 1.0 - smoothstep(e.visualEffectSpreadUv,
                                                          e.visualEffectSpreadUv + max(e.visualEffectBlurUv, 1e-5),
                                                          inside);
        color = vec4(e.fillColor.rgb, e.fillColor.a * a * Coverage(distance, pixel));
    }
    else
    {
        const float coverage = Coverage(distance, pixel);
        const float stroke = max(e.strokeUvX * aspect, e.strokeUvY);
        const vec4 fill = FillAt(uv);
        color = vec4(fill.rgb, fill.a * coverage);
        if (stroke > 0.0 && e.strokeColor.a > 0.0)
        {
            // The border lies inside the shape's edge; it covers the fill.
            const float band = coverage * (1.0 - Coverage(distance + stroke, pixel));
            const vec4 border = vec4(e.strokeColor.rgb, e.strokeColor.a * band);
            const float a = border.a + color.a * (1.0 - border.a);
            color = a > 0.0 ? vec4((border.rgb * border.a + color.rgb * color.a * (1.0 - border.a)) / a, a)
                            : vec4(0.0);
        }
    }
    float alpha = color.a * clamp(e.opacity, 0.0, 1.0) * FeatherFactor(uv, vec2(e.featherUvX, e.featherUvY)) *
                  ReflectionFactor(uv, e.reflectionClipRatio, e.reflectionFade) *
                  ClipFactor(e.clipEnabled, vec4(e.clipLeft, e.clipTop, e.clipRight, e.clipBottom));
#ifdef MASKED
    if (e.maskEnabled > 0.5)
    {
        alpha *= MaskFactor(maskTexture, uv, vec2(e.maskUvScaleX, e.maskUvScaleY),
                            vec2(e.maskUvOffsetX, e.maskUvOffsetY), e.maskOpacity, e.maskInvert);
    }
#endif
    outColor = vec4(color.rgb, alpha);
}
