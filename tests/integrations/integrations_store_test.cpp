#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/IntegrationsStoreText.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

TEST(IntegrationsStore, EscapedFieldsKeepEverySeparatorOutOfTheLine)
{
    EXPECT_EQ(EscapeField(L"a\tb\nc\rd\\e"), L"a\\tb\\nc\\rd\\\\e");
    EXPECT_EQ(EscapeField(L"\\t"), L"\\\\t") << "a backslash before a letter must not read back as TAB";
    EXPECT_EQ(EscapeField(L"plain \u00e9 \"quoted\" ;,"), L"plain \u00e9 \"quoted\" ;,");
    EXPECT_EQ(EscapeField(L""), L"");
}

TEST(IntegrationsStore, StrictNumberFieldsAcceptOnlyShortUnsignedDecimals)
{
    struct Case
    {
        const wchar_t* text;
        bool accepted;
        std::uint32_t value;
    };
    const Case cases[] = {
        {L"0", true, 0},           {L"0000000042", true, 42},  {L"4294967295", true, 4294967295u},
        {L"4294967296", false, 7}, {L"00000000001", false, 7}, {L"", false, 7},
        {L"+1", false, 7},         {L"-1", false, 7},          {L" 1", false, 7},
        {L"1 ", false, 7},         {L"1x", false, 7},          {L"\u0661", false, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        std::uint32_t value = 7;
        EXPECT_EQ(TryReadStoreNumber(c.text, value), c.accepted);
        EXPECT_EQ(value, c.value);
    }
}

TEST(IntegrationsStore, ApplicationContextNeedsTheCollectionAndHonoursTheFilters)
{
    ApplicationDataConfig config;
    config.collectionId = L"show";
    EXPECT_TRUE(ApplicationContextMatches(config, 3, L"acct", L"show"));
    EXPECT_FALSE(ApplicationContextMatches(config, 3, L"acct", L"Show"));
    EXPECT_FALSE(ApplicationContextMatches(config, 3, L"acct", L""));

    config.platform = 2;
    EXPECT_FALSE(ApplicationContextMatches(config, 3, L"acct", L"show"));
    EXPECT_TRUE(ApplicationContextMatches(config, 2, L"acct", L"show"));

    config.accountId = L"acct";
    EXPECT_TRUE(ApplicationContextMatches(config, 2, L"acct", L"show"));
    EXPECT_FALSE(ApplicationContextMatches(config, 2, L"Acct", L"show"));

    ApplicationDataConfig noCollection;
    EXPECT_FALSE(ApplicationContextMatches(noCollection, 0, L"", L""));
}

TEST(IntegrationsStore, StoreFileLiesInTheIntegrationsFolderOfTheDataRoot)
{
    TemporaryFolder root;
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", root.Path().string());
    const IntegrationsSession session;
    const std::filesystem::path path = session.StorePath();
    EXPECT_EQ(path.filename(), "data-sources-by-collection.oxintegrations");
    EXPECT_EQ(path.parent_path().filename(), "Integrations");
    const std::string text = path.string();
    EXPECT_EQ(text.rfind(root.Path().string() + "/", 0), 0u) << text;
}

} // namespace
} // namespace Orvex::Tests::Integrations
