#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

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

const EffectBodyEntry kBodies[] = {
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
};

#undef ORVEX_REPLACEMENT
#undef ORVEX_SELECTION
#undef ORVEX_SELECTION_IDS
#undef ORVEX_APPLY

} // namespace

std::optional<std::string> AnimatedPatternBody(const ShaderFilterDefinition& definition)
{
    if (const EffectBodyEntry* body = FindEffectBody(kBodies, definition))
    {
        return ParameterDefines(definition, body->parameters) + body->text;
    }
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
