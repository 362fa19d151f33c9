// Body of the designer QR shaders. Texture 0 holds the module matrix (a texel per
// module, dark where red is above one halfSide), texture 1 the logo. The code is laid out
// with its quiet zone over the element; modules are squares (style 0), rounded squares
// (1) or dots (2); the three finder patterns take their own style and, with styled
// patterns, their ring and centre colours. Define MASKED to read the shape mask from
// texture 2.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D moduleTexture;
layout(binding = 1) uniform sampler2D logoTexture;
#ifdef MASKED
layout(binding = 2) uniform sampler2D maskTexture;
#endif
layout(binding = 4, scalar) uniform Qr
{
    float elementPixelWidth;
    float elementPixelHeight;
    float matrixSize;
    float quietZoneModules;
    float moduleStyle;
    float finderStyle;
    float opacity;
    float matrixValid;
    vec4 foregroundColor;
    vec4 backgroundColor;
    float cornerTopLeft;
    float cornerTopRight;
    float cornerBottomRight;
    float cornerBottomLeft;
    float logoEnabled;
    float logoSizeFraction;
    float logoShape;
    float finderCenterStyle;
    vec4 logoBackgroundColor;
    float featherUvX;
    float featherUvY;
#include "MotionDesignerAreaMembers.glsl"
    float logoTextureAvailable;
    float flipX;
    float flipY;
    float styledPatterns;
    vec4 finderRingColor;
    vec4 finderCenterColor;
} q;

#include "MotionDesignerCommon.glsl"

// Coverage of a module's mark at a point 0..1 inside the module; `pixel` is a target
// pixel in modules.
float ModuleMark(vec2 local, int style, float pixel)
{
    const vec2 p = local - 0.5;
    if (style == 2)
    {
        return Coverage(length(p) - 0.42, pixel);
    }
    if (style == 1)
    {
        return Coverage(RoundedBoxDistance(p, vec2(0.5), vec4(0.3)), pixel);
    }
    return 1.0;
}

// Modules hold codes (0 light, 1 dark, 2 dark of a styled pattern), not intensities:
// any code above 0 is dark.
bool Dark(vec2 module, float size)
{
    return texture(moduleTexture, (module + 0.5) / size).r > 0.5 / 255.0;
}

// Finder pattern at a module position, when it lies in one: 1 ring, 2 centre, 0 the
// light gap, -1 outside every finder.
int FinderPart(vec2 module, float size)
{
    const vec2 corners[3] = vec2[3](vec2(0.0), vec2(size - 7.0, 0.0), vec2(0.0, size - 7.0));
    for (int i = 0; i < 3; ++i)
    {
        const vec2 local = module - corners[i];
        if (all(greaterThanEqual(local, vec2(0.0))) && all(lessThan(local, vec2(7.0))))
        {
            const float ring = min(min(local.x, local.y), min(6.0 - local.x, 6.0 - local.y));
            return ring < 1.0 ? 1 : (ring < 2.0 ? 0 : 2);
        }
    }
    return -1;
}

void main()
{
    vec2 uv = inTexCoord;
    const float aspect = q.elementPixelWidth / max(q.elementPixelHeight, 1.0);
    const float shapePixel = ShapePixel(uv, max(aspect, 1e-4));
    if (!InsideCrop(uv, vec4(q.cropUvMinX, q.cropUvMinY, q.cropUvMaxX, q.cropUvMaxY)))
    {
        outColor = vec4(0.0);
        return;
    }
    const float base = ReflectionFactor(uv, q.reflectionClipRatio, q.reflectionFade) *
                       FeatherFactor(uv, vec2(q.featherUvX, q.featherUvY)) *
                       ClipFactor(q.clipEnabled, vec4(q.clipLeft, q.clipTop, q.clipRight, q.clipBottom));
    const vec4 radii = vec4(q.cornerTopLeft, q.cornerTopRight, q.cornerBottomRight, q.cornerBottomLeft);
    const float shape = Coverage(ShapeDistance(0, uv, max(aspect, 1e-4), radii), shapePixel);
    if (q.flipX > 0.5)
    {
        uv.x = 1.0 - uv.x;
    }
    if (q.flipY > 0.5)
    {
        uv.y = 1.0 - uv.y;
    }
    vec4 color = q.backgroundColor;
    const float size = max(floor(q.matrixSize + 0.5), 1.0);
    if (q.matrixValid > 0.5)
    {
        // The code is square, centred in the element.
        const float total = size + 2.0 * max(q.quietZoneModules, 0.0);
        const vec2 pixel = uv * vec2(q.elementPixelWidth, q.elementPixelHeight);
        const float side = min(q.elementPixelWidth, q.elementPixelHeight);
        const vec2 origin = (vec2(q.elementPixelWidth, q.elementPixelHeight) - side) * 0.5;
        const vec2 position = (pixel - origin) / max(side, 1.0) * total - q.quietZoneModules;
        const vec2 module = floor(position);
        // Shape units are element heights; a module is side / total of them.
        const float modulePixel = shapePixel * q.elementPixelHeight / max(side, 1.0) * total;
        if (all(greaterThanEqual(module, vec2(0.0))) && all(lessThan(module, vec2(size))))
        {
            const vec2 local = position - module;
            const int finder = FinderPart(module, size);
            if (finder >= 0)
            {
                if (finder == 1)
                {
                    const vec4 ring = q.styledPatterns > 0.5 ? q.finderRingColor : q.foregroundColor;
                    color = mix(color, ring, ModuleMark(local, int(q.finderStyle + 0.5), modulePixel) * ring.a);
                }
                else if (finder == 2)
                {
                    const vec4 center = q.styledPatterns > 0.5 ? q.finderCenterColor : q.foregroundColor;
                    color = mix(color, center, ModuleMark(local, int(q.finderCenterStyle + 0.5), modulePixel) * center.a);
                }
            }
            else if (Dark(module, size))
            {
                color = mix(color, q.foregroundColor, ModuleMark(local, int(q.moduleStyle + 0.5), modulePixel));
            }
        }
        if (q.logoEnabled > 0.5)
        {
            // The logo sits on its background in the middle of the code.
            const vec2 fromCenter = (pixel - 0.5 * vec2(q.elementPixelWidth, q.elementPixelHeight)) / max(side, 1.0);
            const float halfSide = 0.5 * clamp(q.logoSizeFraction, 0.0, 1.0);
            const float inside = q.logoShape > 0.5
                                     ? Coverage((length(fromCenter) - halfSide) * side, 1.0)
                                     : Coverage(RoundedBoxDistance(fromCenter, vec2(halfSide), vec4(0.0)) * side, 1.0);
            color = mix(color, q.logoBackgroundColor, inside * q.logoBackgroundColor.a);
            if (q.logoTextureAvailable > 0.5 && halfSide > 0.0)
            {
                const vec2 logoUv = fromCenter / (2.0 * halfSide) + 0.5;
                if (all(greaterThanEqual(logoUv, vec2(0.0))) && all(lessThanEqual(logoUv, vec2(1.0))))
                {
                    const vec4 logo = texture(logoTexture, logoUv);
                    color = vec4(mix(color.rgb, logo.rgb, logo.a * inside), max(color.a, logo.a * inside));
                }
            }
        }
    }
    float alpha = color.a * shape * base * clamp(q.opacity, 0.0, 1.0);
#ifdef MASKED
    if (q.maskEnabled > 0.5)
    {
        alpha *= MaskFactor(maskTexture, inTexCoord, vec2(1.0), vec2(0.0), q.maskOpacity, q.maskInvert);
    }
#endif
    outColor = vec4(color.rgb, alpha);
}
