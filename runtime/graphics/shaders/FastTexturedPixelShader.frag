#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_GOOGLE_include_directive : require
// The plain copy of a source: its alpha and window options and its transfer function,
// with the opacity in alpha.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D sourceTexture;
layout(binding = 3, scalar) uniform FastQuadEffect
{
    float opacity;
    float forceOpaqueSourceAlpha;
    float gpuLinearPremultiplyAlpha;
    float sourceUvBorderZero;
    float sourceUvMinX;
    float sourceUvMinY;
    float sourceUvMaxX;
    float sourceUvMaxY;
    float sourceTransferMode;
    float sourceTransferScale;
    float reserved[2];
} fast;

#include "ColorTransfer.glsl"

void main()
{
    if (!InsideSourceWindow(inTexCoord, fast.sourceUvBorderZero, vec2(fast.sourceUvMinX, fast.sourceUvMinY),
                            vec2(fast.sourceUvMaxX, fast.sourceUvMaxY)))
    {
        outColor = vec4(0.0);
        return;
    }
    vec4 texel = texture(sourceTexture, inTexCoord);
    if (fast.forceOpaqueSourceAlpha > 0.5)
    {
        texel.a = 1.0;
    }
    vec3 rgb = DecodeSourceTransfer(texel.rgb, fast.sourceTransferMode, fast.sourceTransferScale);
    if (fast.gpuLinearPremultiplyAlpha > 0.5)
    {
        rgb = PremultiplyInLinearLight(rgb, texel.a);
    }
    outColor = vec4(rgb, texel.a * fast.opacity);
}
