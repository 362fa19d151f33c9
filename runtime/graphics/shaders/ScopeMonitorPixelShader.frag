#version 450
#extension GL_EXT_scalar_block_layout : require
// Scopes of the picture in texture 0. Modes: 1 luma waveform, 2 RGB waveform, 3 RGB
// parade, 4 vectorscope, 5 vectorscope at the zoom, 6 vectorscope beside a luma
// waveform. A waveform column counts the column's samples whose level falls in the
// pixel's row; a vectorscope pixel counts the picture's samples whose chroma falls on
// it. Each count reads 64 samples, spread over larger pictures; the gain brightens the
// trace and the graticule is drawn at its own brightness.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D pictureTexture;
layout(binding = 4, scalar) uniform Scope
{
    float mode;
    float gain;
    float graticule;
    float zoom;
} s;

const int kSamples = 64;

float Luma(vec3 rgb)
{
    return dot(rgb, vec3(0.2126, 0.7152, 0.0722));
}

vec2 Chroma(vec3 rgb)
{
    return vec2(dot(rgb, vec3(-0.1146, -0.3854, 0.5)), dot(rgb, vec3(0.5, -0.4542, -0.0458)));
}

// Trace of one column: per channel, the share of samples within a row of `level`.
vec3 WaveformColumn(float column, float level, float rowHeight, int channels)
{
    vec3 hits = vec3(0.0);
    for (int i = 0; i < kSamples; ++i)
    {
        const vec3 rgb = texture(pictureTexture, vec2(column, (float(i) + 0.5) / float(kSamples))).rgb;
        const vec3 values = channels == 1 ? vec3(Luma(rgb)) : rgb;
        hits += vec3(lessThan(abs(values - level), vec3(rowHeight)));
    }
    return hits / float(kSamples);
}

float Vectorscope(vec2 point, float pixel, float zoom)
{
    float hits = 0.0;
    for (int i = 0; i < kSamples; ++i)
    {
        const vec2 at = (vec2(i % 8, i / 8) + 0.5) / 8.0;
        const vec2 chroma = Chroma(texture(pictureTexture, at).rgb) * zoom;
        hits += length(chroma - point) < pixel * 2.0 ? 1.0 : 0.0;
    }
    return hits / float(kSamples);
}

vec3 Trace(vec3 share)
{
    return clamp(share * s.gain * 8.0, 0.0, 1.0);
}

vec4 WaveformAt(vec2 uv, int mode, float rowHeight)
{
    const float level = 1.0 - uv.y;
    vec3 color;
    if (mode == 3)
    {
        // Three narrow waveforms side by side, red, green and blue.
        const float third = floor(uv.x * 3.0);
        const vec3 share = WaveformColumn(fract(uv.x * 3.0), level, rowHeight, 3);
        color = vec3(third == 0.0 ? share.r : 0.0, third == 1.0 ? share.g : 0.0, third == 2.0 ? share.b : 0.0);
        color = Trace(color);
    }
    else
    {
        color = Trace(WaveformColumn(uv.x, level, rowHeight, mode == 2 ? 3 : 1));
    }
    // Graticule lines at every tenth of the range.
    const float line = abs(fract(level * 10.0 + 0.5) - 0.5) < rowHeight * 10.0 ? s.graticule : 0.0;
    return vec4(max(color, vec3(line)), 1.0);
}

vec4 VectorscopeAt(vec2 uv, vec2 size, float zoom)
{
    const vec2 point = (uv - 0.5) * vec2(size.x / size.y, 1.0) * vec2(1.0, -1.0);
    const float pixel = 1.0 / size.y;
    const float share = Vectorscope(point, pixel, zoom);
    const float radius = length(point);
    const float ring = abs(radius - 0.45) < pixel ? s.graticule : 0.0;
    return vec4(max(vec3(Trace(vec3(share)).g), vec3(ring)), 1.0);
}

void main()
{
    // The target's size in pixels, from the coordinate's rate of change.
    const vec2 size = 1.0 / max(fwidth(inTexCoord), vec2(1e-6));
    const vec2 uv = inTexCoord;
    const int mode = int(s.mode + 0.5);
    const float rowHeight = 0.5 / max(size.y, 1.0);
    if (mode == 4 || mode == 5)
    {
        outColor = VectorscopeAt(uv, max(size, vec2(1.0)), mode == 5 ? max(s.zoom, 1.0) : 1.0);
    }
    else if (mode == 6)
    {
        outColor = uv.x < 0.5 ? VectorscopeAt(vec2(uv.x * 2.0, uv.y), max(size * vec2(0.5, 1.0), vec2(1.0)), 1.0)
                              : WaveformAt(vec2(uv.x * 2.0 - 1.0, uv.y), 1, rowHeight);
    }
    else
    {
        outColor = WaveformAt(uv, mode == 2 || mode == 3 ? mode : 1, rowHeight);
    }
}
