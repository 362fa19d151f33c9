#include "browser-common/OBrowserState.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Core::OBrowser;
using Orvex::Native::Core::CoreResult;

Bookmark Link(std::wstring id, std::wstring parent, std::int64_t order, std::wstring url = L"https://example.test/")
{
    return Bookmark{std::move(id), std::move(parent), L"Link", std::move(url), false, order, L""};
}

Bookmark Folder(std::wstring id, std::wstring parent, std::int64_t order)
{
    return Bookmark{std::move(id), std::move(parent), L"Folder", L"", true, order, L""};
}

std::vector<std::wstring> ChildrenInOrder(const OBrowserState& state, std::wstring_view parent)
{
    std::vector<const Bookmark*> children;
    for (const Bookmark& b : state.bookmarks)
    {
        if (b.parent == parent)
        {
            children.push_back(&b);
        }
    }
    std::sort(children.begin(), children.end(), [](auto* a, auto* b) { return a->order < b->order; });
    std::vector<std::wstring> ids;
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ(children[i]->order, static_cast<std::int64_t>(i));
        ids.push_back(children[i]->id);
    }
    return ids;
}

TEST(OBrowserState, TheEmptyStateIsATwentyNineByteDocumentThatReadsBack)
{
    const std::wstring text = WriteState(OBrowserState{});
    EXPECT_EQ(text, L"{\"bookmarks\":[],\"history\":[]}");
    EXPECT_EQ(text.size(), 29u);
    OBrowserState read;
    read.history.push_back({L"https://a.test/", L"", L""});
    ASSERT_TRUE(ReadState(text, read).Succeeded());
    EXPECT_TRUE(read.bookmarks.empty());
    EXPECT_TRUE(read.history.empty());
}

TEST(OBrowserState, DocumentsRoundTripAndInvalidOnesLeaveTheStateAlone)
{
    OBrowserState state;
    state.bookmarks = {Folder(L"f", L"bar", 0), Link(L"a", L"f", 0), Link(L"b", L"other", 0)};
    state.bookmarks[1].favicon = L"AAA=";
    state.bookmarks[1].title = L"Caf\u00e9 \"quoted\"";
    state.history = {{L"https://a.test/", L"A\ttab", L"2026-01-01T00:00:00Z"}};
    OBrowserState read;
    ASSERT_TRUE(ReadState(WriteState(state), read).Succeeded());
    ASSERT_EQ(read.bookmarks.size(), 3u);
    EXPECT_EQ(read.bookmarks[1].title, state.bookmarks[1].title);
    EXPECT_EQ(read.bookmarks[1].favicon, L"AAA=");
    EXPECT_TRUE(read.bookmarks[0].folder);
    EXPECT_EQ(read.history[0].title, L"A\ttab");

    struct Case
    {
        const char* name;
        std::wstring text;
    };
    const Case cases[] = {
        {"no order", L"{\"bookmarks\":[{\"id\":\"a\",\"parent\":\"bar\",\"title\":\"t\",\"url\":\"https://a.test/"
                     L"\"}],\"history\":[]}"},
        {"parent is not a folder",
         L"{\"bookmarks\":[{\"id\":\"a\",\"parent\":\"bar\",\"title\":\"t\",\"url\":\"https://a.test/\",\"order\":0},"
         L"{\"id\":\"b\",\"parent\":\"a\",\"title\":\"t\",\"url\":\"https://a.test/\",\"order\":0}],\"history\":[]}"},
        {"folder below its own child",
         L"{\"bookmarks\":[{\"id\":\"a\",\"parent\":\"b\",\"title\":\"t\",\"folder\":true,\"order\":0},"
         L"{\"id\":\"b\",\"parent\":\"a\",\"title\":\"t\",\"folder\":true,\"order\":0}],\"history\":[]}"},
        {"tab in a bookmark title", L"{\"bookmarks\":[{\"id\":\"a\",\"parent\":\"bar\",\"title\":\"t\\tx\",\"url\":"
                                    L"\"https://a.test/\",\"order\":0}"
                                    L"],\"history\":[]}"},
        {"no history", L"{\"bookmarks\":[]}"},
        {"history not an array", L"{\"bookmarks\":[],\"history\":{}}"},
        {"root id",
         L"{\"bookmarks\":[{\"id\":\"bar\",\"parent\":\"other\",\"title\":\"t\",\"folder\":true,\"order\":0}],"
         L"\"history\":[]}"},
        {"not JSON", L"{"},
    };
    for (const Case& row : cases)
    {
        OBrowserState kept = state;
        const CoreResult result = ReadState(row.text, kept);
        EXPECT_EQ(result.messageKey, L"oBrowser.bookmarks.invalid") << row.name;
        EXPECT_EQ(kept.bookmarks.size(), 3u) << row.name;
    }
    const std::wstring withOrder =
        L"{\"bookmarks\":[{\"id\":\"a\",\"parent\":\"bar\",\"title\":\"t\",\"url\":\"https://a.test/\",\"order\":0}],"
        L"\"history\":[]}";
    EXPECT_TRUE(ReadState(withOrder, read).Succeeded());
}

TEST(OBrowserState, WebAddressesAreHttpOrHttpsWithACleanAuthority)
{
    struct Case
    {
        std::wstring text;
        bool web;
    };
    const Case cases[] = {
        {L"https://example.test/", true},
        {L"http://a", true},
        {L"https://a", true},
        {L"http://", false},
        {L"HTTPS://example.test/", false},
        {L"ftp://example.test/", false},
        {L"https://user@example.test/", false},
        {L"https://example.test/a@b", true},
        {L"https://exa mple.test/", false},
        {L"https://example.test/\\x", false},
        {L"https:///path", false},
        {L"https://example.test\x7f", false},
        {L"https://?q", false},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(IsWebUrl(row.text), row.web) << std::string(row.text.begin(), row.text.end());
    }
    std::wstring longest = L"https://a/";
    longest.resize(16384, L'x');
    EXPECT_TRUE(IsWebUrl(longest));
    longest.push_back(L'x');
    EXPECT_FALSE(IsWebUrl(longest));
}

TEST(OBrowserState, SavingPutsNewAndMovedBookmarksLastAndRenumbersTheOldFolder)
{
    OBrowserState state;
    state.bookmarks = {Folder(L"f", L"bar", 0), Link(L"a", L"f", 0), Link(L"b", L"f", 1), Link(L"c", L"f", 2),
                       Link(L"d", L"other", 0)};
    std::wstring saved;
    ASSERT_TRUE(SaveBookmark(state, Link(L"", L"f", 0, L"https://new.test/"), saved).Succeeded());
    EXPECT_TRUE(saved.starts_with(L"bookmark_"));
    EXPECT_EQ(saved.size(), 9u + 32u);
    EXPECT_EQ(ChildrenInOrder(state, L"f"), (std::vector<std::wstring>{L"a", L"b", L"c", saved}));

    ASSERT_TRUE(SaveBookmark(state, Link(L"a", L"other", 0), saved).Succeeded());
    EXPECT_EQ(ChildrenInOrder(state, L"other"), (std::vector<std::wstring>{L"d", L"a"}));
    EXPECT_EQ(ChildrenInOrder(state, L"f"), (std::vector<std::wstring>{L"b", L"c", state.bookmarks.back().id}));

    const OBrowserState before = state;
    EXPECT_EQ(SaveBookmark(state, Folder(L"b", L"f", 0), saved).messageKey, L"oBrowser.bookmarks.invalid");
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(SaveBookmark(state, Link(L"missing", L"f", 0), saved).messageKey, L"oBrowser.bookmarks.invalid");
    EXPECT_EQ(state.bookmarks.size(), before.bookmarks.size());
}

TEST(OBrowserState, TheFiveThousandAndFirstBookmarkCannotBeSaved)
{
    OBrowserState state;
    for (int i = 0; i < 5000; ++i)
    {
        state.bookmarks.push_back(Link(L"b" + std::to_wstring(i), L"bar", i));
    }
    ASSERT_TRUE(ValidateState(state).Succeeded());
    std::wstring saved;
    EXPECT_TRUE(SaveBookmark(state, Link(L"", L"bar", 0), saved).Failed());
    EXPECT_EQ(state.bookmarks.size(), 5000u);
}

TEST(OBrowserState, MovesInsertAtTheirIndexAndRefuseCycles)
{
    OBrowserState state;
    state.bookmarks = {Folder(L"f", L"bar", 0), Folder(L"g", L"f", 0), Link(L"a", L"bar", 1), Link(L"b", L"bar", 2)};
    ASSERT_TRUE(MoveBookmark(state, L"b", L"bar", 0).Succeeded());
    EXPECT_EQ(ChildrenInOrder(state, L"bar"), (std::vector<std::wstring>{L"b", L"f", L"a"}));
    ASSERT_TRUE(MoveBookmark(state, L"b", L"f", 99).Succeeded());
    EXPECT_EQ(ChildrenInOrder(state, L"f"), (std::vector<std::wstring>{L"g", L"b"}));
    EXPECT_EQ(ChildrenInOrder(state, L"bar"), (std::vector<std::wstring>{L"f", L"a"}));

    const OBrowserState before = state;
    EXPECT_TRUE(MoveBookmark(state, L"a", L"bar", -1).Failed());
    EXPECT_TRUE(MoveBookmark(state, L"f", L"g", 0).Failed());
    EXPECT_TRUE(MoveBookmark(state, L"missing", L"bar", 0).Failed());
    EXPECT_EQ(state.bookmarks[0].parent, before.bookmarks[0].parent);
    EXPECT_EQ(ChildrenInOrder(state, L"f"), (std::vector<std::wstring>{L"g", L"b"}));
}

TEST(OBrowserState, RemovingAFolderTakesItsDescendantsAndRenumbers)
{
    OBrowserState state;
    state.bookmarks = {Link(L"a", L"bar", 0), Folder(L"f", L"bar", 1), Folder(L"g", L"f", 0),
                       Link(L"x", L"g", 0),   Link(L"b", L"bar", 2),   Link(L"c", L"other", 3)};
    ASSERT_TRUE(RemoveBookmark(state, L"f").Succeeded());
    EXPECT_EQ(state.bookmarks.size(), 3u);
    EXPECT_EQ(ChildrenInOrder(state, L"bar"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(ChildrenInOrder(state, L"other"), (std::vector<std::wstring>{L"c"}));
    for (const std::wstring_view id : {L"bar", L"other", L"missing"})
    {
        EXPECT_TRUE(RemoveBookmark(state, id).Failed());
    }
    EXPECT_EQ(state.bookmarks.size(), 3u);
}

TEST(OBrowserState, VisitsMoveToTheFrontAndTheThousandAndFirstDropsTheOldest)
{
    OBrowserState state;
    for (int i = 0; i < 1000; ++i)
    {
        RecordVisit(state, L"https://site.test/" + std::to_wstring(i), L"t");
    }
    ASSERT_EQ(state.history.size(), 1000u);
    EXPECT_EQ(state.history.back().url, L"https://site.test/0");
    RecordVisit(state, L"https://site.test/1000", std::wstring(600, L'x'));
    ASSERT_EQ(state.history.size(), 1000u);
    EXPECT_EQ(state.history.front().title.size(), 512u);
    EXPECT_EQ(state.history.back().url, L"https://site.test/1");
    EXPECT_EQ(state.history.front().visitedUtc.size(), 20u);

    RecordVisit(state, L"https://site.test/500", L"again");
    EXPECT_EQ(state.history.size(), 1000u);
    EXPECT_EQ(state.history.front().url, L"https://site.test/500");
    EXPECT_EQ(state.history.front().title, L"again");
    EXPECT_EQ(std::count_if(state.history.begin(), state.history.end(),
                            [](const HistoryEntry& h) { return h.url == L"https://site.test/500"; }),
              1);
    for (const std::wstring address : {L"http://", L"ftp://site.test/"})
    {
        RecordVisit(state, address, L"t");
        EXPECT_NE(state.history.front().url, address);
    }
}

TEST(OBrowserState, AStateWhoseDocumentPassesTheByteLimitIsInvalid)
{
    const auto address = [](std::size_t index, std::size_t length)
    {
        std::wstring url = L"https://a/" + std::to_wstring(index) + L"/";
        url.resize(length, L'x');
        return url;
    };
    OBrowserState state;
    while (2097152 - WriteState(state).size() > 20000)
    {
        state.history.push_back({address(state.history.size(), 16384), L"", L""});
    }
    state.history.push_back({address(state.history.size(), (2097152 - WriteState(state).size()) / 2), L"", L""});
    // One more entry whose address brings the document to exactly the limit.
    state.history.push_back({address(state.history.size(), 100), L"", L""});
    const std::size_t size = WriteState(state).size();
    state.history.back().url = address(state.history.size() - 1, 100 + (2097152 - size));
    ASSERT_EQ(WriteState(state).size(), 2097152u);
    EXPECT_TRUE(ValidateState(state).Succeeded());
    state.history.back().url.push_back(L'x');
    EXPECT_THROW(WriteState(state), std::length_error);
    EXPECT_EQ(ValidateState(state).messageKey, L"oBrowser.bookmarks.invalid");
}

} // namespace
