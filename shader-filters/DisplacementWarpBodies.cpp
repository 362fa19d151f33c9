/*
 * Builds shader source for displacement maps, a page peel, a kernel blur and an ink effect,
 * choosing the builder by filter id. The builders share one layout: parameter definitions, then
 * any helper functions, then ApplyEffect, an order the shader compiler needs because names must be
 * declared before use. The displacement builders also vary the text itself, swapping which texture
 * is the map and which is the image, and the advanced one writes out its blur samples as separate
 * blocks. Sampling functions, sizes and timing must come from the program that receives the text.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// Opens the function and leaves its brace unclosed, so the text that follows must end with the
// closing brace.
#define ORVEX_APPLY "float4 ApplyEffect(float2 uv)\n{\n"

// Joins the definitions for a run-time list of ids, in list order. An empty list gives an empty
// string.
std::string Defines(const ShaderFilterDefinition& definition, const std::vector<const char*>& ids)
{
    std::string text;
    for (const char* id : ids)
    {
        // Passes one id per call because an initializer_list cannot be built from a vector's
        // contents at run time.
        text += ParameterDefines(definition, {id});
    }
    return text;
}

// Normally auxiliary texture 0 is the map and the input is the image; invert exchanges those
// roles, and both sampling lines must switch together.
std::string PlainDisplacement(const ShaderFilterDefinition& definition, bool invert)
{
    std::string text = Defines(definition, {"displacement_x", "displacement_y"}) + ORVEX_APPLY;
    text += invert ? "    float4 map = SampleInput(uv);\n" : "    float4 map = SampleAuxiliary(0, uv);\n";
    // Map values 0 to 1 become -1 to 1, so 0.5 means no shift. A red value of 0.75 with
    // p_displacement_x 20 gives 0.5 * 20 = 10 pixels, which inputSize.zw turns into uv units.
    text += "    float2 displacement = (map.rg * 2.0 - 1.0) * float2(p_displacement_x, p_displacement_y) * "
            "inputSize.zw;\n";
    text += invert ? "    float4 displaced = SampleAuxiliary(0, uv + displacement);\n"
                   : "    float4 displaced = SampleInput(uv + displacement);\n";
    // Scaling all four channels by the map's alpha keeps the colour premultiplied.
    return text + "    return displaced * map.a;\n}\n";
}

// Rule S: the displaced base, split into three channel samples when there is aberration.
constexpr const char* kDisplacedSample = R"(        if (abs(aberration) > 0.000001)
        {
            sampleColor = ChromaticDisplacement(at, displacement, aberration);
        }
        else
        {
            sampleColor = DisplacementBase(at);
        }
)";

// Emits the displacement with optional response curve, channel split, blur and tint, in that
// order, since the blur starts from the displaced sample and the tint acts on the blurred result.
std::string AdvancedDisplacement(const ShaderFilterDefinition& definition, bool invert)
{
    std::string text = Defines(
        definition, {"displacement_x", "displacement_y", "displacement_curve", "blue_affects_strength",
                     "alpha_affects_strength", "chromatic_aberration", "blur_size", "blur_quality", "blur_directions",
                     "blur_angle", "blue_affects_blur", "colorize_color_x", "colorize_color_y", "colorize_color_z",
                     "colorize_color_w", "blue_affects_colorize", "apply_alpha"});
    const char* map = invert ? "SampleInput(uv)" : "SampleAuxiliary(0,uv)";
    const char* base = invert ? "SampleAuxiliary(0,coordinate)" : "SampleInput(coordinate)";
    // Hides the choice of image texture behind one function, so the code after it is the same for
    // both variants.
    text += std::string("float4 DisplacementBase(float2 coordinate)\n{\n    return ") + base + ";\n}\n";
    // Red and blue are read on opposite sides of the green position along the displacement; a
    // 10-pixel shift with aberration 0.1 moves them 1 pixel each way. Alpha follows green.
    text += R"(float4 ChromaticDisplacement(float2 coordinate, float2 displacement, float aberration)
{
    float4 red = DisplacementBase(coordinate - aberration * displacement);
    float4 green = DisplacementBase(coordinate);
    float4 blue = DisplacementBase(coordinate + aberration * displacement);
    return float4(red.r, green.g, blue.b, green.a);
}
)" ORVEX_APPLY;
    text += std::string("    float4 map = ") + map + ";\n";
    // Multiplying by the absolute direction raises the power but keeps the sign: 0.5 becomes 0.25
    // for curve 2 and 0.125 for curve 3. Blue is signed too, so a value below 0.5 reverses the
    // shift.
    text += R"(    float3 direction = map.rgb * 2.0 - 1.0;
    float2 displacement = direction.rg * float2(p_displacement_x, p_displacement_y) * inputSize.zw;
    int curve = int(clamp(round(p_displacement_curve), 1.0, 3.0));
    if (curve >= 2)
    {
        displacement *= abs(direction.rg);
    }
    if (curve >= 3)
    {
        displacement *= abs(direction.rg);
    }
    if (p_blue_affects_strength > 0.5)
    {
        displacement *= direction.b;
    }
    if (p_alpha_affects_strength > 0.5)
    {
        displacement *= map.a;
    }
    float aberration = p_chromatic_aberration;
    float2 displacedUv = uv + displacement;
    float4 result;
    {
        float2 at = displacedUv;
        float4 sampleColor;
)";
    // The shared snippet expects at, displacement, aberration and sampleColor to be in scope,
    // which is why a block declares at and sampleColor first.
    text += kDisplacedSample;
    // The centre sample seeds the sums, hence count starts at 1. Colours are weighted by alpha so
    // that transparent samples add little. Four directions at quality 3 give 12 samples on 3
    // rings; larger products stop at 16.
    text += R"(        result = sampleColor;
    }
    if (p_blur_size > 0.0 && map.a > 0.0)
    {
        int quality = int(clamp(round(p_blur_quality), 1.0, 16.0));
        int directions = int(clamp(round(p_blur_directions), 1.0, 24.0));
        float startAngle = p_blur_angle * 0.0174532925;
        float4 sum = result * result.a;
        float alphaSum = result.a;
        float totalAlpha = result.a;
        float count = 1.0;
        int sampleCount = min(directions * quality, 16);
        int ringCount = (sampleCount + directions - 1) / directions;
)";
    // The bound must equal the sampleCount cap above, or samples would be counted on but never
    // emitted. Blocks beyond sampleCount are skipped when the shader runs.
    for (int j = 0; j < 16; ++j)
    {
        const std::string n = std::to_string(j);
        text += "        if (" + n + " < sampleCount)\n        {\n";
        text += "            int directionIndex = " + n + " % directions;\n";
        // Integer division picks the ring: with 4 directions and 3 rings, sample 5 uses direction
        // 1 on ring 2, at two thirds of the radius.
        text += "            float ring = float(" + n + " / directions + 1) / float(max(ringCount, 1));\n";
        text +=
            R"(            float angle = startAngle + 3.14159265 * (float(directionIndex) + 0.5) / float(directions);
            float radius = p_blur_size * ring;
            if (p_blue_affects_blur > 0.5)
            {
                radius *= direction.b;
            }
            float2 at = displacedUv + float2(cos(angle), sin(angle)) * radius * inputSize.zw;
            float4 sampleColor;
)";
        // The shared sampling text is indented for one block level; these blocks are one deeper.
        std::string sample = kDisplacedSample;
        // Stepping 5 characters passes the newline and the inserted spaces, so the same line is
        // not matched again. The first line has no newline before it and is indented separately
        // below.
        for (std::size_t at = 0; (at = sample.find("\n        ", at)) != std::string::npos; at += 5)
        {
            sample.insert(at + 1, "    ");
        }
        text += "    " + sample;
        text += R"(            sum += sampleColor * sampleColor.a;
            totalAlpha += sampleColor.a;
            alphaSum += sampleColor.a;
            count += 1.0;
        }
)";
    }
    // The alpha weights are divided out, with a guard for fully transparent sums, while alpha
    // becomes the plain average. The tint is scaled by result.a to match premultiplied colour, and
    // saturate turns a negative blue factor into no tint.
    text += R"(        result = totalAlpha > 0.000001 ? sum / totalAlpha : float4(0.0, 0.0, 0.0, 0.0);
        result.a = alphaSum / count;
    }
    float4 tint = float4(p_colorize_color_x, p_colorize_color_y, p_colorize_color_z, p_colorize_color_w);
    float tintAmount = tint.a;
    if (p_blue_affects_colorize > 0.5)
    {
        tintAmount *= direction.b;
    }
    result.rgb = lerp(result.rgb, tint.rgb * result.a, saturate(tintAmount));
    float4 undisplaced = DisplacementBase(uv);
    float4 displaced = float4(result.rgb, result.a * map.a);
    return p_apply_alpha > 0.5 ? lerp(undisplaced, displaced, map.a) : displaced;
}
)";
    return text;
}

// Splits the image along a diagonal: in front of the fold it is untouched, more than 0.18 past it
// transparent, and between them the curl is drawn. Subtracting half of fold from both axes reads
// the colour on the fold line itself. Light falls from 1.0 at the fold to 0.35 at 0.09.
std::string PagePeel(const ShaderFilterDefinition& definition)
{
    return Defines(definition, {"Position", "Speed"}) + ORVEX_APPLY
           R"(    float position = frac(p_Position * 0.01 + timing.x * p_Speed * 0.01);
    float fold = (uv.x + uv.y) - position * 2.0;
    float4 source = SampleInput(uv);
    if (fold < 0.0)
    {
        return source;
    }
    if (fold > 0.18)
    {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    float4 back = SampleInput(uv - float2(fold * 0.5, fold * 0.5));
    float lighting = 0.35 + 0.65 * cos(fold / 0.18 * 3.14159265);
    return Premultiply(Unpremultiply(back) * lighting, back.a);
}
)";
}

// Blurs along one line, adding samples in pairs on both sides of the centre. Unset sizes, texels
// and deltas fall back to the input's own. Without a kernel texture the weights are Gaussian with
// a deviation of half the radius: at radius 4, sample 2 weighs exp(-0.5), about 0.61. Dividing by
// the summed weights preserves brightness, and radius 0 returns the input.
std::string KernelBlur(const ShaderFilterDefinition& definition)
{
    return Defines(definition,
                   {"imageSize_x", "imageSize_y", "imageTexel_x", "imageTexel_y", "u_texelDelta_x", "u_texelDelta_y",
                    "kernelTexel_x", "kernelTexel_y", "pixel_size", "u_radius", "u_diameter"}) +
           ORVEX_APPLY R"(    float2 declaredSize = float2(p_imageSize_x, p_imageSize_y);
    float2 effectiveSize = declaredSize.x > 0.0 && declaredSize.y > 0.0 ? declaredSize : inputSize.xy;
    float2 declaredTexel = float2(p_imageTexel_x, p_imageTexel_y);
    float2 texel = declaredTexel.x != 0.0 && declaredTexel.y != 0.0 ? abs(declaredTexel) : 1.0 / effectiveSize;
    float2 delta = float2(p_u_texelDelta_x, p_u_texelDelta_y);
    if (delta.x == 0.0 && delta.y == 0.0)
    {
        delta = texel;
    }
    delta *= max(abs(p_pixel_size), 0.0001);
    int radius = int(clamp(round(max(p_u_radius, p_u_diameter * 0.5)), 0.0, 32.0));
    float kernelStep = max(max(abs(p_kernelTexel_x), abs(p_kernelTexel_y)), 1.0 / 64.0);
    float4 sum = SampleInput(uv);
    float total = 1.0;
    [loop]
    for (int index = 1; index <= 32; ++index)
    {
        if (index > radius)
        {
            break;
        }
        float at = float(index);
        float sampledWeight = SampleAuxiliary(0, float2(at * kernelStep, 0.5)).r;
        float gaussianWeight = exp(-0.5 * at * at / max(float(radius * radius) * 0.25, 0.5));
        float weight = auxiliarySizes[0].x > 0.0 ? sampledWeight : gaussianWeight;
        sum += (SampleInput(uv + delta * at) + SampleInput(uv - delta * at)) * weight;
        total += 2.0 * weight;
    }
    return sum / max(total, 0.000001);
}
)";
}

// Blends auxiliary textures 0 to 2 by max_distance, fully at 10, or uses the input when textures 1
// and 2 are both absent. Pixels whose grey lies within the threshold of the text colour's grey
// become ink; an exact match gives 1 - sin(0) = 1, which is white.
std::string InkOutline(const ShaderFilterDefinition& definition)
{
    return Defines(definition,
                   {"max_distance", "exp", "text_color_x", "text_color_y", "text_color_z", "text_color_w"}) +
           R"(float GrayValue(float4 c)
{
    return dot(Unpremultiply(c), float3(0.3, 0.59, 0.11));
}
)" ORVEX_APPLY R"(    float4 initial = SampleAuxiliary(0, uv);
    float4 before = SampleAuxiliary(1, uv);
    float4 after = SampleAuxiliary(2, uv);
    float distanceLimit = max(0.0, p_max_distance);
    float exponent = max(0.0001, p_exp);
    float transition = saturate(distanceLimit / 10.0);
    float4 colour = lerp(before, after, transition);
    if (auxiliarySizes[1].x <= 0.0 && auxiliarySizes[2].x <= 0.0)
    {
        colour = SampleInput(uv);
    }
    else if (auxiliarySizes[0].x > 0.0)
    {
        colour = lerp(initial, colour, transition);
    }
    float4 target = float4(p_text_color_x, p_text_color_y, p_text_color_z, p_text_color_w);
    float difference = abs(GrayValue(colour) - GrayValue(target));
    float threshold = saturate(distanceLimit * max(inputSize.z, inputSize.w));
    if (difference <= threshold)
    {
        float ink = pow(saturate(1.0 - sin(difference * 0.785398163)), exponent);
        return Premultiply(float3(ink, ink, ink), colour.a * target.a);
    }
    return colour;
}
)";
}

#undef ORVEX_APPLY

} // namespace

// Compares full ids, so each displacement id and its _invert twin share a builder and differ only
// in the flag. Other ids give nullopt.
std::optional<std::string> DisplacementWarpBody(const ShaderFilterDefinition& definition)
{
    const std::u16string_view id = definition.id;
    if (id == u"orvex_shader_displacement_map" || id == u"orvex_shader_displacement_map_invert")
    {
        return PlainDisplacement(definition, id == u"orvex_shader_displacement_map_invert");
    }
    if (id == u"orvex_shader_displacement_map_advanced" || id == u"orvex_shader_displacement_map_advanced_invert")
    {
        return AdvancedDisplacement(definition, id == u"orvex_shader_displacement_map_advanced_invert");
    }
    if (id == u"orvex_shader_page_peel")
    {
        return PagePeel(definition);
    }
    if (id == u"orvex_shader_gaussian_blur")
    {
        return KernelBlur(definition);
    }
    if (id == u"orvex_shader_gaussian_example")
    {
        return InkOutline(definition);
    }
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
