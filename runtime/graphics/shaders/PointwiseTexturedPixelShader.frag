#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_GOOGLE_include_directive : require
// The per-pixel pass: the source through the folded colour matrix and gamma, output
// premultiplied with the opacity in alpha.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D sourceTexture;

#include "QuadEffectBlock.glsl"
#include "ColorTransfer.glsl"
#include "QuadEffectSource.glsl"

void main()
{
    if (!InsideQuadSourceWindow(inTexCoord))
    {
        outColor = vec4(0.0);
        return;
    }
    const vec4 source = ReadQuadSource(inTexCoord);
    const mat4x3 m = transpose(mat3x4(fx.pointwiseColorRow0, fx.pointwiseColorRow1, fx.pointwiseColorRow2));
    const vec3 rgb = ApplyGamma(m * vec4(source.rgb, 1.0));
    const float alpha = clamp(source.a, 0.0, 1.0);
    outColor = vec4(rgb * alpha, alpha * clamp(fx.opacity, 0.0, 1.0));
}
