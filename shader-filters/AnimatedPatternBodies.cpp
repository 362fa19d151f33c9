/*
 * Supplies the shader text of the animated and pattern effects, written as HLSL fragments in a
 * constant table. A lookup by filter definition picks an entry, the entry's parameter names are
 * turned into a block of defines, and the fragment is appended to that block. The fragment ends in
 * ApplyEffect, which takes a picture coordinate and returns a colour with premultiplied alpha.
 * Shared steps, such as weighting by a colour to replace, are string macros pasted between the raw
 * literals at compile time. Nothing here keeps state: animation comes from the timing value read
 * inside the shader.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// Opens the function, and each entry's raw literal must close it with its own brace. The compiler
// joins neighbouring string literals, so the macro, the raw text and the other macros become one
// string without any run-time work. An entry that needs a helper function puts it before this
// macro, as the specular and hexagon entries do, because HLSL wants a function declared before its
// use and does not nest functions. The macros are undefined after the table, so new entries have
// to stay above that point.
#define ORVEX_APPLY "float4 ApplyEffect(float2 uv)\n{\n"
#define ORVEX_SELECTION_IDS                                                                                            \
    "Apply_To_Specific_Color", "Color_To_Replace_x", "Color_To_Replace_y", "Color_To_Replace_z", "Color_To_Replace_w"
// The weight of the sample s by its distance to the colour to replace (1 when not asked).
#define ORVEX_SELECTION                                                                                                \
    "    float3 cIn = Unpremultiply(s);\n"                                                                             \
    "    float selection = p_Apply_To_Specific_Color > 0.5\n"                                                          \
    "                          ? saturate(1.0 - 4.0 * distance(cIn, float3(p_Color_To_Replace_x, "                     \
    "p_Color_To_Replace_y, p_Color_To_Replace_z))) * p_Color_To_Replace_w\n"                                           \
    "                          : 1.0;\n"
// The effect's colour E over the picture, or in place of it.
#define ORVEX_REPLACEMENT                                                                                              \
    "    float3 effected = p_Replace_Image_Color > 0.5 ? effect : cIn * effect;\n"                                     \
    "    float3 rgb = p_Apply_To_Image > 0.5 ? lerp(cIn, effected, selection) : effect;\n"
// As above, with the selection weighted by the flame.
#define ORVEX_FLAME_REPLACEMENT                                                                                        \
    "    float3 effected = p_Replace_Image_Color > 0.5 ? effect : cIn * effect;\n"                                     \
    "    float3 rgb = p_Apply_To_Image > 0.5 ? lerp(cIn, effected, selection * flame) : effect;\n"

// Each entry holds the filter id, the parameter names its text reads, and the text. A p_ name used
// in the text but absent from the list would be undeclared in the shader. Switches arrive as
// numbers and are tested against 0.5, and percentages are scaled by 0.01 in the text. Colour
// arithmetic is mostly done between Unpremultiply and Premultiply, so that translucent pixels are
// not darkened twice. inputSize.xy converts a coordinate to pixels, and inputSize.zw serves as the
// step of one pixel.
const EffectBodyEntry kBodies[] = {
    {u"orvex_shader_glitch",
     {"SPEED", "AMT"},
     ORVEX_APPLY R"(    float time = floor(60.0 * timing.x * max(p_SPEED, 0.001));
    float band = floor(40.0 * uv.y);
    float amount = p_AMT * (Hash21(float2(band, time)) - 0.5);
    float2 mapped = uv + float2(amount * step(0.65, Hash21(float2(time, band + 17.0))), 0.0);
    float4 base = SampleInput(mapped);
    base.r = SampleInput(mapped + float2(0.05 * amount, 0.0)).r;
    base.b = SampleInput(mapped - float2(0.05 * amount, 0.0)).b;
    return base;
}
)"},
    {u"orvex_shader_glitch_analog",
     {"pulse_speed_percent", "scan_line_jitter_threshold_percent", "scan_line_jitter_displacement", "horizontal_shake",
      "vertical_speed", "vertical_jump_amount", "color_drift_amount", "color_drift_speed", "rotate_colors",
      "Replace_Image_Color", "alpha_percent", "Apply_To_Alpha_Layer", ORVEX_SELECTION_IDS},
     ORVEX_APPLY R"(    float2 px = inputSize.zw;
    float pulse = timing.x * p_pulse_speed_percent * 0.01;
    float row = floor(uv.y * inputSize.y);
    float jitter = Hash21(float2(row, floor(60.0 * timing.x)));
    float horizontal = jitter > 0.01 * p_scan_line_jitter_threshold_percent
                           ? (jitter - 0.5) * p_scan_line_jitter_displacement * px.x
                           : 0.0;
    horizontal += sin(37.0 * timing.x) * p_horizontal_shake * px.x;
    float vertical = frac(uv.y + 0.01 * timing.x * p_vertical_speed +
                          0.01 * step(0.5, frac(pulse)) * p_vertical_jump_amount);
    float2 mapped = float2(uv.x + horizontal, vertical);
    float drift = p_color_drift_amount * px.x * sin(0.1 * timing.x * p_color_drift_speed);
    float4 s = SampleInput(mapped);
    // The channels are taken unpremultiplied, as the colour they are mixed with, so a
    // translucent pixel is not darkened by its alpha a second time.
    float3 effect = float3(Unpremultiply(SampleInput(mapped + float2(drift, 0.0))).r, Unpremultiply(s).g,
                           Unpremultiply(SampleInput(mapped - float2(drift, 0.0))).b);
    if (p_rotate_colors > 0.5)
    {
        effect = effect.gbr;
    }
)" ORVEX_SELECTION R"(    float3 effected = p_Replace_Image_Color > 0.5 ? effect : cIn * effect;
    float3 rgb = lerp(cIn, effected, selection);
    float amount = 0.01 * p_alpha_percent;
    float alpha = p_Apply_To_Alpha_Layer > 0.5 ? s.a * amount : s.a;
    return Premultiply(lerp(cIn, rgb, amount), alpha);
}
)"},
    {u"orvex_shader_vcr",
     {"vertical_height", "vertical_factor", "vertical_shift", "distort", "stripe", "vignet"},
     ORVEX_APPLY R"(    float2 px = inputSize.zw;
    float t = timing.x;
    float wave = sin(0.1 * (uv.y * p_vertical_height + t * p_vertical_factor));
    float shift = 0.01 * p_vertical_shift + wave * p_distort * px.x;
    float4 color = SampleInput(uv + float2(shift, frac(0.05 * t) * px.y));
    float stripes = 0.85 + 0.15 * sin((uv.y * inputSize.y + 60.0 * t) * p_stripe);
    float vignette = pow(saturate(16.0 * uv.x * uv.y * (1.0 - uv.x) * (1.0 - uv.y)), max(0.01, p_vignet));
    color.rgb *= stripes * vignette;
    return color;
}
)"},
    {u"orvex_shader_vhs",
     {"noiseQuality", "noiseIntensity", "range", "offsetIntensity", "colorOffsetIntensity", "Replace_Image_Color",
      "Apply_To_Image", "Alpha_Percentage", ORVEX_SELECTION_IDS},
     ORVEX_APPLY R"(    float2 px = inputSize.zw;
    float row = floor(uv.y * p_noiseQuality);
    float noise = (Hash21(float2(row, floor(60.0 * timing.x))) - 0.5) * p_noiseIntensity;
    float wave = sin((uv.y + timing.x) * 6.28318530718 / max(p_range, 0.001)) * p_offsetIntensity + noise * px.x;
    float2 mapped = uv + float2(wave, 0.0);
    float o = p_colorOffsetIntensity * px.x;
    float4 s = SampleInput(mapped);
    float3 effect = float3(Unpremultiply(SampleInput(mapped + float2(o, 0.0))).r, Unpremultiply(s).g,
                           Unpremultiply(SampleInput(mapped - float2(o, 0.0))).b);
)" ORVEX_SELECTION ORVEX_REPLACEMENT R"(    return Premultiply(rgb, s.a * 0.01 * p_Alpha_Percentage);
}
)"},
    {u"orvex_shader_zigzag",
     {"center_x", "center_y", "angle", "animate", "phase", "amplitude", "period", "radius"},
     ORVEX_APPLY R"(    float2 p = uv - float2(p_center_x, p_center_y);
    float a = p_angle * 0.01745329252;
    float2 dir = float2(cos(a), sin(a));
    float ph = p_animate > 1.5 ? p_phase + timing.x : p_phase;
    float amp = p_animate > 0.5 && p_animate < 1.5 ? p_amplitude * (0.5 + 0.5 * sin(timing.x)) : p_amplitude;
    float wave = abs(frac((dot(p, dir) + ph) / max(p_period, 0.0001)) * 2.0 - 1.0) * 2.0 - 1.0;
    float falloff = saturate(1.0 - length(p) / max(p_radius, 0.0001));
    return SampleInput(uv + float2(-dir.y, dir.x) * wave * amp * falloff * inputSize.zw);
}
)"},
    {u"orvex_shader_doodle",
     {"Snap_Percent", "Doodle_Scale_Percent"},
     ORVEX_APPLY R"(    float snap = max(0.001, 0.01 * p_Snap_Percent);
    float frame = floor(timing.x / snap);
    float2 cell = floor(uv * inputSize.xy / 8.0);
    float2 jitter = (Hash22(cell + frame) - 0.5) * 0.01 * p_Doodle_Scale_Percent;
    return SampleInput(uv + jitter);
}
)"},
    {u"orvex_shader_drunk",
     {"pulse_speed_percent", "ease", "glitch", "blur", "min_brightness", "max_brightness", "glow_color_x",
      "glow_color_y", "glow_color_z", "glow_color_w", "glow_percent", "Apply_To_Alpha_Layer"},
     ORVEX_APPLY R"(    float2 px = inputSize.zw;
    float phase = timing.x * p_pulse_speed_percent * 0.01;
    float wave = p_ease > 0.5 ? 0.5 - 0.5 * cos(6.28318530718 * phase) : frac(phase);
    if (p_glitch > 0.5)
    {
        wave = Hash21(float2(floor(30.0 * phase), timing.y));
    }
    float radius = p_blur * (0.5 + wave);
    float4 blurColor = float4(0.0, 0.0, 0.0, 0.0);
    [unroll]
    for (int i = 0; i < 12; ++i)
    {
        float theta = 6.28318530718 * float(i) / 12.0;
        blurColor += SampleInput(uv + float2(cos(theta), sin(theta)) * radius * px);
    }
    blurColor /= 12.0;
    float mask = smoothstep(0.01 * p_min_brightness, max(0.01 * p_max_brightness, 0.001),
                            dot(Unpremultiply(blurColor), float3(0.2126, 0.7152, 0.0722)));
    float4 glow = float4(p_glow_color_x, p_glow_color_y, p_glow_color_z, p_glow_color_w);
    float4 s = SampleInput(uv + float2(sin(7.0 * phase), cos(5.0 * phase)) * radius * px);
    float amount = mask * 0.01 * p_glow_percent * glow.a;
    float alpha = p_Apply_To_Alpha_Layer > 0.5 ? saturate(s.a + amount) : s.a;
    return Premultiply(Unpremultiply(s) + glow.rgb * amount, alpha);
}
)"},
    {u"orvex_shader_rain_window",
     {"size", "speed", "trail_strength", "blurSize", "trail_color", "debug"},
     ORVEX_APPLY R"(    float2 px = inputSize.zw;
    float dropSize = max(0.001, p_size);
    float2 g = uv / dropSize;
    float2 cell = floor(g);
    float2 local = frac(g) - 0.5;
    float t = 0.01 * timing.x * p_speed;
    local.y = frac(local.y + Hash21(cell) + t) - 0.5;
    float droplet = smoothstep(0.35, 0.1, length(local * float2(1.0, 1.4)));
    float trail = smoothstep(0.12, 0.02, abs(local.x)) * smoothstep(0.5, -0.4, local.y) * 0.01 * p_trail_strength;
    float2 normal = normalize(local + float2(0.0001, 0.0001)) * max(droplet, trail);
    float r = p_blurSize;
    float4 blurred = float4(0.0, 0.0, 0.0, 0.0);
    [unroll]
    for (int i = 0; i < 8; ++i)
    {
        float theta = 6.28318530718 * float(i) / 8.0;
        blurred += SampleInput(uv + normal * r * px + float2(cos(theta), sin(theta)) * r * px);
    }
    blurred /= 8.0;
    blurred.rgb += trail * 0.01 * p_trail_color;
    return p_debug > 0.5 ? float4(droplet, trail, 0.0, 1.0) : blurred;
}
)"},
    {u"orvex_shader_frosted_glass",
     {"Animate", "Scale", "Amount", "Horizontal_Border", "Border_Offset", "Border_Color_x", "Border_Color_y",
      "Border_Color_z", "Border_Color_w", "Alpha_Percent"},
     ORVEX_APPLY R"(    float2 px = inputSize.zw;
    float t = p_Animate > 0.5 ? timing.x : 0.0;
    float2 noise = Hash22(floor(uv * inputSize.xy / max(p_Scale, 0.01)) + t) - 0.5;
    float4 s = SampleInput(uv + noise * p_Amount);
    float coordinate = p_Horizontal_Border > 0.5 ? uv.y : uv.x;
    float borderMask = 1.0 - smoothstep(0.0, 2.0 * px.x, abs(coordinate - 0.5 * p_Border_Offset));
    float4 border = float4(p_Border_Color_x, p_Border_Color_y, p_Border_Color_z, p_Border_Color_w);
    float3 rgb = lerp(Unpremultiply(s), border.rgb, borderMask * border.a);
    return Premultiply(rgb, s.a * 0.01 * p_Alpha_Percent);
}
)"},
    {u"orvex_shader_glass",
     {"xSize", "ySize", "Offset_Amount", "Horizontal_Border", "Border_Offset", "Reflection_Offset", "Border_Color_x",
      "Border_Color_y", "Border_Color_z", "Border_Color_w", "Glass_Color_x", "Glass_Color_y", "Glass_Color_z",
      "Glass_Color_w", "Alpha_Percent"},
     ORVEX_APPLY R"(    float2 px = inputSize.zw;
    float2 cell = floor(uv * inputSize.xy / float2(max(1.0, p_xSize), max(1.0, p_ySize)));
    float2 normal = Hash22(cell) - 0.5;
    float4 s = SampleInput(uv + normal * p_Offset_Amount * px);
    float coordinate = p_Horizontal_Border > 0.5 ? uv.y : uv.x;
    float reflection = pow(saturate(1.0 - abs(coordinate - p_Border_Offset) * p_Reflection_Offset), 8.0);
    float4 border = float4(p_Border_Color_x, p_Border_Color_y, p_Border_Color_z, p_Border_Color_w);
    float4 glass = float4(p_Glass_Color_x, p_Glass_Color_y, p_Glass_Color_z, p_Glass_Color_w);
    float3 rgb = lerp(Unpremultiply(s), glass.rgb, 0.35 * glass.a) + border.rgb * border.a * reflection;
    return Premultiply(rgb, s.a * 0.01 * p_Alpha_Percent);
}
)"},
    {u"orvex_shader_rotatoe",
     {"Angle_Degrees", "speed_percent", "Axis_X", "Axis_Y", "Axis_Z", "center_width_percentage",
      "center_height_percentage", "Rotate_Transform", "Rotate_Pixels", "Rotate_Colors"},
     ORVEX_APPLY R"(    float angle = (p_Angle_Degrees + timing.x * p_speed_percent) * 0.01745329252;
    float3 axis = normalize(float3(p_Axis_X, p_Axis_Y, p_Axis_Z) + float3(0.000001, 0.0, 0.0));
    float2 center = 0.01 * float2(p_center_width_percentage, p_center_height_percentage);
    float2 p = uv - center;
    float c = cos(angle);
    float sn = sin(angle);
    float2 rotated = float2(c * p.x - sn * p.y, sn * p.x + c * p.y) + center;
    float k = p_Rotate_Transform > 0.5 ? saturate(abs(axis.z)) : 0.0;
    float2 mapped = lerp(uv, rotated, k);
    if (p_Rotate_Pixels > 0.5)
    {
        mapped += axis.xy * sn * 0.05;
    }
    float4 s = SampleInput(mapped);
    float3 rgb = Unpremultiply(s);
    if (p_Rotate_Colors > 0.5)
    {
        float3 hsv = RgbToHsv(rgb);
        hsv.x = frac(hsv.x + angle / 6.28318530718);
        rgb = HsvToRgb(hsv);
    }
    return Premultiply(rgb, s.a);
}
)"},
    {u"orvex_shader_spotlight",
     {"Speed_Percent", "Horizontal_Offset", "Vertical_Offset", "Glitch", "Focus_Percent", "Spotlight_Color_x",
      "Spotlight_Color_y", "Spotlight_Color_z", "Spotlight_Color_w"},
     ORVEX_APPLY R"(    float4 source = SampleInput(uv);
    float t = 0.01 * timing.x * p_Speed_Percent;
    float2 center = float2(0.5 + p_Horizontal_Offset, 0.5 + p_Vertical_Offset) + 0.25 * float2(sin(t), cos(0.79 * t));
    if (p_Glitch > 0.5)
    {
        center += 0.2 * (Hash22(float2(floor(24.0 * t), timing.y)) - 0.5);
    }
    float focus = max(0.001, 0.01 * p_Focus_Percent);
    float mask = saturate(1.0 - distance(uv, center) / focus);
    mask *= mask;
    float4 spot = float4(p_Spotlight_Color_x, p_Spotlight_Color_y, p_Spotlight_Color_z, p_Spotlight_Color_w);
    return Premultiply(Unpremultiply(source) + spot.rgb * spot.a * mask, source.a);
}
)"},
    {u"orvex_shader_specular_shine",
     {"stretchNormalX", "stretchNormalY", "flattenNormal", "LightPositionX", "LightPositionY", "roughness",
      "lightStrength", "Light_Color_x", "Light_Color_y", "Light_Color_z"},
     R"(float SpecLuma(float2 uv)
{
    return dot(Unpremultiply(SampleInput(uv)), float3(0.2126, 0.7152, 0.0722));
}
)" ORVEX_APPLY R"(    float4 source = SampleInput(uv);
    float2 px = inputSize.zw;
    float dx = (SpecLuma(uv + float2(px.x, 0.0)) - SpecLuma(uv - float2(px.x, 0.0))) * p_stretchNormalX;
    float dy = (SpecLuma(uv + float2(0.0, px.y)) - SpecLuma(uv - float2(0.0, px.y))) * p_stretchNormalY;
    float3 normal = normalize(float3(-dx, -dy, max(0.001, p_flattenNormal)));
    float3 light = normalize(float3(p_LightPositionX - uv.x, p_LightPositionY - uv.y, 0.5));
    float rough = max(0.01, p_roughness);
    float shine = pow(saturate(dot(normal, light)), lerp(128.0, 2.0, rough)) * p_lightStrength;
    return Premultiply(Unpremultiply(source) + float3(p_Light_Color_x, p_Light_Color_y, p_Light_Color_z) * shine,
                       source.a);
}
)"},
    {u"orvex_shader_rainbow",
     {"Vertical", "Rotational", "Rotation_Offset", "Spread", "Speed", "Saturation", "Luminosity", "Replace_Image_Color",
      "Apply_To_Image", "Alpha_Percentage", ORVEX_SELECTION_IDS},
     ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float coordinate = p_Vertical > 0.5 ? uv.y : uv.x;
    if (p_Rotational > 0.5)
    {
        coordinate = (atan2(uv.y - 0.5, uv.x - 0.5) + p_Rotation_Offset) / 6.28318530718;
    }
    float hue = frac(coordinate * p_Spread + 0.05 * timing.x * p_Speed);
    float3 effect = HslToRgb(float3(hue, p_Saturation, p_Luminosity));
)" ORVEX_SELECTION ORVEX_REPLACEMENT R"(    return Premultiply(rgb, s.a * 0.01 * p_Alpha_Percentage);
}
)"},
    {u"orvex_shader_rgb_color_wheel",
     {"center_width_percentage", "center_height_percentage", "speed", "color_depth", "Replace_Image_Color",
      "Apply_To_Image", "Alpha_Percentage", ORVEX_SELECTION_IDS},
     ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float2 center = 0.01 * float2(p_center_width_percentage, p_center_height_percentage);
    float hue = frac(atan2(uv.y - center.y, uv.x - center.x) / 6.28318530718 + 0.02 * timing.x * p_speed);
    float depth = max(1.0, p_color_depth);
    hue = floor(hue * depth) / depth;
    float3 effect = HueToRgb(hue);
)" ORVEX_SELECTION ORVEX_REPLACEMENT R"(    return Premultiply(rgb, s.a * 0.01 * p_Alpha_Percentage);
}
)"},
    {u"orvex_shader_simple_gradient",
     {"speed_percentage", "Animate_Lens_Flair", "Lens_Flair", "alpha_percentage", "Apply_To_Alpha_Layer",
      ORVEX_SELECTION_IDS},
     ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float3 gradient = HueToRgb(uv.x + uv.y + 0.001 * timing.x * p_speed_percentage);
    float2 flarePosition = float2(0.5, 0.5);
    if (p_Animate_Lens_Flair > 0.5)
    {
        flarePosition += 0.25 * float2(sin(timing.x), cos(0.7 * timing.x));
    }
    float flare = p_Lens_Flair > 0.5 ? pow(saturate(1.0 - 2.0 * distance(uv, flarePosition)), 6.0) : 0.0;
)" ORVEX_SELECTION R"(    float3 rgb = lerp(cIn, cIn * gradient + flare, selection);
    float amount = 0.01 * p_alpha_percentage;
    float alpha = p_Apply_To_Alpha_Layer > 0.5 ? s.a * amount : s.a;
    return Premultiply(lerp(cIn, rgb, amount), alpha);
}
)"},
    {u"orvex_shader_gradient",
     {"gradient_center_width_percentage",
      "gradient_center_height_percentage",
      "horizontal",
      "vertical",
      "pulse_speed",
      "ease",
      "rotate_colors",
      "start_color_x",
      "start_color_y",
      "start_color_z",
      "start_color_w",
      "middle_color_x",
      "middle_color_y",
      "middle_color_z",
      "middle_color_w",
      "end_color_x",
      "end_color_y",
      "end_color_z",
      "end_color_w",
      "start_step",
      "middle_step",
      "end_step",
      "alpha_percent",
      "Apply_To_Alpha_Layer",
      ORVEX_SELECTION_IDS},
     ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float coordinate = 1.41421356 * distance(uv, 0.01 * float2(p_gradient_center_width_percentage,
                                                               p_gradient_center_height_percentage));
    if (p_horizontal > 0.5)
    {
        coordinate = uv.x;
    }
    if (p_vertical > 0.5)
    {
        coordinate = uv.y;
    }
    float pulse = 0.01 * timing.x * p_pulse_speed;
    float animation = p_ease > 0.5 ? 0.5 - 0.5 * cos(pulse) : frac(pulse);
    if (p_rotate_colors > 0.5)
    {
        coordinate = frac(coordinate + animation);
    }
    float startStep = p_start_step;
    float middleStep = max(startStep + 0.0001, p_middle_step);
    float endStep = max(middleStep + 0.0001, p_end_step);
    float4 startColor = float4(p_start_color_x, p_start_color_y, p_start_color_z, p_start_color_w);
    float4 middleColor = float4(p_middle_color_x, p_middle_color_y, p_middle_color_z, p_middle_color_w);
    float4 endColor = float4(p_end_color_x, p_end_color_y, p_end_color_z, p_end_color_w);
    float4 g = coordinate < middleStep
                   ? lerp(startColor, middleColor, saturate((coordinate - startStep) / (middleStep - startStep)))
                   : lerp(middleColor, endColor, saturate((coordinate - middleStep) / (endStep - middleStep)));
)" ORVEX_SELECTION R"(    float amount = 0.01 * p_alpha_percent * g.a;
    float3 rgb = lerp(cIn, g.rgb, selection * amount);
    float alpha = p_Apply_To_Alpha_Layer > 0.5 ? s.a * amount : s.a;
    return Premultiply(rgb, alpha);
}
)"},
    {u"orvex_shader_triskele",
     {},
     ORVEX_APPLY R"(    float2 p = 2.0 * (uv - 0.5) * float2(inputSize.x / inputSize.y, 1.0);
    float radius = length(p);
    float angle = atan2(p.y, p.x) + 0.25 * timing.x;
    float arms = 0.5 + 0.5 * cos(3.0 * angle - 12.0 * radius);
    float rings = 0.5 + 0.5 * cos(28.0 * radius - timing.x);
    float mask = smoothstep(0.35, 0.65, arms * rings) * (1.0 - smoothstep(0.75, 1.0, radius));
    float3 color = HueToRgb(angle / 6.28318530718 + 0.03 * timing.x);
    return float4(color * mask, mask);
}
)"},
    {u"orvex_shader_hexagon",
     {"Quantity", "Zoom_Animate", "Speed_Percent", "Offset_X", "Offset_Y", "Distort_X", "Distort_Y", "Equilateral",
      "Glitch", "Border_Width", "Hex_Color_x", "Hex_Color_y", "Hex_Color_z", "Hex_Color_w", "Alpha_Percent", "Blend"},
     R"(float HexDistance(float2 p)
{
    p = abs(p);
    return max(0.8660254 * p.x + 0.5 * p.y, p.y);
}
)" ORVEX_APPLY R"(    float4 source = SampleInput(uv);
    float quantity = max(1.0, p_Quantity);
    float zoom = p_Zoom_Animate > 0.5 ? 1.0 + 0.2 * sin(0.01 * timing.x * p_Speed_Percent) : 1.0;
    float2 p = (uv + float2(p_Offset_X, p_Offset_Y)) * quantity / zoom;
    p *= float2(p_Distort_X, p_Distort_Y);
    if (p_Equilateral > 0.5)
    {
        p.x *= 0.8660254;
    }
    if (p_Glitch > 0.5)
    {
        p += 0.2 * (Hash22(floor(p) + floor(20.0 * timing.x)) - 0.5);
    }
    float2 cell = frac(p) - 0.5;
    float edge = abs(HexDistance(cell) - 0.45);
    float w = 0.001 * p_Border_Width;
    float mask = 1.0 - smoothstep(w, w + 0.02, edge);
    float4 hex = float4(p_Hex_Color_x, p_Hex_Color_y, p_Hex_Color_z, p_Hex_Color_w);
    float alpha = mask * hex.a * 0.01 * p_Alpha_Percent;
    float3 rgb = p_Blend > 0.5 ? Unpremultiply(source) * hex.rgb : hex.rgb;
    return source * (1.0 - alpha) + float4(rgb * alpha, alpha);
}
)"},
    {u"orvex_shader_matrix",
     {"mouse_x", "mouse_y", "Invert_Direction", "Ratio", "lumaMin", "lumaMinSmooth", "Alpha_Percentage",
      "Apply_To_Alpha_Layer"},
     ORVEX_APPLY R"(    float4 source = SampleInput(uv);
    float2 focus = float2(p_mouse_x, p_mouse_y) * inputSize.zw;
    float direction = p_Invert_Direction > 0.5 ? -1.0 : 1.0;
    float2 grid = floor(uv * inputSize.xy / max(1.0, p_Ratio));
    float trail = frac(0.071 * grid.y + direction * timing.x + Hash21(float2(grid.x, 0.0)));
    float glyph = step(0.55, Hash21(grid + floor(12.0 * timing.x)));
    float brightness = smoothstep(p_lumaMin, p_lumaMin + max(0.0001, p_lumaMinSmooth), 1.0 - trail);
    float near = 1.0 - saturate(distance(uv, focus));
    float3 rgb = float3(0.05, 1.0, 0.2) * glyph * brightness * (0.5 + near);
    float alpha = p_Apply_To_Alpha_Layer < 0.5 ? source.a : 0.01 * p_Alpha_Percentage;
    return Premultiply(rgb, alpha);
}
)"},
    {u"orvex_shader_embers",
     {"Layers_Count", "Animation_Speed", "Movement_Direction_Horizontal", "Movement_Direction_Vertical",
      "Movement_Speed_Percent", "lumaMin", "lumaMinSmooth", "Alpha_Percentage", "Apply_To_Alpha_Layer"},
     ORVEX_APPLY R"(    float layers = max(1.0, p_Layers_Count);
    int iterations = int(min(layers, 32.0));
    float t = timing.x * p_Animation_Speed;
    float2 movement = float2(p_Movement_Direction_Horizontal, p_Movement_Direction_Vertical) *
                      p_Movement_Speed_Percent * 0.0001 * t;
    float ember = 0.0;
    [loop]
    for (int i = 0; i < 32; ++i)
    {
        if (i >= iterations)
        {
            break;
        }
        float depth = float(i + 1) / layers;
        float2 q = uv * (6.0 + 28.0 * depth) + movement / depth;
        float2 cell = floor(q);
        float2 local = frac(q) - 0.5;
        float spark = pow(saturate(1.0 - 3.0 * length(local)), 8.0) *
                      step(0.72, Hash21(cell + floor(t * (0.5 + depth))));
        ember += spark * (1.0 - 0.6 * depth);
    }
    ember *= layers / float(max(iterations, 1));
    ember = smoothstep(p_lumaMin, p_lumaMin + max(0.0001, p_lumaMinSmooth), ember);
    float3 rgb = lerp(float3(1.0, 0.08, 0.0), float3(1.0, 0.85, 0.2), saturate(ember));
    float alpha = p_Apply_To_Alpha_Layer < 0.5 ? SampleInput(uv).a : saturate(ember * 0.01 * p_Alpha_Percentage);
    return Premultiply(rgb, alpha);
}
)"},
    {u"orvex_shader_fire",
     {"Speed", "Flame_Size", "Fire_Type", "Invert", "lumaMin", "lumaMinSmooth", "Replace_Image_Color", "Apply_To_Image",
      "Alpha_Percentage", ORVEX_SELECTION_IDS},
     ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float speed = 0.01 * timing.x * p_Speed;
    float scale = max(0.1, 0.02 * p_Flame_Size);
    float2 p = float2(uv.x / scale, (1.0 - uv.y) / scale);
    float noise = FractalNoise(p * float2(4.0, 2.0) + float2(0.0, -speed), p_Fire_Type < 0.5 ? 6 : 4);
    float flame = saturate(1.4 * (1.0 - uv.y) + 0.9 * noise - 0.55);
    if (p_Invert > 0.5)
    {
        flame = 1.0 - flame;
    }
    flame = smoothstep(p_lumaMin, p_lumaMin + max(0.0001, p_lumaMinSmooth), flame);
    float3 effect = lerp(float3(0.75, 0.02, 0.0), float3(1.0, 0.85, 0.12), flame * flame);
)" ORVEX_SELECTION ORVEX_FLAME_REPLACEMENT R"(    return Premultiply(rgb, flame * 0.01 * p_Alpha_Percentage);
}
)"},
    {u"orvex_shader_fire_3",
     {"Movement_Direction_Horizontal", "Movement_Direction_Vertical", "Speed", "Full_Width", "Flame_Size",
      "Spark_Grid_Height", "Flame_Modifier", "Flame_Tongue_Size", "Invert", "lumaMin", "lumaMinSmooth",
      "Replace_Image_Color", "Apply_To_Image", "Alpha_Percentage", ORVEX_SELECTION_IDS},
     ORVEX_APPLY R"(    float4 s = SampleInput(uv);
    float2 motion = 0.01 * float2(p_Movement_Direction_Horizontal, p_Movement_Direction_Vertical);
    float t = 0.01 * timing.x * p_Speed;
    float width = p_Full_Width > 0.5 ? 1.0 : saturate(1.0 - 2.0 * abs(uv.x - 0.5));
    float scale = max(0.05, p_Flame_Size);
    float tongue = FractalNoise((uv + motion * t) * float2(6.0, 3.0) / scale + float2(0.0, -t), 6);
    float sparks = step(1.0 - 0.005 * p_Spark_Grid_Height, Hash21(floor(80.0 * uv) + floor(10.0 * t)));
    float flame = saturate(width * (1.0 - uv.y) * p_Flame_Modifier + 0.5 * tongue * p_Flame_Tongue_Size - 0.5) +
                  0.5 * sparks;
    if (p_Invert > 0.5)
    {
        flame = 1.0 - flame;
    }
    flame = smoothstep(p_lumaMin, p_lumaMin + max(0.0001, p_lumaMinSmooth), flame);
    float3 effect = lerp(float3(0.85, 0.01, 0.0), float3(1.0, 0.9, 0.2), flame);
)" ORVEX_SELECTION ORVEX_FLAME_REPLACEMENT R"(    return Premultiply(rgb, flame * 0.01 * p_Alpha_Percentage);
}
)"},
};

#undef ORVEX_FLAME_REPLACEMENT
#undef ORVEX_REPLACEMENT
#undef ORVEX_SELECTION
#undef ORVEX_SELECTION_IDS
#undef ORVEX_APPLY

} // namespace

// Returns the complete text for a filter in this table, or nullopt when the table has no entry for
// it, which lets a caller tell an unknown filter from an empty text. The result holds only the
// parameter defines and the effect's functions. SampleInput, Unpremultiply, the hash and noise
// functions, timing and inputSize are used but not declared in it, so it compiles only inside a
// shader that provides them.
std::optional<std::string> AnimatedPatternBody(const ShaderFilterDefinition& definition)
{
    if (const EffectBodyEntry* body = FindEffectBody(kBodies, definition))
    {
        // The defines go first because the text after them reads the p_ names. They are made from
        // the entry's own list, so adding a parameter to an effect means changing both the list
        // and the text. For orvex_shader_glitch the list is SPEED and AMT, which the text reads as
        // p_SPEED and p_AMT.
        return ParameterDefines(definition, body->parameters) + body->text;
    }
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
