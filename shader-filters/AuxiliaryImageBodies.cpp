/*
 * Supplies the shader text of the effects that combine the picture with one or more auxiliary
 * images, such as a second layer, a mask, a gradient strip or a colour lookup table. Most effects
 * are fixed HLSL fragments in a table, joined to a block of parameter defines when they are looked
 * up. The dynamic mask is the exception: its text is regular enough to be generated in a loop and
 * refers to its parameters directly. Both routes end in an ApplyEffect function that reads the
 * picture with SampleInput and the other images with SampleAuxiliary and an index.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// Opens the function for the table entries and for the generated dynamic mask alike, so it must
// stay defined until after DynamicMaskBody. Whoever uses it has to write the closing brace.
#define ORVEX_APPLY "float4 ApplyEffect(float2 uv)\n{\n"

// Helper functions stand before ORVEX_APPLY within an entry. They may read p_ names too, as
// AnimatedOffset does, because the defines are placed ahead of the whole text. The index given to
// SampleAuxiliary selects the image: most entries use only 0, the animated texture takes its tint
// from 1, and the cube goes up to 2.
const EffectBodyEntry kBodies[] = {
    {u"orvex_shader_add", {}, ORVEX_APPLY R"(    return saturate(SampleInput(uv) + SampleAuxiliary(0, uv));
}
)"},
    {u"orvex_shader_multiply", {}, ORVEX_APPLY R"(    return SampleInput(uv) * SampleAuxiliary(0, uv);
}
)"},
    {u"orvex_shader_animated_path",
     {"speed_percent", "reverse"},
     ORVEX_APPLY R"(    float speed = p_speed_percent * 0.01;
    float path = SampleAuxiliary(0, uv).r;
    if (p_reverse > 0.5)
    {
        path = 1.0 - path;
    }
    float phase = sin(timing.x * speed);
    return SampleInput(uv + float2(path * phase, path * phase));
}
)"},
    {u"orvex_shader_animated_texture",
     {"bounce", "reverse", "speed_horizontal_percent", "speed_vertical_percent", "tint_speed_horizontal_percent",
      "tint_speed_vertical_percent", "center_animation", "polar_animation", "polar_angle", "polar_height",
      "Use_Animation_Image_Color", "Alpha"},
     R"(float2 AnimatedOffset(float2 speed)
{
    float2 value = timing.x * speed;
    if (p_bounce > 0.5)
    {
        value = float2(-0.5 * (sin(timing.x * speed.x * 2.0943951) + 1.0),
                       -0.5 * (cos(timing.x * speed.y * 3.14159265) + 1.0));
    }
    return p_reverse > 0.5 ? -value : value;
}
)" ORVEX_APPLY R"(    float2 animationSpeed = float2(p_speed_horizontal_percent, p_speed_vertical_percent) * 0.01;
    float2 tintSpeed = float2(p_tint_speed_horizontal_percent, p_tint_speed_vertical_percent) * 0.01;
    float2 coordinate = p_center_animation > 0.5 ? uv - 0.5 : uv + AnimatedOffset(animationSpeed);
    float2 patternUv = coordinate;
    float2 tintUv = coordinate;
    if (p_polar_animation > 0.5)
    {
        float angle = max(abs(p_polar_angle), 0.0001) * 0.0174532925;
        float2 polar = float2(atan2(coordinate.y, coordinate.x) / (angle * 4.0),
                              -log(max(dot(coordinate, coordinate), 0.000001)) * p_polar_height * 0.0548311356);
        patternUv = polar * 4.0 + AnimatedOffset(animationSpeed);
        tintUv = polar * 4.0 + AnimatedOffset(tintSpeed);
    }
    else
    {
        patternUv += AnimatedOffset(animationSpeed);
        tintUv += AnimatedOffset(tintSpeed);
    }
    float4 base = SampleInput(uv);
    float4 animation = SampleAuxiliary(0, frac(patternUv));
    float4 tint = SampleAuxiliary(1, frac(tintUv));
    float3 animatedRgb =
        p_Use_Animation_Image_Color > 0.5 ? Unpremultiply(animation) * Unpremultiply(tint) : Unpremultiply(tint);
    float alpha = saturate(animation.a * p_Alpha);
    return lerp(base, Premultiply(animatedRgb, animation.a), alpha);
}
)"},
    {u"orvex_shader_repeat_texture",
     {"copies", "blend", "alpha_percentage", "color_range_min_x", "color_range_min_y", "color_range_min_z",
      "color_range_max_x", "color_range_max_y", "color_range_max_z"},
     ORVEX_APPLY R"(    float copies = max(0.0, p_copies);
    float alpha = saturate(p_alpha_percentage * 0.01);
    float4 tiled = SampleAuxiliary(0, frac(uv * sqrt(copies)));
    float3 minimum = float3(p_color_range_min_x, p_color_range_min_y, p_color_range_min_z);
    float3 maximum = float3(p_color_range_max_x, p_color_range_max_y, p_color_range_max_z);
    float3 textureRgb = lerp(minimum, maximum, saturate(Unpremultiply(tiled)));
    float4 base = SampleInput(uv);
    float3 b = Unpremultiply(base);
    float3 mixed = lerp(b, textureRgb, alpha);
    mixed = lerp(mixed, mixed * b, saturate(p_blend - 1.0));
    mixed = lerp(mixed, saturate(mixed + b), saturate(p_blend - 2.0));
    return Premultiply(mixed, lerp(base.a, tiled.a, alpha));
}
)"},
    {u"orvex_shader_cube_rotating",
     {"images", "speed", "shadow"},
     R"(float4 CubeSample(int side, float2 uv, float images)
{
    if (side == 0 || images < 1.5)
    {
        return SampleInput(uv);
    }
    if (images < 3.0)
    {
        return SampleAuxiliary(0, uv);
    }
    return SampleAuxiliary(side - 1, uv);
}
)" ORVEX_APPLY R"(    float phase = timing.x * p_speed;
    float4 result = float4(0.0, 0.0, 0.0, 0.0);
    [unroll]
    for (int side = 0; side < 4; ++side)
    {
        float s = float(side);
        float leftAngle = phase + (s * 0.5 - 0.25) * 3.14159265;
        float rightAngle = phase + (s * 0.5 + 0.25) * 3.14159265;
        float left = cos(leftAngle) * 0.5 + 0.5;
        float right = cos(rightAngle) * 0.5 + 0.5;
        if (left < right && uv.x >= left && uv.x <= right)
        {
            float2 mapped;
            mapped.x = (uv.x - left) / max(right - left, 0.000001);
            float leftSize = 1.5 + 0.5 * sin(leftAngle);
            float rightSize = 1.5 + 0.5 * sin(rightAngle);
            mapped.y = (uv.y - 0.5) * lerp(leftSize, rightSize, mapped.x) + 0.5;
            float4 face = CubeSample(side, mapped, p_images);
            float shade = saturate(1.0 - abs((left + right) * 0.5 - 0.5) * p_shadow);
            result += float4(face.rgb * shade, face.a);
        }
    }
    return saturate(result);
}
)"},
    {u"orvex_shader_divide_rotate",
     {"alpha_percentage", "speed_percentage", "Apply_To_Alpha_Layer"},
     R"(float2 ComplexMultiply(float2 a, float2 b)
{
    return float2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x);
}
float2 DivideIteration(float2 uv, float2 rotation)
{
    float2 cell = frac(ComplexMultiply(uv, rotation) * 1.5);
    float border = 1.0 - max(abs(cell.x), abs(cell.y));
    return cell * step(0.03, border);
}
)" ORVEX_APPLY R"(    float opacity = saturate(p_alpha_percentage * 0.01);
    float speed = clamp(p_speed_percentage * 0.01, -10.0, 10.0);
    float phase = timing.x * speed;
    float2 timeVector = float2(sin(phase), cos(phase));
    float2 coordinate = float2(uv.x, 1.0 - uv.y) - 0.5 * uv + timeVector;
    float2 m = (uv - 0.5 * uv) / max(uv.y, 0.0001);
    m.y = -m.y;
    float2 rotation = ComplexMultiply(m, timeVector);
    [unroll]
    for (int i = 0; i < 3; ++i)
    {
        coordinate = DivideIteration(coordinate, rotation);
    }
    float4 foreground = SampleAuxiliary(0, coordinate);
    float4 background = SampleInput(uv);
    foreground.rgb = lerp(background.rgb, foreground.rgb, opacity);
    if (p_Apply_To_Alpha_Layer < 0.5)
    {
        foreground.a = opacity;
    }
    return foreground;
}
)"},
    {u"orvex_shader_color_grade_filter",
     {"lut_scale_percent", "lut_offset_percent", "lut_amount_percent"},
     ORVEX_APPLY R"(    float4 source = SampleInput(uv);
    float3 rgb = Unpremultiply(source);
    float blue = saturate(rgb.b) * 63.0;
    float slice0 = floor(blue);
    float slice1 = min(slice0 + 1.0, 63.0);
    float2 tile0 = float2(fmod(slice0, 8.0), floor(slice0 / 8.0));
    float2 tile1 = float2(fmod(slice1, 8.0), floor(slice1 / 8.0));
    float2 within = (float2(rgb.r, 1.0 - rgb.g) * 63.0 + 0.5) / 512.0;
    float3 first = Unpremultiply(SampleAuxiliary(0, (tile0 * 64.0 + within * 512.0) / 512.0));
    float3 second = Unpremultiply(SampleAuxiliary(0, (tile1 * 64.0 + within * 512.0) / 512.0));
    float scale = clamp(p_lut_scale_percent * 0.01, -2.0, 2.0);
    float offset = clamp(p_lut_offset_percent * 0.01, -2.0, 2.0);
    float amount = clamp(p_lut_amount_percent * 0.01, -2.0, 2.0);
    float3 graded = lerp(first, second, frac(blue)) * scale + offset;
    return Premultiply(lerp(rgb, graded, amount), source.a);
}
)"},
    {u"orvex_shader_background_removal",
     {"color_x", "color_y", "color_z", "color_w", "invert", "Convert_709to601", "Convert_601to709", "opacity"},
     R"(float3 Convert709To601(float3 rgb)
{
    float y = dot(rgb, float3(0.2126, 0.7152, 0.0722));
    float cb = dot(rgb, float3(-0.114573, -0.385427, 0.5));
    float cr = dot(rgb, float3(0.5, -0.454153, -0.045847));
    return float3(y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb);
}
float3 Convert601To709(float3 rgb)
{
    float y = dot(rgb, float3(0.299, 0.587, 0.114));
    float cb = dot(rgb, float3(-0.168736, -0.331264, 0.5));
    float cr = dot(rgb, float3(0.5, -0.418688, -0.081312));
    return float3(y + 1.5748 * cr, y - 0.187324 * cb - 0.468124 * cr, y + 1.8556 * cb);
}
)" ORVEX_APPLY R"(    float4 source = SampleInput(uv);
    float4 reference = SampleAuxiliary(0, uv);
    float4 adjustment = float4(p_color_x, p_color_y, p_color_z, p_color_w);
    float3 rgb = Unpremultiply(source);
    float3 target = Unpremultiply(reference) * adjustment.rgb;
    if (p_invert > 0.5)
    {
        target = 1.0 - target;
    }
    if (p_Convert_709to601 > 0.5)
    {
        rgb = Convert709To601(rgb);
        target = Convert709To601(target);
    }
    if (p_Convert_601to709 > 0.5)
    {
        rgb = Convert601To709(rgb);
        target = Convert601To709(target);
    }
    float tolerance = max(0.0, p_opacity * 0.01);
    float3 shadow = target * target;
    if (all(abs(rgb - target) <= tolerance) || all(abs(rgb - shadow) <= tolerance))
    {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    return source * adjustment.a;
}
)"},
    {u"orvex_shader_burn",
     {"Speed", "Iterations", "Smoke_Horizonal_Speed", "Smoke_Vertical_Speed", "Animated", "Dissolve_Value",
      "Gradient_Adjust", "Apply_to_Channel", "Apply_Smoke"},
     ORVEX_APPLY R"(    float time = timing.x * p_Speed;
    int iterations = int(clamp(round(p_Iterations), 1.0, 20.0));
    float2 smokeDirection = float2(p_Smoke_Horizonal_Speed, p_Smoke_Vertical_Speed);
    float noiseValue = FractalNoise(uv * 4.0 + time * smokeDirection * 0.1, iterations);
    float cycle = p_Animated > 0.5 ? 1.0 - max(sin(time) * 2.0 - 1.0, 0.0) : 1.0;
    float dissolve = clamp(p_Dissolve_Value * cycle + noiseValue - 1.0, -0.01, 0.99);
    float4 gradient = SampleAuxiliary(0, float2(saturate(dissolve * p_Gradient_Adjust), 0.5));
    float4 source = SampleInput(uv);
    float4 result =
        p_Apply_to_Channel > 0.5 ? source * gradient : float4(noiseValue, noiseValue, noiseValue, 1.0) * gradient;
    if (p_Apply_Smoke > 0.5)
    {
        float smoke = max(0.0, FractalNoise((uv + time * smokeDirection) * 6.0, iterations) * 2.0 - 1.0);
        float4 plume = float4(smoke, smoke, smoke, smoke);
        result = result.a <= 0.04 ? plume : saturate(result + plume);
    }
    return result;
}
)"},
    {u"orvex_shader_shine",
     {"speed_percent", "gradient_percent", "delay_percent", "ease", "glitch", "One_Direction", "reverse",
      "start_adjust", "stop_adjust", "shine_color_x", "shine_color_y", "shine_color_z", "shine_color_w",
      "Apply_To_Alpha_Layer", "hide"},
     R"(float CircularEase(float v)
{
    v = saturate(v);
    return v < 0.5 ? 0.5 * (1.0 - sqrt(max(0.0, 1.0 - 4.0 * v * v)))
                   : 0.5 * (sqrt(max(0.0, 1.0 - 4.0 * (v - 1.0) * (v - 1.0))) + 1.0);
}
)" ORVEX_APPLY R"(    float4 source = SampleInput(uv);
    float speed = p_speed_percent * 0.01;
    float softness = max(p_gradient_percent * 0.01, 0.01);
    float delay = saturate(p_delay_percent * 0.01);
    float current = abs(sin(timing.x * speed));
    float previous = abs(sin((timing.x - 0.001) * speed));
    float travel = saturate((current - delay) / max(1.0 - delay, 0.0001));
    if (p_ease > 0.5)
    {
        travel = CircularEase(travel);
    }
    if (p_glitch > 0.5)
    {
        travel = saturate(travel + Hash21(float2(timing.y, timing.z)) * 2.0 - 1.0);
    }
    if (p_One_Direction > 0.5 && current < previous)
    {
        travel = 0.0;
    }
    float luma = SampleAuxiliary(0, uv).r;
    if (p_reverse > 0.5)
    {
        luma = 1.0 - luma;
    }
    if (luma < p_start_adjust || luma > 1.0 - p_stop_adjust)
    {
        return source;
    }
    float centre = travel * (1.0 + 2.0 * softness) - softness;
    float glow = saturate(1.0 - abs(luma - centre) / softness);
    if (p_Apply_To_Alpha_Layer > 0.5)
    {
        glow *= source.a;
    }
    float4 shine = float4(p_shine_color_x, p_shine_color_y, p_shine_color_z, p_shine_color_w);
    float4 result = saturate(source + shine * glow);
    if (p_hide > 0.5 && luma > centre + softness)
    {
        result = float4(0.0, 0.0, 0.0, 0.0);
    }
    return result;
}
)"},
};

// These words form the parameter ids of the dynamic mask, so their spelling must match the filter
// definition. The order has to stay the same as in kSwizzles, because one index is used for both.
constexpr const char* kChannels[] = {"red", "green", "blue", "alpha"};
constexpr const char* kSwizzles[] = {"r", "g", "b", "a"};

// Each output channel mixes the four input channels by its own weights, base and multiplier.
std::string DynamicMaskBody(const ShaderFilterDefinition& definition)
{
    // Turns a plain id into the shader expression for that parameter. The mask names its
    // parameters directly in the generated text and therefore needs no block of defines in front.
    const auto reference = [&](const std::string& id) { return P(definition, AsciiParameterId(id.c_str()), 'x'); };
    // The mask is computed from auxiliary image 0, although the shader variable is called
    // inputColor; the picture itself is sampled only in the return statement.
    std::string text = ORVEX_APPLY "    float4 inputColor = SampleAuxiliary(0, uv);\n"
                                   "    float4 mask = float4(0.0, 0.0, 0.0, 0.0);\n";
    // Writes one assignment per output channel. For n = 0 it is mask.r = (red_base_value +
    // red_red_input_value * inputColor.r + red_green_input_value * inputColor.g + ...) *
    // red_multiplier, with the parameter references in place of the ids.
    for (int n = 0; n < 4; ++n)
    {
        const std::string channel = kChannels[n];
        text += std::string("    mask.") + kSwizzles[n] + " = (" + reference(channel + "_base_value");
        for (int m = 0; m < 4; ++m)
        {
            // The output channel comes first in the id and the input channel second, so swapping
            // them would transpose the weights without any compile error.
            text += " + " + reference(channel + "_" + kChannels[m] + "_input_value") + " * inputColor." + kSwizzles[m];
        }
        // The bracket closes before the multiplier, which therefore scales the base value as well
        // as the four weighted inputs.
        text += ") * " + reference(channel + "_multiplier") + ";\n";
    }
    // The mask is not clamped, so weights that sum above 1 brighten the picture. With a base of 0,
    // a multiplier of 1 and a weight of 1 only for the matching channel, the picture is simply
    // multiplied by the auxiliary image.
    return text + "    return SampleInput(uv) * mask;\n}\n";
}

#undef ORVEX_APPLY

} // namespace

// Tries the generated effect first and the table second, and returns nullopt when neither knows
// the filter.
std::optional<std::string> AuxiliaryImageBody(const ShaderFilterDefinition& definition)
{
    // This id has no entry in kBodies, so without the check the lookup below would find nothing
    // for it.
    if (definition.id == u"orvex_shader_dynamic_mask")
    {
        return DynamicMaskBody(definition);
    }
    if (const EffectBodyEntry* body = FindEffectBody(kBodies, definition))
    {
        return ParameterDefines(definition, body->parameters) + body->text;
    }
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
