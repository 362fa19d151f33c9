#version 450
#extension GL_EXT_scalar_block_layout : require
// Fills with one colour: four floats (red, green, blue, alpha) at constants offset 0.
layout(location = 0) out vec4 outColor;
layout(binding = 3, scalar) uniform Constants
{
    vec4 color;
} constants;

void main()
{
    outColor = constants.color;
}
