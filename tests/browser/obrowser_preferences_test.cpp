/*
 * Reads and writes the browser's preference document and checks which documents are accepted. Most
 * inputs are built by adding optional members to a fixed set of required ones, so a refusal can be
 * traced to the added member. Reading is expected to be all or nothing: a refused document leaves
 * the target record as it was, and an accepted one also resets the members it does not mention.
 * The last test sends records through writing and reading again.
 */
#include "browser-common/OBrowserPreferences.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Core::OBrowser;

// Holds the members without the outer braces, so Document can append more. The engine differs from
// the default "google", which shows that the value really came from the text.
const std::wstring kRequired = L"\"searchEngine\":\"bing\",\"newTabUrl\":\"about:blank\",\"historySuggestions\":false,"
                               L"\"searchSuggestions\":true,\"restoreTabs\":true,\"showBookmarksBar\":false";

// The comma is added just when something follows, since JSON allows no trailing comma. An extra of
// "defaultZoomPercent":25 gives the six required members, a comma, that member and the closing
// brace.
std::wstring Document(const std::wstring& extra)
{
    return L"{" + kRequired + (extra.empty() ? L"" : L"," + extra) + L"}";
}

TEST(OBrowserPreferences, TheRequiredMembersAloneReadWithEveryOptionalDefault)
{
    OBrowserPreferences read;
    // A value left over from before must not survive: the document has no zoom, so reading has to
    // put back 100.
    read.defaultZoomPercent = 300;
    ASSERT_TRUE(ReadPreferences(Document(L""), read).Succeeded());
    EXPECT_EQ(read.searchEngine, L"bing");
    EXPECT_FALSE(read.historySuggestions);
    EXPECT_FALSE(read.showBookmarksBar);
    EXPECT_FALSE(read.window.saved);
    EXPECT_EQ(read.window.width, 1180);
    EXPECT_EQ(read.window.height, 800);
    EXPECT_EQ(read.defaultZoomPercent, 100);
    EXPECT_EQ(read.captureAspectRatio, L"Custom");
    EXPECT_EQ(read.captureWidth, 0);
    EXPECT_TRUE(read.savePasswords);
}

TEST(OBrowserPreferences, EachRuleRefusesTheWholeDocument)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        // Whether the document is accepted. The rows mostly come in pairs around a limit: zoom 24
        // and 25, 500 and 501, capture 8192 and 8193, window width 159 and 160.
        bool reads;
    };
    // The rows that drop or change a required member spell out the whole document, because
    // Document can only add to the fixed set. In the row with the line break, the doubled
    // backslash leaves a JSON escape in the text, so the break appears in the decoded value and
    // the JSON itself stays valid.
    const Case cases[] = {
        {"no search engine",
         L"{\"newTabUrl\":\"about:blank\",\"historySuggestions\":true,\"searchSuggestions\":true,\"restoreTabs\":true,"
         L"\"showBookmarksBar\":true}",
         false},
        {"zoom 24", Document(L"\"defaultZoomPercent\":24"), false},
        {"zoom 25", Document(L"\"defaultZoomPercent\":25"), true},
        {"zoom 500", Document(L"\"defaultZoomPercent\":500"), true},
        {"zoom 501", Document(L"\"defaultZoomPercent\":501"), false},
        {"zoom 100.5", Document(L"\"defaultZoomPercent\":100.5"), false},
        {"width without height", Document(L"\"captureWidth\":1920,\"captureHeight\":0"), false},
        {"no capture size", Document(L"\"captureWidth\":0,\"captureHeight\":0"), true},
        {"largest capture", Document(L"\"captureWidth\":8192,\"captureHeight\":8192"), true},
        {"capture 8193", Document(L"\"captureWidth\":8193,\"captureHeight\":8192"), false},
        {"ratio 4:3", Document(L"\"captureAspectRatio\":\"4:3\""), false},
        {"ratio 6:19", Document(L"\"captureAspectRatio\":\"6:19\""), true},
        {"narrow window",
         Document(L"\"window\":{\"saved\":true,\"maximized\":false,\"left\":0,\"top\":0,\"width\":159,\"height\":800}"),
         false},
        {"window",
         Document(L"\"window\":{\"saved\":true,\"maximized\":false,\"left\":-5.5,\"top\":0,\"width\":160,"
                  L"\"height\":32768}"),
         true},
        {"relative download folder", Document(L"\"downloadDirectory\":\"Downloads\""), false},
        {"download folder with a line break", Document(L"\"downloadDirectory\":\"/tmp/a\\nb\""), false},
        {"download folder of spaces", Document(L"\"downloadDirectory\":\"   \""), true},
        {"download folder not a string", Document(L"\"downloadDirectory\":5"), false},
        {"optional switch not a boolean", Document(L"\"savePasswords\":1"), false},
        {"engine in another letter case",
         L"{\"searchEngine\":\"Bing\",\"newTabUrl\":\"about:blank\",\"historySuggestions\":true,"
         L"\"searchSuggestions\":true,\"restoreTabs\":true,\"showBookmarksBar\":true}",
         false},
        {"not an object", L"[]", false},
    };
    for (const Case& row : cases)
    {
        OBrowserPreferences read;
        // No row contains this engine, so finding it again after a refusal proves that the record
        // was not partly filled.
        read.searchEngine = L"duckduckgo";
        const auto result = ReadPreferences(row.text, read);
        EXPECT_EQ(result.Succeeded(), row.reads) << row.name;
        if (!row.reads)
        {
            EXPECT_EQ(result.messageKey, L"oBrowser.preferences.invalid") << row.name;
            EXPECT_EQ(read.searchEngine, L"duckduckgo") << row.name;
        }
    }
}

TEST(OBrowserPreferences, TheDefaultRecordRoundTripsAndAddressesAreTrimmed)
{
    const std::wstring written = WritePreferences(OBrowserPreferences{});
    // The beginning and end of the text pin the member order and the number format, with six
    // decimals for the window and whole numbers for the capture size.
    EXPECT_TRUE(
        written.starts_with(L"{\"window\":{\"saved\":false,\"maximized\":false,\"left\":0.000000,\"top\":0.000000,"
                            L"\"width\":1180.000000,\"height\":800.000000},\"searchEngine\":\"google\""));
    EXPECT_TRUE(written.ends_with(L"\"captureAspectRatio\":\"Custom\",\"captureWidth\":0,\"captureHeight\":0}"));
    OBrowserPreferences read;
    // The target starts with another engine than the written one, so equal texts show that reading
    // replaced it.
    read.searchEngine = L"bing";
    read.restoreTabs = false;
    ASSERT_TRUE(ReadPreferences(written, read).Succeeded());
    EXPECT_EQ(WritePreferences(read), written);

    OBrowserPreferences spaced;
    // Spaces around the address are gone after a write and a read, while an ftp address makes the
    // document fail.
    spaced.newTabUrl = L"  https://start.test/  ";
    ASSERT_TRUE(ReadPreferences(WritePreferences(spaced), read).Succeeded());
    EXPECT_EQ(read.newTabUrl, L"https://start.test/");
    spaced.newTabUrl = L"ftp://start.test/";
    EXPECT_TRUE(ReadPreferences(WritePreferences(spaced), read).Failed());

    // A record whose document passes 20,000 characters does not read back.
    OBrowserPreferences large;
    // The address has 19 + 16000 = 16019 characters and the folder 4001, so the two values alone
    // make 20020; neither passes 20,000 by itself.
    large.newTabUrl = L"https://start.test/" + std::wstring(16000, L'a');
    large.downloadDirectory = L"/" + std::wstring(4000, L'd');
    EXPECT_GT(WritePreferences(large).size(), 20000u);
    EXPECT_TRUE(ReadPreferences(WritePreferences(large), read).Failed());
}

} // namespace
