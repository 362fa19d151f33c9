// The texts users read, fetched by key from the runtime's catalogs.

#include "automation/src/AutomationRecords.h"
#include "automation/src/AutomationUiMessages.h"

#include "tests/automation/automation_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;

// Uses the catalog in the source tree as the expected result, so a key added there is covered
// without a change here.
TEST(AutomationUiMessage, EveryKeyOfTheAutomationCatalogResolves)
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    // Fatal because a path cannot be built from a null pointer.
    ASSERT_NE(root, nullptr);
    std::ifstream catalog(std::filesystem::path(root) / "foundation/localization/catalog/en-US/automation.tsv");
    ASSERT_TRUE(catalog.good());
    std::size_t keys = 0;
    for (std::string line; std::getline(catalog, line);)
    {
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string key = line.substr(0, tab);
        const std::string text = line.substr(tab + 1);
        // Both sides are widened byte by byte, which is correct for ASCII text only.
        EXPECT_EQ(AutomationUiMessage(std::wstring(key.begin(), key.end())), std::wstring(text.begin(), text.end()))
            << key;
        ++keys;
    }
    // Keeps a catalog with few or no entries from passing just because the loop had little to
    // compare.
    EXPECT_GE(keys, 7u);
}

TEST(AutomationUiMessage, AKeyNoCatalogHoldsFailsWithoutAFallbackText)
{
    for (const std::wstring& key : {std::wstring(L"automation.no.such.key"), std::wstring()})
    {
        try
        {
            AutomationUiMessage(key);
            // Reached only when the lookup returned, which would otherwise count as success.
            ADD_FAILURE() << "no failure";
        }
        catch (const std::runtime_error& failure)
        {
            // An unknown key and an empty key give the same message.
            EXPECT_STREQ(failure.what(), "Application text is unavailable.");
        }
    }
    // 0xD800 is a high surrogate with no partner, so the key is not valid UTF-16. It is refused as
    // a bad argument, not reported as a missing text.
    EXPECT_THROW(AutomationUiMessage(std::wstring(1, static_cast<wchar_t>(0xD800))), std::invalid_argument);
}

TEST(AutomationUiCount, FillsEveryCountPlaceholderAndLeavesTheOthers)
{
    // 42 replaces {0}, while {1} stays in both places for a later step to fill.
    const std::wstring text = AutomationUiCount(L"broadcast.renderRecommendation.mismatch", 42);
    EXPECT_EQ(text, L"Warning: 42 differ from {1}'s recommended render settings. You can still save, but {1} may "
                    L"reject the stream.");
}

TEST(MakeLocalizedAutomationStatus, KeepsTheCatalogTextAsItIs)
{
    // "Platform permission request is invalid." holds no technical fragment; a text
    // that does is still stored unchanged.
    OrvexAutomationStatus status = MakeLocalizedAutomationStatus(1, L"permission.request.invalid_request");
    EXPECT_EQ(status.size, 80u);
    EXPECT_EQ(status.code, 1u);
    EXPECT_EQ(OrvexAutomationTest::Ascii(status.message), "Platform permission request is invalid.");
    EXPECT_EQ(status.key.size, 32u);
    EXPECT_EQ(status.key.data, nullptr);
    // Disposed after the last read of the message.
    DisposeStatus(status);
    OrvexAutomationStatus technical = MakeLocalizedAutomationStatus(7, L"broadcast.renderRecommendation.mismatch");
    // The status keeps the raw placeholder; no count is filled in here.
    EXPECT_NE(OrvexAutomationTest::Ascii(technical.message).find("{0}"), std::string::npos);
    DisposeStatus(technical);
}

} // namespace
