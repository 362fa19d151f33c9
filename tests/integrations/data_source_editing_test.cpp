#include "runtime/integrations/IntegrationsSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

DataSourceDefinition ValidCsv()
{
    DataSourceDefinition definition;
    definition.id = L"people";
    definition.collectionId = L"show";
    definition.name = L"People";
    definition.kind = DataSourceKind::Csv;
    definition.path = "/data/people.csv";
    return definition;
}

DataSourceDefinition ValidProvider()
{
    DataSourceDefinition definition = ValidCsv();
    definition.kind = DataSourceKind::Provider;
    definition.path.clear();
    definition.selectColumns = true;
    return definition;
}

TEST(DataSourceEditing, NormalizedIdsAreTrimmedLowerCaseAndDashed)
{
    EXPECT_EQ(IntegrationsSession::NormalizeId(L"  My Source\tA  "), L"my-source-a");
    EXPECT_EQ(IntegrationsSession::NormalizeId(L"\u00C9T\u00C9"), L"\u00C9t\u00C9") << "only A to Z are lowered";
    EXPECT_EQ(IntegrationsSession::NormalizeId(L" \t\n "), L"");
}

TEST(DataSourceEditing, ValidationNamesTheFirstBrokenRule)
{
    struct Case
    {
        const char* name;
        std::function<DataSourceDefinition()> make;
        IntegrationStatusCode code;
        const wchar_t* key;
    };
    const auto csv = [](const std::function<void(DataSourceDefinition&)>& change)
    {
        return [change]
        {
            DataSourceDefinition definition = ValidCsv();
            change(definition);
            return definition;
        };
    };
    const auto provider = [](const std::function<void(DataSourceDefinition&)>& change)
    {
        return [change]
        {
            DataSourceDefinition definition = ValidProvider();
            change(definition);
            return definition;
        };
    };
    constexpr auto invalid = IntegrationStatusCode::InvalidArgument;
    constexpr auto unsupported = IntegrationStatusCode::Unsupported;
    const Case cases[] = {
        {"valid file", csv([](auto&) {}), IntegrationStatusCode::Ok, L""},
        {"blank id before an empty name",
         csv(
             [](auto& d)
             {
                 d.id = L"  ";
                 d.name.clear();
             }),
         invalid, L"native.3a3e1a3eee7cb153"},
        {"no collection", csv([](auto& d) { d.collectionId.clear(); }), invalid, L"native.2f602896e9aab11e"},
        {"collection of 257", csv([](auto& d) { d.collectionId.assign(257, L'c'); }), invalid,
         L"native.2f602896e9aab11e"},
        {"collection of 256", csv([](auto& d) { d.collectionId.assign(256, L'c'); }), IntegrationStatusCode::Ok, L""},
        {"blank name", csv([](auto& d) { d.name = L" \t"; }), invalid, L"native.95e05b81c5ffcc4d"},
        {"auto refresh at 0",
         csv(
             [](auto& d)
             {
                 d.autoRefresh = true;
                 d.refreshIntervalSeconds = 0;
             }),
         invalid, L"native.d4fded8fade8933c"},
        {"refresh 0 without auto", csv([](auto& d) { d.refreshIntervalSeconds = 0; }), IntegrationStatusCode::Ok, L""},
        {"auto next at 0",
         csv(
             [](auto& d)
             {
                 d.autoNext = true;
                 d.rowIntervalSeconds = 0;
             }),
         invalid, L"native.82a2db8cd2eb1ca6"},
        {"file without path", csv([](auto& d) { d.path = "  "; }), invalid, L"native.29012ac0d924483c"},
        {"url mode with a file", csv([](auto& d) { d.urlMode = true; }), invalid,
         L"native.IntegrationsSession.058b9001f3dc"},
        {"url mode upper case scheme",
         csv(
             [](auto& d)
             {
                 d.urlMode = true;
                 d.path = "HTTPS://host/a.csv";
             }),
         invalid, L"native.IntegrationsSession.058b9001f3dc"},
        {"web address without url mode", csv([](auto& d) { d.path = "https://host/a.csv"; }), IntegrationStatusCode::Ok,
         L""},
        {"workbook from the web",
         csv(
             [](auto& d)
             {
                 d.kind = DataSourceKind::Excel;
                 d.path = "http://host/a.xlsx";
             }),
         unsupported, L"native.df6792725cae13a2"},
        {"workbook in url mode",
         csv(
             [](auto& d)
             {
                 d.kind = DataSourceKind::Excel;
                 d.urlMode = true;
             }),
         unsupported, L"native.df6792725cae13a2"},
        {"feed without address",
         csv(
             [](auto& d)
             {
                 d.kind = DataSourceKind::Rss;
                 d.path.clear();
             }),
         invalid, L"native.08ea933aee3cc6f0"},
        {"api json from a file", csv([](auto& d) { d.kind = DataSourceKind::ApiJson; }), invalid,
         L"native.b17674683100a357"},
        {"sheets address",
         csv(
             [](auto& d)
             {
                 d.kind = DataSourceKind::GoogleSheets;
                 d.path = " https://host/d ";
             }),
         IntegrationStatusCode::Ok, L""},
        {"kind 0", csv([](auto& d) { d.kind = static_cast<DataSourceKind>(0); }), unsupported,
         L"native.IntegrationsSession.e81b781012b0"},
        {"kind 12", csv([](auto& d) { d.kind = static_cast<DataSourceKind>(12); }), unsupported,
         L"native.IntegrationsSession.e81b781012b0"},
        {"provider", provider([](auto&) {}), IntegrationStatusCode::Ok, L""},
        {"provider with a path", provider([](auto& d) { d.path = "/data/a.csv"; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider with a key", provider([](auto& d) { d.apiKey = L"k"; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider key placement", provider([](auto& d) { d.apiKeyPlacement = ApiKeyPlacement::Bearer; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider url mode", provider([](auto& d) { d.urlMode = true; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider transposed", provider([](auto& d) { d.transposeRowsAndColumns = true; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider auto refresh", provider([](auto& d) { d.autoRefresh = true; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider auto next", provider([](auto& d) { d.autoNext = true; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"dataset 0", provider([](auto& d) { d.applicationData.dataset = 0; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"dataset 4", provider([](auto& d) { d.applicationData.dataset = 4; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"filter 5", provider([](auto& d) { d.applicationData.messageFilter = 5; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"platform 9", provider([](auto& d) { d.applicationData.platform = 9; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"platform 8 and 512 rows",
         provider(
             [](auto& d)
             {
                 d.applicationData.platform = 8;
                 d.applicationData.rowLimit = 512;
             }),
         IntegrationStatusCode::Ok, L""},
        {"rows 0", provider([](auto& d) { d.applicationData.rowLimit = 0; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"rows 513", provider([](auto& d) { d.applicationData.rowLimit = 513; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"account of 257", provider([](auto& d) { d.applicationData.accountId.assign(257, L'a'); }), invalid,
         L"applicationData.invalidConfiguration"},
        {"broadcast of 257", provider([](auto& d) { d.applicationData.broadcastId.assign(257, L'b'); }), invalid,
         L"applicationData.invalidConfiguration"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const IntegrationStatus status = IntegrationsSession::ValidateDefinition(c.make());
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.localizationKey, c.key);
        EXPECT_EQ(status.message.empty(), c.code == IntegrationStatusCode::Ok);
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations
