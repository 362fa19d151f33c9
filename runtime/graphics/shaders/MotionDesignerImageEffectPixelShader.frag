#version 450
#extension GL_EXT_scalar_block_layout : require
// One designer image effect over a whole picture (texture 0), by kind; p are the 16
// parameters and colour the effect colour. 0 copies; 1 greyscale (p0 amount); 2 sepia
// (p0 amount); 3 invert (p0 amount); 4 brightness p0 and contrast p1 (1 neutral);
// 5 saturation p0 (1 neutral); 6 hue rotation by p0 degrees; 7 tint with the colour
// (its alpha the amount); 8 blur of radius p0 pixels (32 taps); 9 pixelate in cells of
// p0 pixels; 10 vignette of strength p0 beyond radius p1 (0..1 of the half diagonal);
// 11 threshold at p0; 12 posterize to p0 levels. Other kinds copy.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D imageTexture;
layout(binding = 3, scalar) uniform ImageEffect
{
    float kind;
    float texelWidth;
    float texelHeight;
    uint reserved;
    float p[16];
    vec4 color;
} fx;

float Luma(vec3 rgb)
{
    return dot(rgb, vec3(0.2126, 0.7152, 0.0722));
}

vec3 HueRotated(vec3 rgb, float radians)
{
    const float c = cos(radians);
    const float k = (1.0 - c) / 3.0;
    const float s = sin(radians) * 0.5773502691896257;
    return mat3(vec3(c + k, k + s, k - s), vec3(k - s, c + k, k + s), vec3(k + s, k - s, c + k)) * rgb;
}

void main()
{
    const vec2 uv = inTexCoord;
    const vec2 texel = vec2(fx.texelWidth, fx.texelHeight);
    const int kind = int(fx.kind + 0.5);
    vec4 c = texture(imageTexture, uv);
    const float amount = clamp(fx.p[0], 0.0, 1.0);
    switch (kind)
    {
    case 1:
        c.rgb = mix(c.rgb, vec3(Luma(c.rgb)), amount);
        break;
    case 2: {
        const vec3 sepia = vec3(dot(c.rgb, vec3(0.393, 0.769, 0.189)), dot(c.rgb, vec3(0.349, 0.686, 0.168)),
                                dot(c.rgb, vec3(0.272, 0.534, 0.131)));
        c.rgb = mix(c.rgb, sepia, amount);
        break;
    }
    case 3:
        c.rgb = mix(c.rgb, 1.0 - c.rgb, amount);
        break;
    case 4:
        c.rgb = (c.rgb - 0.5) * fx.p[1] + 0.5 + fx.p[0];
        break;
    case 5:
        c.rgb = mix(vec3(Luma(c.rgb)), c.rgb, fx.p[0]);
        break;
    case 6:
        c.rgb = HueRotated(c.rgb, radians(fx.p[0]));
        break;
    case 7:
        c.rgb = mix(c.rgb, fx.color.rgb * Luma(c.rgb), fx.color.a);
        break;
    case 8: {
        // Two rings of 16 directions, weighted toward the centre.
        const float radius = max(fx.p[0], 0.0);
        vec4 sum = vec4(c.rgb * c.a, c.a);
        float weights = 1.0;
        for (int i = 0; i < 16; ++i)
        {
            const float angle = 6.283185307179586 * float(i) / 16.0;
            const vec2 direction = vec2(cos(angle), sin(angle)) * texel * radius;
            for (int ring = 1; ring <= 2; ++ring)
            {
                const vec4 s = texture(imageTexture, uv + direction * float(ring) * 0.5);
                const float w = ring == 1 ? 1.0 : 0.5;
                sum += vec4(s.rgb * s.a, s.a) * w;
                weights += w;
            }
        }
        sum /= weights;
        c = sum.a > 0.0 ? vec4(sum.rgb / sum.a, sum.a) : vec4(0.0);
        break;
    }
    case 9: {
        const vec2 cell = max(vec2(fx.p[0]), vec2(1.0)) * texel;
        c = texture(imageTexture, (floor(uv / cell) + 0.5) * cell);
        break;
    }
    case 10: {
        const float distance = length(uv - 0.5) / 0.7071067811865476;
        const float fade = smoothstep(clamp(fx.p[1], 0.0, 1.0), 1.0, distance);
        c.rgb *= 1.0 - clamp(fx.p[0], 0.0, 1.0) * fade;
        break;
    }
    case 11:
        c.rgb = vec3(step(fx.p[0], Luma(c.rgb)));
        break;
    case 12: {
        const float levels = max(floor(fx.p[0]), 2.0) - 1.0;
        c.rgb = floor(c.rgb * levels + 0.5) / levels;
        break;
    }
    default:
        break;
    }
    outColor = vec4(clamp(c.rgb, 0.0, 1.0), clamp(c.a, 0.0, 1.0));
}
