/*
 * Checks the helper functions that assemble catalog records: a key is derived from an English
 * text, a builder looks the key up, and the text found goes into the record. The tests build small
 * rows, parameters and range rules and read their fields back, and pass one row to
 * ValidateAdmission to see its target flags take effect. An empty key gives an empty text, while a
 * key the catalog lacks throws.
 */
#include "filter_test_support.h"

#include "runtime/core/filters/FilterCatalogBuilders.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace
{

using namespace Orvex::Native::Core;
namespace Builders = Orvex::Native::Core::FilterCatalogBuilders;

TEST(FilterCatalogBuilders, KeysFollowTheHashingRuleForAnyText)
{
    for (const wchar_t* text : {L"Effect Filters", L"Start Rotation (\u00B0)", L"NDI\u00AE name", L""})
    {
        // The symbols outside ASCII and the empty string show that the rule covers more than plain
        // words. The literal after the loop pins one hash, so a change made alike in the builder
        // and the test helper would still be noticed.
        EXPECT_EQ(Builders::Key(text), FilterTestSupport::HashedKey(text));
    }
    EXPECT_EQ(Builders::Key(L"Audio Filters"), L"filter.e827295b692f29c0");
}

TEST(FilterCatalogBuilders, RowBuildersFixDomainTargetsAndCategory)
{
    const FilterCatalogRecord visual =
        Builders::VisualSource(L"k", Builders::Key(L"Scroll"), L"", {}, false, Builders::Key(L"Effect Filters"));
    EXPECT_EQ(visual.name, L"Scroll");
    EXPECT_TRUE(visual.description.empty());
    EXPECT_EQ(visual.category, L"Effect Filters");
    EXPECT_TRUE(visual.appliesToSources);
    EXPECT_FALSE(visual.appliesToSceneItems || visual.appliesToScenes || visual.dependencyUnavailable);
    // The row applies to sources only, so owner 3, a scene, is refused, while owner 6 is a scene
    // item under the source rules and is admitted.
    EXPECT_EQ(FilterCatalogDetail::ValidateAdmission(3, &visual, visual.kind).code, CoreErrorCode::InvalidState);
    EXPECT_EQ(FilterCatalogDetail::ValidateAdmission(6, &visual, visual.kind).code, CoreErrorCode::Ok);

    const FilterCatalogRecord item =
        Builders::VisualSceneItem(L"k", Builders::Key(L"Orvex Transform"), {}, L"filter.FilterCatalog.5be0be661507",
                                  Builders::Key(L"Changes scene item scale and rotation."));
    EXPECT_EQ(item.description, L"Changes scene item scale and rotation.");
    EXPECT_EQ(item.categoryKey, L"filter.FilterCatalog.5be0be661507");
    EXPECT_FALSE(item.appliesToSources || item.appliesToScenes);
    EXPECT_TRUE(item.appliesToSceneItems);

    // No category is passed here, because the audio builder supplies its own; the visual builders
    // take the category key from the caller.
    const FilterCatalogRecord audio = Builders::AudioSource(L"k", Builders::Key(L"Gain"), L"", {});
    EXPECT_EQ(audio.domain, FilterProcessingDomain::Audio);
    EXPECT_EQ(audio.category, L"Audio Filters");
}

TEST(FilterCatalogBuilders, ParameterBuildersSetOnlyTheirKindsFields)
{
    const FilterParameterDefinitionRecord number = Builders::Number(L"n", L"", L"3", -1, 5, 0.5);
    EXPECT_EQ(number.kind, FilterParameterKind::Number);
    EXPECT_TRUE(number.hasRange);
    EXPECT_TRUE(number.label.empty());
    const FilterParameterDefinitionRecord color = Builders::Text(L"c", L"", L"#FF000000", FilterParameterKind::Color);
    EXPECT_EQ(color.kind, FilterParameterKind::Color);
    EXPECT_FALSE(color.hasRange);
    EXPECT_EQ(color.minimum + color.maximum + color.step, 0.0);

    FilterParameterDefinitionRecord ruled =
        Builders::RangeWhen(number, Builders::Key(L"Pixel Size"), 1, 2, 0.1, {Builders::When(L"a", {L"1"})});
    // A further rule is appended to those already there, so the record from the first call goes
    // back in and the rules keep the order of the calls.
    ruled = Builders::RangeWhen(std::move(ruled), L"", 3, 4, 0.1, {});
    ASSERT_EQ(ruled.rangeRules.size(), 2u);
    EXPECT_EQ(ruled.rangeRules[0].label, L"Pixel Size");
    EXPECT_EQ(ruled.rangeRules[1].minimum, 3.0);
    EXPECT_TRUE(ruled.rangeRules[1].label.empty());
}

// A key the catalog lacks stops the build with the look-up's error.
TEST(FilterCatalogBuilders, AnUnknownKeyPassesTheLookUpErrorOn)
{
    EXPECT_THROW(Builders::Number(L"n", L"filter.0000000000000000", L"0", 0, 1, 1), std::runtime_error);
    EXPECT_THROW(Builders::Option(L"1", L"filter.unknown"), std::runtime_error);
    EXPECT_THROW(Builders::AudioSource(L"k", L"filter.unknown", L"", {}), std::runtime_error);
}

} // namespace
