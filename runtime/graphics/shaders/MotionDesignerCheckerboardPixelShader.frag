#version 450
#extension GL_EXT_scalar_block_layout : require
// The transparency checkerboard: square tiles in target pixels counted from the
// viewport's top-left corner, the base colour on even tiles.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 4, scalar) uniform Checkerboard
{
    float viewportLeft;
    float viewportTop;
    float tileSize;
    float opacity;
    vec4 baseColor;
    vec4 alternateColor;
} c;

void main()
{
    const vec2 tile = floor((gl_FragCoord.xy - vec2(c.viewportLeft, c.viewportTop)) / max(c.tileSize, 1.0));
    const vec4 color = mod(tile.x + tile.y, 2.0) < 0.5 ? c.baseColor : c.alternateColor;
    outColor = vec4(color.rgb, color.a * clamp(c.opacity, 0.0, 1.0));
}
