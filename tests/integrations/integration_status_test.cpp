/*
 * Checks the plain value helpers behind integration results: how status text is cleaned, when a
 * localization key comes with it, what a failure leaves out, and how data-source kinds are sorted.
 * The tests call free functions directly and share no state, so their order does not matter. Keys
 * and messages are compared as exact literals, so rewording one of them in the runtime fails here.
 */
#include "runtime/integrations/IntegrationTypes.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

TEST(IntegrationStatus, TechnicalWordingBecomesTheGenericSentenceWithItsKey)
{
    struct Case
    {
        const wchar_t* message;
        bool technical;
    };
    // The last row is the control. Its closing full stop must not count as technical wording,
    // while "data.source", with the dot inside a word, does.
    const Case cases[] = {
        {L"See https://example.invalid/help", true},
        {L"Capabilities changed", true},
        {L"data.source missing", true},
        {L"C:\\Users", true},
        {L"Vulkan device lost", true},
        {L"Payload too big", true},
        {L"The file is missing.", false},
    };
    for (const Case& item : cases)
    {
        const IntegrationStatus status = IntegrationFailure(IntegrationStatusCode::StorageFailure, item.message);
        if (item.technical)
        {
            EXPECT_EQ(status.message, L"Integration request could not be completed.") << item.message;
            EXPECT_EQ(status.localizationKey, L"status.IntegrationTypes.fd9e4a0db34c") << item.message;
        }
        else
        {
            EXPECT_EQ(status.message, item.message);
            EXPECT_TRUE(status.localizationKey.empty());
        }
    }
    // A success status can carry a key as well; this one has no type name in the middle, unlike
    // the generic failure key above.
    EXPECT_EQ(IntegrationOk(L"abi").localizationKey, L"status.1146cb89e6d19755");
}

TEST(IntegrationStatus, OnlyTheTwoSpellingsOfNativeAndABlankAreRemoved)
{
    EXPECT_EQ(SanitizeIntegrationText(L"Native service stopped."), L"service stopped.");
    // The word goes together with the blank after it, so "A native call" becomes "A call" with one
    // blank left, not two.
    EXPECT_EQ(SanitizeIntegrationText(L"A native call and Native work"), L"A call and work");
    EXPECT_EQ(SanitizeIntegrationText(L"NATIVE mode"), L"NATIVE mode");
    EXPECT_EQ(SanitizeIntegrationText(L""), L"");
    const IntegrationStatus empty = IntegrationOk(L"");
    EXPECT_TRUE(empty.message.empty());
    EXPECT_TRUE(empty.localizationKey.empty());
}

TEST(IntegrationStatus, FailuresDropDetailAndNativeCodeAndLocalizedOnesCarryTheirKey)
{
    // The path and the number 42 go in and must not come out again.
    const IntegrationStatus plain =
        IntegrationFailure(IntegrationStatusCode::InvalidData, L"Bad data.", L"/tmp/secret/path", 42);
    EXPECT_TRUE(plain.Failed());
    EXPECT_TRUE(plain.detail.empty());
    EXPECT_EQ(plain.nativeCode, 0U);

    // The caller passes a key and no message; the sentence is looked up from the key.
    const IntegrationStatus localized =
        MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidData, L"native.8ff80106e5680897", L"x", 9);
    EXPECT_EQ(localized.code, IntegrationStatusCode::InvalidData);
    EXPECT_EQ(localized.message, L"The data exceeds the supported table size.");
    EXPECT_EQ(localized.localizationKey, L"native.8ff80106e5680897");
    EXPECT_TRUE(localized.detail.empty());
    EXPECT_EQ(localized.nativeCode, 0U);
}

TEST(IntegrationStatus, KindsOutsideTheTableAreUnknownAndProviderBacked)
{
    for (const std::uint32_t value : {0U, 12U, 400U})
    {
        const auto kind = static_cast<DataSourceKind>(value);
        EXPECT_EQ(ToDisplayText(kind), L"Unknown");
        EXPECT_TRUE(IsProviderBackedDataSource(kind));
        EXPECT_FALSE(IsLocalFileDataSource(kind));
    }
    // Rss is neither provider-backed nor a local file, so the two predicates are not opposites and
    // one cannot be derived from the other.
    EXPECT_FALSE(IsProviderBackedDataSource(DataSourceKind::Rss));
    EXPECT_FALSE(IsLocalFileDataSource(DataSourceKind::Rss));
    EXPECT_TRUE(IsProviderBackedDataSource(DataSourceKind::Provider));
    EXPECT_TRUE(IsLocalFileDataSource(DataSourceKind::Excel));
    EXPECT_FALSE(IsLocalFileDataSource(DataSourceKind::GoogleSheets));
    EXPECT_EQ(ToDisplayText(DataSourceKind::ApiJson), L"API JSON");
    EXPECT_EQ(ToDisplayText(DataSourceKind::GoogleSheets), L"Google Sheets");
}

TEST(IntegrationStatus, NewRecordsStartFromTheirDefaults)
{
    const DataSourceDefinition definition;
    EXPECT_EQ(definition.kind, DataSourceKind::Csv);
    EXPECT_EQ(definition.refreshIntervalSeconds, 5U);
    EXPECT_EQ(definition.rowIntervalSeconds, 5U);
    EXPECT_TRUE(definition.firstRowIsHeader);
    EXPECT_TRUE(definition.loopRows);
    EXPECT_FALSE(definition.urlMode);
    EXPECT_EQ(definition.applicationData.dataset, 1U);
    EXPECT_EQ(definition.applicationData.rowLimit, 1U);
    const DataSourceSnapshot snapshot;
    EXPECT_EQ(snapshot.state, DataSourceState::Idle);
    // Row indexes start at 0, so -1 stands for no selection.
    EXPECT_EQ(snapshot.selectedRow, -1);
}

} // namespace
} // namespace Orvex::Tests::Integrations
