#include "foundation/json/Json.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser-host/BrowserHostTestSupport.h"
#include "tests/foundation/support/H_TestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{

using namespace Orvex::Tests::BrowserHost;
using namespace Orvex::Native::Browser;
namespace Json = Orvex::Native::Core::Security;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;

// "opener" opens "popup" in a new window when clicked; "popup" closes its own window
// when clicked; "framed" shows "opener" from another site (localhost) over its whole
// view and goes to its fragment "ready" once the frame has painted;
// every other page only has its name as its title.
CannedResponse ServePage(const RecordedRequest& request)
{
    CannedResponse response;
    response.headers = {{"Content-Type", "text/html"}};
    const std::string name = request.target.substr(1);
    const std::string link = name == "opener" ? "<a href=\"/popup\" target=\"_blank\" style=\"position:absolute;"
                                                "left:0;top:0;width:300px;height:200px\">open</a>"
                                              : "";
    const std::string click = name == "popup" ? " onclick=\"window.close()\"" : "";
    if (name == "framed")
    {
        const std::string host = request.Values("Host").empty() ? std::string() : request.Values("Host").front();
        const std::string port = host.substr(host.rfind(':') + 1);
        // Goes to its fragment "ready" once the frame has painted.
        response.body = "<!doctype html><title>framed</title><body style=\"margin:0\"><iframe src=\"http://localhost:" +
                        port + "/opener\" style=\"position:absolute;left:0;top:0;width:100%;height:100%;border:0\">"
                        "</iframe><script>addEventListener('message', () => { location.hash = 'ready'; });"
                        "</script></body>";
        return response;
    }
    // A page shown in a frame tells the page above it once it has painted.
    response.body = "<!doctype html><title>" + name + "</title><body style=\"margin:0;height:100vh\"" + click + ">" +
                    name + link +
                    "<script>requestAnimationFrame(() => requestAnimationFrame(() => "
                    "parent !== window && parent.postMessage('painted', '*')));</script></body>";
    return response;
}

// How often the hosts of this test program logged `text`.
std::size_t LoggedTimes(const std::string& text)
{
    const char* root = std::getenv("XDG_DATA_HOME");
    std::ifstream log(std::filesystem::path(root != nullptr ? root : "") / "Orvex" / "Logs" / "browser-host.log");
    std::size_t times = 0;
    for (std::string line; std::getline(log, line);)
    {
        times += line.find(text) != std::string::npos ? 1 : 0;
    }
    return times;
}

constexpr const char* kCreatedText = "Browser source instance created.";

struct Strip
{
    std::vector<std::string> titles;
    std::vector<std::string> urls;
    std::string active;
};

class BrowserHostLifespan : public testing::Test
{
protected:
    void SetUp() override
    {
        server_ = std::make_unique<TestHttpServer>(ServePage);
        BrowserSourceSettings settings;
        settings.url = Wide(Page("opener"));
        settings.width = 320;
        settings.height = 240;
        BrowserProcessStartRequest request = HostStartRequest(settings, L"workspace", sink_, true);
        createdBefore_ = LoggedTimes(kCreatedText);
        const BrowserResult started = broker_.Start(request);
        ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
    }

    void TearDown() override
    {
        broker_.Stop(kGenerousMilliseconds);
    }

    std::string Page(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/" + name;
    }

    // The strip's titles in order and the current tab's title.
    Strip Read() const
    {
        Strip strip;
        Json::JsonValue document;
        std::wstring error;
        const std::string text = Utf8(broker_.Snapshot().workspaceJson);
        if (text.empty() || !Json::ParseJson(text, document, error, Json::kDefaultJsonMaxBytes))
        {
            return strip;
        }
        const std::int64_t* active = Json::JsonInteger(Json::JsonFind(&document, "active"));
        const auto* tabs = Json::JsonArrayValue(Json::JsonFind(&document, "tabs"));
        for (std::size_t i = 0; tabs != nullptr && i < tabs->size(); ++i)
        {
            const std::string* title = Json::JsonString(Json::JsonFind(&(*tabs)[i], "title"));
            const std::int64_t* id = Json::JsonInteger(Json::JsonFind(&(*tabs)[i], "id"));
            strip.titles.push_back(title != nullptr ? *title : std::string());
            const std::string* url = Json::JsonString(Json::JsonFind(&(*tabs)[i], "url"));
            strip.urls.push_back(url != nullptr ? *url : std::string());
            if (active != nullptr && id != nullptr && *active == *id)
            {
                strip.active = strip.titles.back();
            }
        }
        return strip;
    }

    ::testing::AssertionResult Shows(const std::vector<std::string>& titles, const std::string& active)
    {
        Strip strip;
        if (Eventually(
                [&]
                {
                    strip = Read();
                    return strip.titles == titles && strip.active == active;
                }))
        {
            return ::testing::AssertionSuccess();
        }
        std::string seen;
        for (std::size_t i = 0; i < strip.titles.size(); ++i)
        {
            seen += " " + strip.titles[i] + " (" + strip.urls[i] + ")";
        }
        return ::testing::AssertionFailure() << "the strip holds" << seen << " with " << strip.active << " current";
    }

    void Click()
    {
        ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 50, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
        ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerUp, 50, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
    }

    std::unique_ptr<TestHttpServer> server_;
    std::size_t createdBefore_ = 0;
    DiscardingSink sink_;
    BrowserProcessBroker broker_;
};

TEST_F(BrowserHostLifespan, APopupJoinsTheEndOfTheStripAndWhenItClosesItselfTheRightmostTabIsShown)
{
    ASSERT_TRUE(Shows({"opener"}, "opener"));
    ASSERT_TRUE(broker_.Workspace(1, 0, Wide("{\"url\":\"" + Page("other") + "\"}")).Succeeded());
    ASSERT_TRUE(Shows({"opener", "other"}, "other"));
    // Back to the first tab, whose page opens the popup.
    Json::JsonValue document;
    std::wstring error;
    ASSERT_TRUE(Json::ParseJson(Utf8(broker_.Snapshot().workspaceJson), document, error, Json::kDefaultJsonMaxBytes));
    const std::int64_t first =
        *Json::JsonInteger(Json::JsonFind(&(*Json::JsonArrayValue(Json::JsonFind(&document, "tabs")))[0], "id"));
    ASSERT_TRUE(broker_.Workspace(3, static_cast<std::int32_t>(first), L"{}").Succeeded());
    ASSERT_TRUE(Shows({"opener", "other"}, "opener"));

    Click();
    EXPECT_TRUE(Shows({"opener", "other", "popup"}, "popup"));
    // Every page the engine made for the session is logged, the popup too.
    EXPECT_EQ(LoggedTimes(kCreatedText) - createdBefore_, 3u);
    // The page closes its own window: the tab at the right end of the strip is shown,
    // not the popup's opener.
    Click();
    EXPECT_TRUE(Shows({"opener", "other"}, "other"));
}

TEST_F(BrowserHostLifespan, APopupOfAFrameOfAnotherSiteIsItsPagesPopup)
{
    ASSERT_TRUE(Shows({"opener"}, "opener"));
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + Page("framed") + "\"}")).Succeeded());
    ASSERT_TRUE(Eventually([&] { return Read().urls == std::vector<std::string>{Page("framed") + "#ready"}; }));
    // The click lands on the frame's link, once the engine routes clicks into the frame
    // (a moment after it painted): a click that opened nothing is made again.
    for (int attempt = 0; attempt < 5 && Read().titles.size() < 2; ++attempt)
    {
        Click();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (Read().titles.size() < 2 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(Shows({"framed", "popup"}, "popup"));
}

} // namespace
