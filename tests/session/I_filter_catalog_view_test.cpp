// The filter catalog view: the record built from a hand-made catalog, the stored
// favourite and recent lists, and the view prepared from a session's workspace.

#include "runtime/abi/views/FilterCatalogView.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/filters/FilterCatalogPreferences.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/session/support/text_view_reading.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

using Orvex::Tests::Session::Read;

namespace
{

Core::FilterParameterConditionRecord Condition(std::wstring parameter, std::vector<std::wstring> values)
{
    return Core::FilterParameterConditionRecord{std::move(parameter), std::move(values)};
}

// One visual filter with an enumeration (an option under a condition), a number
// with a range rule, and parameters of stored kinds outside the known set; one
// audio filter and one of an unknown processing kind, both without parameters.
std::vector<Core::FilterCatalogRecord> SmallCatalog()
{
    Core::FilterCatalogRecord visual;
    visual.kind = L"test_visual";
    visual.name = L"Visual";
    visual.domain = Core::FilterProcessingDomain::Visual;
    visual.appliesToSceneItems = true;
    visual.providerId = L"provider.one";
    visual.providerFlags = 0x8000000000000001ULL;

    Core::FilterParameterDefinitionRecord mode;
    mode.id = L"mode";
    mode.label = L"Mode";
    mode.kind = Core::FilterParameterKind::Enum;
    mode.defaultValue = L"soft";
    mode.options = {{L"soft", L"Soft", {}, {}}, {L"hard", L"Hard", {Condition(L"enabled", {L"true", L"yes"})}, {}}};
    Core::FilterParameterDefinitionRecord amount;
    amount.id = L"amount";
    amount.kind = Core::FilterParameterKind::Number;
    amount.minimum = -1.5;
    amount.maximum = 2.5;
    amount.step = 0.25;
    amount.hasRange = true;
    amount.editorFlags = 0x40;
    amount.conditions = {Condition(L"mode", {L"hard"})};
    amount.rangeRules = {{L"Narrow", 0.0, 1.0, 0.1, {Condition(L"mode", {L"soft"})}, {}}};
    Core::FilterParameterDefinitionRecord unknownLow;
    unknownLow.id = L"zero";
    unknownLow.kind = static_cast<Core::FilterParameterKind>(0);
    Core::FilterParameterDefinitionRecord unknownHigh;
    unknownHigh.id = L"nine";
    unknownHigh.kind = static_cast<Core::FilterParameterKind>(9);
    Core::FilterParameterDefinitionRecord source;
    source.id = L"source";
    source.kind = Core::FilterParameterKind::Source;
    visual.parameters = {mode, amount, unknownLow, unknownHigh, source};

    Core::FilterCatalogRecord audio;
    audio.kind = L"test_audio";
    audio.domain = Core::FilterProcessingDomain::Audio;
    Core::FilterCatalogRecord other;
    other.kind = L"test_other";
    other.domain = static_cast<Core::FilterProcessingDomain>(7);
    return {visual, audio, other};
}

TEST(FilterCatalogView, TheRecordCarriesEveryLevelOfTheCatalogWithMappedKinds)
{
    OwnedFilterCatalogSnapshot owner;
    owner.catalog = SmallCatalog();
    OrvexRuntimeFilterCatalogSnapshot record{};
    record.size = sizeof(record);
    PopulateFilterCatalogSnapshot(owner, record);

    ASSERT_EQ(record.recordCount, 3u);
    const OrvexRuntimeFilterCatalogRecordView& visual = record.records[0];
    EXPECT_EQ(visual.size, 232u);
    EXPECT_EQ(Read(visual.id), L"test_visual");
    EXPECT_EQ(visual.kind, 1u);
    EXPECT_EQ(visual.supportsSceneItemOwners, 1u);
    EXPECT_EQ(visual.supportsSourceOwners, 0u);
    EXPECT_EQ(Read(visual.providerId), L"provider.one");
    EXPECT_EQ(visual.providerFlags, 0x8000000000000001ULL);
    EXPECT_EQ(visual.isFavorite, 0u);
    EXPECT_EQ(visual.recentRank, 0u);
    EXPECT_EQ(record.records[1].kind, 2u);
    EXPECT_EQ(record.records[2].kind, 1u);
    EXPECT_EQ(record.records[1].parameters, nullptr);
    EXPECT_EQ(record.records[1].parameterCount, 0u);
    EXPECT_EQ(record.records[1].providerId.data, nullptr);

    ASSERT_EQ(visual.parameterCount, 5u);
    const OrvexRuntimeFilterParameterDefinitionView* parameters = visual.parameters;
    EXPECT_EQ(parameters[0].size, 168u);
    EXPECT_EQ(parameters[0].kind, 5);
    EXPECT_EQ(parameters[1].kind, 1);
    EXPECT_EQ(parameters[2].kind, 3);
    EXPECT_EQ(parameters[3].kind, 3);
    EXPECT_EQ(parameters[4].kind, 7);
    EXPECT_EQ(Read(parameters[0].defaultValue), L"soft");
    ASSERT_EQ(parameters[0].optionCount, 2u);
    EXPECT_EQ(parameters[0].options[0].size, 72u);
    EXPECT_EQ(parameters[0].options[0].conditions, nullptr);
    EXPECT_EQ(parameters[0].options[0].conditionCount, 0u);
    ASSERT_EQ(parameters[0].options[1].conditionCount, 1u);
    const OrvexRuntimeFilterParameterConditionView& optionCondition = parameters[0].options[1].conditions[0];
    EXPECT_EQ(optionCondition.size, 48u);
    EXPECT_EQ(Read(optionCondition.parameterKey), L"enabled");
    ASSERT_EQ(optionCondition.valueCount, 2u);
    EXPECT_EQ(Read(optionCondition.values[1]), L"yes");
    EXPECT_EQ(parameters[0].conditions, nullptr);
    EXPECT_EQ(parameters[0].rangeRules, nullptr);

    const OrvexRuntimeFilterParameterDefinitionView& amount = parameters[1];
    EXPECT_EQ(amount.minimum, -1.5);
    EXPECT_EQ(amount.maximum, 2.5);
    EXPECT_EQ(amount.step, 0.25);
    EXPECT_EQ(amount.hasRange, 1u);
    EXPECT_EQ(amount.editorFlags, 0x40u);
    ASSERT_EQ(amount.conditionCount, 1u);
    EXPECT_EQ(Read(amount.conditions[0].values[0]), L"hard");
    ASSERT_EQ(amount.rangeRuleCount, 1u);
    EXPECT_EQ(amount.rangeRules[0].size, 72u);
    EXPECT_EQ(Read(amount.rangeRules[0].label), L"Narrow");
    EXPECT_EQ(amount.rangeRules[0].maximum, 1.0);
    ASSERT_EQ(amount.rangeRules[0].conditionCount, 1u);
    EXPECT_EQ(Read(amount.rangeRules[0].conditions[0].values[0]), L"soft");
}

TEST(FilterCatalogPreferences, StoredListsAreSplitAtLineFeedsAndBounded)
{
    const auto read = [](std::wstring text)
    {
        return Core::ReadFilterCatalogPreferences({{L"other", Core::SettingValue::Text(L"x")},
                                                   {L"filters.catalog.favorites", Core::SettingValue::Text(text)},
                                                   {L"filters.catalog.favorites", Core::SettingValue::Text(L"late")}},
                                                  L"filters.catalog.favorites");
    };
    EXPECT_EQ(read(L"a\n\nb\n"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(read(L"a\r\n b"), (std::vector<std::wstring>{L"a\r", L" b"}));
    EXPECT_EQ(read(std::wstring(241, L'x') + L"\n" + std::wstring(240, L'y')),
              (std::vector<std::wstring>{std::wstring(240, L'y')}));
    std::wstring many;
    for (int index = 0; index < 300; ++index)
    {
        many += L"filter_" + std::to_wstring(index) + L"\n";
    }
    const std::vector<std::wstring> bounded = read(many);
    ASSERT_EQ(bounded.size(), 256u);
    EXPECT_EQ(bounded.back(), L"filter_255");
    EXPECT_TRUE(Core::ReadFilterCatalogPreferences({}, L"filters.catalog.favorites").empty());
}

class FilterCatalogSession : public testing::Test
{
protected:
    FilterCatalogSession()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
};

TEST_F(FilterCatalogSession, FavouritesAndRecentsMarkTheCatalogByExactIdentifier)
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    const std::string database = (folder_.Path() / "w.db").string();
    ApplicationSession session({L"--orvex-core-db=" + std::wstring(database.begin(), database.end())},
                               std::move(tables));
    Core::CoreSession* core = session.CoreSession();
    ASSERT_NE(core, nullptr);
    std::vector<Core::FilterCatalogRecord> catalog;
    ASSERT_TRUE(session.CopyCoreFilterCatalog(catalog).Succeeded());
    ASSERT_GE(catalog.size(), 4u);
    const std::wstring first = catalog[0].kind;
    const std::wstring second = catalog[1].kind;
    std::wstring upper = second;
    for (wchar_t& c : upper)
    {
        c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    }
    ASSERT_TRUE(core->SetSettingValue(L"filters.catalog.favorites", Core::SettingValue::Text(first + L"\n" + upper))
                    .Succeeded());
    ASSERT_TRUE(core->SetSettingValue(L"filters.catalog.recents",
                                      Core::SettingValue::Text(L"x\ny\nz\n" + second + L"\na\nb\nc\n" + second))
                    .Succeeded());

    OrvexRuntimeFilterCatalogSnapshot record{};
    record.size = sizeof(record);
    OrvexRuntimeStatus status = PrepareFilterCatalogView(session, record);
    ASSERT_EQ(status.code, 0u);
    DisposeRuntimeStatus(status);
    ASSERT_EQ(record.recordCount, catalog.size());
    ASSERT_NE(record.owner, nullptr);
    EXPECT_EQ(record.records[0].isFavorite, 1u);
    EXPECT_EQ(record.records[0].recentRank, 0u);
    EXPECT_EQ(record.records[1].isFavorite, 0u);
    EXPECT_EQ(record.records[1].recentRank, 4u);
    EXPECT_EQ(record.records[2].isFavorite, 0u);

    DisposeOwnedRecord<OwnedFilterCatalogSnapshot>(&record);
    EXPECT_EQ(record.size, 32u);
    EXPECT_EQ(record.owner, nullptr);
    EXPECT_EQ(record.records, nullptr);
    DisposeOwnedRecord<OwnedFilterCatalogSnapshot>(&record);
    EXPECT_EQ(record.size, 32u);
}

TEST_F(FilterCatalogSession, WithoutAWorkspaceTheRecordIsLeftAsItCame)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    OrvexRuntimeFilterCatalogSnapshot record;
    std::memset(&record, 0x5A, sizeof(record));
    record.size = sizeof(record);
    const OrvexRuntimeFilterCatalogSnapshot before = record;
    OrvexRuntimeStatus status = PrepareFilterCatalogView(session, record);
    EXPECT_EQ(status.code, 8u);
    DisposeRuntimeStatus(status);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof(record)), 0);
}

} // namespace
