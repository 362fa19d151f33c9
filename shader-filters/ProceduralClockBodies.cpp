/*
 * Builds HLSL source text for effects computed largely from time and picture position: fireworks,
 * skies, sea, falling glyphs, clocks and a pie chart. ProceduralClockBody is the way in and
 * chooses by the definition's id. Fixed shader bodies sit in a table, while the analog clock and
 * the pie chart are put together by their own functions. Either way the result is the parameter
 * text followed by shader code that ends with ApplyEffect. The macros are string fragments pasted
 * into those bodies; they declare local variables that later text reads, so their order within a
 * body matters.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// These are macros rather than constants because adjacent string literals join at compile time,
// which lets a fragment sit between two raw strings. This one opens the function and its brace but
// does not close it, so the text that follows must end with the closing brace. They are undefined
// again once the last builder has used them.
#define ORVEX_APPLY "float4 ApplyEffect(float2 uv)\n{\n"
// Aspect-corrected coordinates centred on the picture, p.y from -0.5 to 0.5.
#define ORVEX_CENTRED "    float2 p = (uv - 0.5) * float2(inputSize.x / inputSize.y, 1.0);\n"

// Projects p onto the line from a to b and clamps the position to 0..1, so beyond either end the
// distance is measured to the end point and drawn lines get round caps. With a = (0, -0.43), b =
// (0, -0.35) and p = (0, -0.30), the ratio is 0.0104 / 0.0064 = 1.625, clamped to 1, and the
// distance is 0.05. The small floor under the divisor keeps the division defined when a equals b.
constexpr const char* kSegmentDistance = R"(float SegmentDistance(float2 p, float2 a, float2 b)
{
    float2 edge = b - a;
    return length(p - a - edge * saturate(dot(p - a, edge) / max(dot(edge, edge), 0.000001)));
}
)";

// The six digits HHMMSS, one per sixth of the width.
#define ORVEX_CLOCK_DIGITS                                                                                             \
    "    float seconds = (p_timeMode < 0.5 ? timing.w : timing.x) + p_offsetHours * 3600.0 + p_offsetSeconds;\n"       \
    "    int hours = int(floor(seconds / 3600.0)) % 24;\n"                                                             \
    "    int minutes = int(floor(seconds / 60.0)) % 60;\n"                                                             \
    "    int secs = int(floor(seconds)) % 60;\n"

// Needs hours, minutes and secs from ORVEX_CLOCK_DIGITS in scope, and leaves position and digit
// for the drawing code, where frac(position) is the place inside the cell. At uv.x = 0.55 the
// position is 3.3, so cell 3 shows minutes % 10, which is 4 at 12:34. At uv.x = 1.0 the cell is 6
// and falls through to secs % 10. Any change to hours must come before this fragment: the LED
// clock's 12-hour step, which turns 0 into 12 and 13 into 1, stands between the two.
#define ORVEX_CLOCK_CELL                                                                                               \
    "    float position = uv.x * 6.0;\n"                                                                               \
    "    int cell = int(floor(position));\n"                                                                           \
    "    int digit = cell == 0   ? hours / 10\n"                                                                       \
    "                : cell == 1 ? hours % 10\n"                                                                       \
    "                : cell == 2 ? minutes / 10\n"                                                                     \
    "                : cell == 3 ? minutes % 10\n"                                                                     \
    "                : cell == 4 ? secs / 10\n"                                                                        \
    "                            : secs % 10;\n"

// A listed name such as Speed is read in the text as p_Speed, so list and text must change
// together. Helper functions stand before ORVEX_APPLY because HLSL needs them declared before use.
// In the first fireworks body, frac and floor take the same sum, so a burst keeps its centre for a
// whole cycle and moves only when its radius restarts at zero. In the LED digits, bit n of a code
// lights segment n: digit 1 has code 36 = 4 + 32, which lights segments 2 and 5, both at x 0.82.
// Digits outside 0 to 8 take the fallback code 111.
const EffectBodyEntry kBodies[] = {
    {u"orvex_shader_fireworks",
     {"show_stars", "show_flash", "use_transparancy"},
     ORVEX_APPLY R"(    float3 result = float3(0.0, 0.0, 0.0);
    float alpha = 0.0;
    [unroll]
    for (int burst = 0; burst < 6; ++burst)
    {
        float seed = float(burst) * 17.3;
        float k = Hash21(float2(seed, 2.0));
        float cycle = frac(timing.x * 0.18 + k);
        float2 centre = Hash22(float2(seed, floor(timing.x * 0.18 + k))) * float2(0.8, 0.55) + float2(0.1, 0.15);
        float radius = cycle * 0.35;
        float2 delta = uv - centre;
        float angle = atan2(delta.y, delta.x);
        float spokes = pow(saturate(cos(angle * 18.0 + seed) * 0.5 + 0.5), 20.0);
        float ring = exp(-abs(length(delta) - radius) * 160.0);
        float stars = spokes * ring * (1.0 - cycle) * p_show_stars;
        float flash = exp(-length(delta) * 45.0) * exp(-cycle * 18.0) * p_show_flash;
        float3 colour = HueToRgb(Hash21(float2(seed, 7.0)));
        result += colour * (stars + flash);
        alpha = max(alpha, stars + flash);
    }
    return p_use_transparancy > 0.5 ? float4(result, saturate(alpha)) : float4(result, 1.0);
}
)"},
    {u"orvex_shader_fireworks2", {"Speed"}, ORVEX_APPLY R"(    float time = timing.x * p_Speed * 0.01;
    float3 result = float3(0.0, 0.0, 0.0);
    [unroll]
    for (int burst = 0; burst < 8; ++burst)
    {
        float seed = float(burst) * 13.1;
        float cycle = frac(time * 0.12 + Hash21(float2(seed, 3.0)));
        float2 centre = Hash22(float2(seed, floor(time * 0.12))) * 0.8 + 0.1;
        float2 delta = uv - centre;
        float radius = cycle * 0.45;
        float ray = pow(saturate(cos(atan2(delta.y, delta.x) * 24.0 + seed)), 32.0);
        float particle = ray * exp(-abs(length(delta) - radius) * 220.0) * (1.0 - cycle);
        result += HueToRgb(seed * 0.07 + cycle) * particle;
    }
    return float4(result, saturate(max(result.r, max(result.g, result.b))));
}
)"},
    {u"orvex_shader_night_sky",
     {"speed",
      "SKY_COLOR_x",
      "SKY_COLOR_y",
      "SKY_COLOR_z",
      "SKY_COLOR_w",
      "STAR_COLOR_x",
      "STAR_COLOR_y",
      "STAR_COLOR_z",
      "STAR_COLOR_w",
      "LIGHT_SKY_x",
      "LIGHT_SKY_y",
      "LIGHT_SKY_z",
      "LIGHT_SKY_w",
      "MOON_COLOR_x",
      "MOON_COLOR_y",
      "MOON_COLOR_z",
      "MOON_COLOR_w",
      "SKY_LIGHTNESS",
      "number_stars",
      "Include_Clouds",
      "center_width_percentage",
      "center_height_percentage",
      "Moon_Position_x",
      "Moon_Position_y",
      "moon_size",
      "moon_bump_size",
      "Include_Moon",
      "Replace_Image_Color",
      "Apply_To_Image",
      "Alpha_Percentage"},
     ORVEX_APPLY R"(    float time = timing.x * p_speed * 0.01;
    float4 sky = float4(p_SKY_COLOR_x, p_SKY_COLOR_y, p_SKY_COLOR_z, p_SKY_COLOR_w);
    float4 starColor = float4(p_STAR_COLOR_x, p_STAR_COLOR_y, p_STAR_COLOR_z, p_STAR_COLOR_w);
    float4 lightSky = float4(p_LIGHT_SKY_x, p_LIGHT_SKY_y, p_LIGHT_SKY_z, p_LIGHT_SKY_w);
    float4 moonColor = float4(p_MOON_COLOR_x, p_MOON_COLOR_y, p_MOON_COLOR_z, p_MOON_COLOR_w);
    float3 result = lerp(sky.rgb, lightSky.rgb, pow(1.0 - uv.y, 2.0) * p_SKY_LIGHTNESS);
    float starGrid = max(1.0, p_number_stars);
    float2 q = (uv + float2(time * 0.01, 0.0)) * starGrid;
    float2 cell = floor(q);
    float2 local = frac(q) - 0.5;
    float star = pow(saturate(1.0 - length(local) * 8.0), 10.0) * step(0.82, Hash21(cell));
    result += starColor.rgb * star * starColor.a;
    float clouds = FractalNoise(uv * 4.0 + float2(time * 0.03, 0.0), 5) * p_Include_Clouds;
    result = lerp(result, lightSky.rgb, clouds * 0.25);
    float2 centre = float2(p_center_width_percentage, p_center_height_percentage) * 0.01 +
                    float2(p_Moon_Position_x, p_Moon_Position_y) * 0.5;
    float moon = 1.0 - smoothstep(p_moon_size, p_moon_size + 0.005, distance(uv, centre));
    float bump =
        1.0 - smoothstep(p_moon_bump_size, p_moon_bump_size + 0.005, distance(uv, centre + float2(0.04, -0.02)));
    moon = saturate(moon - bump * 0.45) * p_Include_Moon;
    result = lerp(result, moonColor.rgb, moon * moonColor.a);
    float4 source = SampleInput(uv);
    float3 straight = Unpremultiply(source);
    float3 rgb = p_Replace_Image_Color > 0.5 ? result : straight * result;
    if (p_Apply_To_Image <= 0.5)
    {
        rgb = result;
    }
    return Premultiply(rgb, p_Alpha_Percentage * 0.01 * lerp(1.0, source.a, p_Apply_To_Image));
}
)"},
    {u"orvex_shader_seascape",
     {"SEA_HEIGHT", "SEA_FREQ", "SEA_CHOPPY", "SEA_SPEED", "CAMERA_SPEED", "CAMERA_TURN_SPEED", "SEA_BASE_x",
      "SEA_BASE_y", "SEA_BASE_z", "SEA_BASE_w", "SEA_WATER_COLOR_x", "SEA_WATER_COLOR_y", "SEA_WATER_COLOR_z",
      "SEA_WATER_COLOR_w", "AA"},
     R"(float SeaWave(float2 p, float time)
{
    float wave = 0.0;
    float amplitude = p_SEA_HEIGHT;
    float frequency = max(0.001, p_SEA_FREQ);
    [unroll]
    for (int octave = 0; octave < 6; ++octave)
    {
        wave += sin((p.x + p.y * 1.3) * frequency + time) * amplitude;
        p = float2(0.8 * p.x - 0.6 * p.y, 0.6 * p.x + 0.8 * p.y) * 1.9;
        frequency *= 1.8;
        amplitude *= 0.45 / max(1.0, p_SEA_CHOPPY * 0.25);
    }
    return wave;
}
float3 RenderSea(float2 uv)
{
    float time = timing.x * p_SEA_SPEED + timing.x * p_CAMERA_SPEED * 0.1;
    float turn = timing.x * p_CAMERA_TURN_SPEED * 0.02;
)" ORVEX_CENTRED R"(    p = float2(cos(turn) * p.x - sin(turn) * p.y, sin(turn) * p.x + cos(turn) * p.y);
    float wave = SeaWave(p * 8.0, time);
    float horizon = smoothstep(-0.05, 0.05, p.y + wave * 0.08);
    float4 water = float4(p_SEA_WATER_COLOR_x, p_SEA_WATER_COLOR_y, p_SEA_WATER_COLOR_z, p_SEA_WATER_COLOR_w);
    float4 base = float4(p_SEA_BASE_x, p_SEA_BASE_y, p_SEA_BASE_z, p_SEA_BASE_w);
    return lerp(water.rgb * (0.6 + wave * 0.2) * water.a, base.rgb * base.a, horizon);
}
)" ORVEX_APPLY R"(    float3 colour = RenderSea(uv);
    if (p_AA > 0.5)
    {
        colour += RenderSea(uv + float2(inputSize.z, 0.0)) + RenderSea(uv + float2(0.0, inputSize.w)) +
                  RenderSea(uv + inputSize.zw);
        colour *= 0.25;
    }
    return float4(colour, 1.0);
}
)"},
    {u"orvex_shader_digital_rain",
     {"char_speed", "rain_speed", "glow_contrast", "base_color_x", "base_color_y", "base_color_z", "base_color_w"},
     ORVEX_APPLY R"(    float2 pixel = float2(uv.x, 1.0 - uv.y) * inputSize.xy;
    float2 block = floor(pixel / 16.0);
    float2 glyphLocal = frac(pixel / 16.0) * 0.8 + 0.1;
    float2 noiseUv = frac(block / inputSize.xy * 16.0 + timing.x * 0.002 * p_char_speed);
    float2 glyph = floor(Unpremultiply(SampleAuxiliary(1, noiseUv)).xy * 16.0);
    float mask = SampleAuxiliary(0, (glyph + glyphLocal) / 16.0).r;
    float column = floor(pixel.x / 16.0);
    float speed = (0.7 + 0.3 * cos(column * 48.0)) * p_rain_speed;
    float trail = frac(pixel.y / inputSize.y + timing.x * speed + sin(column * 240.0));
    float glow = pow(max(trail * 20.0, 0.001), -max(p_glow_contrast, 0.001));
    float4 rain = float4(float3(p_base_color_x, p_base_color_y, p_base_color_z) * glow, p_base_color_w);
    return lerp(SampleInput(uv), rain, saturate(mask));
}
)"},
    {u"orvex_shader_clock_analog",
     {"time_offset_hours", "background_color_x", "background_color_y", "background_color_z", "outline_color_x",
      "outline_color_y", "outline_color_z", "top_line_color_x", "top_line_color_y", "top_line_color_z",
      "hour_handle_color_x", "hour_handle_color_y", "hour_handle_color_z", "minute_handle_color_x",
      "minute_handle_color_y", "minute_handle_color_z", "second_handle_color_x", "second_handle_color_y",
      "second_handle_color_z"},
     nullptr},
    {u"orvex_shader_clock_digital_led",
     {"timeMode", "offsetHours", "offsetSeconds", "ampm", "showMatrix", "showOff", "ledColor_x", "ledColor_y",
      "ledColor_z", "ledColor_w"},
     R"(float SegmentBox(float2 p, float2 centre, float2 halfSize)
{
    float2 d = abs(p - centre) - halfSize;
    return 1.0 - smoothstep(0.0, 0.035, length(max(d, 0.0)) + min(max(d.x, d.y), 0.0));
}
float DigitMask(float2 p, int digit)
{
    int codes[9] = {119, 36, 93, 109, 46, 107, 123, 37, 127};
    int code = digit >= 0 && digit <= 8 ? codes[digit] : 111;
    float2 centres[7] = {float2(0.5, 0.12), float2(0.18, 0.31), float2(0.82, 0.31), float2(0.5, 0.5),
                         float2(0.18, 0.69), float2(0.82, 0.69), float2(0.5, 0.88)};
    float2 sizes[7] = {float2(0.27, 0.035), float2(0.035, 0.17), float2(0.035, 0.17), float2(0.27, 0.035),
                       float2(0.035, 0.17), float2(0.035, 0.17), float2(0.27, 0.035)};
    float mask = 0.0;
    [unroll]
    for (int segment = 0; segment < 7; ++segment)
    {
        if ((code & (1 << segment)) != 0)
        {
            mask = max(mask, SegmentBox(p, centres[segment], sizes[segment]));
        }
    }
    return mask;
}
)" ORVEX_APPLY ORVEX_CLOCK_DIGITS R"(    if (p_ampm > 0.5)
    {
        hours = ((hours + 11) % 12) + 1;
    }
)" ORVEX_CLOCK_CELL R"(    float active = DigitMask(float2(frac(position), uv.y), digit);
    float grid = p_showMatrix > 0.5 ? 0.12 : 0.0;
    float off = p_showOff > 0.5 ? 0.22 : 0.0;
    float intensity = max(active, max(grid, off * (1.0 - active)));
    float4 colour = float4(p_ledColor_x, p_ledColor_y, p_ledColor_z, p_ledColor_w);
    float alpha = colour.a * intensity;
    return float4(colour.rgb * alpha, alpha);
}
)"},
    {u"orvex_shader_clock_digital_nixie",
     {"timeMode", "offsetHours", "offsetSeconds", "corecolor_x", "corecolor_y", "corecolor_z", "halocolor_x",
      "halocolor_y", "halocolor_z", "flarecolor_x", "flarecolor_y", "flarecolor_z", "anodecolor_x", "anodecolor_y",
      "anodecolor_z", "anodehighlightscolor_x", "anodehighlightscolor_y", "anodehighlightscolor_z"},
     ORVEX_APPLY ORVEX_CLOCK_DIGITS ORVEX_CLOCK_CELL R"(    float2 p = float2(frac(position) - 0.5, uv.y - 0.5);
    float angle = atan2(p.y, p.x);
    float radius = length(p * float2(1.0, 0.72));
    float ringRadius = 0.19 + float(digit) * 0.012;
    float shape = 1.0 - smoothstep(0.025, 0.055, abs(radius - ringRadius) + abs(sin(angle * float(digit + 3))) * 0.025);
    float halo = exp(-abs(radius - ringRadius) * 18.0);
    float flare = pow(saturate(1.0 - length(p) * 1.7), 10.0);
    float anode = 1.0 - smoothstep(0.015, 0.035, abs(radius - 0.44));
    float highlight = pow(saturate(1.0 - distance(p, float2(-0.18, -0.2)) * 3.0), 8.0);
    float3 colour = float3(p_corecolor_x, p_corecolor_y, p_corecolor_z) * shape +
                    float3(p_halocolor_x, p_halocolor_y, p_halocolor_z) * halo * 0.45 +
                    float3(p_flarecolor_x, p_flarecolor_y, p_flarecolor_z) * flare * 0.15 +
                    float3(p_anodecolor_x, p_anodecolor_y, p_anodecolor_z) * anode +
                    float3(p_anodehighlightscolor_x, p_anodehighlightscolor_y, p_anodehighlightscolor_z) * highlight *
                        anode;
    return float4(colour, saturate(max(colour.r, max(colour.g, colour.b))));
}
)"},
};

// Turns the time into three hand angles and paints the dial in layers. Subtracting a quarter turn
// makes zero point along negative y, where the top marker also lies. At 03:00 the hour term is 3 /
// 12 = 0.25 of a turn, and less the quarter turn the angle is 0, so the hand points along positive
// x. Fractions are kept, so at 03:30 the hour hand stands halfway between two hours.
std::string AnalogClock()
{
    // The distance helper goes in first because ApplyEffect calls it. The order of the lerp calls
    // is the stacking order: ring, marker, hour, minute, then second hand, each covering what was
    // painted before it. Each smoothstep pair gives a shape its half width and soft edge; the hour
    // hand is solid up to 0.008 from its line and gone at 0.014. Hand lengths of 0.23, 0.34 and
    // 0.39 stay inside the dial's 0.48 limit.
    std::string text = kSegmentDistance;
    text += ORVEX_APPLY R"(    float seconds = fmod(timing.w + p_time_offset_hours * 3600.0, 86400.0);
    float hourAngle = fmod(seconds / 3600.0, 12.0) / 12.0 * 6.28318530718 - 1.57079633;
    float minuteAngle = fmod(seconds / 60.0, 60.0) / 60.0 * 6.28318530718 - 1.57079633;
    float secondAngle = fmod(seconds, 60.0) / 60.0 * 6.28318530718 - 1.57079633;
)" ORVEX_CENTRED R"(    float radius = length(p);
    float3 colour = float3(p_background_color_x, p_background_color_y, p_background_color_z);
    float ring = 1.0 - smoothstep(0.006, 0.012, abs(radius - 0.46));
    colour = lerp(colour, float3(p_outline_color_x, p_outline_color_y, p_outline_color_z), ring);
    float marker = 1.0 - smoothstep(0.01, 0.02, SegmentDistance(p, float2(0.0, -0.43), float2(0.0, -0.35)));
    colour = lerp(colour, float3(p_top_line_color_x, p_top_line_color_y, p_top_line_color_z), marker);
    float hour = 1.0 - smoothstep(0.008, 0.014,
                                  SegmentDistance(p, float2(0.0, 0.0), float2(cos(hourAngle), sin(hourAngle)) * 0.23));
    float minute = 1.0 - smoothstep(0.006, 0.011, SegmentDistance(p, float2(0.0, 0.0),
                                                                  float2(cos(minuteAngle), sin(minuteAngle)) * 0.34));
    float second = 1.0 - smoothstep(0.003, 0.007, SegmentDistance(p, float2(0.0, 0.0),
                                                                  float2(cos(secondAngle), sin(secondAngle)) * 0.39));
    colour = lerp(colour, float3(p_hour_handle_color_x, p_hour_handle_color_y, p_hour_handle_color_z), hour);
    colour = lerp(colour, float3(p_minute_handle_color_x, p_minute_handle_color_y, p_minute_handle_color_z), minute);
    colour = lerp(colour, float3(p_second_handle_color_x, p_second_handle_color_y, p_second_handle_color_z), second);
    // Beyond the dial nothing: the output is premultiplied, so the colour goes with the alpha.
    return radius <= 0.48 ? float4(colour, 1.0) : float4(0.0, 0.0, 0.0, 0.0);
}
)";
    return text;
}

// Ten parts, each with its share and colour; a later matching part wins.
std::string PieChart(const ShaderFilterDefinition& definition)
{
    // The radius is scaled so that 100 reaches the top and bottom edges of the picture, where p.y
    // is 0.5 in size; inner_radius and outer_radius use that scale. The angle becomes a fraction
    // of a turn, and frac wraps it into 0..1 after the start angle is taken off. Multiplying by
    // the total puts it in the same unit as the parts: fraction 0.3 of total 100 gives 30. A total
    // of zero or less is raised to 0.0001. The function is left open here for the generated tests.
    std::string text = ORVEX_APPLY ORVEX_CENTRED R"(    float radius = length(p) * 200.0;
    if (radius < p_inner_radius || radius > p_outer_radius)
    {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    float angle = frac(atan2(p.y, p.x) / 6.28318530718 - p_start_angle / 360.0);
    float value = angle * max(p_total, 0.0001);
    float boundary = 0.0;
    float4 selected = float4(0.0, 0.0, 0.0, 0.0);
)";
    // Writes one test per part into the shader instead of a shader loop, since each part and
    // colour is a separately named parameter. Numbering starts at 1 and must match the parameter
    // ids, and the blocks must stay in ascending order because boundary carries the running sum
    // from one to the next.
    for (std::uint64_t i = 1; i <= 10; ++i)
    {
        // The returned text is pasted twice below, once as the width of the range and once as the
        // step to the next boundary, so both use the same value.
        const std::string part = P(definition, IndexedParameterId("part_", i, ""), 'x');
        std::string colour = "float4(";
        for (const char* suffix : {"_x", "_y", "_z", "_w"})
        {
            // The channels are four separate parameters, so each is looked up with component 'x'
            // whatever its suffix. The character after the underscore decides the punctuation: w
            // closes the float4, the others add a comma, which is why _w has to come last.
            colour += P(definition, IndexedParameterId("color_", i, suffix), 'x');
            colour += suffix[1] == 'w' ? ")" : ", ";
        }
        // The range includes its lower end and excludes its upper end, so neighbouring parts never
        // both claim a value and a part of 0 matches nothing. With parts 25 and 10, value 30 fails
        // 0..25 and matches 25..35. The boundary moves on whether or not the test matched. A
        // negative part moves it back: after 40 and -20, a third part of 30 covers 20..50, so
        // value 30 ends up with the third colour.
        text += "    if (value >= boundary && value < boundary + " + part + ")\n    {\n        selected = " + colour +
                ";\n    }\n    boundary += " + part + ";\n";
    }
    // Colour is multiplied by alpha to give premultiplied output. When the parts add up to less
    // than the total, the rest of the ring matches no test and stays fully transparent.
    return text + "    return float4(selected.rgb * selected.a, selected.a);\n}\n";
}

#undef ORVEX_CLOCK_CELL
#undef ORVEX_CLOCK_DIGITS
#undef ORVEX_CENTRED
#undef ORVEX_APPLY

} // namespace

// Returns the full shader text for a known id, or an empty optional when the id belongs to none of
// these effects, so a caller can tell "not handled here" from a body. The parameter text is always
// placed first because the code after it uses those names. A new effect with fixed text needs only
// a table entry; one whose text depends on the definition needs its own branch, like the pie
// chart.
std::optional<std::string> ProceduralClockBody(const ShaderFilterDefinition& definition)
{
    // The pie chart is tested separately because its text is generated with the definition in
    // hand, which a fixed table entry cannot do.
    if (definition.id == u"orvex_shader_pie_chart")
    {
        // Only the four names used with the p_ prefix are listed. PieChart looks up the parts and
        // colour channels itself, ten times five parameters, and writes the results straight into
        // the text.
        return ParameterDefines(definition, {"inner_radius", "outer_radius", "start_angle", "total"}) +
               PieChart(definition);
    }
    if (const EffectBodyEntry* body = FindEffectBody(kBodies, definition))
    {
        // A null text in the table marks a body that is assembled in code. The check must come
        // before the string is built, since constructing a std::string from a null pointer is
        // undefined. The analog clock is the one such entry; a second entry with null text would
        // also receive the clock's shader unless this choice is extended.
        return ParameterDefines(definition, body->parameters) +
               (body->text != nullptr ? std::string(body->text) : AnalogClock());
    }
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
