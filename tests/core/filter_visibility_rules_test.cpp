/*
 * Feeds hand-built catalog records to ApplyOwnedFilterVisibilityRules and checks which parameters
 * come out with visibility conditions. In the first test Record turns each table row into a
 * record, the rules change that record in place, and ConditionsOf reduces it to a map that is
 * compared with the row. The parameters are then compared with a copy taken before the call, so a
 * rule that touched another field would fail. The second test covers conditions that exist already
 * and rules that run twice.
 */
#include "filter_test_support.h"

#include "runtime/core/filters/FilterVisibilityRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Conditions = std::vector<FilterParameterConditionRecord>;

// A repeated id gives a second parameter instead of being merged, which the super_mode row needs.
// No conditions are set here, so those found later were added by the rules.
FilterCatalogRecord Record(std::wstring kind, std::wstring providerId, const std::vector<std::wstring>& ids)
{
    FilterCatalogRecord record;
    record.kind = std::move(kind);
    record.providerId = std::move(providerId);
    for (const std::wstring& id : ids)
    {
        FilterParameterDefinitionRecord parameter;
        parameter.id = id;
        record.parameters.push_back(std::move(parameter));
    }
    return record;
}

// The conditions of every parameter that has any, by identifier (the first parameter
// of an identifier only).
std::map<std::wstring, Conditions> ConditionsOf(const FilterCatalogRecord& record)
{
    std::map<std::wstring, Conditions> result;
    for (const FilterParameterDefinitionRecord& parameter : record.parameters)
    {
        // Parameters without conditions stay out of the map, so an empty expected map means that
        // no rule applied. For a repeated id the first entry with conditions is the one kept.
        if (!parameter.conditions.empty() && !result.contains(parameter.id))
        {
            result[parameter.id] = parameter.conditions;
        }
    }
    return result;
}

struct RuleCase
{
    const char* name;
    std::wstring kind;
    std::wstring providerId;
    std::vector<std::wstring> ids;
    // Lists the parameters that gain conditions. An id in ids but not here must end up with none,
    // such as other in the frame style row.
    std::map<std::wstring, Conditions> expected;
};

// Provider ids are matched with their exact case: the row with Orvex.shader-effects repeats the
// kind and parameters of the rotation row but expects nothing.
const std::wstring kShaders = L"orvex.shader-effects";

TEST(FilterVisibilityRules, AppendTheConditionsOfEachRuleGroup)
{
    // Each condition pairs the id of a controlling parameter with a list of values, and order
    // counts because vectors are compared. In rows without a provider id a condition may name a
    // controller that the record lacks, such as stroke_padding. Among the provider rows,
    // Rotation_Offset needs Rotational to be present, while speed of the scan line kind gets its
    // animate condition without that parameter.
    const std::vector<RuleCase> cases = {
        {"frame style",
         L"orvex_shader_frame_style",
         L"",
         {L"shape", L"shape_center_y", L"shape_sides", L"corner_radius", L"other"},
         {{L"shape_center_y", {{L"shape", {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"}}}},
          {L"shape_sides", {{L"shape", {L"7"}}}},
          {L"corner_radius", {{L"shape", {L"0", L"1", L"2"}}}}}},
        {"stroke",
         L"orvex_shader_stroke_advance",
         L"",
         {L"padding_amount", L"stroke_fill_image", L"contour_offset", L"jump_flood_threshold_outer"},
         {{L"padding_amount", {{L"stroke_padding", {L"2"}}}},
          {L"stroke_fill_image", {{L"stroke_fill_type", {L"2"}}}},
          {L"contour_offset", {{L"stroke_position", {L"3", L"4"}}}},
          {L"jump_flood_threshold_outer", {{L"stroke_position", {L"1", L"3"}}}}}},
        {"shadow shares the glow names",
         L"orvex_shader_shadow_advance",
         L"",
         {L"padding_amount", L"glow_fill_color", L"threshold_inner", L"stroke_fill_color"},
         {{L"padding_amount", {{L"glow_padding", {L"2"}}}},
          {L"glow_fill_color", {{L"glow_fill_type", {L"1"}}}},
          {L"threshold_inner", {{L"glow_position", {L"2"}}}}}},
        {"shader filter",
         L"orvex_shader_filter",
         L"",
         {L"from_file", L"shader_file_name", L"shader_text"},
         {{L"shader_text", {{L"from_file", {L"false"}}}}, {L"shader_file_name", {{L"from_file", {L"true"}}}}}},
        {"noise suppression",
         L"orvex_audio_noise_suppress",
         L"",
         {L"method", L"suppress_level"},
         {{L"suppress_level", {{L"method", {L"low_cpu"}}}}}},
        {"kind in another case", L"Orvex_Audio_Noise_Suppress", L"", {L"method", L"suppress_level"}, {}},
        {"kind with an extra character", L"orvex_shader_filterx", L"", {L"shader_text"}, {}},
        {"provider: colour replacement with image",
         L"orvex_shader_any",
         kShaders,
         {L"Color_To_Replace_w", L"Replace_Image_Color", L"Apply_To_Image", L"Apply_To_Specific_Color"},
         {{L"Color_To_Replace_w", {{L"Apply_To_Specific_Color", {L"true"}}, {L"Apply_To_Image", {L"true"}}}},
          {L"Replace_Image_Color", {{L"Apply_To_Image", {L"true"}}}},
          {L"Apply_To_Specific_Color", {{L"Apply_To_Image", {L"true"}}}}}},
        {"provider: colour replacement alone",
         L"orvex_shader_any",
         kShaders,
         {L"Apply_To_Specific_Color", L"Color_To_Replace_x", L"Replace_Image_Color"},
         {{L"Color_To_Replace_x", {{L"Apply_To_Specific_Color", {L"true"}}}}}},
        {"provider: no controllers", L"orvex_shader_any", kShaders, {L"Color_To_Replace_x", L"Rotation_Offset"}, {}},
        {"provider: rotation",
         L"orvex_shader_any",
         kShaders,
         {L"Rotation_Offset", L"Rotational"},
         {{L"Rotation_Offset", {{L"Rotational", {L"true"}}}}}},
        {"provider id in another case",
         L"orvex_shader_any",
         L"Orvex.shader-effects",
         {L"Rotation_Offset", L"Rotational"},
         {}},
        {"provider kind rule without its controller",
         L"orvex_shader_scan_line",
         kShaders,
         {L"speed"},
         {{L"speed", {{L"animate", {L"true"}}}}}},
        {"provider kind rule of another provider", L"orvex_shader_scan_line", L"someone.else", {L"speed"}, {}},
        {"provider night sky",
         L"orvex_shader_night_sky",
         kShaders,
         {L"Include_Moon", L"Moon_Position_y"},
         {{L"Moon_Position_y", {{L"Include_Moon", {L"true"}}}}}},
        {"kind rules come before the provider rules",
         L"orvex_shader_filter",
         kShaders,
         {L"from_file", L"shader_text", L"Apply_To_Image", L"Apply_To_Specific_Color"},
         {{L"shader_text", {{L"from_file", {L"false"}}}},
          {L"Apply_To_Specific_Color", {{L"Apply_To_Image", {L"true"}}}}}},
        {"advanced mask identifier rules",
         L"orvex_source_advanced_mask",
         L"",
         {L"mask_effect", L"mask_type", L"shape_type", L"super_mode", L"super_mode", L"super_squircle", L"source_zoom",
          L"source_x", L"mask_source_mask_properties_list", L"mask_source_mask_offset_x", L"min_abcdef", L"max_abc",
          L"min_brightness_value", L"brightness"},
         {{L"shape_type", {{L"mask_type", {L"1"}}}},
          // Both parameters named "super_mode" hand their conditions to the first.
          {L"super_mode",
           {{L"mask_type", {L"1"}}, {L"mask_type", {L"1"}}, {L"shape_type", {L"7"}}, {L"shape_type", {L"7"}}}},
          {L"super_squircle", {{L"mask_type", {L"1"}}, {L"shape_type", {L"7"}}, {L"super_mode", {L"3"}}}},
          {L"source_zoom", {{L"mask_type", {L"1"}}}},
          {L"source_x", {{L"mask_type", {L"2", L"3", L"8"}}}},
          {L"mask_source_mask_properties_list", {{L"mask_type", {L"2", L"3", L"8"}}}},
          {L"mask_source_mask_offset_x", {{L"mask_type", {L"2", L"3", L"8"}}, {L"mask_source_scaling_type", {L"1"}}}},
          {L"min_abcdef", {{L"mask_effect", {L"2"}}, {L"", {L"true"}}}},
          {L"max_abc", {{L"mask_effect", {L"2"}}, {L"abc", {L"true"}}}},
          {L"min_brightness_value", {{L"mask_effect", {L"2"}}, {L"brightness", {L"true"}}}},
          {L"brightness", {{L"mask_effect", {L"2"}}}}}},
    };
    for (const RuleCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        FilterCatalogRecord record = Record(test.kind, test.providerId, test.ids);
        // The rules edit the record in place, so the copy has to be made before the call.
        const FilterCatalogRecord before = record;
        // Conditions arrive rule by rule, not parameter by parameter. With super_mode listed
        // twice, the mask_type condition is added twice and then the shape_type condition twice,
        // which gives the four entries in that row's order.
        ApplyOwnedFilterVisibilityRules(record);
        EXPECT_EQ(ConditionsOf(record), test.expected);
        // Nothing but conditions changes.
        ASSERT_EQ(record.parameters.size(), before.parameters.size());
        for (std::size_t index = 0; index < record.parameters.size(); ++index)
        {
            // Putting the old conditions back into a copy lets one comparison cover the rest of
            // the parameter. The size check above keeps both indexes in range.
            FilterParameterDefinitionRecord stripped = record.parameters[index];
            stripped.conditions = before.parameters[index].conditions;
            EXPECT_EQ(stripped, before.parameters[index]);
        }
    }
}

TEST(FilterVisibilityRules, KeepExistingConditionsAndAppendBehindThem)
{
    FilterCatalogRecord record = Record(L"orvex_audio_noise_suppress", L"", {L"method", L"suppress_level"});
    // The existing condition already lists low_cpu, yet the rule adds its own entry: it neither
    // merges with nor replaces what is there.
    record.parameters[1].conditions = {{L"method", {L"adaptive", L"low_cpu"}}};
    ApplyOwnedFilterVisibilityRules(record);
    // Nothing remembers that the rules were applied, so each run appends another low_cpu
    // condition. One existing condition and two runs give the three expected below.
    ApplyOwnedFilterVisibilityRules(record);
    EXPECT_EQ(
        record.parameters[1].conditions,
        (Conditions{{L"method", {L"adaptive", L"low_cpu"}}, {L"method", {L"low_cpu"}}, {L"method", {L"low_cpu"}}}));
    EXPECT_TRUE(record.parameters[0].conditions.empty());
}

} // namespace
