/*
 * Finds the shader text for effects that mostly move, repeat or mask the picture. GeometryBody
 * looks at the definition's id and joins three pieces: macros for the parameters, the shared
 * aspect and rotation helpers, and a text that defines ApplyEffect. Most effects come from the
 * kBodies table, while the two fisheye ids share one text whose exponents are bound separately.
 * The texts rely on names such as SampleInput, Hash22, inputSize and timing being declared ahead
 * of them in the finished program, and they treat inputSize.xy as the size in pixels and
 * inputSize.zw as its reciprocal.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <string_view>

namespace Orvex::ShaderFilters
{
namespace
{

// Ties an effect id to its parameters and its text. The initializer_list does not own its
// elements; the arrays behind it live as long as kBodies only because the entries are
// brace-initialised in place at namespace scope. An entry built inside a function and returned
// would be left with a dangling list, so keep new entries in the table or change the member to an
// owning container.
struct BodyEntry
{
    // Compared as a whole with the definition's id, so case and spelling must match. Ids should
    // stay unique, because the search stops at the first match and a later duplicate would never
    // be reached.
    std::u16string_view id;
    std::initializer_list<const char*> parameters;
    const char* text;
};

// Every body here may use the input's aspect and the rotation of an offset.
constexpr const char* kGeometryHelpers = R"(
float OrvexAspect()
{
    return inputSize.x / inputSize.y;
}
float2 OrvexRotate(float2 d, float theta)
{
    return float2(cos(theta) * d.x - sin(theta) * d.y, sin(theta) * d.x + cos(theta) * d.y);
}
)";

// Opens the function and its brace; the compiler joins this literal with the raw string that
// follows, so each table text has to supply the closing brace itself. The \n escapes work because
// this is an ordinary literal and not a raw one. It is undefined after the table, which is why the
// fisheye text spells out its own signature.
#define ORVEX_APPLY "float4 ApplyEffect(float2 uv)\n{\n"

// Texts read their listed ids with p_ in front, so an id used but not listed would be undeclared.
// Those that measure distance first multiply d.x by the aspect, which keeps circles round, and
// divide it out before moving the sample by d. Offsets act on the sampling position, so effects
// look inverted: zoom power 2 about 50% makes uv.x 0.75 read 0.625, which enlarges the picture.
// Repeat with 4 copies scales uv by sqrt(4) = 2, giving 2x2 tiles. A pixelation target of 320 on a
// 1920 wide input gives 6 pixel blocks, and pixel 100 reads position 99.
const BodyEntry kBodies[] = {
    {u"orvex_shader_flip", {"horizontal", "vertical"}, ORVEX_APPLY R"(    if (p_horizontal > 0.5)
    {
        uv.x = 1.0 - uv.x;
    }
    if (p_vertical > 0.5)
    {
        uv.y = 1.0 - uv.y;
    }
    return SampleInput(uv);
}
)"},
    {u"orvex_shader_zoom",
     {"center_x_percent", "center_y_percent", "power"},
     ORVEX_APPLY R"(    float2 centre = float2(p_center_x_percent, p_center_y_percent) * 0.01;
    return SampleInput(centre + (uv - centre) / max(p_power, 0.0001));
}
)"},
    {u"orvex_shader_rgb_split",
     {"redx", "redy", "greenx", "greeny", "bluex", "bluey"},
     ORVEX_APPLY R"(    float4 base = SampleInput(uv);
    float4 r = SampleInput(uv + float2(p_redx, p_redy) * inputSize.zw);
    float4 g = SampleInput(uv + float2(p_greenx, p_greeny) * inputSize.zw);
    float4 b = SampleInput(uv + float2(p_bluex, p_bluey) * inputSize.zw);
    return float4(r.r, g.g, b.b, base.a);
}
)"},
    {u"orvex_shader_ripple",
     {"center_pos_x", "center_pos_y", "distance_factor", "time_factor", "power_factor"},
     ORVEX_APPLY R"(    float aspect = OrvexAspect();
    float2 d = uv - (0.5 + float2(p_center_pos_x, p_center_pos_y));
    d.x *= aspect;
    float r = length(d);
    float wave = sin(r * p_distance_factor - timing.x * p_time_factor) * p_power_factor * 0.001;
    float2 direction = r > 0.000001 ? d / r : float2(0.0, 0.0);
    direction.x /= aspect;
    return SampleInput(uv + direction * wave);
}
)"},
    {u"orvex_shader_swirl",
     {"center_x", "center_y", "radius", "angle", "animate", "inverse"},
     ORVEX_APPLY R"(    float aspect = OrvexAspect();
    float2 centre = float2(p_center_x, p_center_y);
    float2 d = uv - centre;
    d.x *= aspect;
    float r = length(d);
    float radius = max(p_radius, 0.000001);
    if (r < radius)
    {
        float theta = radians(p_angle) * (1.0 - r / radius);
        if (p_animate > 0.5)
        {
            theta *= sin(timing.x);
        }
        if (p_inverse > 0.5)
        {
            theta = -theta;
        }
        d = OrvexRotate(d, theta);
    }
    d.x /= aspect;
    return SampleInput(centre + d);
}
)"},
    {u"orvex_shader_twist",
     {"center_x_percent", "center_y_percent", "rotation", "power"},
     ORVEX_APPLY R"(    float aspect = OrvexAspect();
    float2 centre = float2(p_center_x_percent, p_center_y_percent) * 0.01;
    float2 d = uv - centre;
    d.x *= aspect;
    float r = length(d);
    d = OrvexRotate(d, p_rotation * pow(saturate(1.0 - r), p_power));
    d.x /= aspect;
    return SampleInput(centre + d);
}
)"},
    {u"orvex_shader_bulgepinch",
     {"center_x", "center_y", "radius", "magnitude", "animate"},
     ORVEX_APPLY R"(    float aspect = OrvexAspect();
    float2 centre = float2(p_center_x, p_center_y);
    float2 d = uv - centre;
    d.x *= aspect;
    float r = length(d);
    float m = p_magnitude;
    if (p_animate > 0.5)
    {
        m *= sin(timing.x * 0.34906585);
    }
    if (r < p_radius && p_radius > 0.000001)
    {
        float ratio = max(r / p_radius, 0.000001);
        d *= pow(ratio, 1.0 - m) / ratio;
    }
    d.x /= aspect;
    return SampleInput(centre + d);
}
)"},
    {u"orvex_shader_heat_wave_simple",
     {"Distortion", "Rate", "Strength", "Opacity"},
     ORVEX_APPLY
     R"(    float wave = sin((uv.y * p_Distortion + timing.x * p_Rate) * 6.28318530718) * p_Strength * inputSize.z;
    return SampleInput(uv + float2(wave, 0.0)) * saturate(p_Opacity * 0.01);
}
)"},
    {u"orvex_shader_seasick",
     {"frequency", "speed", "amplitude", "opacity"},
     ORVEX_APPLY
     R"(    float2 offset = float2(sin(uv.y * p_frequency + timing.x * p_speed), cos(uv.x * p_frequency + timing.x * p_speed)) *
                    p_amplitude;
    return lerp(SampleInput(uv), SampleInput(uv + offset), p_opacity);
}
)"},
    {u"orvex_shader_shake",
     {"speed", "randomize_movement", "min_growth_pixels", "max_growth_pixels", "random_scale", "worble"},
     ORVEX_APPLY R"(    float phase = timing.x * p_speed;
    float2 jitter = Hash22(float2(floor(phase * 30.0), timing.z)) - 0.5;
    if (p_randomize_movement < 0.5)
    {
        jitter = float2(sin(phase * 13.0), cos(phase * 17.0)) * 0.5;
    }
    float growth = lerp(p_min_growth_pixels, p_max_growth_pixels, 0.5 + 0.5 * sin(phase));
    float scale = 1.0 + growth / max(inputSize.x, inputSize.y);
    float2 offset = jitter * p_random_scale * inputSize.zw;
    if (p_worble > 0.5)
    {
        offset += float2(sin(uv.y * 40.0 + phase), cos(uv.x * 40.0 + phase)) * inputSize.zw * 2.0;
    }
    return SampleInput((uv - 0.5) / scale + 0.5 + offset);
}
)"},
    {u"orvex_shader_pulse",
     {"min_growth_pixels", "max_growth_pixels", "speed"},
     ORVEX_APPLY
     R"(    float growth = lerp(p_min_growth_pixels, p_max_growth_pixels, 0.5 + 0.5 * sin(timing.x * p_speed));
    float2 scale = 1.0 + growth / inputSize.xy;
    return SampleInput((uv - 0.5) / scale + 0.5);
}
)"},
    {u"orvex_shader_rotating_source",
     {"x_center", "y_center", "keep_aspectratio", "rotation", "spin_speed", "zoomin"},
     ORVEX_APPLY R"(    float aspect = OrvexAspect();
    float2 centre = float2(p_x_center, p_y_center);
    float2 p = uv - centre;
    bool keep = p_keep_aspectratio > 0.5;
    if (keep)
    {
        p.x *= aspect;
    }
    p = OrvexRotate(p, radians(p_rotation) + timing.x * p_spin_speed) / max(p_zoomin, 0.000001);
    if (keep)
    {
        p.x /= aspect;
    }
    return SampleInput(centre + p);
}
)"},
    {u"orvex_shader_polar",
     {"center_x", "center_y", "repeat", "rotate", "scale", "point_y", "flip"},
     ORVEX_APPLY R"(    float2 p = uv - float2(p_center_x, p_center_y);
    p.x *= OrvexAspect();
    float angle = atan2(p.x, p.y) / 6.28318530718 + 0.5;
    float reps = p_repeat;
    if (reps < 1.0)
    {
        angle = frac(angle + p_rotate);
        if (angle > reps)
        {
            return float4(0.0, 0.0, 0.0, 0.0);
        }
        angle = frac(angle / max(reps, 0.000001));
    }
    else
    {
        angle = frac(angle * reps + p_rotate);
    }
    float radial = length(p) / max(p_scale, 0.000001) - p_point_y;
    float2 mapped = float2(angle, radial);
    if (p_flip > 0.5)
    {
        mapped = 1.0 - mapped;
    }
    return SampleInput(mapped);
}
)"},
    {u"orvex_shader_curve",
     {"strength", "scale", "curve_color_x", "curve_color_y", "curve_color_z", "curve_color_w"},
     ORVEX_APPLY R"(    float aspect = OrvexAspect();
    float2 p = uv - float2(0.5, 1.0);
    p.x *= aspect;
    p /= max(p_scale, 0.000001);
    if (p_strength > 0.0)
    {
        float h = tan((1.0 - p_strength) * 1.57079632679);
        float R = length(float2(0.5 * aspect, h));
        float D = distance(p, float2(0.0, h));
        if (D < R)
        {
            return float4(float3(p_curve_color_x, p_curve_color_y, p_curve_color_z) * p_curve_color_w, p_curve_color_w);
        }
        float theta = atan2(0.0 - p.x, h - p.y);
        p = float2(p.x + sin(theta) * (D - R), -(D - R));
    }
    p.x /= aspect;
    p += float2(0.5, 1.0);
    return SampleInput(p);
}
)"},
    {u"orvex_shader_aspect_ratio",
     {"borderColor_x", "borderColor_y", "borderColor_z", "borderColor_w"},
     ORVEX_APPLY R"(    float source = OrvexAspect();
    float target = 1.7777777778;
    float2 mapped = uv;
    if (source < target)
    {
        mapped.y = (uv.y - 0.5) / (source / target) + 0.5;
    }
    else
    {
        mapped.x = (uv.x - 0.5) / (target / source) + 0.5;
    }
    if (mapped.x < 0.0 || mapped.x > 1.0 || mapped.y < 0.0 || mapped.y > 1.0)
    {
        return float4(float3(p_borderColor_x, p_borderColor_y, p_borderColor_z) * p_borderColor_w, p_borderColor_w);
    }
    return SampleInput(mapped);
}
)"},
    {u"orvex_shader_border",
     {"borderColor_x", "borderColor_y", "borderColor_z", "borderColor_w"},
     ORVEX_APPLY R"(    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
    {
        return float4(float3(p_borderColor_x, p_borderColor_y, p_borderColor_z) * p_borderColor_w, p_borderColor_w);
    }
    return SampleInput(uv);
}
)"},
    {u"orvex_shader_circle", {}, ORVEX_APPLY R"(    float2 d = uv - 0.5;
    d.x *= OrvexAspect();
    float coverage = 1.0 - smoothstep(0.5 - inputSize.w, 0.5 + inputSize.w, length(d));
    return SampleInput(uv) * coverage;
}
)"},
    {u"orvex_shader_circle_mask_filter",
     {"Source_Offset_X", "Source_Offset_Y", "Circle_Offset_X", "Circle_Offset_Y", "Radius", "Antialiasing"},
     ORVEX_APPLY R"(    float2 sourceOffset = float2(p_Source_Offset_X, p_Source_Offset_Y) * inputSize.zw;
    float2 circleOffset = float2(p_Circle_Offset_X, p_Circle_Offset_Y) * inputSize.zw;
    float2 p = uv - 0.5 - circleOffset;
    p.x *= OrvexAspect();
    float radius = p_Radius * 0.01;
    float edge = p_Antialiasing > 0.5 ? max(inputSize.z, inputSize.w) * 2.0 : 0.000001;
    float coverage = 1.0 - smoothstep(radius - edge, radius + edge, length(p));
    return SampleInput(uv - sourceOffset) * coverage;
}
)"},
    {u"orvex_shader_repeat",
     {"copies", "color_range_min_x", "color_range_min_y", "color_range_min_z", "color_range_max_x", "color_range_max_y",
      "color_range_max_z", "alpha"},
     ORVEX_APPLY R"(    float4 c = SampleInputRepeat(uv * sqrt(max(1.0, p_copies)));
    float3 rgb = Unpremultiply(c);
    float3 lo = float3(p_color_range_min_x, p_color_range_min_y, p_color_range_min_z);
    float3 hi = float3(p_color_range_max_x, p_color_range_max_y, p_color_range_max_z);
    float3 value = saturate((rgb - lo) / max(hi - lo, float3(0.000001, 0.000001, 0.000001)));
    return Premultiply(value, c.a) * p_alpha;
}
)"},
    {u"orvex_shader_repeat_grid_center_crop",
     {"columns", "rows", "alpha"},
     ORVEX_APPLY R"(    float columns = max(1.0, round(p_columns));
    float rows = max(1.0, round(p_rows));
    float2 cell = frac(uv * float2(columns, rows));
    float2 mapped = float2(cell.x / columns + 0.5 - 0.5 / columns, cell.y / rows);
    return SampleInput(mapped) * p_alpha;
}
)"},
    {u"orvex_shader_pixelation_target",
     {"Target_Width", "Target_Height"},
     ORVEX_APPLY R"(    float2 target = max(float2(p_Target_Width, p_Target_Height), 2.0);
    float2 block = max(floor(inputSize.xy / target), 1.0);
    return SampleInput((floor(uv * inputSize.xy / block) + 0.5) * block * inputSize.zw);
}
)"},
    {u"orvex_shader_pixelation_doodle",
     {"pixelation", "doodle", "Snap_Percent", "Doodle_Scale_Percent"},
     ORVEX_APPLY R"(    float size = max(1.0, abs(p_pixelation));
    if (p_doodle > 0.5)
    {
        float snap = max(p_Snap_Percent * 0.01, 0.0001);
        float snapped = floor(timing.x / snap) * snap;
        uv += (Hash22(floor(uv * 8.0) + snapped) - 0.5) * p_Doodle_Scale_Percent * 0.01;
    }
    float2 low = floor(uv * inputSize.xy / size) * size * inputSize.zw;
    float2 high = low + (size - 1.0) * inputSize.zw;
    return (SampleInput(low) + SampleInput(high)) * 0.5;
}
)"},
    {u"orvex_shader_voronoi_pixelation", {"pixH", "alternative"}, ORVEX_APPLY R"(    float aspect = OrvexAspect();
    float size = max(4.0, p_pixH);
    float2 grid = float2(size, size * inputSize.y / inputSize.x);
    float2 cell = floor(uv * grid);
    float best = 1000.0;
    float2 bestPoint = uv;
    [unroll]
    for (int dy = -1; dy <= 1; ++dy)
    {
        [unroll]
        for (int dx = -1; dx <= 1; ++dx)
        {
            float2 n = cell + float2(dx, dy);
            float2 seed = (n + Hash22(n)) / grid;
            float dist = distance(uv * float2(aspect, 1.0), seed * float2(aspect, 1.0));
            if (dist < best)
            {
                best = dist;
                bestPoint = seed;
            }
        }
    }
    float4 c = SampleInput(bestPoint);
    if (p_alternative > 0.5)
    {
        c.rgb *= smoothstep(0.0, 2.0 / max(inputSize.x, inputSize.y), best);
    }
    return c;
}
)"},
};

#undef ORVEX_APPLY

// Scales the offset from the centre by r to the power minus one, per axis. With both powers equal,
// a point at distance r samples at r^power: power 2 at r = 0.5 gives a factor of 0.5 and reads
// 0.25 from the centre, while power 1 changes nothing. Distances are in picture heights because x
// is multiplied by the aspect, so r = 1 is the distance that stays put. The centre itself is
// skipped, since a power below 1 would raise zero to a negative exponent. ORVEX_POWER_X and
// ORVEX_POWER_Y have to be defined before this text.
constexpr const char* kFisheye = R"(float4 ApplyEffect(float2 uv)
{
    float aspect = OrvexAspect();
    float2 centre = float2(p_center_x_percent, p_center_y_percent) * 0.01;
    float2 d = uv - centre;
    d.x *= aspect;
    float r = length(d);
    if (r > 0.000001)
    {
        d.x *= pow(r, ORVEX_POWER_X - 1.0);
        d.y *= pow(r, ORVEX_POWER_Y - 1.0);
    }
    d.x /= aspect;
    return SampleInput(centre + d);
}
)";

} // namespace

// Returns the complete body for an effect of this family, or nothing for another id, so that a
// caller can tell "not one of these" from a body. The text is built anew on each call and the
// definition is only read.
std::optional<std::string> GeometryBody(const ShaderFilterDefinition& d)
{
    // Handled ahead of the table because one text serves both ids and its exponents come from
    // differently named parameters, which a plain table entry cannot express.
    if (d.id == u"orvex_shader_fisheye" || d.id == u"orvex_shader_fisheye_xy")
    {
        // The plain fisheye feeds its one "power" to both axes, so the bend is the same in each
        // direction; the other variant reads "power_x" and "power_y" and can bend them
        // differently.
        const bool single = d.id == u"orvex_shader_fisheye";
        // Only the centre goes through ParameterDefines, since its two ids are the same for both
        // effects and the text reads them under their p_ names.
        std::string text = ParameterDefines(d, {"center_x_percent", "center_y_percent"});
        // Binds a fixed macro name to whichever parameter applies, so the shader text does not
        // need to know which of the two effects it is serving.
        text += "#define ORVEX_POWER_X " + P(d, single ? u"power" : u"power_x", 'x') + "\n";
        text += "#define ORVEX_POWER_Y " + P(d, single ? u"power" : u"power_y", 'x') + "\n";
        // The helpers come before the text because it calls OrvexAspect, and a shader function has
        // to be declared ahead of its use. The macros come first for the same reason.
        return text + kGeometryHelpers + kFisheye;
    }
    // A linear search is enough for a table this short, and the order of the entries has no effect
    // as long as the ids differ.
    for (const BodyEntry& entry : kBodies)
    {
        if (d.id == entry.id)
        {
            // An entry with an empty list, such as the circle, asks for no parameters and still
            // gets the helpers, which it needs for the aspect. Adding an effect of this kind
            // therefore takes one table entry and no change here, provided the list names each p_
            // value the text reads.
            return ParameterDefines(d, entry.parameters) + kGeometryHelpers + entry.text;
        }
    }
    // No match is an ordinary result and not an error: the definition may belong to another family
    // of bodies.
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
