/*
 * Supplies the pixel-shader text for a family of stylizing effects, from blurs and glitches to
 * edge drawing and colour grading. Each table entry ties an effect id to the parameters its text
 * reads and to HLSL that defines ApplyEffect, sometimes preceded by a helper function. StylizeBody
 * looks up the definition and puts the parameter defines in front of the matching text. The result
 * is a fragment rather than a whole program: sampling, colour conversion, hashing and the
 * inputSize and timing values must be supplied by the program it is placed in.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// Opens the function that every entry must define; the closing brace sits at the end of the
// entry's own literal, so neither compiles without the other. Helpers such as HeightAt go before
// this macro, since HLSL functions cannot nest and must be declared before use. Inside, uv times
// inputSize.xy is a pixel position and inputSize.zw is one pixel in uv. The pixelating effects
// rely on that: with a cell of 8, pixel 13 falls in cell 1 and the sample is taken at pixel 12,
// the centre of that cell.
#define ORVEX_APPLY "float4 ApplyEffect(float2 uv)\n{\n"
// Spliced between string literals because macros are not expanded inside a raw string. The weights
// add up to 1, so a grey keeps its value and white gives exactly 1, which the level calculations
// depend on. The four-colour palette effect multiplies by 3.999 instead of 4 so that a luma of 1
// selects index 3 and not a fifth colour; 0.5 gives 1.9995 and so index 1. The character effect
// does reach its top level: white gives floor(8.0), level 8, and a vertical stroke half-width of
// 0.08 + 0.32 = 0.40 of the cell.
#define ORVEX_LUMA709 "float3(0.2126, 0.7152, 0.0722)"
// A second set of weights, also adding up to 1, but with green at 0.587 instead of 0.7152;
// swapping the sets shifts results tuned by thresholds. Edge detection compares the squared
// gradient with its sensitivity: a vertical border from black to white gives gx = 1 + 2 + 1 = 4
// and gy = 0, so 16 is tested. The drawing effect multiplies its average difference by 8, so an
// average of 0.125 is already full black. In both emboss effects equal lumas cancel, leaving a
// shade of 0.5 on flat areas.
#define ORVEX_LUMA601 "float3(0.299, 0.587, 0.114)"

// The eight neighbours of uv one pixel away, through a height or luma function F.
#define ORVEX_NEIGHBOURS(F)                                                                                            \
    "    float2 o = inputSize.zw;\n"                                                                                   \
    "    float tl = " F "(uv + float2(-o.x, -o.y));\n"                                                                 \
    "    float t = " F "(uv + float2(0.0, -o.y));\n"                                                                   \
    "    float tr = " F "(uv + float2(o.x, -o.y));\n"                                                                  \
    "    float l = " F "(uv + float2(-o.x, 0.0));\n"                                                                   \
    "    float r = " F "(uv + float2(o.x, 0.0));\n"                                                                    \
    "    float bl = " F "(uv + float2(-o.x, o.y));\n"                                                                  \
    "    float b = " F "(uv + float2(0.0, o.y));\n"                                                                    \
    "    float br = " F "(uv + float2(o.x, o.y));\n"

const EffectBodyEntry kBodies[] = {
    {u"orvex_shader_zoom_blur",
     {"samples", "magnitude", "speed_percent", "ease", "glitch"},
     ORVEX_APPLY R"(    int n = int(clamp(round(p_samples), 1.0, 100.0));
    float pulse = timing.x * p_speed_percent * 0.01;
    pulse = p_ease > 0.5 ? 0.5 - 0.5 * cos(pulse) : frac(pulse);
    float m = p_magnitude;
    if (p_glitch > 0.5)
    {
        m *= Hash21(float2(timing.y, floor(30.0 * pulse)));
    }
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop]
    for (int i = 0; i < 100; ++i)
    {
        if (i >= n)
        {
            break;
        }
        sum += SampleInput(lerp(uv, float2(0.5, 0.5), (float(i) + 0.5) / float(n) * m));
    }
    return sum / float(n);
}
)"},
    {u"orvex_shader_chromatic_aberration",
     {"num_iter", "power", "distort_radial", "distort_barrel", "use_random", "offset_spectrum_ycgco",
      "offset_spectrum_yuv", "gamma"},
     ORVEX_APPLY R"(    int n = int(clamp(round(p_num_iter), 3.0, 25.0));
    float2 delta = uv - 0.5;
    float p = p_power;
    if (p_distort_radial > 0.5)
    {
        p *= 2.0 * length(delta);
    }
    if (p_distort_barrel > 0.5)
    {
        p *= 4.0 * dot(delta, delta);
    }
    if (p_use_random > 0.5)
    {
        p *= 0.75 + 0.5 * Hash21(float2(timing.y, timing.z));
    }
    float3 acc = float3(0.0, 0.0, 0.0);
    float weight = 0.0;
    [loop]
    for (int i = 0; i < 25; ++i)
    {
        if (i >= n)
        {
            break;
        }
        float t = float(i) / float(max(n - 1, 1)) - 0.5;
        float3 c = Unpremultiply(SampleInput(uv + delta * t * p));
        float3 w = HueToRgb(t + 0.5);
        if (p_offset_spectrum_ycgco > 0.5)
        {
            w = w.gbr;
        }
        if (p_offset_spectrum_yuv > 0.5)
        {
            w = w.brg;
        }
        acc += pow(max(c, 0.0), p_gamma) * w;
        weight += (w.r + w.g + w.b) * 0.3333333;
    }
    return Premultiply(pow(max(acc / max(weight, 0.0001), 0.0), 1.0 / p_gamma), SampleInput(uv).a);
}
)"},
    {u"orvex_shader_chroma_uv_distortion",
     {"distortion", "amplitude", "chroma"},
     ORVEX_APPLY R"(    float phase = (uv.y * p_distortion + 2.0 * timing.x) * 0.1;
    float offset = sin(phase) * p_amplitude * inputSize.z * 0.1;
    float2 d = float2(cos(p_chroma), sin(p_chroma)) * offset;
    float4 base = SampleInput(uv);
    float3 rgb = float3(SampleInput(uv + d).r, base.g, SampleInput(uv - d).b);
    return Premultiply(rgb, base.a);
}
)"},
    {u"orvex_shader_glitch_periodic",
     {"PERI", "DURA", "AMPL", "SCRA"},
     ORVEX_APPLY R"(    float period = max(p_PERI, 0.001);
    float active = step(fmod(timing.x, period), p_DURA);
    float band = floor(64.0 * uv.y);
    float offset = (Hash21(float2(band, floor(24.0 * timing.x))) - 0.5) * p_AMPL * active;
    float scratch = step(1.0 - p_SCRA, Hash21(float2(floor(inputSize.x * uv.x), band + timing.y)));
    float4 color = SampleInput(uv + float2(offset, 0.0));
    color.rgb = lerp(color.rgb, color.bgr, scratch * active);
    return color;
}
)"},
    {u"orvex_shader_normal_map",
     {"invertH", "type", "invertR", "invertG", "strength", "offsetHeight"},
     "float HeightAt(float2 p)\n{\n    float luma = dot(Unpremultiply(SampleInputRepeat(p)), " ORVEX_LUMA709
     ");\n    return p_invertH > 0.5 ? 1.0 - luma : luma;\n}\n" ORVEX_APPLY ORVEX_NEIGHBOURS(
         "HeightAt") R"(    float gx;
    float gy;
    if (p_type < 0.5)
    {
        gx = tl + 2.0 * l + bl - tr - 2.0 * r - br;
        gy = tl + 2.0 * t + tr - bl - 2.0 * b - br;
    }
    else
    {
        gx = 3.0 * tl + 10.0 * l + 3.0 * bl - 3.0 * tr - 10.0 * r - 3.0 * br;
        gy = 3.0 * tl + 10.0 * t + 3.0 * tr - 3.0 * bl - 10.0 * b - 3.0 * br;
    }
    if (p_invertR > 0.5)
    {
        gx = -gx;
    }
    if (p_invertG > 0.5)
    {
        gy = -gy;
    }
    float3 n = normalize(float3(gx, gy, 1.0 / max(p_strength, 0.001)));
    if (p_offsetHeight > 0.5)
    {
        n.xy = n.xy * 0.5 + 0.5;
    }
    else
    {
        n = n * 0.5 + 0.5;
    }
    return float4(n, SampleInput(uv).a);
}
)"},
    {u"orvex_shader_edge_detection",
     {"sensitivity", "invert_edge", "edge_color_x", "edge_color_y", "edge_color_z", "edge_color_w", "non_edge_color_x",
      "non_edge_color_y", "non_edge_color_z", "non_edge_color_w", "edge_multiply", "non_edge_multiply", "alpha_channel",
      "alpha_level", "alpha_invert"},
     "float EdgeLuma(float2 p)\n{\n    return dot(Unpremultiply(SampleInput(p)), " ORVEX_LUMA601
     ");\n}\n" ORVEX_APPLY ORVEX_NEIGHBOURS(
         "EdgeLuma") R"(    // Differences first: equal lumas give exactly no gradient.
    float gx = (tr - tl) + 2.0 * (r - l) + (br - bl);
    float gy = (bl - tl) + 2.0 * (b - t) + (br - tr);
    bool edge = gx * gx + gy * gy > p_sensitivity;
    if (p_invert_edge > 0.5)
    {
        edge = !edge;
    }
    float4 s = SampleInput(uv);
    float4 sel = edge ? float4(p_edge_color_x, p_edge_color_y, p_edge_color_z, p_edge_color_w)
                      : float4(p_non_edge_color_x, p_non_edge_color_y, p_non_edge_color_z, p_non_edge_color_w);
    if ((edge && p_edge_multiply > 0.5) || (!edge && p_non_edge_multiply > 0.5))
    {
        sel *= float4(Unpremultiply(s), s.a);
    }
    if (p_alpha_channel > 0.5)
    {
        float alpha = saturate((edge ? 1.0 : 0.0) * p_alpha_level * 0.01);
        if (p_alpha_invert > 0.5)
        {
            alpha = 1.0 - alpha;
        }
        return Premultiply(Unpremultiply(sel), alpha);
    }
    return float4(sel.rgb * sel.a, sel.a);
}
)"},
    {u"orvex_shader_cell_shaded",
     {"Angle_Steps", "Radius_Steps", "ampFactor"},
     "float ShadeLuma(float2 p)\n{\n    return dot(Unpremultiply(SampleInput(p)), " ORVEX_LUMA709 ");\n}\n" ORVEX_APPLY
     R"(    int angles = int(clamp(round(p_Angle_Steps), 1.0, 20.0));
    int radii = int(clamp(round(p_Radius_Steps), 1.0, 20.0));
    float c = ShadeLuma(uv);
    float edge = 0.0;
    [loop]
    for (int a = 0; a < 20; ++a)
    {
        if (a >= angles)
        {
            break;
        }
        float theta = 6.28318530718 * (float(a) + 0.5) / float(angles);
        float2 d = float2(cos(theta), sin(theta)) * inputSize.zw;
        [loop]
        for (int r = 1; r <= 20; ++r)
        {
            if (r > radii)
            {
                break;
            }
            edge += abs(c - ShadeLuma(uv + d * float(r)));
        }
    }
    edge = saturate(edge / float(max(angles * radii, 1)) * p_ampFactor);
    float4 s = SampleInput(uv);
    float3 rgb = floor(Unpremultiply(s) * 5.0 + 0.5) / 5.0;
    return Premultiply(rgb * (1.0 - edge), s.a);
}
)"},
    {u"orvex_shader_drawings",
     {"AngleNum", "SampNum"},
     "float DrawingLuma(float2 p)\n{\n    return dot(Unpremultiply(SampleInput(p)), " ORVEX_LUMA601
     ");\n}\n" ORVEX_APPLY R"(    int angles = int(clamp(round(p_AngleNum), 1.0, 25.0));
    int samples = int(clamp(round(p_SampNum), 1.0, 25.0));
    float c = DrawingLuma(uv);
    float v = 0.0;
    [loop]
    for (int a = 0; a < 25; ++a)
    {
        if (a >= angles)
        {
            break;
        }
        float theta = 6.28318530718 * float(a) / float(angles);
        float2 d = float2(cos(theta), sin(theta)) * inputSize.zw;
        [loop]
        for (int s = 1; s <= 25; ++s)
        {
            if (s > samples)
            {
                break;
            }
            v += abs(c - DrawingLuma(uv + d * float(s)));
        }
    }
    float ink = 1.0 - saturate(v / float(max(angles * samples, 1)) * 8.0);
    return float4(ink, ink, ink, SampleInput(uv).a);
}
)"},
    {u"orvex_shader_emboss", {"Use_Color", "Apply_To_Alpha_Layer"}, ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float4 a = SampleInput(uv - inputSize.zw);
    float4 b = SampleInput(uv + inputSize.zw);
    float shade = dot(Unpremultiply(a) - Unpremultiply(b), )" ORVEX_LUMA601 R"() * 2.0 + 0.5;
    float3 rgb = p_Use_Color > 0.5 ? Unpremultiply(s) * shade : float3(shade, shade, shade);
    float alpha = p_Apply_To_Alpha_Layer > 0.5 ? saturate(s.a + (a.a - b.a) * 0.5) : s.a;
    return Premultiply(rgb, alpha);
}
)"},
    {u"orvex_shader_emboss_color",
     {"Angle_Steps", "Radius_Steps", "Up_Down_Percent", "ampFactor", "Apply_To_Alpha_Layer"},
     "float EmbossLuma(float2 p)\n{\n    return dot(Unpremultiply(SampleInput(p)), " ORVEX_LUMA601 ");\n}\n" ORVEX_APPLY
     R"(    int angles = int(clamp(round(p_Angle_Steps), 1.0, 20.0));
    int radii = int(clamp(round(p_Radius_Steps), 1.0, 20.0));
    float g = 0.0;
    [loop]
    for (int a = 0; a < 20; ++a)
    {
        if (a >= angles)
        {
            break;
        }
        float theta = 6.28318530718 * float(a) / float(angles) + p_Up_Down_Percent * 0.01 * 3.14159265;
        float2 d = float2(cos(theta), sin(theta)) * inputSize.zw;
        [loop]
        for (int r = 1; r <= 20; ++r)
        {
            if (r > radii)
            {
                break;
            }
            g += EmbossLuma(uv + d * float(r)) - EmbossLuma(uv - d * float(r));
        }
    }
    float4 s = SampleInput(uv);
    float shade = 0.5 + g / float(max(angles * radii, 1)) * p_ampFactor;
    float alpha = p_Apply_To_Alpha_Layer > 0.5 ? saturate(s.a * shade) : s.a;
    return Premultiply(Unpremultiply(s) * shade, alpha);
}
)"},
    {u"orvex_shader_cartoon",
     {"hue_steps", "value_steps", "Apply_To_Alpha_Layer"},
     ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float3 hsv = RgbToHsv(Unpremultiply(s));
    float hs = max(1.0, abs(p_hue_steps));
    float vs = max(1.0, abs(p_value_steps));
    hsv.x = floor(hsv.x * hs + 0.5) / hs;
    hsv.z = floor(hsv.z * vs + 0.5) / vs;
    float alpha = p_Apply_To_Alpha_Layer > 0.5 ? floor(s.a * vs + 0.5) / vs : s.a;
    return Premultiply(HsvToRgb(hsv), alpha);
}
)"},
    {u"orvex_shader_density_sat_hue",
     {"density_r",    "density_y",      "density_g",    "density_c",         "density_b",
      "density_m",    "global_density", "saturation_r", "saturation_y",      "saturation_g",
      "saturation_c", "saturation_b",   "saturation_m", "global_saturation", "hueShift_r",
      "hueShift_y",   "hueShift_g",     "hueShift_c",   "hueShift_b",        "hueShift_m"},
     R"(float HueWeight(float hue, float centre)
{
    return saturate(1.0 - 6.0 * abs(frac(hue - centre + 0.5) - 0.5));
}
)" ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float3 hsv = RgbToHsv(Unpremultiply(s));
    float w[6] = {HueWeight(hsv.x, 0.0), HueWeight(hsv.x, 1.0 / 6.0), HueWeight(hsv.x, 2.0 / 6.0),
                  HueWeight(hsv.x, 3.0 / 6.0), HueWeight(hsv.x, 4.0 / 6.0), HueWeight(hsv.x, 5.0 / 6.0)};
    float density = w[0] * p_density_r + w[1] * p_density_y + w[2] * p_density_g + w[3] * p_density_c +
                    w[4] * p_density_b + w[5] * p_density_m + p_global_density;
    float saturation = w[0] * p_saturation_r + w[1] * p_saturation_y + w[2] * p_saturation_g +
                       w[3] * p_saturation_c + w[4] * p_saturation_b + w[5] * p_saturation_m + p_global_saturation;
    float shift = w[0] * p_hueShift_r + w[1] * p_hueShift_y + w[2] * p_hueShift_g + w[3] * p_hueShift_c +
                  w[4] * p_hueShift_b + w[5] * p_hueShift_m;
    hsv.x = frac(hsv.x + 0.5 * shift);
    hsv.y = saturate(hsv.y * (1.0 + saturation));
    hsv.z = saturate(hsv.z * (1.0 + density));
    return Premultiply(HsvToRgb(hsv), s.a);
}
)"},
    {u"orvex_shader_tetra",
     {"redR", "redG", "redB", "yelR", "yelG", "yelB", "grnR", "grnG", "grnB", "cynR", "cynG", "cynB", "bluR", "bluG",
      "bluB", "magR", "magG", "magB"},
     ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float3 hsv = RgbToHsv(Unpremultiply(s));
    float3 anchors[6] = {float3(p_redR, p_redG, p_redB), float3(p_yelR, p_yelG, p_yelB),
                         float3(p_grnR, p_grnG, p_grnB), float3(p_cynR, p_cynG, p_cynB),
                         float3(p_bluR, p_bluG, p_bluB), float3(p_magR, p_magG, p_magB)};
    float sector = 6.0 * frac(hsv.x);
    float i = floor(sector);
    float f = frac(sector);
    int first = i < 0.5 ? 0 : (i < 1.5 ? 1 : (i < 2.5 ? 2 : (i < 3.5 ? 3 : (i < 4.5 ? 4 : 5))));
    int second = first == 5 ? 0 : first + 1;
    float3 mapped = lerp(anchors[first], anchors[second], f) * hsv.z;
    return Premultiply(lerp(float3(hsv.z, hsv.z, hsv.z), mapped, hsv.y), s.a);
}
)"},
    {u"orvex_shader_intensity_scope", {"gain", "blend"}, ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float y = dot(Unpremultiply(s), )" ORVEX_LUMA709 R"() * p_gain;
    float trace = 1.0 - smoothstep(inputSize.w, 3.0 * inputSize.w, abs((1.0 - uv.y) - y));
    float3 scope = float3(trace, 0.75 * trace, 0.1 * trace);
    return Premultiply(lerp(Unpremultiply(s), scope, p_blend), s.a);
}
)"},
    {u"orvex_shader_tv_crt_subpixel",
     {"channelWidth", "channelHeight", "hGap", "vGap"},
     ORVEX_APPLY R"(    float cw = max(1.0, p_channelWidth);
    float ch = max(1.0, p_channelHeight);
    float hg = max(0.0, p_hGap);
    float vg = max(0.0, p_vGap);
    float2 pixel = uv * inputSize.xy;
    float lx = fmod(pixel.x, 3.0 * cw + hg);
    float ly = fmod(pixel.y, ch + vg);
    float3 mask = float3(lx < cw ? 1.0 : 0.0, lx >= cw && lx < 2.0 * cw ? 1.0 : 0.0,
                         lx >= 2.0 * cw && lx < 3.0 * cw ? 1.0 : 0.0);
    mask *= step(ly, ch);
    float4 s = SampleInput(uv);
    return Premultiply(Unpremultiply(s) * mask * 3.0, s.a);
}
)"},
    {u"orvex_shader_gb_camera",
     {"pixelSize", "contrast",  "brightness", "gamma",     "alternative_bayer", "dither_factor",
      "color_1_x", "color_1_y", "color_1_z",  "color_1_w", "color_2_x",         "color_2_y",
      "color_2_z", "color_2_w", "color_3_x",  "color_3_y", "color_3_z",         "color_3_w",
      "color_4_x", "color_4_y", "color_4_z",  "color_4_w"},
     ORVEX_APPLY R"(    float ps = max(1.0, p_pixelSize);
    float2 cell = floor(uv * inputSize.xy / ps);
    float4 s = SampleInput((cell + 0.5) * ps * inputSize.zw);
    float y = dot(Unpremultiply(s), )" ORVEX_LUMA709 R"();
    y = pow(saturate((y - 0.5) * p_contrast + 0.5 + p_brightness), max(p_gamma, 0.001));
    float2 t = fmod(cell, 4.0);
    float threshold = p_alternative_bayer > 0.5 ? Hash21(cell) : (t.x + 4.0 * t.y) / 16.0;
    y += (threshold - 0.5) * p_dither_factor * 0.25;
    float index = floor(saturate(y) * 3.999);
    float4 k = index < 0.5 ? float4(p_color_1_x, p_color_1_y, p_color_1_z, p_color_1_w)
             : index < 1.5 ? float4(p_color_2_x, p_color_2_y, p_color_2_z, p_color_2_w)
             : index < 2.5 ? float4(p_color_3_x, p_color_3_y, p_color_3_z, p_color_3_w)
                           : float4(p_color_4_x, p_color_4_y, p_color_4_z, p_color_4_w);
    k.a *= s.a;
    return float4(k.rgb * k.a, k.a);
}
)"},
    {u"orvex_shader_ascii",
     {"scale", "character_set", "base_color_x", "base_color_y", "base_color_z", "base_color_w", "monochrome"},
     ORVEX_APPLY R"(    float sc = max(1.0, p_scale);
    float2 cellSize = float2(6.0, 10.0) * sc;
    float2 q = uv * inputSize.xy / cellSize;
    float2 cell = floor(q);
    float2 local = frac(q);
    float4 s = SampleInput((cell + 0.5) * cellSize * inputSize.zw);
    float3 rgb = Unpremultiply(s);
    float y = dot(rgb, )" ORVEX_LUMA709 R"();
    float level = p_character_set < 0.5 ? floor(8.0 * y) : floor(4.0 * y);
    float stroke = step(abs(local.x - 0.5), 0.08 + 0.04 * level) + step(abs(local.y - 0.5), 0.06 + 0.025 * level);
    stroke = saturate(stroke + step(length(local - 0.5), 0.12 + 0.025 * level) *
                                   step(0.5, Hash21(cell + float2(level, level))));
    float4 g = float4(p_base_color_x, p_base_color_y, p_base_color_z, p_base_color_w);
    float3 ink = p_monochrome > 0.5 ? g.rgb : rgb * g.rgb;
    float alpha = s.a * g.a * stroke;
    return float4(ink * alpha, alpha);
}
)"},
};

#undef ORVEX_NEIGHBOURS
#undef ORVEX_LUMA601
#undef ORVEX_LUMA709
#undef ORVEX_APPLY

} // namespace

// Builds the text afresh on each call and keeps no state, so the table itself is never altered.
// The definition plays two parts: it selects the entry, and it is passed on with the entry's name
// list to produce the defines. To add an effect, add a table entry with its id, names and text;
// nothing in this function changes. An entry that computes on straight colour should unpremultiply
// its samples first and premultiply the result, as the cartoon entry does around its hue and value
// rounding.
std::optional<std::string> StylizeBody(const ShaderFilterDefinition& definition)
{
    // The pointer refers to an element of the constant table, so there is nothing to free, and it
    // stays valid while the text is copied below. A null pointer means that no entry matched.
    if (const EffectBodyEntry* body = FindEffectBody(kBodies, definition))
    {
        // The defines must come first, because the preprocessor replaces only names that follow
        // them. The bodies treat parameters as floats: switches are compared with 0.5, counts are
        // rounded and clamped, and divisors get a floor. The periodic glitch keeps its period at
        // 0.001 or more for fmod; with period 2 and duration 0.5 it is active while timing.x
        // modulo 2 is at most 0.5. In the subpixel effect, channel width 2 and gap 1 repeat every
        // 7 pixels: two each of red, green and blue, then one dark. Its factor 3 offsets keeping
        // one channel in three.
        return ParameterDefines(definition, body->parameters) + body->text;
    }
    // An absent value, unlike an empty string, tells the caller that this table has no body for
    // the definition, which is an ordinary outcome here and raises no error.
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
