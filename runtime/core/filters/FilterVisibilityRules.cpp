/*
 * Hard-codes, per filter kind and per provider, which parameters depend on which other parameters,
 * and writes those dependencies into a catalog row. The entry point at the bottom picks a rule set
 * by the row's kind, then adds the provider-wide set when the provider matches. All rule sets end
 * in Append, which looks a parameter up by identifier and pushes one condition onto it. The
 * helpers keep no state besides the row passed in, so the order of the calls is the order in which
 * conditions end up on a parameter. Parameters are matched either by exact identifier or by
 * identifier prefix, so renaming one in the catalog silently detaches its rules.
 */
#include "runtime/core/filters/FilterVisibilityRules.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

namespace
{

using Values = std::initializer_list<std::wstring_view>;
using Names = std::initializer_list<std::wstring_view>;

// Compared with the row's whole providerId, independently of its kind.
constexpr std::wstring_view kShaderEffectsProvider = L"orvex.shader-effects";

// Case-sensitive. A text shorter than the prefix never matches, and a text equal to the prefix
// does.
bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Linear search that returns the first match, or null. The pointer refers into record.parameters,
// so it is valid only while that list isn't resized; the rules here grow only a parameter's
// conditions.
FilterParameterDefinitionRecord* FindParameter(FilterCatalogRecord& record, std::wstring_view id)
{
    for (FilterParameterDefinitionRecord& parameter : record.parameters)
    {
        if (parameter.id == id)
        {
            return &parameter;
        }
    }
    return nullptr;
}

bool HasParameter(FilterCatalogRecord& record, std::wstring_view id)
{
    return FindParameter(record, id) != nullptr;
}

// Appends {controller in values} to the first parameter named `id`, if any. The
// controller is not looked for.
void Append(FilterCatalogRecord& record, std::wstring_view id, std::wstring_view controller, Values values)
{
    FilterParameterDefinitionRecord* parameter = FindParameter(record, id);
    if (parameter == nullptr)
    {
        return;
    }
    // The condition gets its own copy of the controller's name. This matters because the
    // controller can be a view into a visitor's local identifier, as in the min_/max_ rule, which
    // is gone once the visit ends.
    FilterParameterConditionRecord condition;
    condition.parameterId.assign(controller);
    condition.values.reserve(values.size());
    for (std::wstring_view value : values)
    {
        condition.values.emplace_back(value);
    }
    parameter->conditions.push_back(std::move(condition));
}

// Gives each listed parameter its own condition with the same controller and values. Identifiers
// the row lacks are skipped one by one, so the rest of the list still takes effect.
void AppendEach(FilterCatalogRecord& record, Names ids, std::wstring_view controller, Values values)
{
    for (std::wstring_view id : ids)
    {
        Append(record, id, controller, values);
    }
}

// Runs `visit` once per parameter in catalog order with a copy of its identifier, so
// that appending (which finds the first parameter of that identifier) cannot be
// disturbed by the visit.
template <class Visit> void ForEachParameterId(FilterCatalogRecord& record, Visit visit)
{
    // Visits append to a parameter's conditions and never to the parameter list, so the loop ends
    // after the rows that were there at the start.
    for (std::size_t index = 0; index < record.parameters.size(); ++index)
    {
        const std::wstring id = record.parameters[index].id;
        visit(id);
    }
}

// Ties the frame's geometry parameters to the value of "shape". For shape 7, for example, the
// centre, size, rotation and side count list that value, while width, height, points and the
// corner settings do not.
void ApplyFrameStyleRules(FilterCatalogRecord& record)
{
    AppendEach(record, {L"shape_center_x", L"shape_center_y"}, L"shape",
               {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"});
    AppendEach(record, {L"shape_width", L"shape_height"}, L"shape", {L"1", L"4"});
    Append(record, L"shape_size", L"shape", {L"2", L"3", L"5", L"6", L"7", L"8"});
    // Shape 3 is left out here although it has a centre and a size, so rotation is not offered for
    // it.
    Append(record, L"shape_rotation", L"shape", {L"1", L"2", L"4", L"5", L"6", L"7", L"8"});
    Append(record, L"shape_sides", L"shape", {L"7"});
    AppendEach(record, {L"shape_points", L"shape_inner_radius"}, L"shape", {L"8"});
    AppendEach(record, {L"corners_enabled", L"corner_radius"}, L"shape", {L"0", L"1", L"2"});
}

// Ties every parameter of the advanced mask to the mask type it belongs to, the shape
// parameters to their shape, and the adjustment ranges to their switches.
void ApplyAdvancedMaskRules(FilterCatalogRecord& record)
{
    // Which mask type offers a parameter, by its identifier; the first match decides.
    ForEachParameterId(record,
                       [&](const std::wstring& id)
                       {
                           // Order matters in this chain. "source_zoom" is named here so that it
                           // gets mask type 1 before the "source_" prefix further down could give
                           // it types 2, 3 and 8. "mask_super_" identifiers do not match "super_",
                           // because the prefix is compared from the first character, and they
                           // reach the type 6 branch instead. An identifier matching no branch,
                           // such as "mask_type" itself, gets no condition from this pass.
                           if (StartsWith(id, L"shape_") || StartsWith(id, L"rectangle_") || id == L"circle_radius" ||
                               StartsWith(id, L"star_") || id == L"heart_size" || StartsWith(id, L"super_") ||
                               id == L"source_zoom")
                           {
                               Append(record, id, L"mask_type", {L"1"});
                           }
                           else if (StartsWith(id, L"mask_gradient_") || StartsWith(id, L"gradient_"))
                           {
                               Append(record, id, L"mask_type", {L"4"});
                           }
                           else if (id == L"mask_feather_size")
                           {
                               Append(record, id, L"mask_type", {L"7"});
                           }
                           else if (id == L"key_type" || id == L"show_matte" || StartsWith(id, L"advanced_") ||
                                    StartsWith(id, L"mask_advanced_") || StartsWith(id, L"mask_super_"))
                           {
                               Append(record, id, L"mask_type", {L"6"});
                           }
                           else if (StartsWith(id, L"mask_source_") || StartsWith(id, L"source_"))
                           {
                               Append(record, id, L"mask_type", {L"2", L"3", L"8"});
                           }
                       });

    // These shape conditions come on top of the mask type condition from the pass above.
    // "rectangle_width" thus ends up with mask_type 1 followed by shape_type 1.
    AppendEach(record, {L"rectangle_width", L"rectangle_height", L"rectangle_corner_radius"}, L"shape_type", {L"1"});
    // The radius serves two shapes, 2 and 4; shape 4 also has the side count and corner radius
    // below.
    Append(record, L"circle_radius", L"shape_type", {L"2", L"4"});
    AppendEach(record, {L"shape_ellipse_a", L"shape_ellipse_b"}, L"shape_type", {L"3"});
    AppendEach(record, {L"shape_num_sides", L"shape_corner_radius"}, L"shape_type", {L"4"});
    AppendEach(
        record,
        {L"shape_star_num_points", L"shape_star_outer_radius", L"shape_star_inner_radius", L"star_corner_radius"},
        L"shape_type", {L"5"});
    Append(record, L"heart_size", L"shape_type", {L"6"});

    ForEachParameterId(record,
                       [&](const std::wstring& id)
                       {
                           if (StartsWith(id, L"super_"))
                           {
                               // Every "super_" parameter belongs to shape 7, including
                               // "super_mode", which selects among the three groups below.
                               Append(record, id, L"shape_type", {L"7"});
                               if (StartsWith(id, L"super_squircle_"))
                               {
                                   Append(record, id, L"super_mode", {L"1"});
                               }
                               else if (StartsWith(id, L"super_ellipse_"))
                               {
                                   Append(record, id, L"super_mode", {L"2"});
                               }
                               else if (id != L"super_mode")
                               {
                                   // Remaining "super_" parameters fall into mode 3. "super_mode"
                                   // is excluded so that it never depends on its own value.
                                   Append(record, id, L"super_mode", {L"3"});
                               }
                           }
                           if (StartsWith(id, L"min_") || StartsWith(id, L"max_"))
                           {
                               Append(record, id, L"mask_effect", {L"2"});
                               // "min_brightness_value" is switched by "brightness": the switch's name is
                               // cut out by position, without comparing the suffix.
                               const std::wstring_view name(id);
                               // Drops the 4-character prefix and the last 6 characters.
                               // "min_brightness_value" has 20 characters, so substr(4, 10) yields
                               // "brightness"; "max_hue_shift_value" has 19, so substr(4, 9)
                               // yields "hue_shift". Below 10 characters the subtraction would
                               // wrap around, so the whole rest after the prefix is used. The
                               // prefix test guarantees at least 4 characters, so substr(4) cannot
                               // throw.
                               const std::wstring_view controller =
                                   name.size() >= 10 ? name.substr(4, name.size() - 10) : name.substr(4);
                               Append(record, id, controller, {L"true"});
                           }
                       });

    // The switches themselves depend on the same mask effect as the ranges they control.
    AppendEach(record, {L"brightness", L"contrast", L"saturation", L"hue_shift"}, L"mask_effect", {L"2"});

    Append(record, L"shape_feather_amount", L"shape_feather_type", {L"2", L"3", L"4"});
    // Adds a narrower list next to the {2, 3, 8} that the "mask_source_" prefix already gave this
    // parameter; the earlier condition stays in place.
    Append(record, L"mask_source_image", L"mask_type", {L"3", L"8"});
    Append(record, L"mask_source_source", L"mask_type", {L"2"});
    AppendEach(record,
               {L"mask_source_filter_red", L"mask_source_filter_green", L"mask_source_filter_blue",
                L"mask_source_filter_alpha"},
               L"mask_source_mask_properties_list", {L"4"});
    Append(record, L"source_threshold_value", L"mask_source_compression_list", {L"2"});
    AppendEach(record, {L"source_range_min", L"source_range_max"}, L"mask_source_compression_list", {L"3"});
    Append(record, L"mask_source_scale_by", L"mask_source_scaling_type", {L"1"});
    // Percentage, width and height are split by the scale mode: 0 lists the percentage, 1 the
    // width, 2 the height, and 3 both width and height.
    Append(record, L"mask_source_mask_pct", L"mask_source_scale_by", {L"0"});
    Append(record, L"mask_source_mask_width", L"mask_source_scale_by", {L"1", L"3"});
    Append(record, L"mask_source_mask_height", L"mask_source_scale_by", {L"2", L"3"});

    ForEachParameterId(record,
                       [&](const std::wstring& id)
                       {
                           // The properties list shares the prefix but is no scaling parameter, so
                           // it is excluded. "mask_source_mask_width" passes and ends with three
                           // conditions in this order: mask_type {2, 3, 8}, mask_source_scale_by
                           // {1, 3}, mask_source_scaling_type {1}.
                           if (StartsWith(id, L"mask_source_mask_") && id != L"mask_source_mask_properties_list")
                           {
                               Append(record, id, L"mask_source_scaling_type", {L"1"});
                           }
                       });

    AppendEach(record,
               {L"mask_source_positional_alignment", L"mask_source_boundary_horiz", L"mask_source_boundary_vert"},
               L"mask_source_scaling_type", {L"1"});
    Append(record, L"advanced_key_color_single", L"advanced_color_type", {L"1"});
    AppendEach(record, {L"advanced_key_color_double_light", L"advanced_key_color_double_dark"}, L"advanced_color_type",
               {L"2"});

    ForEachParameterId(record,
                       [&](const std::wstring& id)
                       {
                           if (StartsWith(id, L"mask_super_"))
                           {
                               // Added after the mask_type 6 condition that the first pass gave
                               // the same parameters.
                               Append(record, id, L"key_type", {L"2"});
                           }
                       });
}

// The stroke, glow and shadow filters of the shader effects. The glow and shadow
// filters share one set of rules under the "glow_" names.
void ApplyOutlineRules(FilterCatalogRecord& record, bool stroke)
{
    // Picks the name prefix once; the views point at string literals, so they stay valid
    // throughout. "padding_amount" has the same name in both families, only its controller
    // differs.
    const std::wstring_view padding = stroke ? L"stroke_padding" : L"glow_padding";
    const std::wstring_view fillType = stroke ? L"stroke_fill_type" : L"glow_fill_type";
    Append(record, L"padding_amount", padding, {L"2"});
    Append(record, stroke ? L"stroke_fill_color" : L"glow_fill_color", fillType, {L"1"});
    Append(record, stroke ? L"stroke_fill_source" : L"glow_fill_source", fillType, {L"2"});
    // Source and image share fill type 2, so choosing that type lists both.
    Append(record, stroke ? L"stroke_fill_image" : L"glow_fill_image", fillType, {L"2"});
    if (stroke)
    {
        AppendEach(record,
                   {L"contour_spacing", L"contour_offset", L"contour_spacing_power", L"contour_falloff_start",
                    L"contour_falloff_end"},
                   L"stroke_position", {L"3", L"4"});
        // The positions overlap: 1 lists only the outer threshold, 2 only the inner one, 3 the
        // contour settings with the outer, and 4 the contour settings with the inner.
        Append(record, L"jump_flood_threshold_inner", L"stroke_position", {L"2", L"4"});
        Append(record, L"jump_flood_threshold_outer", L"stroke_position", {L"1", L"3"});
    }
    else
    {
        Append(record, L"threshold_inner", L"glow_position", {L"2"});
        Append(record, L"threshold_outer", L"glow_position", {L"1"});
    }
}

// Covers parameter names that recur across this provider's filters first, then single kinds. The
// shared rules check that the controller exists, since a filter may have the dependent parameter
// without it; the per-kind rules rely on the kind instead.
void ApplyShaderEffectsProviderRules(FilterCatalogRecord& record)
{
    // Rules a to c look for their controlling parameter anywhere in the list first.
    if (HasParameter(record, L"Apply_To_Specific_Color"))
    {
        const bool appliesToImage = HasParameter(record, L"Apply_To_Image");
        for (std::wstring_view id :
             {L"Color_To_Replace_x", L"Color_To_Replace_y", L"Color_To_Replace_z", L"Color_To_Replace_w"})
        {
            Append(record, id, L"Apply_To_Specific_Color", {L"true"});
            // With both switches present, each colour component carries two conditions, the
            // specific-colour one first and then the image one. Without "Apply_To_Image" it
            // carries only the first.
            if (appliesToImage)
            {
                Append(record, id, L"Apply_To_Image", {L"true"});
            }
        }
    }
    if (HasParameter(record, L"Apply_To_Image"))
    {
        // Makes the specific-colour switch itself depend on the image switch, so the two form a
        // chain above the colour components.
        Append(record, L"Apply_To_Specific_Color", L"Apply_To_Image", {L"true"});
        Append(record, L"Replace_Image_Color", L"Apply_To_Image", {L"true"});
    }
    if (HasParameter(record, L"Rotational"))
    {
        Append(record, L"Rotation_Offset", L"Rotational", {L"true"});
    }

    // A reference is enough here, because appending conditions never touches the row's kind.
    const std::wstring& kind = record.kind;
    if (kind == L"orvex_shader_animated_texture")
    {
        AppendEach(record, {L"polar_angle", L"polar_height"}, L"polar_animation", {L"true"});
    }
    else if (kind == L"orvex_shader_pixelation_doodle")
    {
        AppendEach(record, {L"Doodle_Scale_Percent", L"Snap_Percent"}, L"doodle", {L"true"});
    }
    else if (kind == L"orvex_shader_night_sky")
    {
        AppendEach(record,
                   {L"MOON_COLOR_x", L"MOON_COLOR_y", L"MOON_COLOR_z", L"MOON_COLOR_w", L"moon_size", L"moon_bump_size",
                    L"Moon_Position_x", L"Moon_Position_y"},
                   L"Include_Moon", {L"true"});
    }
    else if (kind == L"orvex_shader_perspective")
    {
        AppendEach(record, {L"border_color_x", L"border_color_y", L"border_color_z", L"border_color_w"}, L"show_border",
                   {L"true"});
    }
    else if (kind == L"orvex_shader_simple_gradient")
    {
        Append(record, L"Animate_Lens_Flair", L"Lens_Flair", {L"true"});
    }
    else if (kind == L"orvex_shader_scan_line")
    {
        Append(record, L"speed", L"animate", {L"true"});
    }
}

} // namespace

void ApplyOwnedFilterVisibilityRules(FilterCatalogRecord& record)
{
    // The kind is copied: the rules never change it, but they take it by reference
    // while appending to the same record.
    const std::wstring kind = record.kind;
    if (kind == L"orvex_shader_frame_style")
    {
        ApplyFrameStyleRules(record);
    }
    if (kind == L"orvex_source_advanced_mask")
    {
        ApplyAdvancedMaskRules(record);
    }
    if (kind == L"orvex_shader_stroke_advance")
    {
        ApplyOutlineRules(record, true);
    }
    if (kind == L"orvex_shader_glow_advance" || kind == L"orvex_shader_shadow_advance")
    {
        ApplyOutlineRules(record, false);
    }
    if (kind == L"orvex_shader_filter")
    {
        Append(record, L"shader_text", L"from_file", {L"false"});
        Append(record, L"shader_file_name", L"from_file", {L"true"});
    }
    // Tested separately from the kind, so a row of this provider whose kind has its own rules
    // above gets both sets, with the kind's conditions first.
    if (record.providerId == kShaderEffectsProvider)
    {
        ApplyShaderEffectsProviderRules(record);
    }
    if (kind == L"orvex_audio_noise_suppress")
    {
        // The controlling value is a word here, not a number or a boolean; condition values are
        // plain text throughout.
        Append(record, L"suppress_level", L"method", {L"low_cpu"});
    }
}

} // namespace Orvex::Native::Core
