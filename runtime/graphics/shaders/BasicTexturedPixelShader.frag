#version 450
#extension GL_EXT_scalar_block_layout : require
// Samples texture 0 and scales its alpha by the opacity; colour is left to the blend
// factor (the premultiplied mode carries opacity into colour).
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D sourceTexture;
layout(binding = 3, scalar) uniform Constants
{
    float opacity;
} constants;

void main()
{
    vec4 texel = texture(sourceTexture, inTexCoord);
    outColor = vec4(texel.rgb, texel.a * constants.opacity);
}
