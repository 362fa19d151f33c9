/*
 * Exercises three steps on filter parameter values: building them from catalog defaults, repairing
 * enum values whose option has become unavailable, and validating them against a catalog row. The
 * tables mostly start from the defaults of a built-in kind, alter them and compare the error code
 * with the message and detail in the failure facts. Situations the built-in rows do not offer come
 * from small synthetic rows, passed by pointer to the FilterCatalogDetail functions. The public
 * functions, which take a kind instead of a row, are checked beside them. Messages are compared in
 * full, so rewording one in the catalog means changing it here too.
 */
#include "filter_test_support.h"

#include "runtime/core/filters/FilterCatalogBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <functional>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace FilterTestSupport;
using Detail = FilterCatalogDetail::FailureFacts;
using Values = std::vector<FilterParameterValueRecord>;

// The default stays text because parsing it is part of what the tests exercise. With the usual
// range of -100 to 100, a default of "-1.5e1" (-15) is accepted and "500" is read but then
// refused. The range applies only because hasRange is set.
FilterParameterDefinitionRecord NumberParameter(std::wstring id, std::wstring defaultValue, double minimum = -100,
                                                double maximum = 100)
{
    FilterParameterDefinitionRecord parameter;
    parameter.id = std::move(id);
    parameter.kind = FilterParameterKind::Number;
    parameter.defaultValue = std::move(defaultValue);
    parameter.minimum = minimum;
    parameter.maximum = maximum;
    parameter.step = 1;
    parameter.hasRange = true;
    return parameter;
}

// Takes the kind as given, even a number cast to the enum type, which is how the tests reach the
// branches for unknown kinds. No range, options or conditions are set.
FilterParameterDefinitionRecord PlainParameter(std::wstring id, FilterParameterKind kind, std::wstring defaultValue)
{
    FilterParameterDefinitionRecord parameter;
    parameter.id = std::move(id);
    parameter.kind = kind;
    parameter.defaultValue = std::move(defaultValue);
    return parameter;
}

// Without conditions the option is available whatever the other values are, because an empty
// condition list holds. With several conditions, all must hold at once.
FilterParameterOptionRecord OptionWhen(std::wstring value, std::vector<FilterParameterConditionRecord> conditions = {})
{
    FilterParameterOptionRecord option;
    option.value = std::move(value);
    option.conditions = std::move(conditions);
    return option;
}

// The order of the options matters: normalization replaces an unavailable value with the first
// available option in this order, whatever the default says.
FilterParameterDefinitionRecord EnumParameter(std::wstring id, std::wstring defaultValue,
                                              std::vector<FilterParameterOptionRecord> options)
{
    FilterParameterDefinitionRecord parameter = PlainParameter(std::move(id), FilterParameterKind::Enum, defaultValue);
    parameter.options = std::move(options);
    return parameter;
}

// The kind is more than a label here. A row named orvex_audio_noise_gate or
// orvex_shader_frame_style also gets the extra checks tied to that kind, even when its parameters
// are made up.
FilterCatalogRecord Row(std::wstring kind, std::vector<FilterParameterDefinitionRecord> parameters)
{
    FilterCatalogRecord row;
    row.kind = std::move(kind);
    row.parameters = std::move(parameters);
    return row;
}

// One row of the validation table. The detail is the parameter's identifier when a single value is
// at fault, and the kind when the problem concerns the whole set, such as a wrong count or the
// noise gate's pair of thresholds. Both texts are empty when the code is Ok.
struct ValidationCase
{
    const char* name;
    const wchar_t* kind;
    // Edits the default values in place before they are validated; an empty body tests them
    // unchanged.
    std::function<void(Values&)> change;
    CoreErrorCode code;
    std::wstring message;
    std::wstring detail;
};

// A number of the wrong type, NaN and infinity share this message; a finite number beyond its
// limits gets the range message instead.
const std::wstring kFinite = L"Core filter parameter requires a finite number value.";
const std::wstring kRange = L"Core filter parameter number is outside the native catalog range.";
const std::wstring kColor = L"Core filter color parameter requires #RRGGBB or #AARRGGBB text.";
const std::wstring kEnumValue = L"Core filter enum parameter value is not in the native catalog.";
const std::wstring kEnumUnavailable =
    L"Core filter enum parameter is unavailable for the current native filter configuration.";
const std::wstring kCount = L"Core filter node parameter set does not match the native catalog.";
const std::wstring kMissing = L"Core filter node is missing a required native parameter.";
const std::wstring kDuplicate = L"Core filter node has duplicate parameter values.";
const std::wstring kOutside = L"Core filter node has a parameter outside the native catalog.";
const std::wstring kTextValue = L"Core filter parameter requires a text value.";

// The identifier and value are captured by copy because the returned function runs long after this
// call has ended. It can only replace an existing value: Set records a test failure when the
// identifier is absent.
std::function<void(Values&)> SetTo(std::wstring id, SettingValue value)
{
    return [id, value](Values& values) { Set(values, id, value); };
}

// Unlike SetTo, this does nothing when no value has the identifier, so a misspelt name would leave
// the defaults unchanged. The inner lambda may refer to the captured identifier because erase_if
// finishes before the outer one returns.
std::function<void(Values&)> Remove(std::wstring id)
{
    return [id](Values& values)
    { std::erase_if(values, [&](const FilterParameterValueRecord& value) { return value.parameter_id == id; }); };
}

// Each case starts from the kind's default values and changes one thing.
TEST(FilterParameterValues, ValidationRefusesTheFirstProblem)
{
    // A value of the wrong type gives InvalidArgument for numbers, booleans, colours, assets and
    // texts. Enums differ: a number given to an enum is reported like an unknown option, with
    // InvalidState.
    constexpr auto Arg = CoreErrorCode::InvalidArgument;
    constexpr auto State = CoreErrorCode::InvalidState;
    constexpr auto Ok = CoreErrorCode::Ok;
    // NaN compares false with both limits, so a plain test for below minimum or above maximum
    // would let it through. Expecting the finite-number message proves that a separate check
    // catches it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Limits are tested with neighbouring doubles. nextafter(8192.0, 9000.0) is the smallest
    // double above 8192, so accepting 8192 and refusing that one shows the maximum is inclusive.
    // For the noise gate, -26 is refused but the largest double below it is accepted, so the close
    // threshold must be strictly below the open one.
    const std::vector<ValidationCase> cases = {
        {"defaults", L"orvex_crop", [](Values&) {}, Ok, L"", L""},
        {"number given as Int64", L"orvex_crop", SetTo(L"left", SettingValue::Int64(4)), Arg, kFinite, L"left"},
        {"number given as NaN", L"orvex_crop", SetTo(L"top", SettingValue::Double(nan)), Arg, kFinite, L"top"},
        {"number given as infinity", L"orvex_crop", SetTo(L"top", SettingValue::Double(inf)), Arg, kFinite, L"top"},
        {"number at its minimum", L"orvex_crop", SetTo(L"left", SettingValue::Double(0)), Ok, L"", L""},
        {"number at its maximum", L"orvex_crop", SetTo(L"left", SettingValue::Double(8192)), Ok, L"", L""},
        {"number just above its maximum", L"orvex_crop",
         SetTo(L"left", SettingValue::Double(std::nextafter(8192.0, 9000.0))), State, kRange, L"left"},
        {"number just below its minimum", L"orvex_crop", SetTo(L"left", SettingValue::Double(-0.0001)), State, kRange,
         L"left"},
        // Only the definition's own range counts, never that of a range rule.
        {"radius beyond the Gaussian rule", L"orvex_composite_blur", SetTo(L"radius", SettingValue::Double(1000)), Ok,
         L"", L""},
        {"boolean given as text", L"orvex_mask", SetTo(L"invert", TextValue(L"true")), Arg,
         L"Core filter parameter requires a boolean value.", L"invert"},
        {"colour of six mixed-case digits", L"orvex_glow", SetTo(L"color", TextValue(L"#12ABcd")), Ok, L"", L""},
        {"colour of eight mixed-case digits", L"orvex_glow", SetTo(L"color", TextValue(L"#FF12ABcd")), Ok, L"", L""},
        {"colour without #", L"orvex_glow", SetTo(L"color", TextValue(L"12ABCD")), Arg, kColor, L"color"},
        {"colour of five digits", L"orvex_glow", SetTo(L"color", TextValue(L"#12ABC")), Arg, kColor, L"color"},
        {"colour with a non-hexadecimal digit", L"orvex_glow", SetTo(L"color", TextValue(L"#12ABCG")), Arg, kColor,
         L"color"},
        {"colour given as a number", L"orvex_glow", SetTo(L"color", SettingValue::Double(1)), Arg, kColor, L"color"},
        {"enum value outside the options", L"orvex_3d_effect", SetTo(L"mode", TextValue(L"2")), State, kEnumValue,
         L"mode"},
        {"enum value given as a number", L"orvex_3d_effect", SetTo(L"mode", SettingValue::Double(1)), State, kEnumValue,
         L"mode"},
        {"enum value of another case", L"orvex_audio_expander", SetTo(L"detector", TextValue(L"RMS")), State,
         kEnumValue, L"detector"},
        {"enum option unavailable", L"orvex_composite_blur",
         [](Values& values)
         {
             // Type 4 is an option in the catalog but cannot be used with algorithm 2, hence the
             // "unavailable" message and not the one for unknown values. Validation sees the list
             // only after both edits, so their order is of no importance.
             Set(values, L"blur_algorithm", TextValue(L"2"));
             Set(values, L"blur_type", TextValue(L"4"));
         },
         State, kEnumUnavailable, L"blur_type"},
        {"empty asset", L"orvex_lut", SetTo(L"lutAsset", TextValue(L"")), Ok, L"", L""},
        {"asset given as a boolean", L"orvex_lut", SetTo(L"lutAsset", SettingValue::Boolean(true)), Arg,
         L"Core filter asset parameter requires text path/reference value.", L"lutAsset"},
        {"text given as a number", L"orvex_audio_dedicated_ndi_output", SetTo(L"ndi_groups", SettingValue::Int64(1)),
         Arg, kTextValue, L"ndi_groups"},
        {"source given as a secret reference", L"orvex_audio_compressor",
         SetTo(L"sidechain_source", SettingValue::SecretReference(L"s")), Arg, kTextValue, L"sidechain_source"},
        {"duplicate value", L"orvex_crop", [](Values& values) { values[3].parameter_id = values[0].parameter_id; },
         State, kDuplicate, L"left"},
        {"missing value", L"orvex_crop", [](Values& values) { values[2].parameter_id = L"middle"; }, State, kMissing,
         L"right"},
        {"one value too many", L"orvex_crop",
         [](Values& values) {
             // The added entry is also a duplicate and has the wrong type for a number. The count
             // message is still expected, which fixes the count check as the first of the three.
             values.push_back({L"left", SettingValue::Int64(1)});
         },
         State, kCount, L"orvex_crop"},
        {"one value too few", L"orvex_crop", Remove(L"bottom"), State, kCount, L"orvex_crop"},
        {"virtual set without asset and layer values", L"orvex_virtual_set_projection",
         [](Values& values)
         {
             // This kind may lack its asset_ and layer_ values, so a shorter list is not a count
             // error here and a lost rot_x is reported by name as missing. The prefix alone does
             // not admit a value: layer_opacity, put in place of the last entry, is refused as
             // foreign.
             std::erase_if(
                 values, [](const FilterParameterValueRecord& value)
                 { return value.parameter_id.starts_with(L"asset_") || value.parameter_id.starts_with(L"layer_"); });
         },
         Ok, L"", L""},
        {"virtual set without a projection rotation", L"orvex_virtual_set_projection", Remove(L"rot_x"), State,
         kMissing, L"rot_x"},
        {"virtual set with a foreign value", L"orvex_virtual_set_projection",
         [](Values& values) { values.back().parameter_id = L"layer_opacity"; }, Arg, kOutside, L"layer_opacity"},
        {"noise gate close equal to open", L"orvex_audio_noise_gate",
         SetTo(L"close_threshold", SettingValue::Double(-26)), State,
         L"Core audio noise gate open threshold must be greater than the close threshold.", L"orvex_audio_noise_gate"},
        {"noise gate close above open", L"orvex_audio_noise_gate", SetTo(L"close_threshold", SettingValue::Double(-10)),
         State, L"Core audio noise gate open threshold must be greater than the close threshold.",
         L"orvex_audio_noise_gate"},
        {"noise gate close just below open", L"orvex_audio_noise_gate",
         SetTo(L"close_threshold", SettingValue::Double(std::nextafter(-26.0, -30.0))), Ok, L"", L""},
        {"unknown kind", L"orvex_crops", [](Values&) {}, Arg, L"Core filter node kind is not in the native F0 catalog.",
         L"orvex_crops"},
    };
    for (const ValidationCase& test : cases)
    {
        // The checks in the loop are not fatal, so one failing case does not stop the rest; the
        // trace puts the case's name in the failure output.
        SCOPED_TRACE(test.name);
        // The unknown kind has no defaults, and asking for them would fail the test inside
        // Defaults, so it borrows those of orvex_crop. Wrapping one side in std::wstring makes
        // this a comparison of text and not of two pointers.
        Values values = Defaults(test.kind == std::wstring(L"orvex_crops") ? L"orvex_crop" : test.kind);
        test.change(values);
        // The shared pointer is kept in a local because ValidateValues receives only the raw
        // pointer. The kind goes along separately, and the unknown-kind case expects it back as
        // the detail.
        const std::shared_ptr<const FilterCatalogRecord> row = FindCoreFilter(test.kind);
        // Created anew for each case, so a text from an earlier failure cannot show up in a case
        // that expects empty strings.
        Detail facts;
        const CoreResult result = FilterCatalogDetail::ValidateValues(row.get(), test.kind, values, &facts);
        EXPECT_EQ(result.code, test.code);
        EXPECT_EQ(facts.message, test.message);
        EXPECT_EQ(facts.detail, test.detail);
        // The public entry gives the same result.
        EXPECT_EQ(ValidateFilterParameterValues(test.kind, values).code, test.code);
    }
}

// Covers rules that hang on the kind of the row and not on a single parameter definition, plus a
// parameter kind the validator does not know.
TEST(FilterParameterValues, ProviderKindsWithExtraRules)
{
    // Both parameters have the range -100 to 100 and every value below lies within it, so the
    // expected failures come from the whole-number rule and not from the range check.
    const FilterCatalogRecord frame = Row(
        L"orvex_shader_frame_style", {NumberParameter(L"shape_sides", L"5"), NumberParameter(L"shape_points", L"4")});
    // With 2.5 sides and 4.5 points both values are fractional and shape_sides is reported, so it
    // is checked first. The pair -3 and 0 passes: the rule asks for whole numbers, not for
    // positive ones.
    const struct
    {
        double sides;
        double points;
        CoreErrorCode code;
        const wchar_t* detail;
    } frames[] = {
        {5, 4, CoreErrorCode::Ok, L""},
        {5, 4.5, CoreErrorCode::InvalidState, L"shape_points"},
        {2.5, 4.5, CoreErrorCode::InvalidState, L"shape_sides"},
        {-2.5, 4, CoreErrorCode::InvalidState, L"shape_sides"},
        {-3, 0, CoreErrorCode::Ok, L""},
    };
    for (const auto& test : frames)
    {
        const Values values = {{L"shape_sides", SettingValue::Double(test.sides)},
                               {L"shape_points", SettingValue::Double(test.points)}};
        Detail facts;
        EXPECT_EQ(FilterCatalogDetail::ValidateValues(&frame, frame.kind, values, &facts).code, test.code);
        EXPECT_EQ(facts.detail, test.detail);
    }

    // A noise gate row without threshold parameters cannot carry numeric thresholds.
    const FilterCatalogRecord gate = Row(L"orvex_audio_noise_gate", {});
    Detail facts;
    // No parameters and no values agree in number, so validation gets as far as the threshold
    // rule. Thresholds that are absent give InvalidArgument, while thresholds in the wrong order
    // give InvalidState.
    EXPECT_EQ(FilterCatalogDetail::ValidateValues(&gate, gate.kind, {}, &facts).code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(facts.message, L"Core audio noise gate thresholds require numeric values.");

    // The detail here is the row's kind, "odd", and not the parameter's identifier "p", unlike the
    // failures of single values above.
    FilterCatalogRecord odd = Row(L"odd", {PlainParameter(L"p", static_cast<FilterParameterKind>(9), L"")});
    EXPECT_EQ(FilterCatalogDetail::ValidateValues(&odd, odd.kind, {{L"p", TextValue(L"")}}, &facts).code,
              CoreErrorCode::InvalidArgument);
    EXPECT_EQ(facts.message, L"Core filter parameter kind is not recognized.");
    EXPECT_EQ(facts.detail, L"odd");
}

// Numbers come out as doubles even when they are whole, such as 400, and booleans as real
// booleans, while colours and enum choices stay text. Comparing the complete list also fixes the
// order of the entries.
TEST(FilterParameterValues, DefaultsTakeTheFormOfTheirKind)
{
    const Values chroma = Defaults(L"orvex_chroma_key");
    const Values expected = {
        {L"key_color_type", TextValue(L"green")},   {L"key_color", TextValue(L"#FF00FF00")},
        {L"similarity", SettingValue::Double(400)}, {L"smoothness", SettingValue::Double(80)},
        {L"spill", SettingValue::Double(100)},      {L"opacity", SettingValue::Double(1)},
        {L"contrast", SettingValue::Double(0)},     {L"brightness", SettingValue::Double(0)},
        {L"gamma", SettingValue::Double(0)},
    };
    EXPECT_EQ(chroma, expected);
    const Values limiter = Defaults(L"orvex_audio_limiter");
    // Fatal on purpose: the next line reads index 3, which exists only if there are four values.
    ASSERT_EQ(limiter.size(), 4u);
    EXPECT_EQ(limiter[3], (FilterParameterValueRecord{L"true_peak", SettingValue::Boolean(true)}));
    EXPECT_EQ(Defaults(L"orvex_composite_blur")[9],
              (FilterParameterValueRecord{L"temporal_current_weight", SettingValue::Double(0.95)}));
    // A kind without parameters is no error. Defaults itself checks that the build succeeded, so
    // an empty list here is a valid result.
    EXPECT_TRUE(Defaults(L"orvex_audio_invert_polarity").empty());

    // The stale entry shows that the output is emptied even when the kind is unknown, so a caller
    // never keeps values of another filter after this failure.
    Values values = {{L"stale", SettingValue::Int64(1)}};
    EXPECT_EQ(BuildDefaultFilterParameterValues(L"orvex_unknown", values).code, CoreErrorCode::InvalidArgument);
    EXPECT_TRUE(values.empty());
}

TEST(FilterParameterValues, BrokenDefaultsAreReportedAndLeaveNoValues)
{
    // Number texts must be consumed to the end: "1.5x" and "1 " are refused, while leading blanks
    // as in "  42" are skipped. "inf" is refused because a default must be finite. Boolean
    // defaults are case-sensitive, so "True" does not count.
    const struct
    {
        const char* name;
        FilterParameterDefinitionRecord parameter;
        CoreErrorCode code;
        const wchar_t* message;
        // Tells whether the built value remains in the list. A default that cannot be read leaves
        // the list empty, whereas "500" reads well and stays there although the closing validation
        // returns InvalidState. A failed result therefore does not imply an empty list.
        bool filled;
    } cases[] = {
        {"boolean in another case", PlainParameter(L"p", FilterParameterKind::Boolean, L"True"),
         CoreErrorCode::InternalError, L"Core filter catalog has an invalid boolean default.", false},
        {"number with a trailing letter", NumberParameter(L"p", L"1.5x"), CoreErrorCode::InternalError,
         L"Core filter catalog has an invalid numeric default.", false},
        {"empty number", NumberParameter(L"p", L""), CoreErrorCode::InternalError,
         L"Core filter catalog has an invalid numeric default.", false},
        {"infinite number", NumberParameter(L"p", L"inf"), CoreErrorCode::InternalError,
         L"Core filter catalog has an invalid numeric default.", false},
        {"number with a trailing blank", NumberParameter(L"p", L"1 "), CoreErrorCode::InternalError,
         L"Core filter catalog has an invalid numeric default.", false},
        {"unknown kind", PlainParameter(L"p", static_cast<FilterParameterKind>(0), L""), CoreErrorCode::InternalError,
         L"Core filter catalog has an unknown parameter kind.", false},
        {"number with leading blanks", NumberParameter(L"p", L"  42"), CoreErrorCode::Ok, L"", true},
        {"number in exponent form", NumberParameter(L"p", L"-1.5e1"), CoreErrorCode::Ok, L"", true},
        // The defaults read, then fail the validation that ends the build.
        {"default outside its range", NumberParameter(L"p", L"500"), CoreErrorCode::InvalidState,
         L"Core filter parameter number is outside the native catalog range.", true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        const FilterCatalogRecord row = Row(L"synthetic", {test.parameter});
        // Starting with one stale entry makes the size check meaningful: a successful build must
        // give 1, and appending to the old contents would give 2.
        Values values = {{L"stale", SettingValue::Int64(1)}};
        Detail facts;
        EXPECT_EQ(FilterCatalogDetail::BuildDefaultValues(&row, row.kind, values, &facts).code, test.code);
        EXPECT_EQ(facts.message, test.message);
        EXPECT_EQ(values.size(), test.filled ? 1u : 0u);
    }

    // Each threshold is within its own range, but open at -32 is below close at -26, so only the
    // rule on the pair fails. That happens in the closing validation, after both defaults were
    // read, which is why two values remain.
    const FilterCatalogRecord swapped = Row(L"orvex_audio_noise_gate", {NumberParameter(L"close_threshold", L"-26"),
                                                                        NumberParameter(L"open_threshold", L"-32")});
    Values values;
    EXPECT_EQ(FilterCatalogDetail::BuildDefaultValues(&swapped, swapped.kind, values).code,
              CoreErrorCode::InvalidState);
    EXPECT_EQ(values.size(), 2u);
}

// Number defaults never follow the process locale, whose decimal mark may be a comma.
TEST(FilterParameterValues, NumberDefaultsReadTheSameUnderAnyLocale)
{
    // Returns null when the locale is not installed, in which case the test is skipped instead of
    // failing.
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (german == static_cast<locale_t>(nullptr))
    {
        GTEST_SKIP() << "no German locale on this machine";
    }
    // Switches the locale of the calling thread only and hands back the former one, which is
    // needed for the way back.
    const locale_t previous = uselocale(german);
    wchar_t* end = nullptr;
    // Proves that the German locale is in force. With a comma as decimal mark, wcstod stops at the
    // point, so end is text + 1 and not text + 4, the end of the four characters. Without this
    // check the test could pass without having tested anything.
    const wchar_t text[] = L"0.95";
    std::wcstod(text, &end);
    const bool localeDiffers = end != text + 4;
    double value = 0;
    const bool read = FilterCatalogDetail::TryReadNumberDefault(L"0.95", value);
    // The former locale must be back before the German one is freed, since a locale still in use
    // must not be released. The results wait in locals, so the checks run only after the thread is
    // restored.
    uselocale(previous);
    freelocale(german);
    EXPECT_TRUE(localeDiffers);
    EXPECT_TRUE(read);
    EXPECT_EQ(value, 0.95);
}

TEST(FilterParameterValues, ConditionsReadBooleansAndTextsOnly)
{
    using Conditions = std::vector<FilterParameterConditionRecord>;
    // A condition names another parameter and lists the texts it may have. A boolean is compared
    // as "true" or "false", but a number does not match even when it looks the same: Double(4)
    // fails against "4". An absent parameter or an empty list of texts also fails.
    const struct
    {
        const char* name;
        Conditions conditions;
        Values values;
        bool holds;
    } cases[] = {
        {"no conditions", {}, {}, true},
        {"missing controller", {{L"mode", {L"1"}}}, {}, false},
        {"condition without values", {{L"mode", {}}}, {{L"mode", TextValue(L"1")}}, false},
        {"text among the values", {{L"mode", {L"1", L"4"}}}, {{L"mode", TextValue(L"4")}}, true},
        {"number never matches", {{L"mode", {L"4"}}}, {{L"mode", SettingValue::Double(4)}}, false},
        {"integer never matches", {{L"mode", {L"4"}}}, {{L"mode", SettingValue::Int64(4)}}, false},
        {"boolean true", {{L"on", {L"true"}}}, {{L"on", SettingValue::Boolean(true)}}, true},
        {"boolean false", {{L"on", {L"true"}}}, {{L"on", SettingValue::Boolean(false)}}, false},
        {"every condition must hold",
         {{L"mode", {L"1"}}, {L"on", {L"false"}}},
         {{L"mode", TextValue(L"1")}, {L"on", SettingValue::Boolean(true)}},
         false},
        {"the first of two values counts",
         {{L"mode", {L"1"}}},
         {{L"mode", TextValue(L"2")}, {L"mode", TextValue(L"1")}},
         false},
        {"case matters", {{L"mode", {L"low_cpu"}}}, {{L"mode", TextValue(L"LOW_CPU")}}, false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(FilterConditionsHold(test.conditions, test.values), test.holds);
        // The option's own value is left empty, since its availability must depend on the
        // conditions alone and agree with FilterConditionsHold in every case.
        FilterParameterOptionRecord option;
        option.conditions = test.conditions;
        EXPECT_EQ(OptionAvailable(option, test.values), test.holds);
    }
}

TEST(FilterParameterValues, NormalizationPicksTheFirstAvailableOption)
{
    // With algorithm 3, type 6 is unavailable and falls back to "1". Validating the repaired list
    // afterwards shows that the replacement is acceptable under that same algorithm.
    Values blur = Defaults(L"orvex_composite_blur");
    Set(blur, L"blur_algorithm", TextValue(L"3"));
    Set(blur, L"blur_type", TextValue(L"6"));
    ASSERT_EQ(NormalizeFilterParameterValues(L"orvex_composite_blur", blur).code, CoreErrorCode::Ok);
    EXPECT_EQ(blur[1], (FilterParameterValueRecord{L"blur_type", TextValue(L"1")}));
    EXPECT_TRUE(ValidateFilterParameterValues(L"orvex_composite_blur", blur).Succeeded());

    // "first" goes by catalog order, not by the default; a later parameter is judged
    // against the values as already repaired.
    const FilterCatalogRecord row =
        Row(L"synthetic",
            {EnumParameter(L"mode", L"1", {OptionWhen(L"1"), OptionWhen(L"2")}),
             EnumParameter(L"shape", L"c", {OptionWhen(L"a", {{L"mode", {L"1"}}}), OptionWhen(L"b"), OptionWhen(L"c")}),
             EnumParameter(L"edge", L"u",
                           {OptionWhen(L"u", {{L"shape", {L"a"}}}), OptionWhen(L"v", {{L"shape", {L"b"}}})})});
    // Mode "2" has no conditions and stays. Shape "a" needs mode "1", so it becomes "b", the first
    // available option, although the default is "c". Edge "u" needs shape "a"; judged against the
    // new "b" it fails and becomes "v". Had edge been judged against the original shape, "u" would
    // have stayed.
    Values values = {{L"mode", TextValue(L"2")}, {L"shape", TextValue(L"a")}, {L"edge", TextValue(L"u")}};
    ASSERT_EQ(FilterCatalogDetail::NormalizeValues(&row, row.kind, values).code, CoreErrorCode::Ok);
    EXPECT_EQ(values[1].value.textValue, L"b");
    EXPECT_EQ(values[2].value.textValue, L"v");

    // Values that are absent, not text or no option are left for validation.
    Values untouched = {{L"shape", TextValue(L"zz")}, {L"edge", SettingValue::Int64(3)}};
    const Values before = untouched;
    // Ok does not mean that the list is valid: mode is absent, "zz" is no option and edge is an
    // integer, yet nothing is reported. Only validation finds such problems.
    EXPECT_EQ(FilterCatalogDetail::NormalizeValues(&row, row.kind, untouched).code, CoreErrorCode::Ok);
    EXPECT_EQ(untouched, before);

    // No option available: the earlier repairs stay.
    Values stuck = {{L"mode", TextValue(L"2")}, {L"shape", TextValue(L"a")}, {L"edge", TextValue(L"u")}};
    // Works on a copy so that the shared row keeps its conditions. Option "v" now needs shape "c",
    // but shape is repaired to "b", which leaves edge with no available option.
    FilterCatalogRecord narrow = row;
    narrow.parameters[2].options[1].conditions = {{L"shape", {L"c"}}};
    Detail facts;
    EXPECT_EQ(FilterCatalogDetail::NormalizeValues(&narrow, narrow.kind, stuck, &facts).code,
              CoreErrorCode::InvalidState);
    EXPECT_EQ(facts.detail, L"edge");
    // The failure does not roll anything back: shape already has its new value while edge keeps
    // the unavailable one. A caller that needs the original list must copy it beforehand.
    EXPECT_EQ(stuck[1].value.textValue, L"b");
    EXPECT_EQ(stuck[2].value.textValue, L"u");

    Values any;
    EXPECT_EQ(NormalizeFilterParameterValues(L"orvex_nothing", any).code, CoreErrorCode::InvalidArgument);
}

} // namespace
