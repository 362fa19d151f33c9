// A dedicated browser tab's title follows its document's title as the page changes it
// after load, within the title's limits.

#include "foundation/json/Json.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser-host/BrowserHostTestSupport.h"
#include "tests/foundation/support/H_TestServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <tuple>

namespace
{

using namespace Orvex::Tests::BrowserHost;
using namespace Orvex::Native::Browser;
namespace Json = Orvex::Native::Core::Security;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;

// "/steps" takes its next step on every click, once it has loaded; "/untitled" has no
// title; every other page has its name as its title.
CannedResponse ServePage(const RecordedRequest& request)
{
    CannedResponse response;
    // The charset matters because the steps page carries raw UTF-8 bytes in a script string and
    // has no meta tag to declare them. With no-store, a page visited twice in one test is not
    // taken from the HTTP cache the second time.
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
    // Drops the leading slash, so "/steps" becomes "steps". A query string would stay in the name
    // and miss the branches below.
    const std::string name = request.target.substr(1);
    if (name == "untitled")
    {
        response.body = "<!doctype html><body>untitled</body>";
        return response;
    }
    if (name == "steps")
    {
        // The body fills the viewport so that a click anywhere lands on it. The click listener is
        // added only on load, so an earlier click is lost and takes no step. Order matters: the
        // in-place edit needs the text node that 'three' left in the title element, and the last
        // step, after the element is removed, makes the browser create a new one. There are ten
        // steps, and an eleventh click would call undefined.
        response.body = "<!doctype html><html><head><title>steps</title></head>"
                        "<body style=\"margin:0;height:100vh\"><script>"
                        "const steps = ["
                        "() => { document.title = 'one'; },"
                        "() => { document.title = ''; },"
                        "() => { document.title = 'two'; },"
                        "() => { document.title = '   '; },"
                        "() => { document.title = 'M'.repeat(600); },"
                        "() => { document.title = 'three'; },"
                        "() => { document.querySelector('title').firstChild.data = 'edited'; },"
                        "() => { location.hash = 'moved'; document.title = 'moved'; },"
                        "() => { document.querySelector('title').remove(); },"
                        "() => { document.title = '\xC3\xA9t\xC3\xA9 \xF0\x9F\x8C\x9E'; },"
                        "];"
                        "let next = 0;"
                        "addEventListener('load', () => addEventListener('click', () => steps[next++]()));"
                        "</script></body></html>";
        return response;
    }
    if (name == "self")
    {
        // Titled with its own address without the scheme, as the engine names an
        // untitled page.
        const std::vector<std::string> host = request.Values("Host");
        response.body = "<!doctype html><title>" + (host.empty() ? std::string() : host.front()) +
                        "/self</title><body>self</body>";
        return response;
    }
    if (name == "renamed")
    {
        // Renamed as it loads, while the engine is asked for the title it had.
        response.body = "<!doctype html><title>renamed</title><body><script>"
                        "addEventListener('DOMContentLoaded', () => { document.title = 'ready'; });"
                        "addEventListener('load', () => { document.title = 'loaded'; });"
                        "</script></body>";
        return response;
    }
    response.body = "<!doctype html><title>" + name + "</title><body>" + name + "</body>";
    return response;
}

// Starts a server and a browser for each test, with the tab opened on the steps page. Tests drive
// the tab through broker_ and read its title back from the broker's snapshot, never from the page
// itself.
class DedicatedBrowserTitles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server must exist before the settings are filled in, since Page reads its port.
        server_ = std::make_unique<TestHttpServer>(ServePage);
        BrowserSourceSettings settings;
        settings.url = Wide(Page("steps"));
        settings.width = 320;
        settings.height = 240;
        BrowserProcessStartRequest request = HostStartRequest(settings, L"workspace", sink_, true);
        const BrowserResult started = broker_.Start(request);
        ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
    }

    // Runs even when the assertion in SetUp fails, so Stop may be called after a start that did
    // not succeed.
    void TearDown() override { broker_.Stop(kGenerousMilliseconds); }

    std::string Page(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/" + name;
    }

    // The current tab's title and whether it is still loading.
    std::pair<std::string, bool> Current() const
    {
        Json::JsonValue document;
        std::wstring error;
        const std::string text = Utf8(broker_.Snapshot().workspaceJson);
        // Every early answer here reports loading as true, so Titled keeps polling and cannot
        // mistake missing state for an empty title.
        if (text.empty() || !Json::ParseJson(text, document, error, Json::kDefaultJsonMaxBytes))
        {
            return {"<no state>", true};
        }
        const std::int64_t* active = Json::JsonInteger(Json::JsonFind(&document, "active"));
        const auto* tabs = Json::JsonArrayValue(Json::JsonFind(&document, "tabs"));
        // The active value is matched against each tab's id, not used as an index into the array.
        for (std::size_t i = 0; active != nullptr && tabs != nullptr && i < tabs->size(); ++i)
        {
            const Json::JsonValue* tab = &(*tabs)[i];
            const std::int64_t* id = Json::JsonInteger(Json::JsonFind(tab, "id"));
            if (id != nullptr && *id == *active)
            {
                const std::string* title = Json::JsonString(Json::JsonFind(tab, "title"));
                const bool* loading = Json::JsonBoolean(Json::JsonFind(tab, "loading"));
                // An absent title is kept distinct from an empty one, because several tests expect
                // "". A missing loading flag counts as still loading.
                return {title != nullptr ? *title : "<absent>", loading == nullptr || *loading};
            }
        }
        return {"<no tab>", true};
    }

    ::testing::AssertionResult Titled(const std::string& title)
    {
        // Lives outside the lambda so the failure message can show what the last poll saw.
        std::pair<std::string, bool> seen;
        if (Eventually(
                [&]
                {
                    seen = Current();
                    // Both must hold in the same snapshot: a matching title on a tab that is still
                    // loading is not accepted.
                    return seen.first == title && !seen.second;
                }))
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the tab is titled \"" << seen.first << "\""
                                             << (seen.second ? " and loading" : "") << ", not \"" << title << "\"";
    }

    // Members are destroyed in reverse order, so broker_ goes first, while the sink and the server
    // still exist.
    std::unique_ptr<TestHttpServer> server_;
    DiscardingSink sink_;
    BrowserProcessBroker broker_;
};

TEST_F(DedicatedBrowserTitles, EveryTitleThePageSetsAfterLoadReachesTheTab)
{
    // Waiting for loading to end keeps the first click from arriving before the page listens for
    // it.
    ASSERT_TRUE(Titled("steps"));
    // Each click is the page's next step, in order.
    const std::vector<std::tuple<const char*, std::string>> steps = {
        {"set", "one"},
        {"emptied", ""},
        {"set again", "two"},
        {"only spaces", ""},
        {"600 characters", std::string(512, 'M')},
        {"shorter", "three"},
        {"its text edited in place", "edited"},
        {"with a fragment", "moved"},
        {"its element removed", ""},
        {"outside ASCII", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8C\x9E"},
    };
    // Each expected title differs from the one before it, so a stale title cannot satisfy the
    // wait. Blank titles arrive as "", and 600 letters are cut to 512.
    for (const auto& [what, expected] : steps)
    {
        SCOPED_TRACE(what);
        // Down and up at the same point, inside the 320 by 240 view, make one click.
        ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 50, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
        ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerUp, 50, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
        // Waiting here before the next click keeps a later step from overwriting a title before it
        // is seen.
        ASSERT_TRUE(Titled(expected));
    }
}

TEST_F(DedicatedBrowserTitles, ANewDocumentTakesItsOwnTitleOrNone)
{
    ASSERT_TRUE(Titled("steps"));
    // The titled and untitled pages alternate, so each wait needs a real change: a title left over
    // from the previous document would fail the check for "".
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + Page("untitled") + "\"}")).Succeeded());
    EXPECT_TRUE(Titled(""));
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + Page("named") + "\"}")).Succeeded());
    EXPECT_TRUE(Titled("named"));
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + Page("untitled") + "\"}")).Succeeded());
    EXPECT_TRUE(Titled(""));
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + Page("named") + "\"}")).Succeeded());
    EXPECT_TRUE(Titled("named"));
    // Renamed as it loads; no later report of the engine's takes the old name back.
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + Page("renamed") + "\"}")).Succeeded());
    EXPECT_TRUE(Titled("loaded"));
    // Titled returns at the first match, so a late report could still replace the title unnoticed.
    // The pause gives one time to arrive before the title is read once more.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Current().first, "loaded");
    // A page may name itself as the engine names a page without a title.
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + Page("self") + "\"}")).Succeeded());
    const std::string self = "127.0.0.1:" + std::to_string(server_->Port()) + "/self";
    EXPECT_TRUE(Titled(self));
    // The same pause, in case a later update blanks a title that looks like the engine's own name
    // for the page.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Current().first, self);
    // The engine names its page for a refused address by the address's host.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(Orvex::Tests::Network::UnusedLoopbackPort()) + "/refused";
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + refused + "\"}")).Succeeded());
    // The port and path are absent here, unlike the title of the self page, which keeps both.
    EXPECT_TRUE(Titled("127.0.0.1"));
}

} // namespace
