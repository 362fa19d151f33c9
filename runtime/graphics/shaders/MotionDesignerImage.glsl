// Body of the designer image shaders: texture 0 placed by the display scale, offset,
// flips and wrap, clipped to the element's shape when asked. Define MASKED to read the
// shape mask from texture 1.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D imageTexture;
#ifdef MASKED
layout(binding = 1) uniform sampler2D maskTexture;
#endif
layout(binding = 4, scalar) uniform Image
{
    float opacity;
    float displayScaleX;
    float displayScaleY;
    float wrapX;
    float wrapY;
    float featherUvX;
    float featherUvY;
#include "MotionDesignerAreaMembers.glsl"
    float maskReserved;
    float clipPadding0;
    float clipPadding1;
    float clipPadding2;
    float shapeClipEnabled;
    float shapeKind;
    float cornerTopLeft;
    float cornerTopRight;
    float cornerBottomRight;
    float cornerBottomLeft;
    float shapeAspectRatio;
    float maskUvScaleX;
    float maskUvScaleY;
    float maskUvOffsetX;
    float maskUvOffsetY;
    float flipX;
    float flipY;
    float textureOffsetX;
    float textureOffsetY;
} m;

#include "MotionDesignerCommon.glsl"

void main()
{
    const vec2 uv = inTexCoord;
    const float pixel = ShapePixel(uv, m.shapeAspectRatio);
    if (!InsideCrop(uv, vec4(m.cropUvMinX, m.cropUvMinY, m.cropUvMaxX, m.cropUvMaxY)))
    {
        outColor = vec4(0.0);
        return;
    }
    vec2 t = (uv - 0.5) / max(vec2(m.displayScaleX, m.displayScaleY), vec2(1e-5)) + 0.5 +
             vec2(m.textureOffsetX, m.textureOffsetY);
    if (m.flipX > 0.5)
    {
        t.x = 1.0 - t.x;
    }
    if (m.flipY > 0.5)
    {
        t.y = 1.0 - t.y;
    }
    // Wrap 1 repeats the picture along its axis; otherwise nothing shows beyond it.
    const bvec2 wrap = bvec2(m.wrapX > 0.5, m.wrapY > 0.5);
    t = mix(t, fract(t), vec2(wrap));
    if ((!wrap.x && (t.x < 0.0 || t.x > 1.0)) || (!wrap.y && (t.y < 0.0 || t.y > 1.0)))
    {
        outColor = vec4(0.0);
        return;
    }
    const vec4 texel = texture(imageTexture, t);
    float alpha = texel.a * clamp(m.opacity, 0.0, 1.0) * FeatherFactor(uv, vec2(m.featherUvX, m.featherUvY)) *
                  ReflectionFactor(uv, m.reflectionClipRatio, m.reflectionFade) *
                  ClipFactor(m.clipEnabled, vec4(m.clipLeft, m.clipTop, m.clipRight, m.clipBottom));
    if (m.shapeClipEnabled > 0.5)
    {
        const vec4 radii = vec4(m.cornerTopLeft, m.cornerTopRight, m.cornerBottomRight, m.cornerBottomLeft);
        alpha *= Coverage(ShapeDistance(int(m.shapeKind + 0.5), uv, m.shapeAspectRatio, radii), pixel);
    }
#ifdef MASKED
    if (m.maskEnabled > 0.5)
    {
        alpha *= MaskFactor(maskTexture, uv, vec2(m.maskUvScaleX, m.maskUvScaleY),
                            vec2(m.maskUvOffsetX, m.maskUvOffsetY), m.maskOpacity, m.maskInvert);
    }
#endif
    outColor = vec4(texel.rgb, alpha);
}
