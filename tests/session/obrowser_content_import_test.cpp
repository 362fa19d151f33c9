// Content import of the built-in browser: the rules of its files, names and texts, and
// the commands driven through the session's own steps with the page's published state
// given as the host would publish it, over a whole application session (a real
// workspace database, provider catalog, media runtime and content folders).

#include "browser-common/OBrowserText.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/obrowser/OBrowserContentImport.h"
#include "runtime/session/obrowser/OBrowserContentPreparationFiles.h"
#include "runtime/session/obrowser/OBrowserSession.h"
#include "tests/session/OBrowserSessionFixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/FfmpegClips.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace Orvex::Native::Runtime
{

// The session's private content import steps, for these tests only.
class OBrowserContentImportProbe
{
public:
    // The probe keeps a bare reference, so the session must outlive it; TearDown therefore drops
    // the probe before the browser session it points at.
    explicit OBrowserContentImportProbe(OBrowserSession& session) : session_(session) {}

    // Both texts are parsed here and handed to the step that takes the page state as a parameter,
    // so a test decides exactly which page the session sees for this one command. For a successful
    // plan (command 143) `output` receives the menu as JSON.
    Core::CoreResult Run(std::uint32_t command, std::string_view arguments, std::string_view page,
                         std::wstring& output)
    {
        return session_.ContentCommandOnPage(command, Parse(arguments), Parse(page), output);
    }
    Core::CoreResult Run(std::uint32_t command, std::string_view arguments, std::string_view page)
    {
        std::wstring output;
        return Run(command, arguments, page, output);
    }
    // Cancel and dismiss read no page.
    Core::CoreResult Command(std::uint32_t command, std::string_view arguments)
    {
        std::wstring output;
        return session_.ContentCommand(command, Parse(arguments), output);
    }
    // One pass over the running imports. The session picks up a worker's result, a page download's
    // progress or a passed deadline here, not in the background, so a test has to call this before
    // it can expect an outcome. An ended transfer is removed from the list in the same or the next
    // pass, which leaves references to it dangling.
    void Reconcile(std::string_view page) { session_.ReconcileContent(Parse(page)); }
    std::string Presentation() const { return session_.ContentPresentation(); }

    // Returns the optional itself, so tests can alter the open menu. An apply that is accepted
    // empties it, and any pointer into its destinations is then invalid; copy the action and the
    // menu id first.
    std::optional<OBrowserSession::ContentMenu>& Menu() { return session_.contentMenu; }
    // A std::list, so a reference to one transfer stays valid while others are appended. It ends
    // when a reconciliation removes that transfer, which is why the tests copy ids and folders
    // before they reconcile.
    std::list<OBrowserSession::ContentTransfer>& Transfers() { return session_.contentTransfers; }
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& PendingCleanup()
    {
        return session_.pendingContentCleanup;
    }
    bool TakeWorkspaceChanged() { return session_.TakeWorkspaceChanged(); }

    // Replaces the download folder of the preferences, so that content folders and saved videos
    // land under the fixture's temporary folder. Transfers made by AddDownload take their folder
    // from the same setting.
    void SetDownloadFolder(const std::filesystem::path& folder)
    {
        session_.preferences.downloadDirectory = folder.wstring();
    }
    // Puts the session in the state it has after a recording was saved. The serial is what a plan
    // must name as its artifactId: with serial 7, a plan for artifact 6 is refused and one for
    // artifact 7 is accepted.
    void SetRecording(const std::filesystem::path& path, std::uint64_t serial)
    {
        session_.recordingState = L"saved";
        session_.recordingPath = path.wstring();
        session_.recordingSerial = serial;
    }
    // Deadlines are compared with this clock. Tests pass a lambda that reads a local variable by
    // reference, so assigning to that variable moves the time without any waiting.
    void SetClock(std::function<std::int64_t()> clock) { session_.contentClock = std::move(clock); }

    // A transfer as apply leaves it while the page downloads its file.
    OBrowserSession::ContentTransfer& AddDownload(std::wstring origin, std::int64_t deadline)
    {
        OBrowserSession::ContentJob job;
        // Ids are taken from the session's own counter and rise by one, so in a fresh session 51
        // added transfers get the ids 1 to 51. The presentation test relies on that to tell which
        // receipt was dropped.
        job.id = ++session_.contentSequence;
        job.menu.origin = std::move(origin);
        // The parameter was moved away one line earlier, so the origin has to be read from the
        // job. The id in the target makes each page video a different one; with equal targets the
        // session would treat them as the same video already downloading.
        job.menu.target = job.menu.origin == L"pageVideo" ? L"https://video.test/" + std::to_wstring(job.id) : L"";
        // This flag is what separates the two kinds of waiting: a transfer with it blocks every
        // other import that is not a page video, while a page video without it counts just towards
        // the limit of sixteen.
        job.browserDownload = job.menu.origin != L"pageVideo";
        job.downloadFolder = session_.DownloadFolder();
        job.deadline = deadline;
        OBrowserSession::ContentTransfer& transfer = session_.contentTransfers.emplace_back(std::move(job));
        // Set for page videos too, yet the presentation shows such a video as "queued" with
        // percent -1 until its slotAcquired is set.
        transfer.status = L"downloading";
        session_.lastTransferId = transfer.id;
        return transfer;
    }
    // A transfer whose worker already delivered `prepared`.
    OBrowserSession::ContentTransfer& AddDelivered(bool downloadOnly, OBrowserSession::PreparedContent prepared)
    {
        OBrowserSession::ContentJob job;
        job.id = ++session_.contentSequence;
        job.menu.origin = L"pageVideo";
        job.menu.target = L"https://video.test/" + std::to_wstring(job.id);
        job.downloadOnly = downloadOnly;
        OBrowserSession::ContentTransfer& transfer = session_.contentTransfers.emplace_back(std::move(job));
        transfer.status = L"fetchingVideo";
        std::promise<OBrowserSession::PreparedContent> promise;
        // The future has to be taken before the promise moves into the thread on the next line;
        // afterwards the local promise has no shared state to hand out.
        transfer.prepared = promise.get_future();
        // The lambda is mutable because set_value changes the captured promise. The result is
        // captured by value, so the thread does not depend on the caller's argument.
        transfer.worker = std::jthread([promise = std::move(promise), prepared]() mutable { promise.set_value(prepared); });
        // Waiting here makes the result ready before the transfer is returned. The next
        // reconciliation then finds it in every run, whatever the thread scheduling.
        transfer.prepared.wait();
        return transfer;
    }
    // Ends a transfer directly through the session's completion step, with no worker, download or
    // deadline involved, so a test can produce many finished imports quickly and choose their
    // outcome.
    void Complete(OBrowserSession::ContentTransfer& transfer, std::wstring status, std::wstring key)
    {
        session_.CompleteTransfer(transfer, std::move(status), std::move(key));
    }
    // For tests that leave downloads with a deadline of INT64_MAX behind; no reconciliation would
    // ever end those by time.
    void CancelAll() { session_.CancelContent(true); }

    // Parses arguments and pages alike, with a limit of 2,097,152 on the size of the text. Text
    // that is not valid JSON marks the test as failed and prints the text, but the call still
    // returns, so the failures that follow may be mere consequences of a mistyped literal.
    static Core::Security::JsonValue Parse(std::string_view text)
    {
        Core::Security::JsonValue value;
        std::wstring error;
        EXPECT_TRUE(Core::Security::ParseJson(text, value, error, 2'097'152)) << std::string(text);
        return value;
    }

private:
    OBrowserSession& session_;
};

} // namespace Orvex::Native::Runtime

namespace
{

namespace fs = std::filesystem;
namespace Core = Orvex::Native::Core;
using Orvex::Native::Runtime::ApplicationSession;
using Orvex::Native::Runtime::OBrowserContentImportProbe;
using Orvex::Native::Runtime::OBrowserSession;
using namespace std::chrono_literals;

std::string Utf8(const std::wstring& text) { return Core::OBrowser::Utf8(text); }

// The text edit stage as the page accepted it (the page's answer to command 17).
void AcceptEdit(OBrowserContentImportProbe& probe, const Core::ContentImportAction& action)
{
    // A commit needs both members: without the accepted flag it is refused as failed, and with an
    // action other than the stored one it is answered as a changed target. Setting them here
    // stands in for the page's part, since these sessions have no page to ask.
    probe.Menu()->editAccepted = true;
    probe.Menu()->editedAction = action;
}

// Searches the destinations in menu order and looks at the actions that create a source, not at
// those that change an existing one. The result points into the menu, so it must be copied before
// an apply closes that menu; null means that no destination offers this provider.
const Core::ContentImportAction* FirstCreate(const OBrowserSession::ContentMenu& menu, std::wstring_view providerKey)
{
    for (const Core::ContentImportDestination& destination : menu.destinations)
    {
        for (const Core::ContentImportAction& action : destination.create)
        {
            if (action.providerKey == providerKey)
            {
                return &action;
            }
        }
    }
    return nullptr;
}

// An apply names its action by four keys: scene, source, provider and field. `more` is pasted in
// before the closing brace and so must be empty or start with a comma, as in `,"variant":-1`.
std::string ApplyArguments(std::uint64_t menuId, const Core::ContentImportAction& action, std::string more = {})
{
    return "{\"menuId\":" + std::to_string(menuId) + ",\"sceneId\":" + Core::OBrowser::Quote(action.sceneId) +
           ",\"sourceId\":" + Core::OBrowser::Quote(action.sourceId) + ",\"providerKey\":" +
           Core::OBrowser::Quote(action.providerKey) + ",\"fieldKey\":" + Core::OBrowser::Quote(action.fieldKey) +
           more + "}";
}

// Begins with a comma so that it can be passed as `more` to ApplyArguments. The letter 'a' needs
// no JSON escape, so the number given is exactly the number of characters the session receives
// after parsing; 0 gives an empty text.
std::string EditedText(std::size_t characters)
{
    return R"(,"stage":"commit","textLayout":"keepLineBreaks","editedText":")" + std::string(characters, 'a') + "\"";
}

// The file level rules need nothing; the session tests start a whole session first.
class OBrowserContentImport : public testing::Test
{
protected:
    // The ASSERT macros in here leave just this function when they fail, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE; otherwise a test would go on with a null session or an empty
    // probe.
    void StartSession()
    {
        // Both variables have to be set before the session is constructed, so that whatever it
        // looks up under them is found in the temporary folder and not in the home of the person
        // running the tests.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        Orvex::Native::Runtime::ApplicationSessionTables rows = OrvexSessionTest::CoreAndGraphicsRows();
        // The browser session takes the graphics, audio, output, source provider and motion
        // objects, so the rows for these have to be in the table before the session is built from
        // it. Four of them are checked for null below because they are dereferenced for the
        // browser's constructor.
        Orvex::Native::Runtime::AppendMotionSessionRows(rows);
        Orvex::Native::Runtime::AppendSourceProviderSessionRows(rows);
        Orvex::Native::Runtime::AppendAudioSessionRows(rows);
        Orvex::Native::Runtime::AppendOutputSessionRows(rows);
        session_ = std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder_)}, std::move(rows));
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr);
        ASSERT_NE(session_->AudioGraph(), nullptr);
        ASSERT_NE(session_->OutputCoordinator(), nullptr);
        ASSERT_TRUE(OrvexSessionTest::CompleteShowSetup(*session_->CoreSession()));
        // The null first argument leaves this session without a running browser; the page's state
        // comes in as text through the probe instead. The two callbacks at the end agree to
        // everything, so they are not the cause of a refusal in these tests.
        browser_ = std::make_unique<OBrowserSession>(
            nullptr, *session_->CoreSession(), *session_->GraphicsSession(), *session_->AudioGraph(),
            *session_->OutputCoordinator(), *session_->SourceProviders(), session_->MotionSession(),
            [](std::uint64_t) { return true; }, [](auto&) { return Core::CoreOk(); });
        probe_.emplace(*browser_);
        probe_->SetDownloadFolder(Downloads());
    }
    void TearDown() override
    {
        // Users go before what they use: the probe refers to the browser session, and the browser
        // session refers to objects owned by the application session. The tests of the file rules
        // never start a session, hence the check for null before BeginDestroy, which has to come
        // before the destruction itself.
        probe_.reset();
        browser_.reset();
        if (session_)
        {
            session_->BeginDestroy();
            session_.reset();
        }
    }

    fs::path Downloads() const { return folder_.Path() / "Downloads"; }
    Core::CoreSession& CoreSession() { return *session_->CoreSession(); }
    OBrowserContentImportProbe& Probe() { return *probe_; }

    // Leaves the loop in its first round, so it returns the first scene of the snapshot, or an
    // empty id when there is none. The snapshot is held in a local because the loop's references
    // point into it.
    std::wstring FirstSceneId()
    {
        const auto snapshot = CoreSession().AcquireDomainState();
        for (const Core::SceneRecord& scene : snapshot->scenes)
        {
            return scene.id;
        }
        return {};
    }

    // Waits until the transfer's worker delivered, then lets a reconciliation end it.
    void AwaitPrepared(OBrowserSession::ContentTransfer& transfer, std::string_view page = "{}")
    {
        // Waiting on a future without shared state is undefined, so validity is checked first.
        // Twenty seconds bound a stuck worker. After the Reconcile below the transfer may be gone
        // from the list, so callers must read its id and folder beforehand.
        ASSERT_TRUE(transfer.prepared.valid());
        ASSERT_EQ(transfer.prepared.wait_for(20s), std::future_status::ready);
        Probe().Reconcile(page);
    }

    // Plans the saved recording at `path` and applies it to a new video source.
    OBrowserSession::ContentTransfer& ApplyRecording(const fs::path& path)
    {
        // Serial 7 is stored and the plan for artifact 6 is tried first. Each recording import in
        // these tests thus also shows that an outdated artifact is refused before the matching one
        // is planned.
        Probe().SetRecording(path, 7);
        std::wstring menu;
        EXPECT_EQ(Probe().Run(143, R"({"origin":"recording","artifactId":6})", "{}").messageKey,
                  L"oBrowser.add.failed");
        const Core::CoreResult planned = Probe().Run(143, R"({"origin":"recording","artifactId":7})", "{}", menu);
        EXPECT_TRUE(planned.Succeeded()) << Utf8(planned.message);
        const Core::ContentImportAction* video = FirstCreate(*Probe().Menu(), L"Video");
        EXPECT_NE(video, nullptr) << Utf8(menu);
        // A copy, since `video` points into the menu and the apply on the next line closes the
        // menu when it succeeds. The member also lets a test compare the chosen scene with the one
        // the new item landed in.
        action_ = *video;
        const Core::CoreResult applied = Probe().Run(144, ApplyArguments(Probe().Menu()->menuId, action_), "{}");
        EXPECT_TRUE(applied.Succeeded()) << Utf8(applied.message);
        return Probe().Transfers().back();
    }

    Core::ContentImportAction action_;
    // Members are destroyed in reverse order of declaration, so the temporary folder outlives the
    // environment, the capture and the sessions below it, all of which may still refer to paths
    // inside it.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    OrvexSessionTest::ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::unique_ptr<OBrowserSession> browser_;
    std::optional<OBrowserContentImportProbe> probe_;
};

// Kind 3 needs menu item 27061, which is disabled here, and no item for kind 4 is listed at all.
// Kinds 1 and 2 can be planned from this page, given the matching context id 5.
constexpr std::string_view kImageContextPage =
    R"({"contextId":5,"contextMenu":[{"id":27060,"enabled":true},{"id":27062,"enabled":true},)"
    R"({"id":27061,"enabled":false}],"contextImportText":"Hello page","contextCaptureKey":"",)"
    R"("contextVariants":[{"label":"Large"}],"contextPage":"https://page.test/"})";

TEST_F(OBrowserContentImport, ARefusedContextPlanStillUsesAMenuId)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    // The first four context rows each differ from the valid plan further down (kind 2, context 5)
    // in one point, so one rule alone explains each refusal. The last two rows name artifacts of a
    // session that has saved nothing.
    const struct
    {
        const char* arguments;
        const char* why;
    } refused[] = {
        {R"({"origin":"context","kind":2,"contextId":4})", "a stale context id"},
        {R"({"origin":"context","kind":2,"contextId":0})", "no context id"},
        {R"({"origin":"context","kind":3,"contextId":5})", "a disabled menu item"},
        {R"({"origin":"context","kind":4,"contextId":5})", "a missing menu item"},
        {R"({"origin":"context","kind":5,"contextId":5})", "an unknown kind"},
        {R"({"origin":"elsewhere"})", "an unknown origin"},
        {R"({"origin":"recording","artifactId":1})", "no saved recording"},
        {R"({"origin":"screenshot","artifactId":1})", "no saved screenshot"},
    };
    // Eight refusals, each of which takes a menu id without opening a menu. The accepted plan
    // after the loop is the ninth and therefore gets menu id 9; a refusal that took no id would
    // make the number smaller.
    for (const auto& row : refused)
    {
        const Core::CoreResult result = Probe().Run(143, row.arguments, kImageContextPage);
        EXPECT_EQ(result.code, Core::CoreErrorCode::InvalidArgument) << row.why;
        EXPECT_EQ(result.messageKey, L"oBrowser.add.failed") << row.why;
        EXPECT_FALSE(Probe().Menu().has_value()) << row.why;
    }
    std::wstring menu;
    ASSERT_TRUE(Probe().Run(143, R"({"origin":"context","kind":2,"contextId":5})", kImageContextPage, menu).Succeeded());
    const std::string json = Utf8(menu);
    EXPECT_TRUE(json.starts_with("{\"menuId\":9,\"kind\":2,\"destinations\":[{\"sceneId\":")) << json;
    EXPECT_TRUE(json.ends_with(",\"variants\":[{\"index\":0,\"label\":\"Large\"}]}")) << json;
    EXPECT_NE(json.find("\"providerKey\":\"Image\""), std::string::npos) << json;
    EXPECT_EQ(json.find("OBrowserCapture"), std::string::npos) << "no capture key, no capture action: " << json;
    ASSERT_TRUE(Probe().Menu().has_value());
    EXPECT_EQ(Probe().Menu()->menuId, 9u);
}

// The page does offer a 720p variant, so it is the address of the page that rules out a download
// and leaves the capture of the tab. Item 27061 is enabled here, which is what lets kind 3
// through.
TEST_F(OBrowserContentImport, AVideoWithoutVariantsOrOnTheVideoServiceOffersOnlyCapture)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const std::string page =
        R"({"contextId":2,"contextMenu":[{"id":27061,"enabled":true}],"contextCaptureKey":"tab-7",)"
        R"("contextVariants":[{"label":"720p"}],"contextPage":"https://www.youtube.com/watch?v=abcdefghijk"})";
    std::wstring menu;
    ASSERT_TRUE(Probe().Run(143, R"({"origin":"context","kind":3,"contextId":2})", page, menu).Succeeded());
    for (const Core::ContentImportDestination& destination : Probe().Menu()->destinations)
    {
        // Actions for new and for existing sources are held in separate lists, and the rule has to
        // hold in both.
        for (const auto* actions : {&destination.create, &destination.existing})
        {
            for (const Core::ContentImportAction& action : *actions)
            {
                EXPECT_EQ(action.providerKey, L"OBrowserCapture");
            }
        }
    }
    // The loops above would also pass on empty lists. This search makes sure that at least one
    // capture action was offered.
    EXPECT_NE(Utf8(menu).find("\"providerKey\":\"OBrowserCapture\""), std::string::npos) << Utf8(menu);
}

TEST_F(OBrowserContentImport, ABrowserDownloadMakesEveryOtherImportWaitButNotPageVideos)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const std::int64_t now = 1'000;
    Probe().SetClock([&] { return now; });
    // The origin "context" makes this a browser download, whose deadline lies 10,000 ticks ahead
    // of a clock that stands still. It therefore stays unfinished for all the refusals below.
    Probe().AddDownload(L"context", now + 10'000);
    for (const char* arguments : {R"({"origin":"context","kind":2,"contextId":5})", R"({"origin":"recording"})"})
    {
        EXPECT_EQ(Probe().Run(143, arguments, kImageContextPage).messageKey, L"oBrowser.add.busy") << arguments;
    }
    // The busy checks come before the menu's: an apply without a menu is busy too.
    EXPECT_EQ(Probe().Run(144, R"({"menuId":1})", kImageContextPage).messageKey, L"oBrowser.add.busy");
    // A page video plan passes the busy checks and fails only on the page.
    EXPECT_EQ(Probe().Run(143, R"({"origin":"pageVideo","tabId":1,"target":"https://video.test/v"})", "{}")
                  .messageKey,
              L"oBrowser.add.pageVideoUnavailable");

    // Sixteen unfinished transfers are the most, page videos included.
    Probe().Transfers().clear();
    // The list was emptied first, so no browser download is left to make an import wait. The same
    // page video plan that got past the busy checks a moment ago is now refused by the count of
    // sixteen alone.
    for (int i = 0; i < 16; ++i)
    {
        Probe().AddDownload(L"pageVideo", now + 10'000);
    }
    EXPECT_EQ(Probe().Run(143, R"({"origin":"pageVideo","tabId":1,"target":"https://video.test/v"})", "{}")
                  .messageKey,
              L"oBrowser.add.busy");
}

TEST_F(OBrowserContentImport, AnApplyWithoutAMatchingMenuIsATargetChange)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    // No plan has been made yet, so there is no menu to match. The answer is the same as for a
    // wrong menu id or a changed page: the caller has to plan again.
    EXPECT_EQ(Probe().Run(144, R"({"menuId":1})", kImageContextPage).messageKey, L"oBrowser.add.targetChanged");
    ASSERT_TRUE(Probe().Run(143, R"({"origin":"context","kind":2,"contextId":5})", kImageContextPage).Succeeded());
    const std::uint64_t menuId = Probe().Menu()->menuId;
    EXPECT_EQ(Probe().Run(144, R"({"menuId":99})", kImageContextPage).messageKey, L"oBrowser.add.targetChanged");
    // The page's context changed since the plan.
    std::string moved(kImageContextPage);
    // The text `"contextId":5` is 13 characters long and is replaced by one of equal length, so
    // the page differs from the planned one in its context id and in nothing else.
    moved.replace(moved.find("\"contextId\":5"), 13, "\"contextId\":6");
    EXPECT_EQ(Probe().Run(144, "{\"menuId\":" + std::to_string(menuId) + "}", moved).messageKey,
              L"oBrowser.add.targetChanged");
    // Unknown scene, download-only outside page videos, a stage for a file: refused, menu kept.
    const std::string base = "{\"menuId\":" + std::to_string(menuId);
    EXPECT_EQ(Probe().Run(144, base + R"(,"sceneId":"nowhere","sourceId":"","providerKey":"Image","fieldKey":""})",
                          kImageContextPage)
                  .messageKey,
              L"oBrowser.add.failed");
    EXPECT_EQ(Probe().Run(144, base + R"(,"downloadOnly":true})", kImageContextPage).messageKey,
              L"oBrowser.add.failed");
    const std::string scene = Utf8(FirstSceneId());
    // The scene is a real one this time, which leaves the stage as the reason for the refusal: an
    // image is imported as a file and has no text to edit.
    EXPECT_EQ(Probe().Run(144, base + R"(,"sceneId":")" + scene + R"(","providerKey":"Image","stage":"edit"})",
                          kImageContextPage)
                  .messageKey,
              L"oBrowser.add.failed");
    // The two kinds of failure above, a changed target and a refused request, leave the menu open
    // under its old id, so the user can choose again without a new plan.
    ASSERT_TRUE(Probe().Menu().has_value());
    EXPECT_EQ(Probe().Menu()->menuId, menuId);

    // Dismissing with a stale id keeps the menu; with its own id it closes.
    EXPECT_TRUE(Probe().Command(146, R"({"menuId":999})").Succeeded());
    EXPECT_TRUE(Probe().Menu().has_value());
    EXPECT_TRUE(Probe().Command(146, base + "}").Succeeded());
    EXPECT_FALSE(Probe().Menu().has_value());
}

TEST_F(OBrowserContentImport, AnEditedTextOfUpTo16384CharactersBecomesATextSource)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    ASSERT_TRUE(Probe().Run(143, R"({"origin":"context","kind":1,"contextId":5})", kImageContextPage).Succeeded());
    const Core::ContentImportAction* found = FirstCreate(*Probe().Menu(), L"TextGdi");
    ASSERT_NE(found, nullptr);
    // Copied because the accepted commit further down closes the menu that `found` points into,
    // while the action is needed for the arguments of every attempt.
    const Core::ContentImportAction action = *found;
    const std::uint64_t menuId = Probe().Menu()->menuId;

    EXPECT_EQ(Probe().Run(144, ApplyArguments(menuId, action, EditedText(10)), kImageContextPage).messageKey,
              L"oBrowser.add.failed")
        << "a commit before the edit stage";
    AcceptEdit(Probe(), action);
    // A commit must name the action whose edit stage was accepted. The same text sent for another
    // provider counts as a changed target rather than a bad request. The check runs when the menu
    // offers DynamicText at all.
    Core::ContentImportAction other = action;
    other.providerKey = L"DynamicText";
    if (FirstCreate(*Probe().Menu(), L"DynamicText") != nullptr)
    {
        EXPECT_EQ(Probe().Run(144, ApplyArguments(menuId, other, EditedText(10)), kImageContextPage).messageKey,
                  L"oBrowser.add.targetChanged");
    }
    // Each row breaks one rule of the commit. The first is one character over the limit of 16,384.
    // None of them may consume the accepted edit or the menu, because the valid commit after the
    // loop uses both again.
    const struct
    {
        std::string more;
        const char* why;
    } refused[] = {
        {EditedText(16'385), "16,385 characters"},
        {EditedText(0), "an empty text"},
        {R"(,"stage":"commit","textLayout":"keepLineBreaks","editedText":"a\u0000b")", "a NUL character"},
        {R"(,"stage":"commit","textLayout":"wrapped","editedText":"abc")", "an unknown layout"},
        {R"(,"stage":"commit","textLayout":"singleLine","editedText":7)", "a number for a text"},
        {R"(,"stage":"edit","textLayout":"singleLine","editedText":"abc")", "a second edit stage"},
    };
    for (const auto& row : refused)
    {
        EXPECT_EQ(Probe().Run(144, ApplyArguments(menuId, action, row.more), kImageContextPage).messageKey,
                  L"oBrowser.add.failed")
            << row.why;
        EXPECT_TRUE(Probe().Transfers().empty()) << row.why;
    }

    const std::size_t sourcesBefore = CoreSession().AcquireDomainState()->source_definitions.size();
    ASSERT_TRUE(Probe().Run(144, ApplyArguments(menuId, action, EditedText(16'384)), kImageContextPage).Succeeded());
    EXPECT_FALSE(Probe().Menu().has_value());
    ASSERT_EQ(Probe().Transfers().size(), 1u);
    const OBrowserSession::ContentTransfer& transfer = Probe().Transfers().front();
    const std::uint64_t id = transfer.id;
    // A text needs no download and no worker, so the import has already ended when the apply
    // returns. No reconciliation is needed for the outcome, just for taking the transfer off the
    // list.
    EXPECT_TRUE(transfer.finished);
    EXPECT_EQ(transfer.status, L"saved");
    EXPECT_EQ(transfer.statusKey, L"oBrowser.add.added");
    EXPECT_TRUE(Probe().TakeWorkspaceChanged());

    const auto snapshot = CoreSession().AcquireDomainState();
    ASSERT_EQ(snapshot->source_definitions.size(), sourcesBefore + 1);
    const Core::SourceDefinitionRecord& added = snapshot->source_definitions.back();
    EXPECT_EQ(added.provider_key, L"TextGdi");
    EXPECT_EQ(added.name, L"OBrowser Text");
    // The text is searched in all settings of the new source, so the test does not depend on the
    // key under which the provider stores it. The text has no line breaks, so the layout leaves it
    // as it was sent.
    bool holdsText = false;
    for (const Core::SourceSettingRecord& setting : added.settings)
    {
        holdsText = holdsText || setting.value.textValue == std::wstring(16'384, L'a');
    }
    EXPECT_TRUE(holdsText);

    // The ended transfer stays listed until the next pass, then goes.
    Probe().Reconcile("{}");
    EXPECT_TRUE(Probe().Transfers().empty());
    // With nothing running the current id is 0 and busy is false, while phase, key and percent
    // still describe the last import that ended. The receipt counts ended imports, here the first,
    // and lastAcceptedId is the way to recognise which import it belonged to.
    EXPECT_EQ(Probe().Presentation(),
              "{\"id\":0,\"busy\":false,\"phase\":\"saved\",\"statusKey\":\"oBrowser.add.added\",\"percent\":100,"
              "\"receipt\":1,\"lastAcceptedId\":" + std::to_string(id) + ",\"pageVideoJobs\":[]}");
}

TEST_F(OBrowserContentImport, ARecordingBecomesAVideoSourceInTheChosenScene)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const fs::path clip = Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(), "page.mp4",
                                                       L"red", 1, true);
    OBrowserSession::ContentTransfer& transfer = ApplyRecording(clip);
    // A recording is a file on disk already, so the transfer goes straight to its worker and skips
    // the download step that a picture from a page has to go through.
    EXPECT_EQ(transfer.status, L"preparing");
    EXPECT_FALSE(transfer.browserDownload);
    // Folder and id are copied now because AwaitPrepared reconciles, which removes the transfer
    // this reference points to.
    const fs::path folder = transfer.contentDirectory;
    EXPECT_EQ(folder.parent_path(), Downloads());
    const std::uint64_t id = transfer.id;
    AwaitPrepared(transfer);

    const std::string presentation = Probe().Presentation();
    EXPECT_EQ(presentation, "{\"id\":0,\"busy\":false,\"phase\":\"saved\",\"statusKey\":\"oBrowser.add.added\","
                            "\"percent\":100,\"receipt\":1,\"lastAcceptedId\":" +
                                std::to_string(id) + ",\"pageVideoJobs\":[]}");
    EXPECT_TRUE(Probe().Transfers().empty());
    EXPECT_TRUE(Probe().TakeWorkspaceChanged());
    // The committed file stays in its content folder; the recording itself is untouched.
    EXPECT_TRUE(fs::is_regular_file(folder / "media.mp4"));
    // Equal sizes show that the clip was taken over whole. The name keeps .mp4 because that
    // extension is allowed for a video, and the interim file prepared.part must be gone once the
    // final name exists.
    EXPECT_EQ(fs::file_size(folder / "media.mp4"), fs::file_size(clip));
    EXPECT_FALSE(fs::exists(folder / "prepared.part"));

    const auto snapshot = CoreSession().AcquireDomainState();
    const Core::SourceDefinitionRecord* added = nullptr;
    for (const Core::SourceDefinitionRecord& source : snapshot->source_definitions)
    {
        if (source.provider_key == L"Video" && source.name == L"OBrowser Video")
        {
            added = &source;
        }
    }
    ASSERT_NE(added, nullptr);
    bool placed = false;
    // A source alone would not be visible anywhere; an item has to tie it to a scene. Both ids are
    // compared, so an item in a different scene than the chosen one does not count.
    for (const Core::SceneItemRecord& item : snapshot->scene_items)
    {
        placed = placed || (item.source_id == added->id && item.scene_id == action_.sceneId);
    }
    EXPECT_TRUE(placed);
    bool namesFile = false;
    for (const Core::SourceSettingRecord& setting : added->settings)
    {
        namesFile = namesFile || setting.value.textValue.find(L"media.mp4") != std::wstring::npos;
    }
    EXPECT_TRUE(namesFile);
}

TEST_F(OBrowserContentImport, AnEmptyOrLinkedFileIsInvalidMediaAndItsFolderGoes)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const fs::path clip = Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(), "page.mp4",
                                                       L"red", 1, false);
    std::ofstream(folder_.Path() / "empty.mp4").flush();
    // The link leads to a clip that another test shows to be importable. What is refused is
    // therefore the link itself and not the media behind it.
    fs::create_symlink(clip, folder_.Path() / "linked.mp4");
    // Text under a video's name: the extension and the size are acceptable here, so this file has
    // to be turned down by a look at its content.
    std::ofstream(folder_.Path() / "noise.mp4") << "not a video at all";
    for (const char* name : {"empty.mp4", "linked.mp4", "noise.mp4"})
    {
        OBrowserSession::ContentTransfer& transfer = ApplyRecording(folder_.Path() / name);
        const fs::path folder = transfer.contentDirectory;
        AwaitPrepared(transfer);
        EXPECT_TRUE(Probe().Transfers().empty()) << name;
        EXPECT_NE(Probe().Presentation().find("\"phase\":\"failed\",\"statusKey\":\"oBrowser.add.invalidMedia\""),
                  std::string::npos)
            << name << ": " << Probe().Presentation();
        EXPECT_FALSE(fs::exists(folder)) << name;
        EXPECT_FALSE(Probe().TakeWorkspaceChanged()) << name;
    }
    // The link's folder was cleaned in the loop, and the clip it pointed to must have survived
    // that.
    EXPECT_TRUE(fs::exists(clip));
}

TEST_F(OBrowserContentImport, AFailedImportWhoseFolderHoldsAStrangerIsRetriedOnEveryPass)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    OBrowserSession::ContentTransfer& transfer = ApplyRecording(folder_.Path() / "missing.mp4");
    const fs::path folder = transfer.contentDirectory;
    // The worker is awaited by hand instead of with AwaitPrepared, which would reconcile at once.
    // The foreign file has to be in the folder before the first reconciliation tries to clean it.
    ASSERT_EQ(transfer.prepared.wait_for(20s), std::future_status::ready);
    std::ofstream(folder / "stranger.txt") << "kept";
    Probe().Reconcile("{}");
    ASSERT_EQ(Probe().PendingCleanup().size(), 1u);
    EXPECT_EQ(Probe().PendingCleanup()[0].first, folder);
    // A second pass tries again and fails again. The list must still hold one entry, so a retry
    // may not queue the same folder a second time.
    Probe().Reconcile("{}");
    EXPECT_EQ(Probe().PendingCleanup().size(), 1u);
    fs::remove(folder / "stranger.txt");
    Probe().Reconcile("{}");
    EXPECT_TRUE(Probe().PendingCleanup().empty());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(OBrowserContentImport, ABrowserDownloadEndsAtItsDeadlineOrWhenThePageGivesUp)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    std::int64_t now = 5'000;
    Probe().SetClock([&] { return now; });
    const std::int64_t deadline = now + 1'800'000'000'000;
    OBrowserSession::ContentTransfer& waiting = Probe().AddDownload(L"context", deadline);
    const std::uint64_t id = waiting.id;

    // Not listed yet, or complete before it was given a save path: it keeps waiting.
    Probe().Reconcile("{}");
    // The page reports the download as complete although the session has not given it a save path.
    // Its id 3 and its 40 percent are taken over, but no worker may start, since there is no file
    // in a content folder to prepare.
    const std::string early = R"({"downloads":[{"id":3,"importId":)" + std::to_string(id) +
                              R"(,"percent":40,"transferComplete":true,"name":"a.png"}]})";
    Probe().Reconcile(early);
    ASSERT_EQ(Probe().Transfers().size(), 1u);
    EXPECT_EQ(waiting.status, L"downloading");
    EXPECT_EQ(waiting.browserDownloadId, 3u);
    EXPECT_EQ(waiting.percent, 40);
    EXPECT_FALSE(waiting.prepared.valid());
    EXPECT_NE(Probe().Presentation().find("\"busy\":true,\"phase\":\"downloading\",\"statusKey\":\"\",\"percent\":40"),
              std::string::npos)
        << Probe().Presentation();

    // The comparison is strict: at `deadline` the transfer goes on, and at `deadline + 1` it
    // fails. The reference `waiting` can still be read after the first of these passes because the
    // transfer was not removed.
    now = deadline;
    Probe().Reconcile("{}");
    EXPECT_FALSE(waiting.finished) << "the deadline itself still counts";
    now = deadline + 1;
    Probe().Reconcile("{}");
    EXPECT_TRUE(Probe().Transfers().empty());
    EXPECT_NE(Probe().Presentation().find("\"phase\":\"failed\",\"statusKey\":\"oBrowser.add.downloadFailed\""),
              std::string::npos);

    // A download the page cancelled, and one whose save path cannot reach the page.
    for (const char* member : {"\"canceled\":true", "\"choose\":true"})
    {
        OBrowserSession::ContentTransfer& transfer = Probe().AddDownload(L"context", now + 10);
        const std::string page = R"({"downloads":[{"id":4,"importId":)" + std::to_string(transfer.id) + "," +
                                 member + R"(,"name":"b.png"}]})";
        Probe().Reconcile(page);
        EXPECT_TRUE(Probe().Transfers().empty()) << member;
        EXPECT_NE(Probe().Presentation().find("\"statusKey\":\"oBrowser.add.downloadFailed\""), std::string::npos)
            << member;
    }
    // is_empty throws for a folder that does not exist, so this line also requires Downloads to be
    // there and would not pass merely because nothing was ever created.
    EXPECT_TRUE(fs::is_empty(Downloads())) << "a failed save path leaves no content folder behind";
}

TEST_F(OBrowserContentImport, CancellingADownloadEndsItAtOnceAndAnUnknownIdChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    OBrowserSession::ContentTransfer& transfer = Probe().AddDownload(L"context", INT64_MAX);
    const std::string id = std::to_string(transfer.id);
    // An id that matches no transfer is still answered with success. The import may have ended
    // between the user's click and the command, and that is not worth an error.
    EXPECT_TRUE(Probe().Command(145, R"({"id":999})").Succeeded());
    EXPECT_FALSE(transfer.finished);
    EXPECT_TRUE(Probe().Command(145, "{\"id\":" + id + "}").Succeeded());
    EXPECT_TRUE(transfer.finished);
    EXPECT_EQ(transfer.status, L"canceled");
    // A download has no worker to wait for, so the command completes the transfer itself, under
    // this longer key. A cancelled preparation ends later, in a reconciliation, and reports the
    // key without the last two parts.
    EXPECT_EQ(transfer.statusKey, L"oBrowser.add.canceled.OBrowserContentImport.CancelTransfer");
    EXPECT_EQ(transfer.percent, 0);
    EXPECT_EQ(transfer.receipt, 1u);
}

TEST_F(OBrowserContentImport, ThePresentationShowsTheCurrentImportAndTheLast50PageVideos)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    EXPECT_EQ(Probe().Presentation(), "{\"id\":0,\"busy\":false,\"phase\":\"\",\"statusKey\":\"\",\"percent\":0,"
                                      "\"receipt\":0,\"lastAcceptedId\":0,\"pageVideoJobs\":[]}");
    // One more than the fifty receipts that are kept. The transfers get the ids 1 to 51, so the
    // list of jobs must start at id 2 and end with receipt 51.
    for (int i = 0; i < 51; ++i)
    {
        OBrowserSession::ContentTransfer& video = Probe().AddDownload(L"pageVideo", INT64_MAX);
        Probe().Complete(video, L"failed", L"oBrowser.add.downloadFailed");
    }
    Probe().Reconcile("{}");
    const std::string receipts = Probe().Presentation();
    // The comma belongs to the search text: without it, `"id":1` would also be found at the start
    // of ids such as 10 or 11.
    EXPECT_EQ(receipts.find("\"id\":1,"), std::string::npos) << "the oldest receipt went";
    EXPECT_NE(receipts.find("\"pageVideoJobs\":[{\"id\":2,\"busy\":false"), std::string::npos) << receipts;
    EXPECT_NE(receipts.find("\"receipt\":51}]"), std::string::npos) << receipts;

    OBrowserSession::ContentTransfer& first = Probe().AddDownload(L"pageVideo", INT64_MAX);
    OBrowserSession::ContentTransfer& second = Probe().AddDownload(L"pageVideo", INT64_MAX);
    // Of two unfinished page videos the one that holds the slot is shown as the current import,
    // although it was added later. The other one is listed among the jobs as queued, with -1 for a
    // percentage that is not known yet.
    second.slotAcquired = true;
    second.status = L"fetchingVideo";
    second.videoPercent = 42;
    second.menu.tabId = 3;
    std::string shown = Probe().Presentation();
    EXPECT_TRUE(shown.starts_with("{\"id\":" + std::to_string(second.id) + ",\"busy\":true,\"phase\":\"fetchingVideo\"")) << shown;
    // The percentage of a page video comes from videoPercent. The receipt next to it is still 51,
    // because starting an import does not count as ending one.
    EXPECT_NE(shown.find("\"percent\":42,\"receipt\":51"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"id\":" + std::to_string(first.id) + ",\"busy\":true,\"tabId\":0,\"visit\":0,\"target\":"
                         "\"https://video.test/" + std::to_string(first.id) + "\",\"title\":\"\",\"phase\":\"queued\","
                         "\"percent\":-1,\"statusKey\":\"\",\"receipt\":0}"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(shown.ends_with(",\"pageVideo\":{\"tabId\":3,\"target\":\"https://video.test/" +
                                std::to_string(second.id) + "\"}}"))
        << shown;

    // An import of another origin is the current one, whatever its place.
    OBrowserSession::ContentTransfer& image = Probe().AddDownload(L"context", INT64_MAX);
    // The new import is in the phase "downloading", yet the status key is the one left by the last
    // failed video. The key belongs to the most recent ended import and stays until the next one
    // ends, so it must be read together with the receipt and not with the phase.
    image.percent = 12;
    shown = Probe().Presentation();
    EXPECT_TRUE(shown.starts_with("{\"id\":" + std::to_string(image.id) + ",\"busy\":true,\"phase\":\"downloading\","
                                  "\"statusKey\":\"oBrowser.add.downloadFailed\",\"percent\":12,"))
        << shown;
    // The colon and brace keep this search from matching the list `pageVideoJobs`, which is still
    // present. The object that names the tab and target goes away as soon as the current import is
    // not a page video.
    EXPECT_EQ(shown.find("\"pageVideo\":{"), std::string::npos) << shown;
    Probe().CancelAll();
}

namespace Content = Orvex::Native::Runtime::OBrowserContent;
namespace Providers = Orvex::Native::Runtime::Providers;
using Orvex::Native::Core::ContentImportKind;
using Orvex::Native::Core::SettingValueKind;

// Replaces an existing file of that name. The stream is a temporary that closes at the end of the
// statement, so the bytes are on disk when the function returns. One byte is enough wherever a
// test cares just about names.
void WriteFile(const fs::path& path, std::string_view bytes = "x")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(OBrowserContentImport, SafeExtensionsKeepOnlyShortPlainExtensionsInLowerCase)
{
    // The text after the last dot counts, up to 11 plain letters or digits: `x.12345678901` keeps
    // its extension and one digit more turns into .bin. A dot at the very start or in a folder's
    // name does not begin an extension, so `.hidden` and `dir.v2/clip` get .bin as well.
    const std::pair<std::wstring_view, std::wstring_view> cases[] = {
        {L"Clip.MP4", L".mp4"},           {L"clip", L".bin"},        {L"a.verylongextension", L".bin"},
        {L"photo.final.JPEG", L".jpeg"},   {L"x.tar-gz", L".bin"},    {L"x.123456789012", L".bin"},
        {L"x.12345678901", L".12345678901"}, {L"x.ü", L".bin"},      {L".hidden", L".bin"},
        {L"dir.v2/clip", L".bin"},         {L"dir/clip.Ogg", L".ogg"}, {L"..", L".bin"},
    };
    for (const auto& [name, extension] : cases)
    {
        EXPECT_EQ(Content::SafeExtension(name), extension) << Orvex::Native::Core::OBrowser::Utf8(name);
    }
}

TEST_F(OBrowserContentImport, APreparedFileKeepsItsExtensionOnlyForMediaOfTheImportedKind)
{
    struct Case
    {
        std::wstring_view source;
        ContentImportKind kind;
        std::wstring_view prepared;
    };
    // The same name can give different results: song.mp4 stays .mp4 as a video but becomes .m4a as
    // audio. Names with an unsuitable or absent extension fall back to .mp4 for video and .m4a for
    // audio, and accepted ones are lowered, as in clip.MOV.
    const Case cases[] = {
        {L"song.mp4", ContentImportKind::Video, L".mp4"}, {L"song.mp4", ContentImportKind::Audio, L".m4a"},
        {L"clip.MOV", ContentImportKind::Video, L".mov"}, {L"clip.xyz", ContentImportKind::Video, L".mp4"},
        {L"tune.FLAC", ContentImportKind::Audio, L".flac"}, {L"tune.webm", ContentImportKind::Audio, L".m4a"},
        {L"incoming", ContentImportKind::Video, L".mp4"},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(Content::PreparedExtension(row.source, row.kind), row.prepared) << Orvex::Native::Core::OBrowser::Utf8(row.source);
    }
}

TEST_F(OBrowserContentImport, ContentFoldersAreNewRandomFoldersOfAnAbsoluteDownloadFolder)
{
    Orvex::Tests::TemporaryFolder root;
    // Three levels that do not exist yet, so claiming a content folder has to create its parents
    // too. The second claim then finds them present and must still yield a folder of its own.
    const fs::path downloads = root.Path() / "not" / "yet" / "there";
    const fs::path first = Content::ClaimContentDirectory(downloads);
    const fs::path second = Content::ClaimContentDirectory(downloads);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    for (const fs::path& folder : {first, second})
    {
        EXPECT_EQ(folder.parent_path(), downloads);
        EXPECT_TRUE(std::regex_match(folder.filename().string(), std::regex("obrowser_[0-9a-f]{32}")));
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
    }
    // A relative path would depend on the working directory of the process. It is refused before
    // anything is created, as the next line checks.
    EXPECT_TRUE(Content::ClaimContentDirectory("relative/downloads").empty());
    EXPECT_FALSE(fs::exists("relative"));
    WriteFile(root.Path() / "file");
    EXPECT_TRUE(Content::ClaimContentDirectory(root.Path() / "file").empty()) << "a file is no download folder";
}

TEST_F(OBrowserContentImport, CleaningRemovesOnlyTheWorkersFilesAndTheDownloadBesideThem)
{
    Orvex::Tests::TemporaryFolder root;
    const fs::path folder = Content::ClaimContentDirectory(root.Path());
    // The worker's names, media with several extensions and prepared.part, are recognised without
    // being told. incoming.jpg is passed in as the download, and its neighbour with .crdownload
    // appended goes along with it; the folder itself can be removed just when nothing else is
    // left.
    for (const char* name : {"media.png", "media.mp4", "media.opus", "prepared.part", "incoming.jpg",
                             "incoming.jpg.crdownload"})
    {
        WriteFile(folder / name);
    }
    // The same file name as the download, but one level up. It shows that cleaning goes by the
    // full path and not by the name.
    const fs::path outside = root.Path() / "incoming.jpg";
    WriteFile(outside);
    EXPECT_TRUE(Content::CleanContentDirectory(folder, folder / "incoming.jpg"));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside));

    // A secondary file outside the folder is not ours; an unknown file keeps the folder.
    const fs::path kept = Content::ClaimContentDirectory(root.Path());
    WriteFile(kept / "media.mov");
    WriteFile(kept / "notes.txt");
    // False means that the folder is still there, not that nothing happened: media.mov is deleted
    // although notes.txt blocks the removal. The call can therefore be repeated, and it succeeds
    // below once the unknown file is gone.
    EXPECT_FALSE(Content::CleanContentDirectory(kept, outside));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(kept / "notes.txt"));
    EXPECT_FALSE(fs::exists(kept / "media.mov"));
    fs::remove(kept / "notes.txt");
    EXPECT_TRUE(Content::CleanContentDirectory(kept, {}));
    EXPECT_TRUE(Content::CleanContentDirectory({}, outside)) << "no folder needs no cleaning";
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(OBrowserContentImport, PageTitlesBecomeSafeFileNames)
{
    // Each forbidden or control character becomes one underscore, names are cut to 100 characters,
    // and spaces and dots at the end are dropped after the cut. Traced for the last row: 99
    // letters plus " .x" are 102 characters, the cut leaves the letters and one space, and
    // trimming leaves 99. A title with nothing left becomes "Video".
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Talk", L"Talk"},
        {L"Vortrag über Klänge", L"Vortrag über Klänge"},
        {L"a/b:c", L"a_b_c"},
        {L" . .. ", L"Video"},
        {L"", L"Video"},
        {L"<>:\\/\"|?*", L"_________"},
        {std::wstring(L"tab\there"), L"tab_here"},
        {L"Ends with dots...", L"Ends with dots"},
        {std::wstring(300, L'a'), std::wstring(100, L'a')},
        {std::wstring(99, L'a') + L" .x", std::wstring(99, L'a')},
    };
    for (const auto& [title, name] : cases)
    {
        EXPECT_EQ(Content::DownloadBaseName(title), name) << Orvex::Native::Core::OBrowser::Utf8(title);
    }
}

TEST_F(OBrowserContentImport, ADownloadOnlySaveTakesTheFirstFreeNumberedName)
{
    Orvex::Tests::TemporaryFolder root;
    const fs::path prepared = root.Path() / "media.mp4";
    // The bare name and number 2 are taken, so the search arrives at "Talk (3)". The differing
    // contents let the checks below prove that the new file was moved there and that the old one
    // was not overwritten.
    WriteFile(root.Path() / "Talk.mp4", "old");
    WriteFile(root.Path() / "Talk (2).mp4", "old");
    WriteFile(prepared, "new");
    const fs::path saved = Content::SaveIntoDownloadFolder(prepared, root.Path(), L"Talk");
    EXPECT_EQ(saved, root.Path() / "Talk (3).mp4");
    EXPECT_FALSE(fs::exists(prepared));
    std::ifstream in(saved);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    std::ifstream old(root.Path() / "Talk.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");

    WriteFile(prepared, "new");
    // The literal for Ü is split in two because a hexadecimal escape runs on for as long as
    // hexadecimal digits follow, and the b and e of "ber" are such digits. The colon of the title
    // becomes an underscore.
    EXPECT_EQ(Content::SaveIntoDownloadFolder(prepared, root.Path(), L"Über: Klang"),
              root.Path() / "\xC3\x9C" "ber_ Klang.mp4");

    // A folder of that name is occupied too; the first save of a page is its bare title.
    fs::create_directory(root.Path() / "Video.webm");
    WriteFile(root.Path() / "media.webm");
    EXPECT_EQ(Content::SaveIntoDownloadFolder(root.Path() / "media.webm", root.Path(), L" . "),
              root.Path() / "Video (2).webm");
}

TEST_F(OBrowserContentImport, ADownloadOnlySaveGivesUpAfterAHundredTakenNames)
{
    Orvex::Tests::TemporaryFolder root;
    WriteFile(root.Path() / "Talk.mp4");
    // Together with the bare Talk.mp4 this makes 1 + 99 = 100 taken names, the full range that is
    // tried. The prepared file has to stay where it was after the refusal, so the video is not
    // lost.
    for (int n = 2; n <= 100; ++n)
    {
        WriteFile(root.Path() / ("Talk (" + std::to_string(n) + ").mp4"));
    }
    WriteFile(root.Path() / "media.mp4");
    EXPECT_TRUE(Content::SaveIntoDownloadFolder(root.Path() / "media.mp4", root.Path(), L"Talk").empty());
    EXPECT_TRUE(fs::exists(root.Path() / "media.mp4"));
    // A missing download folder is a failure, not a reason to try other names.
    EXPECT_TRUE(Content::SaveIntoDownloadFolder(root.Path() / "media.mp4", root.Path() / "gone", L"x").empty());
}

// A provider that exists as a description: it registers under the key "Image" and carries the
// defaults given to it. Copying defaults reads that description, so CreateProvider can return null
// without affecting these tests.
class DefaultsFactory final : public Providers::ISourceProviderFactory
{
public:
    explicit DefaultsFactory(Providers::SourceProviderSettings defaults) { entry_.defaultSettings = std::move(defaults); }
    Providers::SourceProviderCatalogEntry DescribeProvider() const override { return entry_; }
    std::unique_ptr<Providers::ISourceProviderInstance> CreateProvider(const Providers::SourceProviderCreateContext&) override
    {
        return nullptr;
    }

private:
    Providers::SourceProviderCatalogEntry entry_{L"Image", L"Image", L"Image", 2, 1, 0, 0, {}};
};

// All value members are filled whatever the kind, each with a value of its own. A conversion that
// reads the wrong member for a kind then gives a visibly wrong record instead of a default that
// happens to match.
Providers::SourceProviderSetting Setting(std::wstring key, Providers::SourceProviderSettingKind kind)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    setting.boolValue = true;
    setting.intValue = -7;
    setting.doubleValue = 2.5;
    setting.textValue = L"text";
    // Larger than a signed 32-bit number can hold. If the colour passed through one on its way to
    // Int64 it would come out negative, while the test expects 4278255488.
    setting.colorValue = 0xFF00FF80u;
    return setting;
}

TEST_F(OBrowserContentImport, ProviderDefaultsBecomeSettingRecordsByKind)
{
    using Kind = Providers::SourceProviderSettingKind;
    Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(catalog
                    .RegisterProvider(std::make_shared<DefaultsFactory>(Providers::SourceProviderSettings{
                        Setting(L"b", Kind::Boolean), Setting(L"i", Kind::Int64), Setting(L"d", Kind::Double),
                        Setting(L"t", Kind::Text), Setting(L"p", Kind::Path), Setting(L"c", Kind::Color)}))
                    .Succeeded());
    std::vector<Orvex::Native::Core::SourceSettingRecord> records;
    ASSERT_TRUE(Content::ProviderDefaults(catalog, L"Image", records));
    // One record for each default, in the order of registration, which the index checks below
    // depend on. A path is stored as text and a colour as an integer, as the records have no kinds
    // of their own for them.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].value.kind, SettingValueKind::Boolean);
    EXPECT_TRUE(records[0].value.booleanValue);
    EXPECT_EQ(records[1].value.kind, SettingValueKind::Int64);
    EXPECT_EQ(records[1].value.int64Value, -7);
    EXPECT_EQ(records[2].value.kind, SettingValueKind::Double);
    EXPECT_EQ(records[2].value.doubleValue, 2.5);
    EXPECT_EQ(records[3].value.textValue, L"text");
    EXPECT_EQ(records[4].value.kind, SettingValueKind::Text);
    EXPECT_EQ(records[5].key, L"c");
    EXPECT_EQ(records[5].value.kind, SettingValueKind::Int64);
    EXPECT_EQ(records[5].value.int64Value, 0xFF00FF80LL);

    records.clear();
    EXPECT_FALSE(Content::ProviderDefaults(catalog, L"image", records)) << "provider keys compare exactly";
    EXPECT_TRUE(records.empty());
}

TEST_F(OBrowserContentImport, AProviderDefaultOfUnknownKindStopsTheCopyThere)
{
    using Kind = Providers::SourceProviderSettingKind;
    Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(catalog
                    .RegisterProvider(std::make_shared<DefaultsFactory>(Providers::SourceProviderSettings{
                        Setting(L"first", Kind::Text), Setting(L"odd", Kind::None), Setting(L"last", Kind::Text)}))
                    .Succeeded());
    std::vector<Orvex::Native::Core::SourceSettingRecord> records;
    EXPECT_FALSE(Content::ProviderDefaults(catalog, L"Image", records));
    // The copy stops at the second setting, but the first has already been written to the output.
    // A caller that gets false must not take the records for a complete set of defaults.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].key, L"first");
}

TEST_F(OBrowserContentImport, ActionsAreWrittenAsCompactJsonWithQuotedTexts)
{
    Orvex::Native::Core::ContentImportAction action;
    action.sceneId = L"scene \"1\"";
    action.sourceId = L"";
    action.providerKey = L"Image";
    action.name = L"Bühne";
    action.append = true;
    action.fieldKey = L"line\n";
    action.fieldName = L"Title";
    // The members come in a fixed order without spaces. Quotation marks and line breaks are
    // escaped, while ü is written as its two UTF-8 bytes. Here the escape needs no split literal,
    // because the h after it is not a hexadecimal digit.
    EXPECT_EQ(Content::ActionJson(action),
              "{\"sceneId\":\"scene \\\"1\\\"\",\"sourceId\":\"\",\"providerKey\":\"Image\",\"name\":\"B\xC3\xBChne\","
              "\"fieldKey\":\"line\\n\",\"fieldName\":\"Title\",\"append\":true}");
}


TEST_F(OBrowserContentImport, ACancelledPreparationEndsCanceledAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const fs::path clip = Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(), "page.mp4",
                                                       L"red", 1, false);
    const std::size_t sources = CoreSession().AcquireDomainState()->source_definitions.size();
    OBrowserSession::ContentTransfer& transfer = ApplyRecording(clip);
    const fs::path folder = transfer.contentDirectory;
    // The worker may have finished the clip before this command arrives. The result has to be
    // "canceled" either way, because a source is added during a reconciliation and none has run
    // yet.
    ASSERT_TRUE(Probe().Command(145, "{\"id\":" + std::to_string(transfer.id) + "}").Succeeded());
    EXPECT_FALSE(transfer.finished) << "a running worker is only asked to stop";
    AwaitPrepared(transfer);
    EXPECT_NE(Probe().Presentation().find("\"phase\":\"canceled\",\"statusKey\":\"oBrowser.add.canceled\","),
              std::string::npos)
        << Probe().Presentation();
    EXPECT_EQ(CoreSession().AcquireDomainState()->source_definitions.size(), sources);
    EXPECT_FALSE(Probe().TakeWorkspaceChanged());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(OBrowserContentImport, ACancelAfterADownloadOnlyVideoWasSavedStillEndsSaved)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    // The three deliveries differ in their two flags: the first reports a video already saved, the
    // second a failed download, and the third neither of them and no file, which counts as
    // unusable media.
    OBrowserSession::ContentTransfer& saved = Probe().AddDelivered(true, {{}, true, false});
    OBrowserSession::ContentTransfer& failed = Probe().AddDelivered(false, {{}, false, true});
    OBrowserSession::ContentTransfer& unusable = Probe().AddDelivered(false, {{}, false, false});
    // The video is in the download folder already, so a cancel comes too late to undo it, and
    // reporting it as canceled would hide a file that exists.
    ASSERT_TRUE(Probe().Command(145, "{\"id\":" + std::to_string(saved.id) + "}").Succeeded());
    // Copied before the reconciliation, which removes all three transfers and leaves the
    // references above dangling.
    const std::uint64_t ids[] = {saved.id, failed.id, unusable.id};
    Probe().Reconcile("{}");
    EXPECT_TRUE(Probe().Transfers().empty());
    const std::string shown = Probe().Presentation();
    const std::pair<const char*, const char*> outcomes[] = {{"saved", "oBrowser.add.pageVideoSaved"},
                                                           {"failed", "oBrowser.add.downloadFailed"},
                                                           {"failed", "oBrowser.add.invalidMedia"}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const std::string receipt = "{\"id\":" + std::to_string(ids[i]) + ",\"busy\":false";
        const std::size_t at = shown.find(receipt);
        ASSERT_NE(at, std::string::npos) << shown;
        // A job is written as a flat object, so the next closing brace ends it. Cutting it out
        // keeps the checks from matching the phase or key of a neighbouring job.
        const std::string entry = shown.substr(at, shown.find('}', at) - at);
        EXPECT_NE(entry.find(std::string("\"phase\":\"") + outcomes[i].first + "\""), std::string::npos) << entry;
        EXPECT_NE(entry.find(std::string("\"statusKey\":\"") + outcomes[i].second + "\""), std::string::npos)
            << entry;
        EXPECT_NE(entry.find(i == 0 ? "\"percent\":100" : "\"percent\":0"), std::string::npos) << entry;
    }
}

// Two tabs show the same video at the same address, and tab 3 is the active one. They differ in
// visit and title, so a plan that picked the wrong tab would be noticed by either.
constexpr std::string_view kVideoPage =
    R"({"active":3,"tabs":[{"id":2,"committed":true,"url":"https://video.test/talk","visit":1,"title":"Other",)"
    R"("videoAnchors":[{"target":"https://video.test/talk"}]},{"id":3,"committed":true,)"
    R"("url":"https://video.test/talk","visit":2,"title":"Talk","videoAnchors":[{"target":"https://video.test/talk"}]}]})";

TEST_F(OBrowserContentImport, APageVideoIsPlannedForTheActiveTabThatShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    // Each row spoils one part of the plan that succeeds below. The first is the subtle one: tab 2
    // does show the video, but it is not the active tab.
    const struct
    {
        const char* arguments;
        const char* why;
    } missing[] = {
        {R"({"origin":"pageVideo","tabId":2,"target":"https://video.test/talk"})", "a tab in the background"},
        {R"({"origin":"pageVideo","tabId":3,"target":"https://video.test/other"})", "a video the tab does not show"},
        {R"({"origin":"pageVideo","tabId":0,"target":"https://video.test/talk"})", "no tab"},
        {R"({"origin":"pageVideo","tabId":3,"target":""})", "no target"},
    };
    for (const auto& row : missing)
    {
        EXPECT_EQ(Probe().Run(143, row.arguments, kVideoPage).messageKey, L"oBrowser.add.pageVideoUnavailable")
            << row.why;
    }
    std::wstring menu;
    ASSERT_TRUE(
        Probe().Run(143, R"({"origin":"pageVideo","tabId":3,"target":"https://video.test/talk"})", kVideoPage, menu)
            .Succeeded());
    // The plan answers at once and does not wait for the heights the video is available in. The
    // list of variants is empty for now, and qualityPending tells the page that it may still be
    // filled; the presentation carries the open menu as qualityMenu for that purpose.
    EXPECT_TRUE(Utf8(menu).ends_with("],\"variants\":[],\"qualityPending\":true}")) << Utf8(menu);
    EXPECT_EQ(Probe().Menu()->kind, Core::ContentImportKind::Video);
    EXPECT_EQ(Probe().Menu()->title, L"Talk");
    EXPECT_EQ(Probe().Menu()->visit, 2);
    EXPECT_NE(Probe().Presentation().find(",\"qualityMenu\":{\"menuId\":" + std::to_string(Probe().Menu()->menuId)),
              std::string::npos)
        << Probe().Presentation();

    const Core::ContentImportAction* video = FirstCreate(*Probe().Menu(), L"Video");
    ASSERT_NE(video, nullptr);
    const Core::ContentImportAction action = *video;
    const std::uint64_t menuId = Probe().Menu()->menuId;
    // The tab navigated since the plan.
    std::string navigated(kVideoPage);
    // `"visit":2` is 9 characters long and belongs to tab 3. Address, title and video stay the
    // same, so the visit number alone has to reveal that the page was loaded anew.
    navigated.replace(navigated.rfind("\"visit\":2"), 9, "\"visit\":3");
    EXPECT_EQ(Probe().Run(144, ApplyArguments(menuId, action), navigated).messageKey, L"oBrowser.add.targetChanged");
    // A height the page does not offer.
    const std::size_t heights = Probe().Menu()->qualities.size();
    EXPECT_EQ(Probe().Run(144, ApplyArguments(menuId, action, ",\"variant\":" + std::to_string(heights)), kVideoPage)
                  .messageKey,
              L"oBrowser.add.failed");
    EXPECT_EQ(Probe().Run(144, ApplyArguments(menuId, action, ",\"variant\":-1"), kVideoPage).messageKey,
              L"oBrowser.add.failed");
    // The same video downloading already.
    OBrowserSession::ContentTransfer& running = Probe().AddDownload(L"pageVideo", INT64_MAX);
    // AddDownload gives each video a target of its own, so the planned one is written over it. One
    // running transfer is far below the limit of sixteen, which leaves the equal target as the
    // reason for being busy.
    running.menu.target = L"https://video.test/talk";
    EXPECT_EQ(Probe().Run(144, ApplyArguments(menuId, action), kVideoPage).messageKey, L"oBrowser.add.busy");
    EXPECT_TRUE(Probe().Menu().has_value());
    Probe().CancelAll();
}

// The whole way through the dedicated host on Chromium: a right-click on a picture of a
// page served from loopback, the menu, the page's own download into a content folder,
// the preparation and the commit.
class OBrowserContentImportOnPage : public OrvexOBrowserTest::OBrowserSessionFixture
{
protected:
    Core::Security::JsonValue State()
    {
        std::wstring out;
        EXPECT_TRUE(Browser().Snapshot(out, -1).Succeeded());
        return OrvexOBrowserTest::ParseText(out);
    }
    // A missing member yields a shared empty value, so lookups can be chained without checks for
    // null. The reference otherwise points into `state`: with a temporary such as State() it is
    // valid until the end of that expression, and a result needed longer has to be copied.
    static const Core::Security::JsonValue& Member(const Core::Security::JsonValue& state, std::string_view name)
    {
        static const Core::Security::JsonValue none;
        const Core::Security::JsonValue* found = state.Find(name);
        return found != nullptr ? *found : none;
    }

    // Opens the browser on the page and right-clicks at 20, 20 until the host reports the
    // page's context menu (its world of the page exists once the page loaded).
    std::int64_t RightClickOn(const std::string& page, const std::string& title)
    {
        std::wstring out;
        EXPECT_TRUE(Browser().Open().Succeeded());
        // The command that follows opens an address in a tab, so it has to wait until the host has
        // reported one. The title is then awaited because the tab exists long before the page has
        // loaded.
        EXPECT_TRUE(OrvexOBrowserTest::Eventually(
            [&] { return !OrvexOBrowserTest::TabsOf(Member(State(), "engine")).empty(); }));
        EXPECT_TRUE(
            Browser().Execute(5, 0, OrvexOBrowserTest::Wide("{\"url\":\"" + Page(page) + "\"}"), out, 0).Succeeded());
        EXPECT_TRUE(OrvexOBrowserTest::Eventually([&] {
            const auto tabs = OrvexOBrowserTest::TabsOf(Member(State(), "engine"));
            return !tabs.empty() && OrvexOBrowserTest::TextOf(tabs.front(), "title") == title;
        }));
        std::int64_t contextId = 0;
        // The click is repeated in every round because one that arrives before the page can handle
        // it is simply lost. The pause gives the host time to publish the result. If no menu ever
        // appears the function returns 0, and the callers check for that.
        EXPECT_TRUE(OrvexOBrowserTest::Eventually([&] {
            Browser().Execute(103, 0, L"{\"kind\":4,\"x\":20,\"y\":20,\"flags\":512}", out, 0);
            Browser().Execute(103, 0, L"{\"kind\":5,\"x\":20,\"y\":20,\"flags\":512}", out, 0);
            std::this_thread::sleep_for(200ms);
            contextId = Core::OBrowser::Integer(&Member(State(), "engine"), "contextId", 0);
            return contextId > 0;
        }));
        return contextId;
    }
};

TEST_F(OBrowserContentImportOnPage, APictureOfThePageBecomesAnImageSourceInTheChosenScene)
{
    ASSERT_TRUE(OrvexSessionTest::CompleteShowSetup(Core()));
    Orvex::Tests::TemporaryFolder pictures;
    {
        namespace Process = Orvex::Platform::Process;
        Process::ProcessRunRequest request;
        request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
        request.workingDirectory = pictures.Path();
        request.arguments = {L"-y", L"-nostdin", L"-loglevel", L"error", L"-f", L"lavfi", L"-i",
                             L"color=c=red:s=64x48", L"-frames:v", L"1", L"pic.png"};
        const Process::ProcessRunResult run = Process::Run(request);
        ASSERT_EQ(run.status, Process::ProcessRunStatus::Completed);
        ASSERT_EQ(run.exitCode, 0);
    }
    std::ifstream picture(pictures.Path() / "pic.png", std::ios::binary);
    WritePage("pic.png", std::string(std::istreambuf_iterator<char>(picture), {}));
    // The picture covers 200 by 150 pixels from the top left corner, so the click at 20, 20 lands
    // on it. Its own size of 64 by 48 does not matter for that.
    WritePage("gallery", "<!doctype html><title>gallery</title><body style=\"margin:0\"><img src=\"/pic.png\" "
                         "style=\"position:absolute;left:0;top:0;width:200px;height:150px\"></body>");

    std::wstring out;
    const std::int64_t contextId = RightClickOn("gallery", "gallery");
    ASSERT_GT(contextId, 0);

    std::wstring menuText;
    const Core::CoreResult planned = Browser().Execute(
        143, 0, OrvexOBrowserTest::Wide(R"({"origin":"context","kind":2,"contextId":)" + std::to_string(contextId) + "}"),
        menuText, 0);
    ASSERT_TRUE(planned.Succeeded()) << Utf8(planned.message);
    const Core::Security::JsonValue menu = OrvexOBrowserTest::ParseText(menuText);
    const auto* destinations = Member(menu, "destinations").ArrayValue();
    ASSERT_TRUE(destinations != nullptr && !destinations->empty()) << Utf8(menuText);
    std::string sceneId;
    for (const Core::Security::JsonValue& destination : *destinations)
    {
        for (const Core::Security::JsonValue& action : *Member(destination, "create").ArrayValue())
        {
            if (sceneId.empty() && OrvexOBrowserTest::TextOf(action, "providerKey") == "Image")
            {
                sceneId = OrvexOBrowserTest::TextOf(action, "sceneId");
            }
        }
    }
    ASSERT_FALSE(sceneId.empty()) << Utf8(menuText);
    const auto before = Core().AcquireDomainState();

    const std::string apply = "{\"menuId\":" + std::to_string(Core::OBrowser::Integer(&menu, "menuId", 0)) +
                              ",\"sceneId\":\"" + sceneId + R"(","sourceId":"","providerKey":"Image","fieldKey":""})";
    const Core::CoreResult applied = Browser().Execute(144, 0, OrvexOBrowserTest::Wide(apply), out, 0);
    ASSERT_TRUE(applied.Succeeded()) << Utf8(applied.message);
    Core::Security::JsonValue import;
    // Each State call gives the session a chance to move on from download to preparation to
    // commit. A receipt of 1 says that the import has ended, well or badly, so the phase is
    // checked separately afterwards.
    ASSERT_TRUE(OrvexOBrowserTest::Eventually([&] {
        import = Member(State(), "contentImport");
        return Core::OBrowser::Integer(&import, "receipt", 0) == 1;
    })) << Core::OBrowser::Json(import);
    EXPECT_EQ(OrvexOBrowserTest::TextOf(import, "phase"), "saved") << Core::OBrowser::Json(import);
    EXPECT_EQ(OrvexOBrowserTest::TextOf(import, "statusKey"), "oBrowser.add.added");
    EXPECT_TRUE(Browser().TakeWorkspaceChanged());

    // One new source and one new item, in the chosen scene, showing the prepared picture.
    const auto after = Core().AcquireDomainState();
    ASSERT_EQ(after->source_definitions.size(), before->source_definitions.size() + 1);
    ASSERT_EQ(after->scene_items.size(), before->scene_items.size() + 1);
    const Core::SourceDefinitionRecord& added = after->source_definitions.back();
    EXPECT_EQ(added.provider_key, L"Image");
    EXPECT_EQ(added.name, L"OBrowser Image");
    std::size_t placed = 0;
    for (const Core::SceneItemRecord& item : after->scene_items)
    {
        placed += item.source_id == added.id ? 1 : 0;
        if (item.source_id == added.id)
        {
            EXPECT_EQ(Utf8(item.scene_id), sceneId);
        }
    }
    EXPECT_EQ(placed, 1u);
    fs::path prepared;
    for (const Core::SourceSettingRecord& setting : added.settings)
    {
        if (setting.value.textValue.ends_with(L"media.png"))
        {
            prepared = setting.value.textValue;
        }
    }
    ASSERT_FALSE(prepared.empty());
    // The file lies in a content folder directly below the download folder, so its parent's parent
    // has to be the download folder.
    EXPECT_EQ(prepared.parent_path().parent_path(), Downloads());
    std::ifstream stored(prepared, std::ios::binary);
    std::string signature(8, '\0');
    stored.read(signature.data(), 8);
    // The eight bytes that begin every PNG file. They show that a real picture was stored, not an
    // error page or an empty file under a picture's name.
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");
    EXPECT_FALSE(fs::exists(prepared.parent_path() / "incoming.png")) << "the page's own download goes";
    EXPECT_TRUE(Browser().Close().Succeeded());
}


TEST_F(OBrowserContentImportOnPage, SelectedTextIsEditedWithThePageAndBecomesATextSource)
{
    ASSERT_TRUE(OrvexSessionTest::CompleteShowSetup(Core()));
    // The script selects the paragraph as soon as the page loads, and with no margin and 48 pixel
    // letters the click at 20, 20 falls on the selected words. The context menu then has a text to
    // offer.
    WritePage("quote", "<!doctype html><title>quote</title><body style=\"margin:0\"><p id=\"t\" "
                       "style=\"margin:0;font-size:48px\">Words worth keeping</p><script>"
                       "getSelection().selectAllChildren(document.getElementById('t'));</script></body>");
    const std::int64_t contextId = RightClickOn("quote", "quote");
    ASSERT_GT(contextId, 0);

    std::wstring menuText;
    const Core::CoreResult planned = Browser().Execute(
        143, 0, OrvexOBrowserTest::Wide(R"({"origin":"context","kind":1,"contextId":)" + std::to_string(contextId) + "}"),
        menuText, 0);
    ASSERT_TRUE(planned.Succeeded()) << Utf8(planned.message) << " " << Core::OBrowser::Json(Member(State(), "engine"));
    const Core::Security::JsonValue menu = OrvexOBrowserTest::ParseText(menuText);
    std::string sceneId;
    for (const Core::Security::JsonValue& destination : *Member(menu, "destinations").ArrayValue())
    {
        for (const Core::Security::JsonValue& action : *Member(destination, "create").ArrayValue())
        {
            if (sceneId.empty() && OrvexOBrowserTest::TextOf(action, "providerKey") == "TextGdi")
            {
                sceneId = OrvexOBrowserTest::TextOf(action, "sceneId");
            }
        }
    }
    ASSERT_FALSE(sceneId.empty()) << Utf8(menuText);
    // The closing brace is left off on purpose, so that the edit and the commit can each append
    // their own members and still name the same menu and action.
    const std::string target = "{\"menuId\":" + std::to_string(Core::OBrowser::Integer(&menu, "menuId", 0)) +
                               ",\"sceneId\":\"" + sceneId + R"(","sourceId":"","providerKey":"TextGdi","fieldKey":"")";

    // The page accepts the edit stage and hands over its text.
    std::wstring edit;
    const Core::CoreResult edited =
        Browser().Execute(144, 0, OrvexOBrowserTest::Wide(target + R"(,"stage":"edit"})"), edit, 0);
    ASSERT_TRUE(edited.Succeeded()) << Utf8(edited.message);
    EXPECT_EQ(Utf8(edit), "{\"text\":\"Words worth keeping\"}");

    // Inside the raw literal, \n is a JSON escape, so the session receives a real line break to
    // remove. The commit is accepted because the edit stage before it named the same action.
    const Core::CoreResult committed = Browser().Execute(
        144, 0,
        OrvexOBrowserTest::Wide(target + R"(,"stage":"commit","textLayout":"singleLine","editedText":"Words\nkept"})"),
        edit, 0);
    ASSERT_TRUE(committed.Succeeded()) << Utf8(committed.message);
    // A text is finished within the command, so the commit's own output already carries the
    // import's outcome and nothing has to be polled.
    const Core::Security::JsonValue import = Member(OrvexOBrowserTest::ParseText(edit), "contentImport");
    EXPECT_EQ(OrvexOBrowserTest::TextOf(import, "statusKey"), "oBrowser.add.added") << Core::OBrowser::Json(import);
    const auto after = Core().AcquireDomainState();
    const Core::SourceDefinitionRecord& added = after->source_definitions.back();
    EXPECT_EQ(added.provider_key, L"TextGdi");
    bool oneLine = false;
    for (const Core::SourceSettingRecord& setting : added.settings)
    {
        // Compared with the result of the shared formatting function, so the test demands the
        // single line layout without fixing what exactly takes the place of the line break.
        oneLine = oneLine || setting.value.textValue == Core::FormatContentImportText(
                                                            L"Words\nkept", Core::ContentImportTextLayout::SingleLine);
    }
    EXPECT_TRUE(oneLine);
    EXPECT_TRUE(Browser().Close().Succeeded());
}

} // namespace
