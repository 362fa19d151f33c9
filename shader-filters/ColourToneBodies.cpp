/*
 * Maps a filter id to shader source for colour, tone, key and noise effects that are built from
 * fixed text. ColourToneBody scans the kBodies table for the id, asks ParameterDefines for
 * definitions of the parameters named in the matching entry, and puts them ahead of the entry's
 * text, so the p_ names exist before the shader uses them. The text supplies ApplyEffect(uv) but
 * not the things it leans on, such as SampleInput, Premultiply, inputSize, timing and the noise
 * functions, so the result has to be joined to a program that declares those. No state changes
 * between calls: the table is constant and the returned string belongs to the caller.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>

namespace Orvex::ShaderFilters
{
namespace
{

// One effect as plain data. The three members have to agree: the id selects the row, the parameter
// list decides which p_ names get defined, and the text uses those names. Nothing checks this
// agreement in C++, so a name used in the text but absent from the list shows up only when the
// shader is compiled. Keep this an aggregate, because the lifetime of the parameter list depends
// on it.
struct BodyEntry
{
    // Views a string literal, so the characters last for the whole run and no copy is made. The
    // lookup compares it exactly, including case. If two rows carried the same id, the earlier one
    // would win and the later one would never be reached.
    std::u16string_view id;
    // Names are written without the p_ prefix that the text adds: "Opacity" here is read as
    // p_Opacity there. Vectors are listed as separate scalars, for example color_x to color_w, and
    // the text rebuilds the float4. An initializer_list does not own its elements; initialising it
    // directly inside the namespace-scope table gives the backing array the table's lifetime.
    // Giving BodyEntry a constructor that takes the list and stores it would end that array early
    // and leave this member dangling. An empty list suits effects without settings, such as
    // orvex_shader_invert.
    std::initializer_list<const char*> parameters;
    // Complete shader functions, with ApplyEffect closed by its own brace. Most rows start with
    // ORVEX_INPUT, which opens the function and declares c, the premultiplied sample, and rgb, its
    // straight colour. Rows that sample somewhere other than uv write their own opening:
    // orvex_shader_color_depth reads the centre of a block, so with p_pixelSize 8 pixel 963 falls
    // in block 120 and is read at (120 + 0.5) * 8 = 964. Helper functions, as in the saturation
    // row, must stand before ORVEX_INPUT because shader functions cannot be nested.
    const char* text;
};

// The pointwise bodies begin with the input colour and its straight form.
#define ORVEX_INPUT                                                                                                    \
    "float4 ApplyEffect(float2 uv)\n{\n    float4 c = SampleInput(uv);\n    float3 rgb = Unpremultiply(c);\n"

// Colour maths that is not a plain scale works on rgb and ends in Premultiply; a scale can act on
// c directly. Invert uses c.a - c.r because a - a*r equals a * (1 - r), which avoids a division.
// Scaling c fades the pixel, while scaling c.rgb alone darkens it and keeps coverage. Switches are
// floats tested against 0.5, and modes are split at half steps, so mode 2 lies between 1.5 and
// 2.5. Negative bases are clamped before pow, which would otherwise yield NaN, and small floors
// such as 0.000001 keep divisors above zero.
const BodyEntry kBodies[] = {
    {u"orvex_shader_invert",
     {},
     "float4 ApplyEffect(float2 uv)\n{\n    float4 c = SampleInput(uv);\n    return float4(c.a - c.r, c.a - c.g, c.a - "
     "c.b, c.a);\n}\n"},
    {u"orvex_shader_opacity", {"Opacity"}, ORVEX_INPUT "    return c * saturate(p_Opacity * 0.01);\n}\n"},
    {u"orvex_shader_darken",
     {"Opacity_Percentage", "Fill_Percentage"},
     ORVEX_INPUT R"(    float amount = saturate(p_Opacity_Percentage * 0.01) * saturate(p_Fill_Percentage * 0.01);
    return float4(c.rgb * (1.0 - amount), c.a);
}
)"},
    {u"orvex_shader_blend_opacity",
     {"Vertical", "Rotational", "Rotation_Offset", "Speed", "Spread", "Opacity_Start_Percent", "Opacity_End_Percent",
      "Apply_To_Alpha_Layer"},
     ORVEX_INPUT R"(    float coordinate = p_Vertical > 0.5 ? uv.y : uv.x;
    if (p_Rotational > 0.5)
    {
        float2 p = uv - 0.5;
        coordinate = frac(atan2(p.y, p.x) / 6.28318530718 + p_Rotation_Offset / 6.28318530718);
    }
    coordinate = frac(coordinate + timing.x * p_Speed);
    float spread = max(p_Spread, 0.0001);
    float amount = lerp(p_Opacity_Start_Percent, p_Opacity_End_Percent, saturate(coordinate * spread)) * 0.01;
    return p_Apply_To_Alpha_Layer > 0.5 ? c * amount : float4(c.rgb * amount, c.a);
}
)"},
    {u"orvex_shader_blink", {"speed"}, ORVEX_INPUT "    return c * (1.0 + sin(timing.x * p_speed)) * 0.5;\n}\n"},
    {u"orvex_shader_hard_blink", {"timeon", "timeoff"}, ORVEX_INPUT R"(    float on = max(0.0, p_timeon);
    float off = max(0.0, p_timeoff);
    float period = max(on + off, 0.000001);
    return fmod(timing.x, period) < on ? c : float4(0.0, 0.0, 0.0, 0.0);
}
)"},
    {u"orvex_shader_vignetting",
     {"innerRadius", "outerRadius", "opacity"},
     ORVEX_INPUT R"(    float2 p = (uv - 0.5) * float2(inputSize.x / inputSize.y, 1.0);
    float fade = 1.0 - smoothstep(p_innerRadius, p_outerRadius, 2.0 * length(p)) * p_opacity;
    return float4(c.rgb * saturate(fade), c.a);
}
)"},
    {u"orvex_shader_gamma_correction",
     {"Red", "Green", "Blue"},
     ORVEX_INPUT "    return Premultiply(pow(max(rgb, 0.0), 1.0 / float3(p_Red, p_Green, p_Blue)), c.a);\n}\n"},
    {u"orvex_shader_rgbvisibility",
     {"Red", "Green", "Blue", "RedVisibility", "GreenVisibility", "BlueVisibility"},
     ORVEX_INPUT R"(    float3 value = pow(max(rgb, 0.0), float3(p_Red, p_Green, p_Blue)) *
                   float3(p_RedVisibility, p_GreenVisibility, p_BlueVisibility);
    return Premultiply(value, c.a);
}
)"},
    {u"orvex_shader_color_depth",
     {"pixelSize", "colorDepth"},
     R"(float4 ApplyEffect(float2 uv)
{
    float pixel = max(1.0, p_pixelSize);
    float2 block = (floor(uv * inputSize.xy / pixel) + 0.5) * pixel * inputSize.zw;
    float4 c = SampleInput(block);
    float3 rgb = Unpremultiply(c);
    float levels = max(2.0, round(p_colorDepth));
    return Premultiply(round(rgb * (levels - 1.0)) / (levels - 1.0), c.a);
}
)"},
    {u"orvex_shader_bt601tobt709",
     {},
     ORVEX_INPUT
     R"(    float3x3 m = float3x3(1.0864, -0.0723, -0.0141, 0.0965, 0.8451, 0.0584, -0.0141, -0.0277, 1.0418);
    return Premultiply(mul(m, rgb), c.a);
}
)"},
    {u"orvex_shader_bt709tobt601",
     {},
     ORVEX_INPUT R"(    float3x3 m = float3x3(0.9136, 0.0785, 0.0079, -0.1049, 1.1722, -0.0673, 0.0096, 0.0322, 0.9582);
    return Premultiply(mul(m, rgb), c.a);
}
)"},
    {u"orvex_shader_hue_rotation", {"Speed", "Hue_Override"}, ORVEX_INPUT R"(    float3 hsv = RgbToHsv(rgb);
    float phase = frac(timing.x * p_Speed * 0.01);
    hsv.x = p_Hue_Override > 0.5 ? phase : frac(hsv.x + phase);
    return Premultiply(HsvToRgb(hsv), c.a);
}
)"},
    {u"orvex_shader_hsl_hsv_saturation",
     {"hslGamma", "hslSaturationFactor", "hsvGamma", "hsvSaturationFactor", "adjustmentOrder"},
     R"(float3 AdjustHsl(float3 x)
{
    float3 hsl = RgbToHsl(x);
    hsl.y = saturate(pow(max(hsl.y, 0.0), 1.0 / p_hslGamma) * p_hslSaturationFactor);
    return HslToRgb(hsl);
}
float3 AdjustHsv(float3 x)
{
    float3 hsv = RgbToHsv(x);
    hsv.y = saturate(pow(max(hsv.y, 0.0), 1.0 / p_hsvGamma) * p_hsvSaturationFactor);
    return HsvToRgb(hsv);
}
)" ORVEX_INPUT R"(    float order = p_adjustmentOrder;
    float3 result;
    if (order < 1.5)
    {
        result = (AdjustHsl(rgb) + AdjustHsv(rgb)) * 0.5;
    }
    else if (order < 2.5)
    {
        result = AdjustHsv(AdjustHsl(rgb));
    }
    else
    {
        result = AdjustHsl(AdjustHsv(rgb));
    }
    return Premultiply(result, c.a);
}
)"},
    {u"orvex_shader_invert_luma",
     {"Gamma_Correction", "Test_Ramp", "Invert_Color", "Invert_Luma"},
     ORVEX_INPUT R"(    if (p_Gamma_Correction > 0.5)
    {
        rgb = SrgbToLinear(rgb);
    }
    if (p_Test_Ramp > 0.5)
    {
        rgb = uv.y < 0.2 ? float3(uv.x, 0.0, 0.0)
            : uv.y < 0.4 ? float3(0.0, uv.x, 0.0)
            : uv.y < 0.6 ? float3(0.0, 0.0, uv.x)
            : uv.y < 0.8 ? float3(uv.x, uv.x, uv.x)
                         : HueToRgb(uv.x);
    }
    if (p_Invert_Color > 0.5)
    {
        rgb = 1.0 - rgb;
    }
    if (p_Invert_Luma > 0.5)
    {
        rgb += 1.0 - 2.0 * dot(rgb, float3(0.2126, 0.7152, 0.0722));
    }
    if (p_Gamma_Correction > 0.5)
    {
        rgb = LinearToSrgb(rgb);
    }
    return Premultiply(rgb, c.a);
}
)"},
    {u"orvex_shader_luminance",
     {"color_x", "color_y", "color_z", "color_w", "invertAlphaChannel", "invertImageColor", "level"},
     ORVEX_INPUT R"(    float4 tint = float4(p_color_x, p_color_y, p_color_z, p_color_w);
    if (p_invertImageColor > 0.5)
    {
        rgb = 1.0 - rgb;
    }
    float luma = dot(rgb * tint.rgb, float3(0.299, 0.587, 0.114));
    float alpha = saturate(luma * p_level);
    if (p_invertAlphaChannel > 0.5)
    {
        alpha = 1.0 - alpha;
    }
    return Premultiply(rgb * tint.rgb, alpha * tint.a);
}
)"},
    {u"orvex_shader_luminance2",
     {"color_x", "color_y", "color_z", "color_w", "invertAlphaChannel", "invertImageColor", "lumaMin", "lumaMinSmooth",
      "lumaMax", "lumaMaxSmooth"},
     ORVEX_INPUT R"(    float4 tint = float4(p_color_x, p_color_y, p_color_z, p_color_w);
    if (p_invertImageColor > 0.5)
    {
        rgb = 1.0 - rgb;
    }
    float luma = dot(rgb * tint.rgb, float3(0.299, 0.587, 0.114));
    float alpha = smoothstep(p_lumaMin, p_lumaMin + p_lumaMinSmooth, luma) *
                  (1.0 - smoothstep(p_lumaMax - p_lumaMaxSmooth, p_lumaMax, luma));
    if (p_invertAlphaChannel > 0.5)
    {
        alpha = 1.0 - alpha;
    }
    return Premultiply(rgb * tint.rgb, alpha * tint.a);
}
)"},
    {u"orvex_shader_luminance_alpha",
     {"color_x", "color_y", "color_z", "color_w", "invertAlphaChannel", "level", "mul_val", "add_val"},
     R"(float4 ApplyEffect(float2 uv)
{
    float4 c = SampleInput(uv * p_mul_val + p_add_val);
    float3 rgb = Unpremultiply(c);
    float4 tint = float4(p_color_x, p_color_y, p_color_z, p_color_w);
    float luma = dot(rgb * tint.rgb, float3(0.299, 0.587, 0.114));
    float alpha = saturate(luma * p_level);
    if (p_invertAlphaChannel > 0.5)
    {
        alpha = 1.0 - alpha;
    }
    return Premultiply(rgb * tint.rgb, alpha * tint.a);
}
)"},
    {u"orvex_shader_thermal",
     {"strength"},
     ORVEX_INPUT R"(    float value = dot(rgb, float3(0.29, 0.60, 0.11)) * p_strength * 0.01;
    float3 heat;
    heat.r = smoothstep(0.5, 0.8, value);
    if (value >= 0.8333)
    {
        heat.r *= (1.1 - value) * 5.0;
    }
    heat.g = value > 0.6 ? smoothstep(1.0, 0.7, value) : smoothstep(0.0, 0.7, value);
    heat.b = smoothstep(1.0, 0.0, value);
    if (value <= 0.3333)
    {
        heat.b *= value / 0.3;
    }
    return Premultiply(heat, c.a);
}
)"},
    {u"orvex_shader_selective_color",
     {"background_type", "show_Red", "cutoff_Red", "show_Green", "cutoff_Green", "show_Blue", "cutoff_Blue",
      "show_Yellow", "cutoff_Yellow", "acceptance_Amplifier"},
     ORVEX_INPUT R"(    float mode = p_background_type;
    float4 background;
    if (mode < 0.5)
    {
        float m = (rgb.r + rgb.g + rgb.b) / 3.0;
        background = float4(m, m, m, c.a);
    }
    else if (mode > 1.5 && mode < 2.5)
    {
        background = float4(1.0, 1.0, 1.0, c.a);
    }
    else if (mode > 2.5 && mode < 3.5)
    {
        background = float4(0.0, 0.0, 0.0, c.a);
    }
    else if (mode > 3.5 && mode < 4.5)
    {
        background = float4(0.0, 0.0, 0.0, 0.0);
    }
    else if (mode > 4.5)
    {
        background = c;
    }
    else
    {
        float l = dot(rgb, float3(0.2126, 0.7152, 0.0722));
        background = float4(l, l, l, c.a);
    }
    float red = max(min(rgb.r - rgb.g, rgb.r - rgb.b) / max(rgb.r, 0.000001), 0.0);
    float green = max(min(rgb.g - rgb.r, rgb.g - rgb.b) / max(rgb.g, 0.000001), 0.0);
    float blue = max(min(rgb.b - rgb.r, rgb.b - rgb.g) / max(rgb.b, 0.000001), 0.0);
    float yellow = 0.1 + (1.4 * rgb.r + 0.6 * rgb.g) * 0.6 - rgb.b - 1.4 * abs(rgb.r - rgb.g);
    float acceptance = max(max(p_show_Red * (red - p_cutoff_Red), p_show_Green * (green - p_cutoff_Green)),
                           max(p_show_Blue * (blue - p_cutoff_Blue), p_show_Yellow * (yellow - p_cutoff_Yellow)));
    acceptance = saturate(acceptance * p_acceptance_Amplifier);
    return lerp(background, c, acceptance);
}
)"},
    {u"orvex_shader_audio",
     {"intensity"},
     ORVEX_INPUT
     R"(    c.rgb += (uv.x < 0.5 ? float3(audio.x * p_intensity, 0.0, 0.0) : float3(0.0, 0.0, audio.y * p_intensity)) * c.a;
    return c;
}
)"},
    {u"orvex_shader_motion_blur",
     {"expand_left", "expand_top", "strength"},
     ORVEX_INPUT R"(    if (auxiliarySizes[0].x <= 0.0)
    {
        return c;
    }
    float2 historyUv = (uv * inputSize.xy + float2(p_expand_left, p_expand_top)) * outputSize.zw;
    float4 previous = SampleAuxiliary(0, historyUv);
    float amount = 1.0 - pow(2.0, -7.0 * saturate(p_strength));
    return lerp(c, previous, amount);
}
)"},
    {u"orvex_shader_scan_line",
     {"angle", "lengthwise", "period", "animate", "speed", "floor", "shift", "boost"},
     ORVEX_INPUT R"(    float a = radians(p_angle);
    float coordinate = p_lengthwise > 0.5 ? dot(uv, float2(-sin(a), cos(a))) : dot(uv, float2(cos(a), sin(a)));
    float phase = coordinate * inputSize.y / max(1.0, p_period);
    if (p_animate > 0.5)
    {
        phase -= timing.x * p_speed * 0.01;
    }
    float stripe = 0.5 + 0.5 * sin(phase * 6.28318530718);
    float gain = lerp(p_floor * 0.01, 1.0, stripe);
    if (p_shift > 0.5)
    {
        gain = 1.0 - gain;
    }
    c.rgb *= p_boost > 0.5 ? 1.0 + gain : gain;
    return c;
}
)"},
    {u"orvex_shader_noise",
     {"speed", "use_rand", "scale", "monochromatic", "noiseLevel"},
     ORVEX_INPUT R"(    float seed = timing.x * p_speed + (p_use_rand > 0.5 ? timing.z : timing.y);
    float2 cell = floor(uv * inputSize.xy / max(p_scale, 0.0001));
    float3 noise = float3(Hash21(cell + seed), Hash21(cell + seed + 31.7), Hash21(cell + seed + 79.1));
    if (p_monochromatic > 0.5)
    {
        noise = noise.xxx;
    }
    return Premultiply(lerp(rgb, noise, p_noiseLevel), c.a);
}
)"},
    {u"orvex_shader_perlin_noise",
     {"animated", "speed", "speed_horizonal", "speed_vertical", "iterations", "black_noise", "white_noise", "inverted",
      "multiply", "apply_to_channel"},
     ORVEX_INPUT R"(    float time = p_animated > 0.5 ? timing.x * p_speed : 0.0;
    float2 coordinate = uv * 8.0 + float2(p_speed_horizonal, p_speed_vertical) * time;
    float n = FractalNoise(coordinate, int(round(p_iterations)));
    n = smoothstep(p_black_noise * 0.1, 1.0 - p_white_noise * 0.1, n);
    if (p_inverted > 0.5)
    {
        n = 1.0 - n;
    }
    float3 result = p_multiply > 0.5 ? rgb * n : float3(n, n, n);
    if (p_apply_to_channel > 0.5)
    {
        result = lerp(rgb, result, n);
    }
    return Premultiply(result, c.a);
}
)"},
    {u"orvex_shader_simplex_noise",
     {"Snap_Percent", "Speed_Percent", "Resolution", "Fractal", "Fore_Color_x", "Fore_Color_y", "Fore_Color_z",
      "Fore_Color_w", "Back_Color_x", "Back_Color_y", "Back_Color_z", "Back_Color_w", "Alpha_Percent",
      "Use_Alpha_Layer"},
     ORVEX_INPUT R"(    float snap = max(p_Snap_Percent * 0.01, 0.0001);
    float time = floor(timing.x / snap) * snap * p_Speed_Percent * 0.01;
    float2 q = uv * max(p_Resolution, 0.01) + time;
    float n = p_Fractal > 0.5 ? FractalNoise(q, 6) : ValueNoise(q);
    float4 fore = float4(p_Fore_Color_x, p_Fore_Color_y, p_Fore_Color_z, p_Fore_Color_w);
    float4 back = float4(p_Back_Color_x, p_Back_Color_y, p_Back_Color_z, p_Back_Color_w);
    float4 colour = lerp(back, fore, n);
    colour.a *= saturate(p_Alpha_Percent * 0.01);
    if (p_Use_Alpha_Layer > 0.5)
    {
        colour.a *= c.a;
    }
    return float4(colour.rgb * colour.a, colour.a);
}
)"},
    {u"orvex_shader_halftone", {"threshold"}, ORVEX_INPUT R"(    float2 pixel = uv * inputSize.xy;
    float2 centre = floor(pixel / 8.0) + 0.5;
    float2 local = frac(pixel / 8.0) - 0.5;
    float luma = dot(Unpremultiply(SampleInput(centre * 8.0 * inputSize.zw)), float3(0.2126, 0.7152, 0.0722));
    float radius = sqrt(saturate(1.0 - luma)) * 0.7;
    float dotValue = 1.0 - smoothstep(radius - 0.08, radius + 0.08, length(local));
    float ink = dotValue >= 1.0 - p_threshold ? 1.0 : 0.0;
    return Premultiply(float3(1.0 - ink, 1.0 - ink, 1.0 - ink), c.a);
}
)"},
};

#undef ORVEX_INPUT

} // namespace

// Returns the assembled source, or nullopt when this table has no row for d.id, which lets a
// caller tell "not handled here" from a real body. An effect that needs source built from
// conditions or loops does not fit this table, since the only part that varies with d is the block
// of parameter definitions.
std::optional<std::string> ColourToneBody(const ShaderFilterDefinition& d)
{
    // A linear scan is enough for a table this short, and it means rows may stand in any order.
    // Taking the entry by reference avoids copying it.
    for (const BodyEntry& entry : kBodies)
    {
        // The whole id must match. This matters because some ids are prefixes of others, such as
        // orvex_shader_luminance and orvex_shader_luminance2, or orvex_shader_invert and
        // orvex_shader_invert_luma.
        if (d.id == entry.id)
        {
            // The definitions must come first, since the text refers to p_ names from its first
            // function onward. For orvex_shader_hard_blink this gives definitions for timeon and
            // timeoff, then the body: with values 2 and 3 the period is 5, so a timing.x of 6
            // leaves a remainder of 1, which is below 2, and the pixel is shown.
            return ParameterDefines(d, entry.parameters) + entry.text;
        }
    }
    // Reached only after every row has been compared, so an unknown or empty id ends here without
    // any source being built.
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
