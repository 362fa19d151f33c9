#version 450
#extension GL_EXT_scalar_block_layout : require
// A luma wipe from texture 0 to texture 1: a pixel turns to the incoming picture once
// the progress passes its pattern value, over a soft band of the softness. Patterns:
// 0 left to right, 1 top to bottom, 2 from the centre out, 3 diagonal, 4 clockwise
// sweep, 100 the luma of texture 2.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D fromTexture;
layout(binding = 1) uniform sampler2D toTexture;
layout(binding = 2) uniform sampler2D patternTexture;
layout(binding = 4, scalar) uniform LumaTransition
{
    float progress;
    float softness;
    float patternMode;
    float invert;
    float opacity;
    float reserved[3];
} t;

float PatternValue(vec2 uv)
{
    const int mode = int(t.patternMode + 0.5);
    if (mode == 100)
    {
        return dot(texture(patternTexture, uv).rgb, vec3(0.2126, 0.7152, 0.0722));
    }
    if (mode == 1)
    {
        return uv.y;
    }
    if (mode == 2)
    {
        return clamp(length(uv - 0.5) * 1.4142135, 0.0, 1.0);
    }
    if (mode == 3)
    {
        return (uv.x + uv.y) * 0.5;
    }
    if (mode == 4)
    {
        return fract(atan(uv.x - 0.5, 0.5 - uv.y) / 6.283185307179586 + 1.0);
    }
    return uv.x;
}

// 0 shows the outgoing picture, 1 the incoming one; progress 0 and 1 are exact.
float IncomingWeight(float value, float progress, float softness)
{
    if (softness <= 0.0)
    {
        return value < progress || progress >= 1.0 ? 1.0 : 0.0;
    }
    return clamp((progress * (1.0 + softness) - value) / softness, 0.0, 1.0);
}

void main()
{
    float value = clamp(PatternValue(inTexCoord), 0.0, 1.0);
    if (t.invert > 0.5)
    {
        value = 1.0 - value;
    }
    const float w = IncomingWeight(value, clamp(t.progress, 0.0, 1.0), clamp(t.softness, 0.0, 1.0));
    const vec4 color = mix(texture(fromTexture, inTexCoord), texture(toTexture, inTexCoord), w);
    outColor = vec4(color.rgb, color.a * clamp(t.opacity, 0.0, 1.0));
}
