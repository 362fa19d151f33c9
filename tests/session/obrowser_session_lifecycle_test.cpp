// The built-in browser's lifecycle and state document over its real dedicated host:
// opening, reopening after the host died, closing with the tabs saved, the restore of
// the last session's tabs and the state revision.

#include "tests/session/OBrowserSessionFixture.h"

#include <signal.h>
#include <sys/wait.h>

namespace
{

using namespace OrvexOBrowserTest;

using OBrowserSessionLifecycle = OBrowserSessionFixture;

// The saved session JSON of these addresses, the first one active.
std::wstring SavedSession(const std::vector<std::string>& urls, const std::string& groups = "[]")
{
    // The text is built narrow and widened once at the end. Addresses go in without JSON escaping,
    // so pass none that hold a quote or a backslash.
    std::string tabs;
    for (const std::string& url : urls)
    {
        // The comma goes in front of an entry once `tabs` holds something, so one address gives no
        // comma and an empty list gives "tabs":[]. The capture key is left empty on purpose: a key
        // found after a restore must then come from the host.
        tabs += (tabs.empty() ? "" : ",") + std::string("{\"url\":\"") + url + "\",\"captureKey\":\"\",\"group\":\"\"}";
    }
    return Wide("{\"active\":0,\"tabs\":[" + tabs + "],\"groups\":" + groups + "}");
}

TEST_F(OBrowserSessionLifecycle, ASecondOpenOnAHealthyHostChangesNothing)
{
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    AwaitState(1);
    // The process ids are kept so that the second open can be compared by identity, not just by
    // the number of hosts.
    const std::vector<pid_t> hosts = DedicatedHosts();
    ASSERT_EQ(hosts.size(), 1U);
    // Preferences changed behind the session's back are not read by an open that has
    // nothing to do.
    SetText(L"oBrowser.preferences", Preferences("\"showBookmarksBar\":false"));

    // The argument differs from the first open's, and still the same process must be serving
    // afterwards.
    EXPECT_TRUE(Browser().Open(true).Succeeded());
    EXPECT_EQ(DedicatedHosts(), hosts);
    const Json::JsonValue state = AwaitState(1);
    // The stored text now says false, so a true here shows that the state still carries the
    // preferences read by the first open.
    EXPECT_TRUE(Native::Core::OBrowser::Boolean(state.Find("preferences"), "showBookmarksBar"));
}

TEST_F(OBrowserSessionLifecycle, AnOpenAfterTheHostDiedStartsANewOneAndReadsThePreferencesAgain)
{
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    AwaitState(1);
    const std::vector<pid_t> hosts = DedicatedHosts();
    ASSERT_EQ(hosts.size(), 1U);
    // SIGKILL cannot be caught, so the host gets no orderly shutdown and the session has to find
    // out by itself that it is gone.
    ASSERT_EQ(::kill(hosts[0], SIGKILL), 0);
    std::wstring out;
    // The death shows up with a delay. Opening before a snapshot fails could still meet a session
    // that believes its host is healthy, and such an open changes nothing.
    ASSERT_TRUE(Eventually([&] { return Browser().Snapshot(out, -1).Failed(); }));
    // The killed host's engine lets go of the profile folder (below the test's home) as
    // it exits.
    ASSERT_TRUE(Eventually([&] { return Orvex::Tests::ProcessesWithArgument(folder_.Path().string(), false).empty(); }));
    // Written while no host runs, so the value can reach the state only through the open that
    // follows.
    SetText(L"oBrowser.preferences", Preferences("\"showBookmarksBar\":false"));

    ASSERT_TRUE(Browser().Open().Succeeded());
    const Json::JsonValue state = AwaitState(1);
    const std::vector<pid_t> now = DedicatedHosts();
    ASSERT_EQ(now.size(), 1U);
    // One host before and one after would look alike by count; the differing process id tells a
    // new host from the old one.
    EXPECT_NE(now[0], hosts[0]);
    EXPECT_FALSE(Native::Core::OBrowser::Boolean(state.Find("preferences"), "showBookmarksBar"));
}

TEST_F(OBrowserSessionLifecycle, AClosedSessionHasNoStateAndLeavesTheTextAlone)
{
    // A marker text instead of an empty one: it tells a result that was left alone from one that
    // was cleared.
    std::wstring out = L"kept";
    const Native::Core::CoreResult closed = Browser().Snapshot(out, -1);
    EXPECT_EQ(closed.code, Native::Core::CoreErrorCode::InternalError);
    EXPECT_EQ(closed.messageKey, L"oBrowser.unavailable.snapshot");
    EXPECT_EQ(out, L"kept");

    // The second half reaches the closed state by the other way, through an open and a close, and
    // expects the same message key as for a session that was not opened yet.
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    AwaitState(1);
    ASSERT_TRUE(Browser().Close().Succeeded());
    EXPECT_FALSE(Browser().IsOpen());
    EXPECT_EQ(Browser().Snapshot(out, -1).messageKey, L"oBrowser.unavailable.snapshot");
    // There is no polling here: the host process has to be gone by the time Close returns.
    EXPECT_TRUE(DedicatedHosts().empty());
    // Closing again touches nothing.
    EXPECT_TRUE(Browser().Close().Succeeded());
}

TEST_F(OBrowserSessionLifecycle, TheStateRevisionMovesOnlyWithBookmarksAndHistory)
{
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    const Json::JsonValue first = AwaitState(1);
    // Two reads in a row both carry "saved" and both report revision 1, so reading neither uses
    // the document up nor moves its revision.
    const Json::JsonValue second = AwaitState(1);
    ASSERT_NE(first.Find("saved"), nullptr);
    ASSERT_NE(second.Find("saved"), nullptr);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&first, "savedRevision", 0), 1);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&second, "savedRevision", 0), 1);

    // The caller that holds revision 1 gets no "saved" until a bookmark changes it.
    EXPECT_EQ(AwaitState(1, 1).Find("saved"), nullptr);
    std::wstring out;
    // This bookmark is the one change between the reads, which is why the revision below must be
    // exactly 2.
    ASSERT_TRUE(Browser()
                    .Execute(110, 0, Wide("{\"parent\":\"bar\",\"title\":\"Fruit\",\"url\":\"" + Page("fruit") + "\"}"),
                             out, 0)
                    .Succeeded());
    // The caller still claims to hold revision 1. Because the session is now at 2, "saved" is sent
    // again.
    const Json::JsonValue changed = AwaitState(1, 1);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&changed, "savedRevision", 0), 2);
    ASSERT_NE(changed.Find("saved"), nullptr);
    // Searching the serialized document keeps the check independent of where in it the bookmark is
    // stored.
    EXPECT_NE(Native::Core::OBrowser::Json(*changed.Find("saved")).find("Fruit"), std::string::npos);
}

TEST_F(OBrowserSessionLifecycle, TheLastSessionsTabsComeBackUpToSixtyFour)
{
    std::vector<std::string> urls;
    for (int index = 0; index < 64; ++index)
    {
        // Even positions are blank and odd ones have a page of their own. Blank tabs cannot be
        // told apart, so the order is checked at odd positions: 1 near the front and 63 at the
        // very end.
        urls.push_back(index % 2 == 0 ? "about:blank" : Page("tab" + std::to_string(index)));
    }
    SetText(L"oBrowser.session", SavedSession(urls));
    ASSERT_TRUE(Browser().Open(true).Succeeded());
    // Sixty-four pages load one after another: a loaded machine takes its time.
    const Json::JsonValue state = AwaitState(64, -1, std::chrono::seconds(120));
    const std::vector<Json::JsonValue> tabs = TabsOf(*state.Find("engine"));
    ASSERT_EQ(tabs.size(), 64U);
    EXPECT_EQ(TextOf(tabs[1], "url"), urls[1]);
    EXPECT_EQ(TextOf(tabs[63], "url"), urls[63]);
    // The restore allows the tabs to be saved again: they come back with the host's
    // capture keys.
    ASSERT_TRUE(Browser().Close().Succeeded());
    // Close has replaced the seeded text by now, so this reads what the session wrote.
    const Json::JsonValue saved = ParseText(ReadText(L"oBrowser.session"));
    ASSERT_EQ(TabsOf(saved).size(), 64U);
    EXPECT_EQ(TextOf(TabsOf(saved)[0], "captureKey"), TextOf(tabs[0], "captureKey"));
    // Without this check two missing keys would compare equal in the line above and prove nothing.
    EXPECT_FALSE(TextOf(tabs[0], "captureKey").empty());
}

TEST_F(OBrowserSessionLifecycle, ARestoreThatCannotBeTrustedSendsNothingAndSavesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> urls;
    };
    // One more than the sixty-four tabs that the test above restores.
    std::vector<std::string> tooMany(65, "about:blank");
    // In the second case a good address comes before the refused one: a single bad entry turns
    // down the whole session, not just its own tab.
    for (const Case& refused : {Case{"65 tabs", tooMany}, Case{"a file address", {"about:blank", "file:///etc/passwd"}}})
    {
        SCOPED_TRACE(refused.name);
        const std::wstring saved = SavedSession(refused.urls);
        SetText(L"oBrowser.session", saved);
        // The open itself succeeds even though the restore will be refused; the refusal is
        // reported later, through a snapshot.
        ASSERT_TRUE(Browser().Open(true).Succeeded());
        std::wstring out;
        Native::Core::CoreResult result;
        // The failing result is kept outside the lambda because the next snapshot may succeed
        // again, and the error code could then no longer be read.
        ASSERT_TRUE(Eventually(
            [&]
            {
                result = Browser().Snapshot(out, -1);
                return result.Failed();
            }));
        EXPECT_EQ(result.code, Native::Core::CoreErrorCode::InvalidArgument);
        EXPECT_EQ(result.messageKey, L"oBrowser.command.invalid");
        // The host still shows its one tab, and the restore is not tried again.
        const Json::JsonValue state = AwaitState(1);
        EXPECT_EQ(TabsOf(*state.Find("engine")).size(), 1U);
        ASSERT_TRUE(Browser().Close().Succeeded());
        // After an ordinary run Close would have written the one open tab over this text. The
        // exact comparison shows that a refused restore keeps the user's stored session.
        EXPECT_EQ(ReadText(L"oBrowser.session"), saved);
    }
}

TEST_F(OBrowserSessionLifecycle, CloseSavesTheWebTabsInOrderWithTheActiveOne)
{
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    AwaitState(1);
    std::wstring out;
    // The first command loads its page in the tab that is already there and the second adds a tab,
    // which gives two tabs in the order a, b.
    ASSERT_TRUE(Browser().Execute(5, 0, Wide("{\"url\":\"" + Page("a") + "\"}"), out, 0).Succeeded());
    ASSERT_TRUE(Browser().Execute(1, 0, Wide("{\"url\":\"" + Page("b") + "\"}"), out, 0).Succeeded());
    const Json::JsonValue state = AwaitState(2);
    // Two tabs can exist before the second has reached its address. Closing at that moment could
    // save another address for it, so the address is awaited too.
    ASSERT_TRUE(Eventually(
        [&]
        {
            const std::vector<Json::JsonValue> tabs = TabsOf(*AwaitState(2).Find("engine"));
            return tabs.size() == 2 && TextOf(tabs[1], "url") == Page("b");
        }));
    ASSERT_TRUE(Browser().Close().Succeeded());

    const Json::JsonValue saved = ParseText(ReadText(L"oBrowser.session"));
    const std::vector<Json::JsonValue> tabs = TabsOf(saved);
    ASSERT_EQ(tabs.size(), 2U) << Utf8(ReadText(L"oBrowser.session"));
    EXPECT_EQ(TextOf(tabs[0], "url"), Page("a"));
    EXPECT_EQ(TextOf(tabs[1], "url"), Page("b"));
    // The default of -1 keeps a missing "active" from passing. Position 1 is page b, the tab
    // opened last.
    EXPECT_EQ(Native::Core::OBrowser::Integer(&saved, "active", -1), 1);
    EXPECT_EQ(Native::Core::OBrowser::Json(*saved.Find("groups")), "[]");
}

TEST_F(OBrowserSessionLifecycle, TheFirstOpenRecordsThatTheImportWasOffered)
{
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    // Read while the browser is still open and without polling, so the record has to be written by
    // the open and not by a later close.
    const Json::JsonValue stored = ParseText(ReadText(L"oBrowser.preferences"));
    EXPECT_TRUE(Native::Core::OBrowser::Boolean(&stored, "importOffered"));
}

} // namespace

namespace
{

using namespace OrvexOBrowserTest;

// The result refers into `state` and is valid until that value is reassigned or destroyed. A
// missing history, or one that is not an array, gives a shared empty array; it is static so that
// the reference outlives the call.
const Json::JsonValue::Array& History(const Json::JsonValue& state)
{
    static const Json::JsonValue::Array none;
    const Json::JsonValue* history = Json::JsonFind(state.Find("saved"), "history");
    return history && history->ArrayValue() ? *history->ArrayValue() : none;
}

// A committed page is recorded once per visit of its tab: a workspace change that is
// not a new visit (a zoom) leaves the history and its revision alone.
TEST_F(OBrowserSessionLifecycle, EachNewVisitIsRecordedOnceWithItsTitle)
{
    WritePage("fruit", "<!doctype html><title>Fruit stand</title><body>apples</body>");
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    AwaitState(1);
    std::wstring out;
    ASSERT_TRUE(Browser().Execute(5, 0, Wide("{\"url\":\"" + Page("fruit") + "\"}"), out, 0).Succeeded());
    Json::JsonValue state;
    ASSERT_TRUE(Eventually(
        [&]
        {
            // Reassigning `state` ends the references taken from it in the previous round, so the
            // history is fetched anew below.
            state = AwaitState(1);
            const Json::JsonValue::Array& history = History(state);
            // An entry that does not have its title yet is not accepted; polling goes on until
            // both the count and the title fit.
            return history.size() == 1 && TextOf(history[0], "title") == "Fruit stand";
        }));
    EXPECT_EQ(TextOf(History(state)[0], "url"), Page("fruit"));
    const std::int64_t revision = Native::Core::OBrowser::Integer(&state, "savedRevision", 0);
    const std::string stored = Utf8(ReadText(L"oBrowser.state"));
    EXPECT_NE(stored.find("Fruit stand"), std::string::npos);

    ASSERT_TRUE(Browser().Execute(10, 0, L"{\"percent\":110}", out, 0).Succeeded());
    ASSERT_TRUE(Eventually(
        [&]
        {
            // Waiting for the zoom to show in the state matters: comparing revisions earlier would
            // pass without the change having arrived.
            state = AwaitState(1);
            return Native::Core::OBrowser::Integer(&TabsOf(*state.Find("engine"))[0], "zoom", 0) == 110;
        }));
    const Json::JsonValue zoomed = AwaitState(1);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&zoomed, "savedRevision", 0), revision);

    // Another page of the same tab is a new visit, at the front of the history.
    ASSERT_TRUE(Browser().Execute(5, 0, Wide("{\"url\":\"" + Page("second") + "\"}"), out, 0).Succeeded());
    // The assignment yields the outer `state`, so the entries checked below are those of the poll
    // that succeeded.
    ASSERT_TRUE(Eventually([&] { return History(state = AwaitState(1)).size() == 2; }));
    EXPECT_EQ(TextOf(History(state)[0], "url"), Page("second"));
    EXPECT_EQ(TextOf(History(state)[1], "url"), Page("fruit"));
}

TEST_F(OBrowserSessionLifecycle, SuggestionsComeFromTheBookmarksForTheCurrentQueryOnly)
{
    // The bookmark is seeded before the open, so the suggestion has to come from stored data and
    // no command is needed to add it.
    SetText(L"oBrowser.state", Wide("{\"bookmarks\":[{\"id\":\"b1\",\"parent\":\"bar\",\"title\":\"Orchard news\",\"url\":\"" +
                                    Page("orchard") + "\",\"folder\":false,\"order\":0,\"favicon\":\"\"}],\"history\":[]}"));
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    AwaitState(1);
    std::wstring out;
    ASSERT_TRUE(Browser().Execute(116, 0, L"{\"query\":\"orch\",\"active\":true}", out, 0).Succeeded());
    const Json::JsonValue state = AwaitState(1);
    // The state names the query its suggestions belong to, which lets a reader drop a list that
    // answers an older query.
    EXPECT_EQ(TextOf(state, "suggestionQuery"), "orch");
    const std::string suggestions = Native::Core::OBrowser::Json(*state.Find("suggestions"));
    EXPECT_NE(suggestions.find("Orchard news"), std::string::npos) << suggestions;
    // Inactive suggestions give an empty list.
    ASSERT_TRUE(Browser().Execute(116, 0, L"{\"query\":\"orch\",\"active\":false}", out, 0).Succeeded());
    // The query is the same as before, so the empty list can be due only to the active flag.
    const Json::JsonValue quiet = AwaitState(1);
    EXPECT_EQ(Native::Core::OBrowser::Json(*quiet.Find("suggestions")), "[]");
}

} // namespace
