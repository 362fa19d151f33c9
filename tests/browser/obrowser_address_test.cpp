/*
 * Feeds typed text, search replies and browser state to the address bar's functions and compares
 * the results. Typed text becomes an address, a search or an empty string; suggestion replies
 * become texts, which are then merged with history and bookmarks into rows. Apart from one
 * environment variable, the tests hand in their own preferences and state.
 */
#include "browser-common/OBrowserAddress.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Core::OBrowser;

// Appends the encoded text to the address of an empty search, so the expected values do not depend
// on the default engine. This works because the query comes last in that address.
std::wstring Search(std::wstring_view encoded)
{
    return SearchUrl(L"", OBrowserPreferences{}) + std::wstring(encoded);
}

TEST(OBrowserAddress, TypedTextResolvesToAnAddressOrASearch)
{
    OBrowserPreferences preferences;
    preferences.newTabUrl = L"https://start.test/";
    struct Case
    {
        std::wstring typed;
        std::wstring resolved;
    };
    // A dot, a port or a bracketed IPv6 literal makes a host, while a space turns even "two
    // example.test" into a search. An empty result is a refusal: a user name before the host, the
    // ftp scheme, or 16385 characters. Letters outside ASCII are encoded byte by byte from UTF-8,
    // so U+00E9 gives C3 and A9.
    const Case cases[] = {
        {L"   ", L"https://start.test/"},
        {L"example.test", L"https://example.test"},
        {L"localhost:8080/a", L"https://localhost:8080/a"},
        {L"[::1]:8080", L"https://[::1]:8080"},
        {L"word", Search(L"word")},
        {L"two example.test", Search(L"two%20example.test")},
        {L"user@example.test", L""},
        {L"ftp://example.test/", L""},
        {L"HTTPS://Example.test/", L"https://Example.test/"},
        {L"about:blank", L"about:blank"},
        {L"a+b \u00e9", Search(L"a%2Bb%20%C3%A9")},
        {std::wstring(16385, L'a'), L""},
    };
    for (const Case& row : cases)
    {
        // Cut to 40 characters so that the longest row does not flood the failure message.
        EXPECT_EQ(ResolveAddress(row.typed, preferences), row.resolved)
            << std::string(row.typed.begin(), row.typed.begin() + std::min<std::size_t>(row.typed.size(), 40));
    }
    EXPECT_EQ(Encode(L" +\u00e9-._~"), L"%20%2B%C3%A9-._~");
    EXPECT_EQ(CompleteHostAddress(L"orvex/docs?x", preferences), L"https://www.orvex.com/docs?x");
    EXPECT_EQ(CompleteHostAddress(L"orvex.test/docs", preferences), L"https://orvex.test/docs");
    EXPECT_EQ(ResolveSearchAddress(L"  ", preferences), L"");
    preferences.searchEngine = L"duckduckgo";
    EXPECT_TRUE(ResolveSearchAddress(L"a b", preferences).ends_with(L"/?q=a%20b"));
}

TEST(OBrowserAddress, SuggestionRequestsAreMadeOnlyForSearchableTexts)
{
    OBrowserPreferences preferences;
    EXPECT_TRUE(SearchSuggestionUrl(L"ab", preferences).ends_with(L"/complete/search?client=firefox&q=ab"));
    // One character is too short, a colon or a dot reads as an address, and 257 characters is one
    // more than the longest accepted text.
    for (const std::wstring& text :
         {std::wstring(L"a"), std::wstring(L"a:b"), std::wstring(L"a.b"), std::wstring(257, L'a')})
    {
        EXPECT_EQ(SearchSuggestionUrl(text, preferences), L"");
    }
    EXPECT_EQ(SearchSuggestionUrl(std::wstring(256, L'a'), preferences).empty(), false);
    preferences.searchSuggestions = false;
    EXPECT_EQ(SearchSuggestionUrl(L"ab", preferences), L"");
}

// Tests fetch suggestions from a loopback server of their own; only a loopback http
// origin with a port replaces the engine's.
TEST(OBrowserAddress, ATestOriginReplacesOnlyTheSuggestionEndpointsSchemeAndHost)
{
    OBrowserPreferences preferences;
    preferences.searchEngine = L"duckduckgo";
    // The first row has an http scheme, a loopback host and a port, so it is taken. The others
    // lack the port number, carry a path, or use another scheme and host, so the engine's own
    // address stays.
    const struct
    {
        const char* origin;
        std::wstring url;
    } cases[] = {
        {"http://127.0.0.1:8123", L"http://127.0.0.1:8123/ac/?type=list&q=ab"},
        {"http://127.0.0.1:", L"https://duckduckgo.com/ac/?type=list&q=ab"},
        {"http://127.0.0.1:80/x", L"https://duckduckgo.com/ac/?type=list&q=ab"},
        {"https://example.test", L"https://duckduckgo.com/ac/?type=list&q=ab"},
    };
    for (const auto& c : cases)
    {
        Orvex::Tests::ScopedEnvironment environment;
        environment.Set("ORVEX_BROWSER_SEARCH_ORIGIN", c.origin);
        EXPECT_EQ(SearchSuggestionUrl(L"ab", preferences), c.url) << c.origin;
        EXPECT_EQ(SearchUrl(L"ab", preferences), L"https://duckduckgo.com/?q=ab") << c.origin;
    }
}

TEST(OBrowserAddress, SuggestionRepliesGiveTheFirstSixUsableTexts)
{
    // The second "a", the text with a control character and the empty one do not count, so d to g
    // fill the six places and h is left out.
    EXPECT_EQ(ReadSearchSuggestions(R"(["q",["a","b","a","c\u0001","","d","e","f","g","h"]])"),
              (std::vector<std::wstring>{L"a", L"b", L"d", L"e", L"f", L"g"}));
    EXPECT_EQ(ReadSearchSuggestions(R"(["q",["1","2","3","4","5","6","7","8","9","10"]])").size(), 6u);
    EXPECT_TRUE(ReadSearchSuggestions(R"(["q","a"])").empty());
    EXPECT_TRUE(ReadSearchSuggestions(R"(["q"])").empty());
    // The byte FF cannot occur in UTF-8, so this reply gives no texts; the next one gives none
    // because of its length.
    EXPECT_TRUE(ReadSearchSuggestions("[\"q\",[\"\xff\"]]").empty());
    EXPECT_TRUE(ReadSearchSuggestions("[\"q\",[\"" + std::string(65536, 'a') + "\"]]").empty());
    EXPECT_EQ(WebOrigin(L"https://Example.TEST:8080/Path?q"), L"https://example.test:8080");
    EXPECT_EQ(WebOrigin(L"ftp://example.test/"), L"");
}

TEST(OBrowserAddress, SuggestionRowsRankHistoryThenBookmarksThenSearches)
{
    OBrowserState state;
    state.history = {
        {L"https://other.test/orvex", L"Page", L""},
        {L"https://news.test/", L"Orvex news", L""},
        {L"https://www.orvex.test/", L"Home", L""},
    };
    state.bookmarks = {
        Bookmark{L"b1", L"bar", L"Orvex home", L"https://www.orvex.test/", false, 0, L"SUNP"},
        Bookmark{L"b2", L"bar", L"Orvex docs", L"https://docs.orvex.test/", false, 1, L"RE9D"},
    };
    OBrowserPreferences preferences;
    const auto rows = AddressSuggestions(state, preferences, L" Orvex ", {L"orvex studio"});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].kind, L"search");
    EXPECT_EQ(rows[1].url, L"https://www.orvex.test/");
    EXPECT_EQ(rows[1].favicon, L"SUNP");
    EXPECT_EQ(rows[2].url, L"https://news.test/");
    EXPECT_EQ(rows[3].url, L"https://other.test/orvex");
    EXPECT_EQ(rows[4].kind, L"bookmark");
    EXPECT_EQ(rows[4].url, L"https://docs.orvex.test/");
    EXPECT_EQ(rows[5].title, L"orvex studio");

    // Turning history suggestions off takes the bookmarks away as well.
    preferences.historySuggestions = false;
    for (const AddressSuggestion& row : AddressSuggestions(state, preferences, L"orvex", {}))
    {
        EXPECT_NE(row.kind, L"history");
        EXPECT_NE(row.kind, L"bookmark");
    }
    EXPECT_TRUE(AddressSuggestions(state, OBrowserPreferences{}, std::wstring(257, L'o'), {L"x"}).empty());
}

TEST(OBrowserAddress, AnEmptyQueryFillsHistoryToSixBookmarksToEightAndSearchesToTwelve)
{
    OBrowserState state;
    for (int i = 0; i < 10; ++i)
    {
        state.history.push_back({L"https://h" + std::to_wstring(i) + L".test/", L"", L""});
        state.bookmarks.push_back(Bookmark{L"b" + std::to_wstring(i), L"bar", L"B",
                                           L"https://b" + std::to_wstring(i) + L".test/", false, i, L""});
    }
    std::vector<std::wstring> searches;
    for (int i = 0; i < 10; ++i)
    {
        searches.push_back(L"s" + std::to_wstring(i));
    }
    // The limits count the rows so far, not the rows of one kind: 6 from history, 2 bookmarks to
    // reach 8, then 4 searches, s0 to s3, to reach 12.
    const auto rows = AddressSuggestions(state, OBrowserPreferences{}, L"", searches);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].url, L"https://h0.test/");
    // An entry without a title shows its address instead.
    EXPECT_EQ(rows[0].title, L"https://h0.test/");
    EXPECT_EQ(rows[5].kind, L"history");
    EXPECT_EQ(rows[6].kind, L"bookmark");
    EXPECT_EQ(rows[7].kind, L"bookmark");
    EXPECT_EQ(rows[8].kind, L"search");
    EXPECT_EQ(rows[11].title, L"s3");
}

} // namespace
