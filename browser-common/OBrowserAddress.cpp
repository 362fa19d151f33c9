/*
 * Sorts typed text into addresses and searches, and builds the rows offered while typing.
 * ResolveAddress decides what opens, with AddressCandidate drawing the line between an address and
 * words. For engine suggestions, SearchSuggestionUrl gives the request, the caller passes the
 * reply to ReadSearchSuggestions, and AddressSuggestions merges the resulting texts with history
 * and bookmarks. An empty string stands for an address that cannot be used or a request that is
 * not to be made.
 */
#include "browser-common/OBrowserAddress.h"

#include "browser-common/OBrowserText.h"
#include "foundation/text/Ascii.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Orvex::Native::Core::OBrowser
{
namespace
{

// Both members are prefixes that end in an open query parameter, so the encoded text is simply
// appended. The views point at string literals and need no owner.
struct Engine
{
    std::wstring_view search;
    std::wstring_view suggestions;
};

Engine EngineOf(const OBrowserPreferences& preferences)
{
    if (preferences.searchEngine == L"bing")
    {
        return {L"https://www.bing.com/search?q=", L"https://www.bing.com/osjson.aspx?query="};
    }
    if (preferences.searchEngine == L"duckduckgo")
    {
        return {L"https://duckduckgo.com/?q=", L"https://duckduckgo.com/ac/?type=list&q="};
    }
    // Any other engine name, including an empty one, ends up here.
    return {L"https://www.google.com/search?q=", L"https://www.google.com/complete/search?client=firefox&q="};
}

// The suggestion endpoint as given, or on the loopback origin that the test-only
// variable ORVEX_BROWSER_SEARCH_ORIGIN names ("http://127.0.0.1:<port>"): tests fetch
// suggestions from a server of their own. Any other value is ignored.
std::wstring SuggestionOrigin(std::wstring_view endpoint)
{
    const char* origin = std::getenv("ORVEX_BROWSER_SEARCH_ORIGIN");
    const std::string_view loopback = "http://127.0.0.1:";
    // Only digits may follow the colon, so the value can choose a port but not another host or a
    // path.
    if (origin == nullptr || !std::string_view(origin).starts_with(loopback) ||
        std::string_view(origin).size() == loopback.size() ||
        std::string_view(origin).substr(loopback.size()).find_first_not_of("0123456789") != std::string_view::npos)
    {
        return std::wstring(endpoint);
    }
    const std::size_t path = endpoint.find(L'/', endpoint.find(L"://") + 3);
    return std::wstring(origin, origin + std::strlen(origin)) + std::wstring(endpoint.substr(path));
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool Contains(std::wstring_view text, std::wstring_view part)
{
    return text.find(part) != std::wstring_view::npos;
}

} // namespace

std::wstring Encode(std::wstring_view text)
{
    constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    for (const char byte : Utf8(text))
    {
        // A plain char may be negative for bytes from 0x80 up, and the shift would then give a bad
        // index into kHex. "é" is the bytes C3 A9 and becomes "%C3%A9".
        const auto b = static_cast<unsigned char>(byte);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~')
        {
            out.push_back(static_cast<wchar_t>(b));
        }
        else
        {
            out.push_back(L'%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
        }
    }
    return out;
}

std::wstring SearchUrl(std::wstring_view text, const OBrowserPreferences& preferences)
{
    return std::wstring(EngineOf(preferences).search) + Encode(text);
}

// A blank anywhere means words, so "see example.com" is a search. Without blanks a single dot is
// enough, so "3.5" counts as an address. A leading "[" admits IPv6 hosts.
bool AddressCandidate(std::wstring_view text)
{
    if (text.empty() || std::any_of(text.begin(), text.end(), IsBlank))
    {
        return false;
    }
    return Contains(text, L"://") || Contains(text, L".") || text.starts_with(L"localhost") || text.starts_with(L"[");
}

std::wstring ResolveAddress(std::wstring text, const OBrowserPreferences& preferences)
{
    text = Trim(text);
    if (text.empty())
    {
        return preferences.newTabUrl;
    }
    if (text.size() > kMaxWebUrlLength)
    {
        return {};
    }
    // Has neither "://" nor a dot, so without this case it would become a search.
    if (text == L"about:blank")
    {
        return text;
    }
    if (const std::size_t scheme = text.find(L"://"); scheme != std::wstring::npos)
    {
        std::wstring address =
            Core::Text::AsciiLowered(std::wstring_view(text).substr(0, scheme)) + text.substr(scheme);
        return IsWebUrl(address) ? address : std::wstring();
    }
    if (AddressCandidate(text))
    {
        std::wstring address = L"https://" + text;
        return IsWebUrl(address) ? address : std::wstring();
    }
    return SearchUrl(text, preferences);
}

std::wstring CompleteHostAddress(std::wstring text, const OBrowserPreferences& preferences)
{
    text = Trim(text);
    const std::size_t slash = text.find(L'/');
    const std::wstring_view host = std::wstring_view(text).substr(0, slash);
    const bool word = !host.empty() && host.size() <= 253 &&
                      std::all_of(host.begin(), host.end(),
                                  [](wchar_t c) {
                                      return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                                             (c >= L'0' && c <= L'9') || c == L'-';
                                  });
    if (word)
    {
        std::wstring completed = L"https://www." + std::wstring(host) + L".com";
        if (slash != std::wstring::npos)
        {
            completed += text.substr(slash);
        }
        return ResolveAddress(std::move(completed), preferences);
    }
    return ResolveAddress(std::move(text), preferences);
}

// Searches even for text that looks like an address, such as "example.com".
std::wstring ResolveSearchAddress(std::wstring text, const OBrowserPreferences& preferences)
{
    text = Trim(text);
    if (text.empty() || text.size() > kMaxWebUrlLength)
    {
        return {};
    }
    return SearchUrl(text, preferences);
}

std::wstring SearchSuggestionUrl(std::wstring_view text, const OBrowserPreferences& preferences)
{
    // Text that looks like an address, or holds a colon, is not sent to the engine. The length is
    // measured without trimming, so the caller's blanks count.
    if (!preferences.searchSuggestions || text.size() < 2 || text.size() > kMaxSuggestionTextLength ||
        AddressCandidate(text) || Contains(text, L":"))
    {
        return {};
    }
    return SuggestionOrigin(EngineOf(preferences).suggestions) + Encode(text);
}

std::vector<std::wstring> ReadSearchSuggestions(std::string_view body)
{
    std::vector<std::wstring> texts;
    if (body.size() > kMaxSuggestionReplyBytes)
    {
        return texts;
    }
    try
    {
        Security::JsonValue reply;
        std::wstring error;
        if (!Security::ParseJson(body, reply, error, kMaxStateDocumentBytes))
        {
            return texts;
        }
        const auto* root = reply.ArrayValue();
        // Only the second element is used; the echoed query in the first is not compared with
        // anything.
        if (root == nullptr || root->size() < 2 || (*root)[1].ArrayValue() == nullptr)
        {
            return texts;
        }
        for (const Security::JsonValue& element : *(*root)[1].ArrayValue())
        {
            const std::string* utf8 = element.String();
            if (utf8 == nullptr)
            {
                continue;
            }
            std::wstring text = Wide(*utf8);
            // One unusable text is skipped without spoiling the rest: empty, too long, with
            // control characters, or already taken.
            if (text.empty() || text.size() > kMaxSuggestionTextLength ||
                std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20; }) ||
                std::find(texts.begin(), texts.end(), text) != texts.end())
            {
                continue;
            }
            texts.push_back(std::move(text));
            if (texts.size() == kMaxSuggestionReplyTexts)
            {
                break;
            }
        }
        return texts;
    }
    catch (...)
    {
        // Any exception gives an empty list, including the texts gathered so far.
        return {};
    }
}

std::wstring WebOrigin(std::wstring_view text)
{
    if (!IsWebUrl(text))
    {
        return {};
    }
    const std::size_t authority = text.find(L"://") + 3;
    const std::size_t end = text.find_first_of(L"/?#", authority);
    return Core::Text::AsciiLowered(text.substr(0, end));
}

// Offers rows in a fixed order: the typed text, history, bookmarks, then the engine's texts. The
// first row with a given address wins, so a visited page is shown as history even if it is also a
// bookmark. Icons are filled in last, when the rows are settled.
std::vector<AddressSuggestion> AddressSuggestions(const OBrowserState& state, const OBrowserPreferences& preferences,
                                                  std::wstring text, const std::vector<std::wstring>& suggestions)
{
    std::vector<AddressSuggestion> rows;
    text = Trim(text);
    if (text.size() > kMaxSuggestionTextLength)
    {
        return rows;
    }
    const std::wstring query = Core::Text::AsciiLowered(text);
    std::vector<std::wstring> offered;
    const auto offer = [&](AddressSuggestion row)
    {
        if (row.url.empty() || std::find(offered.begin(), offered.end(), row.url) != offered.end())
        {
            return;
        }
        // The address must be copied before the row is moved from below.
        offered.push_back(row.url);
        if (rows.size() < kMaxSuggestionRows)
        {
            rows.push_back(std::move(row));
        }
    };

    if (!text.empty())
    {
        const std::wstring resolved = ResolveAddress(text, preferences);
        // A search address can be a web address too, so the typed text is tested as well to tell
        // the two kinds apart.
        if (IsWebUrl(resolved) && (AddressCandidate(text) || IsWebUrl(text)))
        {
            offer({L"address", text, resolved, L""});
        }
        else if (!resolved.empty() && resolved != L"about:blank")
        {
            offer({L"search", text, resolved, L""});
        }
    }

    if (preferences.historySuggestions)
    {
        // Points into state.history, which stays unchanged while the matches are in use.
        struct Match
        {
            const HistoryEntry* entry;
            int rank;
        };
        std::vector<Match> matches;
        for (const HistoryEntry& entry : state.history)
        {
            const std::wstring url = Core::Text::AsciiLowered(entry.url);
            const std::wstring title = Core::Text::AsciiLowered(entry.title);
            // With an empty query each entry matches, and all get rank 0 below.
            if (!query.empty() && !Contains(url, query) && !Contains(title, query))
            {
                continue;
            }
            std::wstring host = WebOrigin(entry.url);
            if (const std::size_t scheme = host.find(L"://"); scheme != std::wstring::npos)
            {
                host.erase(0, scheme + 3);
            }
            if (host.starts_with(L"www."))
            {
                host.erase(0, 4);
            }
            // Lower is better: the host starts with the query, the title starts with it, the
            // address contains it, or only the title does.
            const int rank = host.starts_with(query) ? 0 : title.starts_with(query) ? 1 : Contains(url, query) ? 2 : 3;
            matches.push_back({&entry, rank});
        }
        // A stable sort keeps the order of the history among entries of equal rank.
        std::stable_sort(matches.begin(), matches.end(),
                         [](const Match& a, const Match& b) { return a.rank < b.rank; });
        for (const Match& match : matches)
        {
            // Counts all rows, so the typed row leaves room for five from history. Bookmarks may
            // then fill up to eight, which leaves at least four of the twelve for the engine.
            if (rows.size() > 5)
            {
                break;
            }
            offer({L"history", match.entry->title.empty() ? match.entry->url : match.entry->title, match.entry->url,
                   L""});
        }
        for (const Bookmark& bookmark : state.bookmarks)
        {
            if (rows.size() > 7)
            {
                break;
            }
            if (bookmark.folder)
            {
                continue;
            }
            if (query.empty() || Contains(Core::Text::AsciiLowered(bookmark.url), query) ||
                Contains(Core::Text::AsciiLowered(bookmark.title), query))
            {
                offer({L"bookmark", bookmark.title.empty() ? bookmark.url : bookmark.title, bookmark.url,
                       bookmark.favicon});
            }
        }
    }

    if (preferences.searchSuggestions)
    {
        for (const std::wstring& suggestion : suggestions)
        {
            // A suggestion equal to a typed search yields the same address, so offer drops it.
            offer({L"search", suggestion, SearchUrl(suggestion, preferences), L""});
        }
    }

    for (AddressSuggestion& row : rows)
    {
        if (row.kind == L"search" || !row.favicon.empty())
        {
            continue;
        }
        const std::wstring origin = WebOrigin(row.url);
        if (origin.empty())
        {
            continue;
        }
        // A bookmark of the very address beats one that only shares its origin; within each group
        // the first with an icon counts.
        const Bookmark* exact = nullptr;
        const Bookmark* sameOrigin = nullptr;
        for (const Bookmark& bookmark : state.bookmarks)
        {
            if (bookmark.folder || bookmark.favicon.empty())
            {
                continue;
            }
            if (exact == nullptr && bookmark.url == row.url)
            {
                exact = &bookmark;
            }
            if (sameOrigin == nullptr && WebOrigin(bookmark.url) == origin)
            {
                sameOrigin = &bookmark;
            }
        }
        if (const Bookmark* source = exact != nullptr ? exact : sameOrigin)
        {
            row.favicon = source->favicon;
        }
    }
    return rows;
}

} // namespace Orvex::Native::Core::OBrowser
