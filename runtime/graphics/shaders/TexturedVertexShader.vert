#version 450
// Every compositor pipeline: 16-byte vertices with the position at 0 and the texture
// coordinate at 8. Positions arrive with y up; Vulkan's clip space has y down.
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 0) out vec2 outTexCoord;

void main()
{
    outTexCoord = inTexCoord;
    gl_Position = vec4(inPosition.x, -inPosition.y, 0.0, 1.0);
}
