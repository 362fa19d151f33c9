// The built-in browser's jobs over its real dedicated host: which operations open the
// browser, which are refused and how, the stored preferences and state they change and
// the answers they give.

#include "tests/session/OBrowserSessionFixture.h"

#include "runtime/session/CoreSettingReaders.h"

namespace
{

using namespace OrvexOBrowserTest;

using OBrowserCommands = OBrowserSessionFixture;

// The first key comes with InvalidArgument, for arguments that the session or the host turns down.
// The second comes with InternalError, when the browser is open but the host fails the command.
constexpr const wchar_t* kInvalid = L"oBrowser.command.invalid";
constexpr const wchar_t* kHostFailed = L"oBrowser.unavailable.command.OBrowserSession.BrowserResult";

// Every refusal of the dispatcher, in one table: the ones that come before the browser
// opens first (they must leave it closed), then the ones that open it.
TEST_F(OBrowserCommands, EachOperationIsRefusedWithItsKeyAndOpensTheBrowserOnlyWhenItShould)
{
    // The tab comes last with a default of 0, so only the row that needs another tab has to name
    // one.
    struct Case
    {
        std::uint32_t operation;
        std::string arguments;
        Native::Core::CoreErrorCode code;
        const wchar_t* key;
        bool opens;
        std::int32_t tab = 0;
    };
    const Native::Core::CoreErrorCode refused = Native::Core::CoreErrorCode::InvalidArgument;
    // One browser serves the whole table and nothing closes it between rows, so a new row that
    // must leave it closed belongs above the one for operation 1. The padded texts are well-formed
    // JSON of 132, 4098 and 131074 characters, for operations 139, 136 and 8. The two rows for
    // operation 102 each pair one bad side, 15 or 8193, with a good 100.
    const Case cases[] = {
        {139, R"({"serial":-1})", refused, kInvalid, false},
        {139, "{\"serial\":0,\"pad\":\"" + std::string(111, 'x') + "\"}", refused, kInvalid, false},
        {136, "{\"pad\":\"" + std::string(4088, 'x') + "\"}", refused, kInvalid, false},
        {136, R"({"saved":true})", refused, kInvalid, false},
        {100, R"({"sessionMode":"later"})", refused, kInvalid, false},
        {8, "[]", refused, kInvalid, false},
        {8, "{", refused, kInvalid, false},
        {8, "{\"pad\":\"" + std::string(131064, 'x') + "\"}", refused, kInvalid, false},
        {1, "{}", refused, kInvalid, true},
        {28, "{}", refused, kInvalid, true},
        {29, "{}", refused, kInvalid, true},
        {104, "{}", refused, kInvalid, true},
        {109, "{}", refused, kInvalid, true},
        {147, "{}", refused, kInvalid, true},
        {40, "{}", Native::Core::CoreErrorCode::InternalError, kHostFailed, true},
        {102, R"({"width":15,"height":100})", refused, kInvalid, true},
        {102, R"({"width":100,"height":8193})", refused, kInvalid, true},
        {103, R"({"kind":2})", refused, kInvalid, true},
        {116, "{\"query\":\"" + std::string(257, 'q') + "\"}", refused, kInvalid, true},
        {124, R"({"url":"file:///tmp/x"})", refused, kInvalid, true},
        {129, R"({"recordPageAudio":"yes"})", refused, kInvalid, true},
        {129, "{}", refused, kInvalid, true},
        {17, R"({"id":27007,"contextId":0})", refused, kInvalid, true},
        // The host answers "tabRejected" to a move without its place; a tab it does not
        // have is a failed command.
        {4, "{}", refused, kInvalid, true},
        {3, "{}", Native::Core::CoreErrorCode::InternalError, kHostFailed, true, 999999},
    };
    for (const Case& refusal : cases)
    {
        SCOPED_TRACE(std::to_string(refusal.operation) + " " + refusal.arguments.substr(0, 60));
        // The marker shows that a refusal leaves the caller's text alone; an empty start value
        // would hide a text that had been cleared.
        std::wstring out = L"kept";
        const Native::Core::CoreResult result = Browser().Execute(refusal.operation, refusal.tab, Wide(refusal.arguments), out, 0);
        EXPECT_EQ(result.code, refusal.code);
        EXPECT_EQ(result.messageKey, refusal.key);
        EXPECT_TRUE(result.detail.empty());
        EXPECT_EQ(out, L"kept");
        EXPECT_EQ(Browser().IsOpen(), refusal.opens);
    }
    // Operation 1 without an address sent the host nothing: it still shows its one blank tab.
    const Json::JsonValue state = AwaitState(1);
    EXPECT_EQ(TextOf(TabsOf(*state.Find("engine"))[0], "url"), "about:blank");
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(OBrowserCommands, TheQueriesThatNeverOpenTheBrowserAnswerFromWhatIsStored)
{
    std::wstring out;
    ASSERT_TRUE(Browser().Execute(138, 0, L"", out, 0).Succeeded());
    EXPECT_EQ(out, L"{\"active\":0,\"tabs\":[]}");
    ASSERT_TRUE(Browser().Execute(139, 0, L"{\"serial\":0}", out, 0).Succeeded());
    EXPECT_EQ(out, L"{\"serial\":0,\"cursor\":{\"tab\":0,\"shape\":\"arrow\"}}");

    // The window placement goes into the stored preferences of a closed browser; the
    // answer ends with the taskbar setting.
    Native::Core::SettingSnapshot taskbar;
    taskbar.key = L"oBrowser.separateTaskbar";
    taskbar.value = Native::Core::SettingValue::Boolean(false);
    // Stored first, so the last member of the answer below can be traced to this setting and not
    // to the placement text, which doesn't carry it.
    ASSERT_TRUE(Core().ApplySettingsAtomically({taskbar}, {}).Succeeded());
    const std::wstring placement =
        L"{\"saved\":true,\"maximized\":false,\"left\":12.0,\"top\":34.0,\"width\":900.0,\"height\":700.0}";
    ASSERT_TRUE(Browser().Execute(136, 0, placement, out, 0).Succeeded());
    EXPECT_FALSE(Browser().IsOpen());
    EXPECT_TRUE(out.ends_with(L",\"separateTaskbar\":false}")) << Utf8(out);
    // Rendering the parsed object gives its members in alphabetical order and its numbers with six
    // decimals, so the 12.0 sent above is compared as 12.000000.
    const Json::JsonValue stored = ParseText(ReadText(L"oBrowser.preferences"));
    EXPECT_EQ(Native::Core::OBrowser::Json(*stored.Find("window")),
              "{\"height\":700.000000,\"left\":12.000000,\"maximized\":false,\"saved\":true,\"top\":34.000000,"
              "\"width\":900.000000}");
    ASSERT_TRUE(Browser().Execute(135, 0, L"", out, 0).Succeeded());
    EXPECT_NE(out.find(L"\"left\":12"), std::wstring::npos) << Utf8(out);
    // No host is running even after the placement was written and read back, so these answers came
    // from stored texts and defaults.
    EXPECT_TRUE(DedicatedHosts().empty());
}

TEST_F(OBrowserCommands, TheViewportOfAClosedBrowserTakesOnlySizesInRange)
{
    std::wstring out;
    // One bad side discards the pair: 8193 is out of range, and the valid height of 600 is dropped
    // with it in favour of 1280 by 720. The command still succeeds, unlike operation 102, which
    // refuses a height of 8193.
    ASSERT_TRUE(Browser().Execute(100, 0, L"{\"width\":8193,\"height\":600}", out, 0).Succeeded());
    Json::JsonValue state = ParseText(out);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&state, "viewportWidth", 0), 1280);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&state, "viewportHeight", 0), 720);

    // Operation 101 closes the browser, so the next 100 opens a new one and can set its size. A
    // side of 16 is just large enough; the table above has 15 refused for operation 102.
    ASSERT_TRUE(Browser().Execute(101, 0, L"", out, 0).Succeeded());
    ASSERT_TRUE(Browser().Execute(100, 0, L"{\"width\":16,\"height\":16}", out, 0).Succeeded());
    state = ParseText(out);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&state, "viewportWidth", 0), 16);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&state, "viewportHeight", 0), 16);
}

TEST_F(OBrowserCommands, AForwardedOperationWithAnEmptyTextAnswersWithTheState)
{
    std::wstring out;
    // An empty text counts as no arguments, whereas [] and { are refused for the same operation in
    // the table above.
    ASSERT_TRUE(Browser().Execute(8, 0, L"", out, 0).Succeeded());
    const Json::JsonValue state = ParseText(out);
    EXPECT_NE(state.Find("engine"), nullptr);
    EXPECT_NE(state.Find("preferences"), nullptr);
    // Resizing and input answer nothing.
    out = L"kept";
    ASSERT_TRUE(Browser().Execute(102, 0, L"{\"width\":640,\"height\":360}", out, 0).Succeeded());
    ASSERT_TRUE(Browser().Execute(103, 0, L"{\"kind\":3,\"x\":10,\"y\":10}", out, 0).Succeeded());
    EXPECT_EQ(out, L"kept");
    const Json::JsonValue resized = AwaitState(1);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&resized, "viewportWidth", 0), 640);
}

TEST_F(OBrowserCommands, HistoryEntriesGoByTheirExactAddress)
{
    const std::string withSlash = Page("x/");
    const std::string without = Page("x");
    // Stored before the first command opens the browser, so it starts with both entries. They
    // share the visit time, and their addresses differ only in the last slash, so a match that
    // ignored the slash would remove both or the wrong one.
    SetText(L"oBrowser.state", Wide("{\"bookmarks\":[],\"history\":[{\"url\":\"" + withSlash +
                                    "\",\"title\":\"a\",\"visitedUtc\":\"2026-01-01T00:00:00Z\"},{\"url\":\"" + without +
                                    "\",\"title\":\"b\",\"visitedUtc\":\"2026-01-01T00:00:00Z\"}]}"));
    std::wstring out;
    ASSERT_TRUE(Browser().Execute(124, 0, Wide("{\"url\":\"" + withSlash + "\"}"), out, 0).Succeeded());
    const Json::JsonValue stored = ParseText(ReadText(L"oBrowser.state"));
    const Json::JsonValue* entries = stored.Find("history");
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->ArrayValue()->size(), 1U);
    EXPECT_EQ(TextOf((*entries->ArrayValue())[0], "url"), without);
    // The answer already carries the new history.
    EXPECT_EQ(Native::Core::OBrowser::Json(*ParseText(out).Find("saved")), Native::Core::OBrowser::Json(stored));
}

TEST_F(OBrowserCommands, PreferenceOperationsKeepWhatTheyDoNotOwn)
{
    // The window's members are joined by ";" until the document is made.
    std::wstring document = Preferences("\"captureAspectRatio\":\"16:9\",\"captureWidth\":1280,\"captureHeight\":720,"
                        "\"importOffered\":true,\"window\":{\"saved\":true;\"maximized\":true;\"left\":1.0;"
                        "\"top\":2.0;\"width\":800.0;\"height\":600.0}");
    // This swaps every semicolon in the document, so none of its values may contain one.
    std::replace(document.begin(), document.end(), L';', L',');
    SetText(L"oBrowser.preferences", document);
    std::wstring out;
    // The window and the capture size come from the document stored above, and both must survive
    // this save; a plain overwrite of the stored text would lose them.
    ASSERT_TRUE(Browser().Execute(115, 0, Preferences("\"savePasswords\":false,\"showBookmarksBar\":false"), out, 0).Succeeded());
    Json::JsonValue stored = ParseText(ReadText(L"oBrowser.preferences"));
    EXPECT_FALSE(Native::Core::OBrowser::Boolean(&stored, "savePasswords"));
    EXPECT_FALSE(Native::Core::OBrowser::Boolean(&stored, "showBookmarksBar"));
    EXPECT_TRUE(Native::Core::OBrowser::Boolean(stored.Find("window"), "maximized"));
    EXPECT_EQ(TextOf(stored, "captureAspectRatio"), "16:9");
    EXPECT_EQ(Native::Core::OBrowser::Integer(&stored, "captureWidth", 0), 1280);

    // The bar toggle flips and saves each time.
    ASSERT_TRUE(Browser().Execute(125, 0, L"", out, 0).Succeeded());
    // The stored text is parsed again for each check, and assigning it to a variable gives Boolean
    // an object whose address can be taken. The bar was saved as false above, so the first toggle
    // gives true and the second false.
    EXPECT_TRUE(Native::Core::OBrowser::Boolean(&(stored = ParseText(ReadText(L"oBrowser.preferences"))),
                                                "showBookmarksBar"));
    ASSERT_TRUE(Browser().Execute(125, 0, L"", out, 0).Succeeded());
    EXPECT_FALSE(Native::Core::OBrowser::Boolean(&(stored = ParseText(ReadText(L"oBrowser.preferences"))),
                                                 "showBookmarksBar"));

    // Capture geometry goes through the preferences' own checks: a single size is refused.
    const Native::Core::CoreResult single =
        Browser().Execute(134, 0, L"{\"captureAspectRatio\":\"Custom\",\"captureWidth\":640}", out, 0);
    // A custom ratio needs both sides. With only a width of 640 the whole change is refused, and
    // the stored width stays 1280, so half of a new size is never kept.
    EXPECT_EQ(single.messageKey, L"oBrowser.preferences.invalid");
    EXPECT_EQ(Native::Core::OBrowser::Integer(&(stored = ParseText(ReadText(L"oBrowser.preferences"))), "captureWidth", 0),
              1280);
    ASSERT_TRUE(Browser().Execute(129, 0, L"{\"recordPageAudio\":false}", out, 0).Succeeded());
    EXPECT_FALSE(Native::Core::OBrowser::Boolean(&(stored = ParseText(ReadText(L"oBrowser.preferences"))),
                                                 "recordPageAudio"));
}

TEST_F(OBrowserCommands, TheDownloadFolderFollowsThePreferences)
{
    const std::string elsewhere = (folder_.Path() / "elsewhere").string();
    // Each row is applied to the same open browser, so the folder has to follow at once without a
    // reopen. The last row resolves to an empty path; the folder of the row before it must not
    // linger.
    const struct
    {
        std::wstring preferences;
        std::string folder;
    } cases[] = {
        {Preferences(), Downloads().string()},
        {Preferences("\"downloadDirectory\":\"" + elsewhere + "\""), elsewhere},
        // The collection's assets folder without an active collection is no folder.
        {Preferences("\"useCollectionAssetsFolder\":true"), ""},
    };
    for (const auto& [preferences, folder] : cases)
    {
        SCOPED_TRACE(Utf8(preferences));
        std::wstring out;
        ASSERT_TRUE(Browser().Execute(115, 0, preferences, out, 0).Succeeded());
        EXPECT_EQ(Browser().DownloadFolder().string(), folder);
        EXPECT_EQ(TextOf(ParseText(out), "downloadDirectory"), folder);
    }
}

// The jobs as the desktop host sends them: the first one opens the browser and
// answers with its state.
TEST_F(OBrowserCommands, TheFirstJobOpensTheBrowserWithOneTab)
{
    JobAnswer answer;
    ASSERT_TRUE(Eventually(
        [&]
        {
            // The first answer can come before the host has reported its tab, so the job is
            // repeated until exactly one shows. The text is parsed only after the status has
            // succeeded, because a refused job can leave it empty.
            answer = Job(100);
            return answer.status.Succeeded() && TabsOf(*ParseText(answer.text).Find("engine")).size() == 1;
        }));
    EXPECT_EQ(DedicatedHosts().size(), 1U);
    const JobAnswer unknown = Job(147);
    EXPECT_EQ(static_cast<std::uint32_t>(unknown.status.code), 1U);
    EXPECT_TRUE(unknown.text.empty());
    // Operation 101 closes the browser, and the host has to be gone when the job returns, as the
    // check that follows doesn't wait.
    EXPECT_TRUE(Job(101).status.Succeeded());
    EXPECT_TRUE(DedicatedHosts().empty());
}

// Shutdown takes the browser out right after the workspace jobs: its host stops, and a
// job that still reaches the session finds no browser to make.
TEST_F(OBrowserCommands, ShutdownEndsTheBrowserAndNoLaterJobMakesAnother)
{
    ASSERT_TRUE(Job(100).status.Succeeded());
    ASSERT_EQ(DedicatedHosts().size(), 1U);
    // The session object stays alive after this call, which lets the late job below still reach
    // it. The host has to end before the call returns.
    session_->BeginDestroy();
    EXPECT_TRUE(DedicatedHosts().empty());
    const JobAnswer late = Job(100);
    EXPECT_EQ(static_cast<std::uint32_t>(late.status.code), 1U);
    EXPECT_EQ(late.status.message, L"The browser could not complete this action. Please try again.");
    EXPECT_TRUE(DedicatedHosts().empty());
}

TEST(OBrowserJobs, WithoutTheSessionsItNeedsTheJobIsUnavailable)
{
    // The order of declaration matters: the session is destroyed first, then the environment
    // object, and the folder last, after everything that could use it. Both variables are set
    // before the session is built, so it looks for its data in the temporary folder and not in the
    // user's own.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    // Only the core and the workspace job rows are added. The check on CoreSession below shows
    // that the core part came up, so the refusal comes from what the browser job still lacks.
    Native::Runtime::ApplicationSessionTables tables;
    Native::Runtime::AppendCoreSessionRows(tables);
    Native::Runtime::AppendWorkspaceJobSessionRows(tables);
    const std::string database = (folder.Path() / "w.db").string();
    Native::Runtime::ApplicationSession session(std::vector<std::wstring>{L"--orvex-core-db=" + Wide(database)},
                                                std::move(tables));
    ASSERT_NE(session.CoreSession(), nullptr);
    Native::Runtime::Jobs::WorkspaceJobRequest request;
    request.kind = 82;
    request.subKind = 100;
    Native::Runtime::Jobs::WorkspaceJobOutcome outcome;
    const Native::Runtime::RuntimeResult result = session.ExecuteOBrowserJob(request, outcome);
    EXPECT_EQ(static_cast<std::uint32_t>(result.code), 1U);
    EXPECT_EQ(result.message, L"The browser could not complete this action. Please try again.");
    EXPECT_TRUE(outcome.resultText.empty());
    session.BeginDestroy();
}

} // namespace
