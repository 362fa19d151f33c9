/*
 * Checks what scripts in cross-site frames can reach when a page is shown as a browser source and
 * when it is shown in a dedicated tab. Three local HTTP servers serve a page, its frame and that
 * frame's own frame. Each frame posts a report to its parent, and the page gathers both reports as
 * JSON in its URL fragment. The tests have no direct channel into the page, so they poll the
 * broker's snapshot until the fragment appears, decode and parse it, then look up each frame's
 * report by origin. The servers must run before the broker starts.
 */
#include "foundation/json/Json.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser-host/BrowserHostTestSupport.h"
#include "tests/foundation/support/H_TestServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{

using namespace Orvex::Tests::BrowserHost;
using namespace Orvex::Native::Browser;
namespace Json = Orvex::Native::Core::Security;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;

// Undoes the page's encodeURIComponent byte by byte, so multi-byte UTF-8 comes back as the
// original bytes. A plus sign stays a plus sign. The two characters after a percent sign must be
// hex digits, since std::stoi throws when it finds no number.
std::string PercentDecoded(const std::string& encoded)
{
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i)
    {
        // Both digits must lie inside the string: in "%41" i is 0 and 2 < 3 holds, giving 'A',
        // while a cut-off "%4" is copied as it stands.
        if (encoded[i] == '%' && i + 2 < encoded.size())
        {
            decoded.push_back(static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16)));
            // Skips the two digits; the loop's own increment steps past the percent sign.
            i += 2;
        }
        else
        {
            decoded.push_back(encoded[i]);
        }
    }
    return decoded;
}

CannedResponse Html(std::string body)
{
    CannedResponse response;
    response.headers = {{"Content-Type", "text/html"}};
    response.body = std::move(body);
    return response;
}

// What a frame found and was answered, posted to the page above it: its origin, whether
// it has the studio functions, what its regions call returned, the answers of two
// functions and what became of its camera request.
constexpr const char* kFrameScript = R"script(<script>
const out = { origin: location.origin, bridge: typeof orvex === 'object' };
let pending = 1;
const done = () => { if (--pending === 0) { parent.postMessage(out, '*'); } };
if (out.bridge) {
  const s = orvex.browserSource;
  // Every frame has the function; only the main frame's call is taken.
  out.regions = typeof s.publishVisualRegions === 'function' ? String(s.publishVisualRegions('{"regions":[]}')) : 'none';
  pending += 2;
  s.getControlLevel((value) => { out.level = value; done(); });
  s.saveReplayBuffer((value) => { out.replay = value.error + ' ' + value.owningBatch; done(); });
}
navigator.mediaDevices.getUserMedia({ video: true }).then(
  () => { out.camera = 'granted'; done(); }, (error) => { out.camera = error.name + ': ' + error.message; done(); });
</script>)script";

// Three sites on loopback: the page on 127.0.0.1, its frame on localhost, and the
// frame's own frame on [::1], each in a process of its own.
class BrowserHostFrames : public testing::Test
{
protected:
    // Builds the servers from the innermost frame outwards, because each outer page embeds the
    // port of the server inside it. The handlers read that port when a request arrives, so the
    // inner server must exist by then.
    void SetUp() override
    {
        grandchild_ = std::make_unique<TestHttpServer>(
            [](const RecordedRequest&) { return Html(std::string("<!doctype html><body>") + kFrameScript); }, nullptr,
            "::1");
        // The listener is registered before the iframe element is parsed, so the nested frame's
        // report cannot arrive unheard. The allow attribute passes the camera permission down;
        // without it the engine's own policy would refuse a cross-origin frame whatever the host
        // answers.
        child_ = std::make_unique<TestHttpServer>(
            [this](const RecordedRequest&)
            {
                // Passes its own frame's report up with its own.
                return Html(std::string("<!doctype html><body><script>\n"
                                        "window.addEventListener('message', (e) => parent.postMessage({ nested: e.data }, '*'));\n"
                                        "</script><iframe allow=\"camera\" src=\"http://[::1]:") +
                            std::to_string(grandchild_->Port()) + "/grandchild\"></iframe>" + kFrameScript);
            });
        page_ = std::make_unique<TestHttpServer>(
            [this](const RecordedRequest&)
            {
                // The address changes only once two messages are in, one being the frame's own
                // report and the other the nested one wrapped by it. They may come in either
                // order, so a reader never sees a half-filled result.
                return Html(std::string("<!doctype html><body><script>\n"
                                        "const results = { reports: [] };\n"
                                        "const finish = () => {\n"
                                        "  if (results.reports.length < 2) { return; }\n"
                                        "  const text = JSON.stringify(results);\n"
                                        "  location.hash = 'done=' + encodeURIComponent(text);\n"
                                        "};\n"
                                        "window.addEventListener('message', (e) => { results.reports.push(e.data); finish(); });\n"
                                        "results.regions = typeof orvex === 'object' ? typeof orvex.browserSource.publishVisualRegions : 'none';\n"
                                        "</script><iframe allow=\"camera\" src=\"http://localhost:") +
                            std::to_string(child_->Port()) + "/child\"></iframe></body>");
            });
    }

    std::string PageAddress() const { return "http://127.0.0.1:" + std::to_string(page_->Port()) + "/page"; }
    std::string ChildOrigin() const { return "http://localhost:" + std::to_string(child_->Port()); }
    std::string GrandchildOrigin() const { return "http://[::1]:" + std::to_string(grandchild_->Port()); }

    // Both tests use the same settings and differ only in `dedicated`, so a difference in what the
    // frames get comes from the kind of browser.
    BrowserProcessStartRequest Request(bool dedicated)
    {
        BrowserSourceSettings settings;
        settings.url = Wide(PageAddress());
        settings.width = 320;
        settings.height = 240;
        settings.pagePermissionLevel = BrowserPagePermissionLevel::BasicControl;
        settings.visualRegions = true;
        return HostStartRequest(settings, L"frames", sink_, dedicated);
    }

    // The two frames' reports, the frame's first, as `read` finds them.
    std::optional<Json::JsonValue> Results(const std::function<std::string()>& read)
    {
        // Kept in the fixture so that a test can print the raw report when a later lookup fails.
        std::string& text = text_;
        // An empty string from `read` means "not there yet" and is polled again. Running out of
        // time gives nullopt, which the caller has to assert on.
        if (!Eventually(
                [&]
                {
                    text = read();
                    return !text.empty();
                }))
        {
            return std::nullopt;
        }
        Json::JsonValue value;
        std::wstring error;
        if (!Json::ParseJson(text, value, error, 1 << 20))
        {
            ADD_FAILURE() << text;
            return std::nullopt;
        }
        return value;
    }

    // Finds the report of the frame of this origin (the nested one comes wrapped).
    static const Json::JsonValue* ReportOf(const Json::JsonValue& results, const std::string& origin)
    {
        // The returned pointer refers into `results`, which must outlive it. Null means there is
        // no report list or no report with this origin.
        const auto* reports = Json::JsonArrayValue(Json::JsonFind(&results, "reports"));
        if (reports == nullptr)
        {
            return nullptr;
        }
        for (const Json::JsonValue& report : *reports)
        {
            // The nested frame's report arrives as {"nested": {...}}, so the origin is looked up
            // one level down when that key is present.
            const Json::JsonValue* inner = Json::JsonFind(&report, "nested");
            const Json::JsonValue* candidate = inner != nullptr ? inner : &report;
            const std::string* found = Json::JsonString(Json::JsonFind(candidate, "origin"));
            if (found != nullptr && *found == origin)
            {
                return candidate;
            }
        }
        return nullptr;
    }

    // A missing or non-text value reads as "<absent>", which keeps it apart from the string
    // "undefined" that a script can report itself.
    static std::string TextOf(const Json::JsonValue* report, std::string_view name)
    {
        const std::string* text = Json::JsonString(Json::JsonFind(report, name));
        return text != nullptr ? *text : std::string("<absent>");
    }

    // Handed to the broker's start request. The broker is local to each test body and so is
    // destroyed before this sink.
    DiscardingSink sink_;
    std::string text_;
    // Members are destroyed in reverse order, so the page's server goes first and no handler
    // outlives the server whose port it reads.
    std::unique_ptr<TestHttpServer> grandchild_;
    std::unique_ptr<TestHttpServer> child_;
    std::unique_ptr<TestHttpServer> page_;
};

TEST_F(BrowserHostFrames, FramesOfOtherSitesInABrowserSourceAreAnsweredAtThePagesLevelAndGrantedNothing)
{
    BrowserProcessBroker broker;
    const BrowserResult started = broker.Start(Request(false));
    ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
    const auto results = Results(
        [&]
        {
            const std::string url = Utf8(broker.Snapshot().navigationUrl);
            const std::size_t at = url.find("#done=");
            // Skips the six characters of "#done=". Until the page has set its fragment, the empty
            // result keeps the polling going.
            return at == std::string::npos ? std::string() : PercentDecoded(url.substr(at + 6));
        });
    ASSERT_TRUE(results.has_value());
    // Only the main frame may publish the picture's regions.
    EXPECT_EQ(TextOf(&*results, "regions"), "function");
    for (const std::string& origin : {ChildOrigin(), GrandchildOrigin()})
    {
        SCOPED_TRACE(origin);
        const Json::JsonValue* report = ReportOf(*results, origin);
        ASSERT_NE(report, nullptr) << text_;
        const bool* bridge = Json::JsonBoolean(Json::JsonFind(report, "bridge"));
        ASSERT_TRUE(bridge != nullptr && *bridge);
        // The call itself returned undefined, which String() turned into text; 'none' would mean
        // that the frame lacks the function.
        EXPECT_EQ(TextOf(report, "regions"), "undefined");
        const std::int64_t* level = Json::JsonInteger(Json::JsonFind(report, "level"));
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(*level, 3);
        // The script joins the answer's error and its owningBatch with a space, so both are
        // checked at once.
        EXPECT_EQ(TextOf(report, "replay"), "owner_unavailable R0");
        EXPECT_EQ(TextOf(report, "camera"), "NotAllowedError: Permission denied");
    }
    // Two frames each call two functions that answer through a callback, which makes four.
    EXPECT_EQ(broker.Snapshot().trustedEvaluations, 4u);
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

TEST_F(BrowserHostFrames, FramesOfOtherSitesInADedicatedTabGetNoStudioFunctionsAndAreGrantedNothing)
{
    BrowserProcessBroker broker;
    const BrowserResult started = broker.Start(Request(true));
    ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
    // The page shows its results in its address.
    const auto results = Results(
        [&]
        {
            // A dedicated browser's address is read from the workspace state's first tab instead
            // of navigationUrl. State that is empty, does not parse or has no tabs counts as not
            // ready and is read again.
            const std::string state = Utf8(broker.Snapshot().workspaceJson);
            Json::JsonValue document;
            std::wstring error;
            if (state.empty() || !Json::ParseJson(state, document, error, Json::kDefaultJsonMaxBytes))
            {
                return std::string();
            }
            const auto* tabs = Json::JsonArrayValue(Json::JsonFind(&document, "tabs"));
            const std::string* url =
                tabs != nullptr && !tabs->empty() ? Json::JsonString(Json::JsonFind(&tabs->front(), "url")) : nullptr;
            const std::size_t at = url != nullptr ? url->find("#done=") : std::string::npos;
            return at == std::string::npos ? std::string() : PercentDecoded(url->substr(at + 6));
        });
    ASSERT_TRUE(results.has_value());
    // The page writes 'none' when it has no orvex object at all, so this covers the main frame
    // too.
    EXPECT_EQ(TextOf(&*results, "regions"), "none");
    for (const std::string& origin : {ChildOrigin(), GrandchildOrigin()})
    {
        SCOPED_TRACE(origin);
        const Json::JsonValue* report = ReportOf(*results, origin);
        ASSERT_NE(report, nullptr) << text_;
        const bool* bridge = Json::JsonBoolean(Json::JsonFind(report, "bridge"));
        // Without the object the script waits for its camera answer alone, so the report still
        // arrives. The pointer check tells a reported false from a missing value.
        ASSERT_TRUE(bridge != nullptr && !*bridge);
        // A frame never speaks for its tab's origin: its request is refused, not asked.
        EXPECT_EQ(TextOf(report, "camera"), "NotAllowedError: Permission denied");
    }
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

} // namespace
