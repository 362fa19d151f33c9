#version 450
#extension GL_EXT_scalar_block_layout : require
// A stinger's track matte between texture 0 (outgoing) and texture 1 (incoming): the
// matte (texture 2) shows the incoming picture where it is white (luma mattes) or
// opaque (alpha mattes).
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D fromTexture;
layout(binding = 1) uniform sampler2D toTexture;
layout(binding = 2) uniform sampler2D matteTexture;
layout(binding = 4, scalar) uniform StingerMatte
{
    float matteIsLuma;
    float opacity;
    float reserved[2];
} m;

void main()
{
    const vec4 matte = texture(matteTexture, inTexCoord);
    const float w = m.matteIsLuma > 0.5 ? dot(matte.rgb, vec3(0.2126, 0.7152, 0.0722)) : matte.a;
    const vec4 color = mix(texture(fromTexture, inTexCoord), texture(toTexture, inTexCoord), clamp(w, 0.0, 1.0));
    outColor = vec4(color.rgb, color.a * clamp(m.opacity, 0.0, 1.0));
}
