/*
 * Pins the built-in filter catalog from several sides: a table of facts per entry, overall counts,
 * the agreement of texts with their keys, and the structural rules a record must keep. It also
 * evaluates visibility conditions against a node's values, to see which parameters a given choice
 * offers. The tests share the one vector behind BuiltInCoreFilterCatalog, so those that change a
 * record work on a copy or on an entry built afresh. One test reads the catalog's source file and
 * needs ORVEX_TEST_SOURCE_DIR in the environment.
 */
#include "filter_test_support.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/filters/BuiltInFilterEntries.h"
#include "runtime/core/filters/FilterVisibilityRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace FilterTestSupport;

// Adds up the conditions that guard whole parameters. Conditions on options and on range rules are
// left out, so the totals below count those separately or not at all.
std::size_t CountConditions(const FilterCatalogRecord& row)
{
    std::size_t count = 0;
    for (const FilterParameterDefinitionRecord& parameter : row.parameters)
    {
        count += parameter.conditions.size();
    }
    return count;
}

// The expected facts of one entry. The parameter count is a number rather than a list, so adding
// or removing a parameter of an entry means changing its row here and the totals in the counting
// test.
struct EntryFacts
{
    const wchar_t* kind;
    FilterProcessingDomain domain;
    bool sources;
    bool sceneItems;
    bool scenes;
    std::size_t parameters;
    const wchar_t* categoryKey;
};

constexpr FilterProcessingDomain V = FilterProcessingDomain::Visual;
constexpr FilterProcessingDomain A = FilterProcessingDomain::Audio;
// This key and the next lead to the same English text, Effect Filters, so a test on the text alone
// could not tell them apart; the table therefore records the key.
constexpr const wchar_t* kEffect = L"filter.b75704b7f5d6b398";
constexpr const wchar_t* kShared = L"filter.FilterCatalog.b54d6af0344b";
constexpr const wchar_t* kAudio = L"filter.e827295b692f29c0";

// The rows stand in catalog order and are matched by position, not by kind. An entry inserted in
// the middle of the catalog needs its row at the same place, or every later row is compared with
// the wrong entry.
const EntryFacts kEntries[] = {
    {L"orvex_source_scaling_aspect_ratio", V, true, false, true, 3, kEffect},
    {L"orvex_source_scroll", V, true, false, true, 7, kEffect},
    {L"orvex_dynamic_motion", V, true, false, false, 21, kEffect},
    {L"orvex_recursion_effect", V, true, false, false, 9, kEffect},
    {L"orvex_pixel_art", V, true, false, false, 6, kEffect},
    {L"orvex_3d_effect", V, true, false, false, 12, kEffect},
    {L"orvex_freeze_filter", V, true, false, false, 14, kEffect},
    {L"orvex_composite_blur", V, true, true, true, 57, kShared},
    {L"orvex_lut", V, true, true, true, 2, kShared},
    {L"orvex_source_advanced_mask", V, true, true, true, 98, kShared},
    {L"orvex_chroma_key", V, true, true, true, 9, kShared},
    {L"orvex_color_correction", V, true, true, true, 12, kShared},
    {L"orvex_source_color_key", V, true, true, true, 8, kShared},
    {L"orvex_crop", V, true, true, true, 4, kShared},
    {L"orvex_glow", V, true, true, true, 4, kShared},
    {L"orvex_virtual_set_projection", V, false, true, false, 18, L"filter.FilterCatalog.93a49f1bc66c"},
    {L"orvex_mask", V, true, true, true, 4, kShared},
    {L"orvex_source_luma_key", V, true, true, true, 4, kShared},
    {L"orvex_source_render_delay", V, true, false, false, 1, kEffect},
    {L"orvex_shadow", V, true, true, true, 5, kShared},
    {L"orvex_sharpen", V, true, true, true, 3, kShared},
    {L"orvex_border", V, true, true, true, 3, kShared},
    {L"orvex_opacity", V, true, true, true, 1, kShared},
    {L"orvex_blur", V, true, true, true, 3, kShared},
    {L"orvex_fill", V, true, true, true, 2, kShared},
    {L"orvex_transform", V, false, true, false, 2, L"filter.FilterCatalog.5be0be661507"},
    {L"orvex_audio_echo_cancel", A, true, false, false, 2, kAudio},
    {L"orvex_audio_room_echo", A, true, false, false, 1, kAudio},
    {L"orvex_audio_echo_cleanup", A, true, false, false, 3, kAudio},
    {L"orvex_audio_three_band_eq", A, true, false, false, 3, kAudio},
    {L"orvex_audio_compressor", A, true, false, false, 6, kAudio},
    {L"orvex_audio_dedicated_ndi_output", A, true, false, false, 2, kAudio},
    {L"orvex_audio_vst3_plugin", A, true, false, false, 2, kAudio},
    {L"orvex_audio_expander", A, true, false, false, 6, kAudio},
    {L"orvex_audio_gain", A, true, false, false, 1, kAudio},
    {L"orvex_audio_invert_polarity", A, true, false, false, 0, kAudio},
    {L"orvex_audio_limiter", A, true, false, false, 4, kAudio},
    {L"orvex_audio_noise_gate", A, true, false, false, 5, kAudio},
    {L"orvex_audio_noise_suppress", A, true, false, false, 2, kAudio},
    {L"orvex_audio_upward_compressor", A, true, false, false, 6, kAudio},
};

TEST(FilterCatalogShape, HoldsTheFortyEntriesInCatalogOrderWithTheirRecordFacts)
{
    const std::vector<FilterCatalogRecord>& catalog = BuiltInCoreFilterCatalog();
    // The sizes must agree before the loop, which uses the catalog's index to read the table; a
    // longer catalog would run past the end of the table.
    ASSERT_EQ(catalog.size(), std::size(kEntries));
    for (std::size_t index = 0; index < catalog.size(); ++index)
    {
        const FilterCatalogRecord& row = catalog[index];
        const EntryFacts& facts = kEntries[index];
        // The trace counts from one, so position 17 is index 16.
        SCOPED_TRACE(testing::Message() << "position " << index + 1);
        EXPECT_EQ(row.kind, facts.kind);
        EXPECT_EQ(row.domain, facts.domain);
        EXPECT_EQ(row.appliesToSources, facts.sources);
        EXPECT_EQ(row.appliesToSceneItems, facts.sceneItems);
        EXPECT_EQ(row.appliesToScenes, facts.scenes);
        EXPECT_EQ(row.parameters.size(), facts.parameters);
        EXPECT_EQ(row.categoryKey, facts.categoryKey);
        // The four category keys used by visual rows share one English text, so the domain alone
        // decides what is expected here.
        EXPECT_EQ(row.category, facts.domain == A ? L"Audio Filters" : L"Effect Filters");
        EXPECT_FALSE(row.dependencyUnavailable);
        // Built-in rows name no provider: the three provider texts are empty and the flags are
        // zero.
        EXPECT_TRUE(row.providerId.empty() && row.providerName.empty() && row.providerVersion.empty());
        EXPECT_EQ(row.providerFlags, 0u);
    }
}

TEST(FilterCatalogShape, CountsParametersOptionsRangeRulesAndConditions)
{
    std::size_t parameters = 0, options = 0, rangeRules = 0, conditions = 0, optionConditions = 0;
    for (const FilterCatalogRecord& row : BuiltInCoreFilterCatalog())
    {
        parameters += row.parameters.size();
        conditions += CountConditions(row);
        for (const FilterParameterDefinitionRecord& parameter : row.parameters)
        {
            options += parameter.options.size();
            rangeRules += parameter.rangeRules.size();
            for (const FilterParameterOptionRecord& option : parameter.options)
            {
                optionConditions += option.conditions.size();
            }
        }
    }
    // The totals tie in with the entry table: its parameter column adds up to 312 for the visual
    // rows and 43 for the audio rows, which makes 355. Of the 268 conditions, 174 belong to the
    // advanced mask and one to noise suppression. The three range rules are those of the blur
    // radius.
    EXPECT_EQ(parameters, 355u);
    EXPECT_EQ(options, 187u);
    EXPECT_EQ(rangeRules, 3u);
    EXPECT_EQ(conditions, 268u);
    // Only the six blur types carry option conditions.
    EXPECT_EQ(optionConditions, 6u);
}

TEST(FilterCatalogShape, EveryCallAndEveryThreadSeesTheSameVector)
{
    const std::vector<FilterCatalogRecord>* first = &BuiltInCoreFilterCatalog();
    const std::vector<FilterCatalogRecord>* fromThreads[2] = {nullptr, nullptr};
    // Each thread writes its own array element, and both are joined before the elements are read,
    // so the test itself has no data race.
    std::thread one([&] { fromThreads[0] = &BuiltInCoreFilterCatalog(); });
    std::thread two([&] { fromThreads[1] = &BuiltInCoreFilterCatalog(); });
    one.join();
    two.join();
    // Addresses are compared, not contents: an equal but separate copy would fail. The shared
    // pointer must lead to the same vector too, so a reference and a snapshot never describe
    // different catalogs.
    EXPECT_EQ(first, &BuiltInCoreFilterCatalog());
    EXPECT_EQ(first, fromThreads[0]);
    EXPECT_EQ(first, fromThreads[1]);
    EXPECT_EQ(first, SharedBuiltInCoreFilterCatalog().get());
}

// The entry as built carries its own 3 conditions; the owned rules append 171.
TEST(FilterCatalogShape, AdvancedMaskConditionsBeforeAndAfterTheOwnedRules)
{
    FilterCatalogRecord raw = BuiltInFilterEntries::AdvancedMask();
    EXPECT_EQ(CountConditions(raw), 3u);
    EXPECT_EQ(Parameter(raw, L"shape_center_x").conditions,
              (std::vector<FilterParameterConditionRecord>{{L"shape_auto_center", {L"false"}}}));
    EXPECT_EQ(Parameter(raw, L"mask_gradient_position").conditions,
              (std::vector<FilterParameterConditionRecord>{{L"gradient_auto_center", {L"false"}}}));

    // Equality with the catalog's row shows that the catalog applies the rules to this entry once.
    ApplyOwnedFilterVisibilityRules(raw);
    EXPECT_EQ(CountConditions(raw), 174u);
    EXPECT_EQ(raw, BuiltInRow(L"orvex_source_advanced_mask"));
    // The rules append without looking for conditions already there, so a second run adds the same
    // 171 again: 174 + 171 = 345. Code that builds the catalog must therefore apply them once for
    // each entry.
    ApplyOwnedFilterVisibilityRules(raw);
    EXPECT_EQ(CountConditions(raw), 345u);

    const FilterCatalogRecord& mask = BuiltInRow(L"orvex_source_advanced_mask");
    using Conditions = std::vector<FilterParameterConditionRecord>;
    // The entry's own condition stays first and the rule's condition follows it. The order matters
    // to these comparisons because vectors are compared element by element.
    EXPECT_EQ(Parameter(mask, L"shape_center_x").conditions,
              (Conditions{{L"shape_auto_center", {L"false"}}, {L"mask_type", {L"1"}}}));
    // Conditions on one parameter must all hold, while the values inside one condition are
    // alternatives. With mask_type 2 the first condition here holds and the second fails, so the
    // image is not offered; for mask_source_source both hold. With mask_type 8 it is the other way
    // round.
    EXPECT_EQ(Parameter(mask, L"mask_source_image").conditions,
              (Conditions{{L"mask_type", {L"2", L"3", L"8"}}, {L"mask_type", {L"3", L"8"}}}));
    EXPECT_EQ(Parameter(mask, L"mask_source_source").conditions,
              (Conditions{{L"mask_type", {L"2", L"3", L"8"}}, {L"mask_type", {L"2"}}}));
    EXPECT_EQ(Parameter(mask, L"super_mode").conditions, (Conditions{{L"mask_type", {L"1"}}, {L"shape_type", {L"7"}}}));
    // super_mode's two conditions are repeated here before its own value is tested. Conditions
    // look at stored values, so a test of super_mode alone could still hold while super_mode
    // itself is not offered.
    EXPECT_EQ(Parameter(mask, L"super_width").conditions,
              (Conditions{{L"mask_type", {L"1"}}, {L"shape_type", {L"7"}}, {L"super_mode", {L"3"}}}));
    EXPECT_EQ(Parameter(mask, L"mask_source_mask_pct").conditions, (Conditions{{L"mask_type", {L"2", L"3", L"8"}},
                                                                               {L"mask_source_scale_by", {L"0"}},
                                                                               {L"mask_source_scaling_type", {L"1"}}}));
    EXPECT_EQ(Parameter(mask, L"mask_source_mask_properties_list").conditions,
              (Conditions{{L"mask_type", {L"2", L"3", L"8"}}}));
    EXPECT_EQ(Parameter(mask, L"min_hue_shift_value").conditions,
              (Conditions{{L"mask_effect", {L"2"}}, {L"hue_shift", {L"true"}}}));
    EXPECT_EQ(Parameter(mask, L"mask_super_key_veil").conditions,
              (Conditions{{L"mask_type", {L"6"}}, {L"key_type", {L"2"}}}));
    // The two main controllers have no conditions, so they are offered whatever the values are;
    // both lead every advanced mask list in the offering test below.
    EXPECT_TRUE(Parameter(mask, L"mask_effect").conditions.empty());
    EXPECT_TRUE(Parameter(mask, L"mask_type").conditions.empty());
}

TEST(FilterCatalogShape, OnlyTheAdvancedMaskAndNoiseSuppressionGainRuleConditions)
{
    FilterCatalogRecord suppress = BuiltInFilterEntries::NoiseSuppression();
    // The entry as built has no conditions, so the one on suppress_level in the catalog row comes
    // from the owned rules.
    EXPECT_EQ(CountConditions(suppress), 0u);
    EXPECT_EQ(Parameter(BuiltInRow(L"orvex_audio_noise_suppress"), L"suppress_level").conditions,
              (std::vector<FilterParameterConditionRecord>{{L"method", {L"low_cpu"}}}));

    const FilterCatalogRecord blur = BuiltInFilterEntries::CompositeBlur();
    // Both entries equal their catalog rows without the rules being applied here, so their
    // conditions come from the entries themselves. A rule added for either one would break the
    // equality.
    EXPECT_EQ(blur, BuiltInRow(L"orvex_composite_blur"));
    const FilterCatalogRecord motion = BuiltInFilterEntries::DynamicMotion();
    EXPECT_EQ(motion, BuiltInRow(L"orvex_dynamic_motion"));
}

// Every text the catalog holds is the en-US text of its key, an empty key gives an
// empty text, and every key of the hashing form is the hash of its text.
TEST(FilterCatalogShape, TextsMatchTheirKeysAndHashedKeysFollowTheRule)
{
    std::size_t hashed = 0;
    // The counter is captured by reference, so the calls for names, labels, options and range
    // rules add to one total.
    const auto check = [&](const std::wstring& text, const std::wstring& key)
    {
        // An empty key means that there is no text to look up, so the check ends before the
        // catalog is asked.
        if (key.empty())
        {
            EXPECT_TRUE(text.empty());
            return;
        }
        EXPECT_EQ(text, Localization::Text(L"en-US", key));
        // The hash rule cannot hold for every key: kEffect and kShared have the same text, and one
        // text has one hash. Keys of another form are checked against the catalog text alone.
        if (IsHashRuleKey(key))
        {
            ++hashed;
            EXPECT_EQ(key, HashedKey(text));
        }
    };
    for (const FilterCatalogRecord& row : BuiltInCoreFilterCatalog())
    {
        check(row.name, row.nameKey);
        check(row.category, row.categoryKey);
        check(row.description, row.descriptionKey);
        for (const FilterParameterDefinitionRecord& parameter : row.parameters)
        {
            check(parameter.label, parameter.labelKey);
            for (const FilterParameterOptionRecord& option : parameter.options)
            {
                check(option.label, option.labelKey);
            }
            for (const FilterParameterRangeRuleRecord& rule : parameter.rangeRules)
            {
                check(rule.label, rule.labelKey);
            }
        }
    }
    // The lower bound keeps the test from passing idly: if IsHashRuleKey stopped recognising keys,
    // no hash would be compared and nothing else would fail. It is a bound and not an exact count,
    // so new texts do not disturb it.
    EXPECT_GT(hashed, 400u);

    const FilterCatalogRecord& projection = BuiltInRow(L"orvex_virtual_set_projection");
    EXPECT_EQ(projection.name, L"Virtual Set Projection");
    EXPECT_TRUE(projection.descriptionKey.empty());
    EXPECT_TRUE(projection.description.empty());
    // This key has a suffix after its hash-like part, and the amount key further down has no hash
    // at all, so both are pinned literally.
    EXPECT_EQ(Parameter(projection, L"rot_x").labelKey, L"filter.2172080fb29c6406.FilterCatalog.VirtualSetProjection");
    EXPECT_EQ(Parameter(BuiltInRow(L"orvex_dynamic_motion"), L"start_rotation_degrees").label,
              L"Start Rotation (\u00B0)");
    EXPECT_EQ(Parameter(BuiltInRow(L"orvex_audio_echo_cleanup"), L"amount").labelKey,
              L"filter.echo.amount.FilterCatalog.context1");
}

// The catalog source itself: each key of the hashing form is the hash of its text.
TEST(FilterCatalogShape, TheFilterTextSourceKeepsTheHashingRule)
{
    // The variable must name the source root, to which the relative path is joined. If it is unset
    // the test fails here, before a null pointer could reach the path constructor.
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream file(std::filesystem::path(root) / "foundation/localization/catalog/en-US/filters.tsv");
    ASSERT_TRUE(file.is_open());
    std::string line;
    std::size_t checked = 0;
    while (std::getline(file, line))
    {
        // Blank lines and lines that begin with a number sign hold no entry.
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        // The first tab parts the key from the text, and everything after it is text, so a further
        // tab would belong to the text. A line without a tab fails the test and is printed, since
        // no key could be cut from it.
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        std::wstring key, text;
        // The rule is applied to wide text, so the bytes are converted from UTF-8 first. Bytes
        // that do not convert end the test instead of giving a hash of a damaged text.
        ASSERT_TRUE(Text::TryUtf8ToWide(line.substr(0, tab), key));
        ASSERT_TRUE(Text::TryUtf8ToWide(line.substr(tab + 1), text));
        if (IsHashRuleKey(key))
        {
            EXPECT_EQ(key, HashedKey(text)) << line;
            ++checked;
        }
    }
    EXPECT_GT(checked, 400u);
}

// Tells whether a condition could ever match the value. A Boolean has no option list, so its two
// spellings are named here; for other kinds the value must equal an option exactly. A kind without
// options therefore gives false for every value.
bool IsControllerValue(const FilterParameterDefinitionRecord& controller, const std::wstring& value)
{
    if (controller.kind == FilterParameterKind::Boolean)
    {
        return value == L"true" || value == L"false";
    }
    for (const FilterParameterOptionRecord& option : controller.options)
    {
        if (option.value == value)
        {
            return true;
        }
    }
    return false;
}

// A condition names an Enum or Boolean declared earlier in the same entry, never the
// guarded parameter, with at least one value the controller can hold.
void ExpectSoundConditions(const FilterCatalogRecord& row, std::size_t ownIndex,
                           const std::vector<FilterParameterConditionRecord>& conditions)
{
    for (const FilterParameterConditionRecord& condition : conditions)
    {
        SCOPED_TRACE(testing::Message() << "controller "
                                        << std::string(condition.parameterId.begin(), condition.parameterId.end()));
        EXPECT_FALSE(condition.values.empty());
        // The index starts one past the last parameter, so a controller that is not found looks
        // like one declared too late. With 5 parameters and ownIndex 2, a missing controller gives
        // 5, the parameter itself gives 2 and a later one 3 or 4; the ASSERT_LT below refuses them
        // all, and only 0 and 1 pass.
        std::size_t controllerIndex = row.parameters.size();
        for (std::size_t index = 0; index < row.parameters.size(); ++index)
        {
            if (row.parameters[index].id == condition.parameterId)
            {
                controllerIndex = index;
                break;
            }
        }
        // This also guards the indexing on the next line. A failed ASSERT returns from this helper
        // alone, so the remaining conditions in this list are skipped while the calling test goes
        // on with the next list. ASSERT macros need a function that returns void.
        ASSERT_LT(controllerIndex, ownIndex);
        const FilterParameterDefinitionRecord& controller = row.parameters[controllerIndex];
        EXPECT_TRUE(controller.kind == FilterParameterKind::Enum || controller.kind == FilterParameterKind::Boolean);
        for (const std::wstring& value : condition.values)
        {
            EXPECT_TRUE(IsControllerValue(controller, value));
        }
    }
}

TEST(FilterCatalogShape, EveryEntryKeepsTheRecordInvariants)
{
    std::set<std::wstring> kinds;
    for (const FilterCatalogRecord& row : BuiltInCoreFilterCatalog())
    {
        SCOPED_TRACE(testing::Message() << std::string(row.kind.begin(), row.kind.end()));
        // insert reports false in second when the kind is already there, so this catches
        // duplicates across the whole catalog.
        EXPECT_TRUE(kinds.insert(row.kind).second);
        // The set of ids is made anew for each entry: an id must be unique within its entry, but
        // different entries may use the same one.
        std::set<std::wstring> ids;
        for (std::size_t index = 0; index < row.parameters.size(); ++index)
        {
            const FilterParameterDefinitionRecord& parameter = row.parameters[index];
            SCOPED_TRACE(testing::Message() << std::string(parameter.id.begin(), parameter.id.end()));
            EXPECT_TRUE(ids.insert(parameter.id).second);
            EXPECT_EQ(parameter.editorFlags, 0u);
            if (parameter.kind == FilterParameterKind::Number)
            {
                double value = 0;
                EXPECT_TRUE(parameter.hasRange);
                EXPECT_LE(parameter.minimum, parameter.maximum);
                EXPECT_GT(parameter.step, 0.0);
                // The default is stored as text. If it cannot be read as a number the test stops,
                // because the range checks below would otherwise compare a value that was never
                // read.
                ASSERT_TRUE(FilterCatalogDetail::TryReadNumberDefault(parameter.defaultValue, value));
                EXPECT_GE(value, parameter.minimum);
                EXPECT_LE(value, parameter.maximum);
            }
            else
            {
                // The range fields mean something for numbers only, so other kinds must leave them
                // at zero and have no range rules.
                EXPECT_FALSE(parameter.hasRange);
                EXPECT_EQ(parameter.minimum, 0.0);
                EXPECT_EQ(parameter.maximum, 0.0);
                EXPECT_EQ(parameter.step, 0.0);
                EXPECT_TRUE(parameter.rangeRules.empty());
            }
            if (parameter.kind == FilterParameterKind::Boolean)
            {
                EXPECT_TRUE(parameter.defaultValue == L"true" || parameter.defaultValue == L"false");
            }
            if (parameter.kind == FilterParameterKind::Enum)
            {
                // An Enum needs options, since its default has to be one of them. The values must
                // differ as well, or a stored value would not tell which option was chosen.
                ASSERT_FALSE(parameter.options.empty());
                std::set<std::wstring> values;
                bool defaultFound = false;
                for (const FilterParameterOptionRecord& option : parameter.options)
                {
                    EXPECT_TRUE(values.insert(option.value).second);
                    defaultFound = defaultFound || option.value == parameter.defaultValue;
                    // An option's conditions are held to the position of the parameter that owns
                    // the option, so an option may not depend on its own Enum. In the composite
                    // blur, options with conditions sit at position 1, which leaves only position
                    // 0 as their controller.
                    ExpectSoundConditions(row, index, option.conditions);
                }
                EXPECT_TRUE(defaultFound);
            }
            else
            {
                EXPECT_TRUE(parameter.options.empty());
            }
            if (parameter.kind == FilterParameterKind::Asset || parameter.kind == FilterParameterKind::Source)
            {
                EXPECT_TRUE(parameter.defaultValue.empty());
            }
            ExpectSoundConditions(row, index, parameter.conditions);
            for (const FilterParameterRangeRuleRecord& rule : parameter.rangeRules)
            {
                EXPECT_EQ(rule.step, 0.1);
                ExpectSoundConditions(row, index, rule.conditions);
            }
        }
        // Every entry's defaults build and pass validation.
        std::vector<FilterParameterValueRecord> values;
        EXPECT_TRUE(BuildDefaultFilterParameterValues(row.kind, values).Succeeded());
        // There is one value for each parameter, offered or not: the advanced mask gets 98 values
        // although its defaults offer only 12 parameters.
        EXPECT_EQ(values.size(), row.parameters.size());
    }
}

TEST(FilterCatalogShape, BlurRadiusCarriesThreeExclusiveRangeRules)
{
    const FilterParameterDefinitionRecord& radius = Parameter(BuiltInRow(L"orvex_composite_blur"), L"radius");
    EXPECT_EQ(radius.label, L"Blur Radius / Pixel Size");
    // The parameter's own range spans the ranges of its rules: the lowest minimum is 0, from the
    // two radius rules, and the highest maximum is 1024.01, from the pixel size.
    EXPECT_EQ(radius.minimum, 0.0);
    EXPECT_EQ(radius.maximum, 1024.01);
    ASSERT_EQ(radius.rangeRules.size(), 3u);
    // A null key means that the rule's key is the hash of its label; a key that does not follow
    // the hash rule is written out.
    const struct
    {
        const wchar_t* label;
        const wchar_t* key;
        double minimum;
        double maximum;
        const wchar_t* algorithm;
    } expected[] = {
        {L"Blur Radius", nullptr, 0, 80.01, L"1"},
        {L"Blur Radius", L"filter.FilterCatalog.d205a90521a7", 0, 100.01, L"2"},
        {L"Pixel Size", nullptr, 1, 1024.01, L"4"},
    };
    // The two radius rules share an English text under different keys.
    EXPECT_NE(radius.rangeRules[0].labelKey, radius.rangeRules[1].labelKey);
    for (std::size_t index = 0; index < 3; ++index)
    {
        const FilterParameterRangeRuleRecord& rule = radius.rangeRules[index];
        EXPECT_EQ(rule.label, expected[index].label);
        EXPECT_EQ(rule.labelKey, expected[index].key ? std::wstring(expected[index].key) : HashedKey(rule.label));
        EXPECT_EQ(rule.minimum, expected[index].minimum);
        EXPECT_EQ(rule.maximum, expected[index].maximum);
        EXPECT_EQ(rule.step, 0.1);
        // The rules exclude each other because each asks for a different value of blur_algorithm:
        // 1, 2 or 4. Value 3 has no rule, and the dual kawase case below shows that the radius is
        // not offered there.
        EXPECT_EQ(rule.conditions,
                  (std::vector<FilterParameterConditionRecord>{{L"blur_algorithm", {expected[index].algorithm}}}));
    }
}

// A named change of a node's values and what must be offered afterwards. The changes are laid over
// the defaults of the kind, so a case lists only what differs from them, while offered is the
// complete list in order.
struct OfferedCase
{
    const char* name;
    const wchar_t* kind;
    std::vector<std::pair<std::wstring, SettingValue>> changes;
    std::vector<std::wstring> offered;
};

// What the host offers follows from the conditions alone, evaluated against a node's
// values.
TEST(FilterCatalogShape, ConditionsOfferTheParametersOfTheCurrentChoice)
{
    // Some cases change more than one value to keep the list short. The brightness range case sets
    // mask_type to 7, which drops the shape parameters, then mask_effect to 2, which brings in the
    // four adjustment switches, and turns brightness on, which adds its minimum and maximum.
    // Contrast, saturation and hue_shift stay without theirs because their switches are off. In
    // the gaussian vector case, blur_type 6 takes the radius away and offers five vector
    // parameters instead.
    const std::vector<OfferedCase> cases = {
        {"advanced mask defaults",
         L"orvex_source_advanced_mask",
         {},
         {L"mask_effect", L"mask_type", L"shape_type", L"shape_invert", L"shape_frame_check", L"shape_auto_center",
          L"shape_rotation", L"source_zoom", L"rectangle_width", L"rectangle_height", L"rectangle_corner_radius",
          L"shape_feather_type"}},
        {"advanced mask adjustment",
         L"orvex_source_advanced_mask",
         {{L"mask_effect", TextValue(L"2")}},
         {L"mask_effect", L"mask_type", L"shape_type", L"shape_invert", L"shape_frame_check", L"shape_auto_center",
          L"shape_rotation", L"source_zoom", L"rectangle_width", L"rectangle_height", L"rectangle_corner_radius",
          L"shape_feather_type", L"brightness", L"contrast", L"saturation", L"hue_shift"}},
        {"advanced mask source",
         L"orvex_source_advanced_mask",
         {{L"mask_type", TextValue(L"2")}},
         {L"mask_effect", L"mask_type", L"mask_source_source", L"mask_source_mask_properties_list",
          L"mask_source_filter_multiplier", L"source_invert", L"mask_source_compression_list",
          L"mask_source_scaling_type"}},
        {"advanced mask svg",
         L"orvex_source_advanced_mask",
         {{L"mask_type", TextValue(L"8")}},
         {L"mask_effect", L"mask_type", L"mask_source_image", L"mask_source_mask_properties_list",
          L"mask_source_filter_multiplier", L"source_invert", L"mask_source_compression_list",
          L"mask_source_scaling_type"}},
        {"advanced mask feather",
         L"orvex_source_advanced_mask",
         {{L"mask_type", TextValue(L"7")}},
         {L"mask_effect", L"mask_type", L"mask_feather_size"}},
        {"advanced mask key",
         L"orvex_source_advanced_mask",
         {{L"mask_type", TextValue(L"6")}},
         {L"mask_effect", L"mask_type", L"key_type", L"show_matte", L"advanced_color_type",
          L"advanced_key_color_single", L"mask_advanced_key_similarity", L"mask_advanced_key_smoothness",
          L"mask_advanced_key_spill_reduction", L"mask_advanced_key_opacity", L"mask_advanced_key_contrast",
          L"mask_advanced_key_brightness", L"mask_advanced_key_gamma"}},
        {"advanced mask brightness range",
         L"orvex_source_advanced_mask",
         {{L"mask_type", TextValue(L"7")},
          {L"mask_effect", TextValue(L"2")},
          {L"brightness", SettingValue::Boolean(true)}},
         {L"mask_effect", L"mask_type", L"mask_feather_size", L"brightness", L"min_brightness_value",
          L"max_brightness_value", L"contrast", L"saturation", L"hue_shift"}},
        {"composite blur defaults",
         L"orvex_composite_blur",
         {},
         {L"blur_algorithm", L"blur_type", L"radius", L"background", L"effect_mask"}},
        {"composite blur dual kawase",
         L"orvex_composite_blur",
         {{L"blur_algorithm", TextValue(L"3")}},
         {L"blur_algorithm", L"kawase_passes", L"background", L"effect_mask"}},
        {"composite blur gaussian vector",
         L"orvex_composite_blur",
         {{L"blur_type", TextValue(L"6")}},
         {L"blur_algorithm", L"blur_type", L"vector_source", L"vector_blur_channel", L"vector_gradient_type",
          L"vector_blur_amount", L"vector_blur_smoothing", L"background", L"effect_mask"}},
        {"composite blur image mask",
         L"orvex_composite_blur",
         {{L"effect_mask", TextValue(L"5")}},
         {L"blur_algorithm", L"blur_type", L"radius", L"background", L"effect_mask", L"effect_mask_source_file",
          L"effect_mask_source_filter_list", L"effect_mask_source_filter_multiplier", L"effect_mask_source_invert"}},
        {"noise suppression adaptive", L"orvex_audio_noise_suppress", {}, {L"method"}},
        {"noise suppression low cpu",
         L"orvex_audio_noise_suppress",
         {{L"method", TextValue(L"low_cpu")}},
         {L"method", L"suppress_level"}},
        {"chroma key custom colour",
         L"orvex_chroma_key",
         {{L"key_color_type", TextValue(L"custom")}},
         {L"key_color_type", L"key_color", L"similarity", L"smoothness", L"spill", L"opacity", L"contrast",
          L"brightness", L"gamma"}},
        {"freeze mask off",
         L"orvex_freeze_filter",
         {},
         {L"duration", L"refresh_interval", L"start_delay", L"end_delay", L"log_enable", L"mask", L"activate_action",
          L"deactivate_action", L"show_action", L"hide_action"}},
    };
    for (const OfferedCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Each case starts from fresh defaults, so no change carries over from one case to the
        // next.
        std::vector<FilterParameterValueRecord> values = Defaults(test.kind);
        for (const auto& [id, value] : test.changes)
        {
            Set(values, id, value);
        }
        // The whole vectors are compared, so a parameter offered too many, one missing or one out
        // of order fails the case.
        EXPECT_EQ(Offered(BuiltInRow(test.kind), values), test.offered);
    }
}

TEST(FilterCatalogShape, DynamicMotionOffersDirectionsAndAnchorByEffectType)
{
    const FilterCatalogRecord& row = BuiltInRow(L"orvex_dynamic_motion");
    // Each row states which of the four guarded parameters an effect offers. Two may apply
    // together, as ken_burns takes a diagonal direction and an anchor, and shake takes none of
    // them.
    const struct
    {
        const wchar_t* effect;
        bool pan, diagonal, rotation, anchor;
    } cases[] = {
        {L"zoom_in", false, false, false, true},         {L"zoom_out", false, false, false, true},
        {L"directional_pan", true, false, false, false}, {L"diagonal_pan", false, true, false, false},
        {L"ken_burns", false, true, false, true},        {L"rotation", false, false, true, true},
        {L"pulse", false, false, false, true},           {L"shake", false, false, false, false},
        {L"float", true, false, false, false},           {L"swing", false, false, true, true},
    };
    for (const auto& test : cases)
    {
        std::vector<FilterParameterValueRecord> values = Defaults(L"orvex_dynamic_motion");
        Set(values, L"effect_type", TextValue(test.effect));
        SCOPED_TRACE(std::string(test.effect, test.effect + std::wcslen(test.effect)));
        // The conditions of single parameters are evaluated here instead of the complete offered
        // list, so the entry's other parameters do not have to be named for each effect.
        EXPECT_EQ(FilterConditionsHold(Parameter(row, L"pan_direction").conditions, values), test.pan);
        EXPECT_EQ(FilterConditionsHold(Parameter(row, L"diagonal_direction").conditions, values), test.diagonal);
        EXPECT_EQ(FilterConditionsHold(Parameter(row, L"rotation_direction").conditions, values), test.rotation);
        EXPECT_EQ(FilterConditionsHold(Parameter(row, L"anchor").conditions, values), test.anchor);
    }
}

TEST(FilterCatalogShape, SharedConstantsAndTextsWithUnusualCharacters)
{
    EXPECT_EQ(kMaskerFilterKind, L"orvex_mask");
    // Index 16 is the seventeenth row of the entry table, so moving an entry across this place in
    // the catalog means changing the number here too.
    EXPECT_EQ(BuiltInCoreFilterCatalog()[16].kind, kMaskerFilterKind);
    const FilterParameterDefinitionRecord& name =
        Parameter(BuiltInRow(L"orvex_audio_dedicated_ndi_output"), L"ndi_name");
    // The size is asserted first because the next line reads index 13. The registered sign counts
    // as one wide character here, while it takes two bytes in UTF-8, so text decoded wrongly would
    // show up in the length or at that index.
    ASSERT_EQ(name.defaultValue.size(), 21u);
    EXPECT_EQ(name.defaultValue[13], L'\u00AE');
    EXPECT_EQ(BuiltInRow(L"orvex_audio_dedicated_ndi_output").name, L"Dedicated NDI\u00AE output (Audio Only)");
}

TEST(FilterCatalogShape, CopiesAreDeep)
{
    // original refers to the shared catalog itself. If a copy shared any of the nested vectors,
    // the edits below would change the catalog for the tests that run afterwards.
    const FilterCatalogRecord& original = BuiltInRow(L"orvex_composite_blur");
    FilterCatalogRecord copy = original;
    EXPECT_EQ(copy, original);
    // The edits reach three depths: a value inside an option's condition, the rules of one
    // parameter, and the parameter list itself. The copy's value list grows from 5 to 6 while the
    // original must still show 5, and likewise keep its 3 range rules and 57 parameters.
    copy.parameters[1].options[0].conditions[0].values.push_back(L"9");
    copy.parameters[3].rangeRules.clear();
    copy.parameters.pop_back();
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.parameters.size(), 57u);
    EXPECT_EQ(original.parameters[1].options[0].conditions[0].values.size(), 5u);
    EXPECT_EQ(original.parameters[3].rangeRules.size(), 3u);
}

} // namespace
