// The dedicated tabbed browser: a real staged host with its engine, started through the
// process broker, driven by workspace commands and read through the workspace state it
// publishes. Its pages come from a loopback HTTP server.

#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostPageCapture.h"
#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserPreferences.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>

namespace
{

using namespace Orvex::Native::Browser;
namespace Json = Orvex::Native::Core::Security;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;

// The upper bound for starting, stopping and each Eventually. It is only used up when something
// fails, because Eventually returns as soon as its condition holds.
constexpr std::int64_t kGenerousMilliseconds = 30000;

// Polls every 10 ms until the condition holds or 30 seconds have passed. The condition is tried
// before the clock is looked at, so it runs at least once and is tried again after the last sleep.
// It may have side effects, such as sending a pointer move, and those are then repeated with each
// try.
template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string Utf8(const std::wstring& text)
{
    std::string utf8;
    Orvex::Native::Core::Text::TryWideToUtf8(text, utf8);
    return utf8;
}

std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    Orvex::Native::Core::Text::TryUtf8ToWide(text, wide);
    return wide;
}

// A square PNG of one colour, `side` pixels each way.
std::string SquarePng(std::uint32_t side, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < side * side; ++i)
    {
        pixels.insert(pixels.end(), {red, green, blue, 255});
    }
    png_alloc_size_t size = 0;
    // The encoder runs twice: first to learn how many bytes the picture takes, then to write it
    // into a string of that size. The row stride of 0 stands for rows packed without gaps, and the
    // final resize keeps only the bytes written.
    png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

// Every page "/<name>" is a page titled <name>.
CannedResponse ServePage(const RecordedRequest& request)
{
    CannedResponse response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
    const std::string name = request.target.substr(1);
    if (name == "fruit")
    {
        // The visible text holds four matches of "apple" when case is ignored (apple, Apple,
        // APPLE, apple) and two when it counts. The one in the script is not visible text and must
        // not be found; it would make the counts five and three.
        response.body = "<!doctype html><title>fruit</title><body>apple Apple <b>APPLE</b> banana<p>apple</p>"
                        "<script>const apple = 1;</script></body>";
        return response;
    }
    // The script builds a WAV file in memory: a 44-byte header, then one second of 48,000 samples
    // of two bytes. 440 whole cycles fit into that second, so the loop has no jump. The amplitude
    // of 30,000 out of 32,767 is about 0.92, well above the 0.5 the audio test asks for.
    if (name == "music")
    {
        // A looping 440 Hz tone from an audio element, made in the page.
        response.body = "<!doctype html><title>music</title><body><audio id=\"a\" loop></audio><script>"
                        "const rate = 48000, frames = rate, data = new DataView(new ArrayBuffer(44 + frames * 2));"
                        "const text = (at, value) => { for (let i = 0; i < value.length; ++i) data.setUint8(at + i, value.charCodeAt(i)); };"
                        "text(0, 'RIFF'); data.setUint32(4, 36 + frames * 2, true); text(8, 'WAVEfmt ');"
                        "data.setUint32(16, 16, true); data.setUint16(20, 1, true); data.setUint16(22, 1, true);"
                        "data.setUint32(24, rate, true); data.setUint32(28, rate * 2, true); data.setUint16(32, 2, true);"
                        "data.setUint16(34, 16, true); text(36, 'data'); data.setUint32(40, frames * 2, true);"
                        "for (let i = 0; i < frames; ++i) data.setInt16(44 + i * 2, Math.sin(2 * Math.PI * 440 * i / rate) * 30000, true);"
                        "a.src = URL.createObjectURL(new Blob([data.buffer], { type: 'audio/wav' })); a.play();"
                        "</script></body>";
        return response;
    }
    if (name == "video")
    {
        // The address "/clip.mp4" appears twice, once on the video itself as "720p" and once as a
        // source labelled "again". The menu test expects the first to be kept and the repeat
        // dropped, leaving "720p" and "480p".
        response.body = "<!doctype html><title>video</title><body style=\"margin:0\">"
                        "<video src=\"/clip.mp4\" data-quality=\"720p\" poster=\"/poster\" "
                        "style=\"position:absolute;left:0;top:0;width:320px;height:180px\">"
                        "<source src=\"/clip-480.mp4\" label=\"480p\"><source src=\"/clip.mp4\" label=\"again\">"
                        "</video></body>";
        return response;
    }
    if (name == "imports")
    {
        // The two pictures lie at rows 0 to 50 and 100 to 150, so the import test picks the exact
        // one with a right click at row 20 and the larger one at row 120.
        response.body = "<!doctype html><title>imports</title><body style=\"margin:0\">"
                        "<img src=\"/exact\" style=\"position:absolute;left:0;top:0;width:100px;height:50px\">"
                        "<img src=\"/over\" style=\"position:absolute;left:0;top:100px;width:100px;height:50px\">"
                        "</body>";
        return response;
    }
    if (name == "exact" || name == "over")
    {
        // A picture import of exactly 64 MiB, and one a byte larger.
        response.headers = {{"Content-Type", "application/octet-stream"}, {"Cache-Control", "no-store"}};
        response.body.assign(67108864 + (name == "over" ? 1 : 0), 'x');
        return response;
    }
    // The form prevents its own submission from navigating, so the page and its filled fields stay
    // and the credentials test can submit the same form several times with Enter.
    if (name == "login")
    {
        // The title shows what the fields hold (the password by its length).
        response.body = "<!doctype html><title>login</title><body style=\"margin:0\">"
                        "<form action=\"/session\" onsubmit=\"event.preventDefault()\">"
                        "<input id=\"u\" autocomplete=\"username\" style=\"position:absolute;left:0;top:0;width:200px;height:30px\">"
                        "<input id=\"p\" type=\"password\" style=\"position:absolute;left:0;top:50px;width:200px;height:30px\">"
                        "</form><script>const show = () => { document.title = 'user:' + u.value + ' pass:' + p.value.length; };"
                        "u.addEventListener('input', show); p.addEventListener('input', show);</script></body>";
        return response;
    }
    if (name == "menu")
    {
        // The parts are placed so that each has its own point for the menu test: the link at (20,
        // 20), the picture at (20, 120), the input at (20, 215) and the long paragraph at (400,
        // 50). A left click on the paragraph selects its 20,000 characters.
        response.body = "<!doctype html><title>menu</title><body style=\"margin:0\">"
                        "<a href=\"/fruit\" style=\"position:absolute;left:0;top:0;width:200px;height:50px;"
                        "display:block\">fruit</a>"
                        "<img src=\"/picture\" style=\"position:absolute;left:0;top:100px;width:100px;height:50px\">"
                        "<input style=\"position:absolute;left:0;top:200px;width:200px;height:30px\">"
                        "<p id=\"long\" style=\"position:absolute;left:300px;top:0;width:300px;height:300px;margin:0;"
                        "overflow:hidden;word-break:break-all\"></p><script>"
                        "const long = document.getElementById('long'); long.textContent = 'a'.repeat(20000);"
                        "long.addEventListener('click', () => getSelection().selectAllChildren(long));"
                        "</script></body>";
        return response;
    }
    if (name == "late")
    {
        // Each left click puts a link to "/late-<n>" (n counting the clicks; a click on
        // it stays) under the pointer: a menu opened right after shows it only when it
        // waited for the page to handle the click.
        response.body = "<!doctype html><title>late</title><body style=\"margin:0\">"
                        "<a id=\"late\" style=\"position:absolute;left:0;top:0;width:200px;height:100px;"
                        "display:none\">late</a><script>let clicks = 0;"
                        "addEventListener('click', event => { event.preventDefault();"
                        "const link = document.getElementById('late'); link.href = '/late-' + ++clicks;"
                        "link.style.display = 'block'; });</script></body>";
        return response;
    }
    if (name == "drag")
    {
        // The link is large enough for a drag to begin well inside it, and its click does nothing.
        // A gesture that the engine takes as a click instead of a drag therefore leaves the page
        // as it was, and the test can try again.
        response.body = "<!doctype html><title>drag</title><body style=\"margin:0\">"
                        "<a href=\"/fruit\" onclick=\"event.preventDefault()\" "
                        "style=\"position:absolute;left:0;top:0;width:300px;height:100px;"
                        "display:block;font-size:60px\">fruit</a></body>";
        return response;
    }
    if (name == "cursors")
    {
        // Three boxes of 100 pixels side by side carry the cursors grab, grabbing and a picture
        // cursor with ew-resize as its fallback; a link and a line of text lie below them. The
        // test reads each by moving to a point inside it.
        response.body =
            "<!doctype html><title>cursors</title><body style=\"margin:0\">"
            "<div style=\"position:absolute;left:0;top:0;width:100px;height:100px;cursor:grab\"></div>"
            "<div style=\"position:absolute;left:100px;top:0;width:100px;height:100px;cursor:grabbing\"></div>"
            "<div style=\"position:absolute;left:200px;top:0;width:100px;height:100px;cursor:url(none.png) 1 1, "
            "ew-resize\"></div>"
            "<a href=\"/x\" style=\"position:absolute;left:0;top:150px;font-size:40px\">link</a>"
            "<p style=\"position:absolute;left:0;top:250px;margin:0;font-size:40px\">words</p></body>";
        return response;
    }
    if (name == "stripes")
    {
        // 5,000 rows of 100-row stripes; every animation frame holds the page for 120 ms,
        // so each band's settling takes long enough for its progress to be seen.
        response.body = "<!doctype html><title>stripes</title><body style=\"margin:0\">";
        // Stripe k is coloured (5k, 255 - 5k, 37k mod 256), so stripe 49 is (245, 10, 21).
        // Neighbouring stripes differ in each channel, and a row taken from the wrong place in a
        // stitched picture shows up as a wrong colour.
        for (int stripe = 0; stripe < 50; ++stripe)
        {
            response.body += "<div style=\"height:100px;background:rgb(" + std::to_string(stripe * 5) + "," +
                             std::to_string(255 - stripe * 5) + "," + std::to_string(stripe * 37 % 256) + ")\"></div>";
        }
        response.body += "<script>function hold(){const until=performance.now()+120;while(performance.now()<until){}"
                         "requestAnimationFrame(hold);}requestAnimationFrame(hold);</script></body>";
        return response;
    }
    // A granted media request resolves to "granted" and a refused one to the error's name, so both
    // outcomes become plain text for the title. The notification request already resolves to a
    // word of its own.
    if (name == "mic" || name == "notify" || name == "camera")
    {
        // The page asks as it loads and shows the outcome in its title and address.
        const std::string ask =
            name == "mic"      ? "navigator.mediaDevices.getUserMedia({audio:true}).then(()=>'granted',e=>e.name)"
            : name == "camera" ? "navigator.mediaDevices.getUserMedia({video:true}).then(()=>'granted',e=>e.name)"
                               : "Notification.requestPermission()";
        // The outcome, then the origin's permission as the engine holds it after it.
        const std::string permission = name == "mic" ? "microphone" : "camera";
        // This is read only after the request has settled, so it shows what the engine remembers
        // for the origin. A refused microphone ends as the title "mic:NotAllowedError-denied": the
        // call's outcome, a dash, then the permission's state.
        const std::string state = name == "notify" ? "Promise.resolve(Notification.permission)"
                                                   : "navigator.permissions.query({name:'" + permission +
                                                         "'}).then(p=>p.state)";
        // The outcome goes into the address as well as the title, because a page source publishes
        // no workspace and its result can then only be read from its navigation address.
        response.body = "<!doctype html><title>" + name + ":asking</title><body><script>" + ask + ".then(r=>" +
                        state + ".then(p=>r+'-'+p)).then(r=>{document.title='" + name +
                        ":'+r;location.hash=r;});</script></body>";
        return response;
    }
    if (name == "opener")
    {
        // A link opening a window when clicked, and a window the page opens by itself.
        response.body = "<!doctype html><title>opener</title><body style=\"margin:0\">"
                        "<a href=\"/popped\" target=\"_blank\" style=\"position:absolute;left:0;top:0;width:300px;"
                        "height:150px;display:block;background:#ccc\">open</a>"
                        "<script>window.open('/unasked');</script></body>";
        return response;
    }
    if (name.starts_with("attachment-"))
    {
        // "attachment-" has 11 characters, so "attachment-notes" is offered as "notes.txt" with
        // the body "contents of notes". The test recognises the delivered file by that text.
        response.headers = {{"Content-Type", "application/octet-stream"},
                            {"Content-Disposition", "attachment; filename=\"" + name.substr(11) + ".txt\""}};
        response.body = "contents of " + name.substr(11);
        return response;
    }
    if (name.starts_with("icon-"))
    {
        // "icon-<side>-<colour>", or a missing one.
        const std::size_t dash = name.find('-', 5);
        // The search for the dash starts behind "icon-". In "icon-16-red" it finds the one after
        // 16, giving side 16 and colour "red"; "icon-missing" has no second dash and gets a 404.
        if (dash == std::string::npos)
        {
            response.status = 404;
            response.body = "none";
            return response;
        }
        const std::uint32_t side = static_cast<std::uint32_t>(std::stoul(name.substr(5, dash - 5)));
        const std::string colour = name.substr(dash + 1);
        response.headers = {{"Content-Type", "image/png"}};
        // Any colour other than "red" is drawn blue, "slowblue" included. The slow icon differs
        // only in how it is sent.
        response.body = colour == "red" ? SquarePng(side, 255, 0, 0) : SquarePng(side, 0, 0, 255);
        // Sent in pieces of 16 bytes with 100 ms between them, this icon arrives after the small
        // red one even though the page lists it first. That puts the order of arrival and the
        // order of listing at odds, which the favicon test needs.
        if (colour == "slowblue")
        {
            response.pieceBytes = 16;
            response.pauseMilliseconds = 100;
        }
        return response;
    }
    if (name == "icons-slow")
    {
        // The earlier-listed icon comes last.
        response.body = "<!doctype html><html><head><title>icons-slow</title>"
                        "<link rel=\"icon\" href=\"/icon-128-slowblue\"><link rel=\"icon\" href=\"/icon-16-red\">"
                        "</head><body></body></html>";
        return response;
    }
    if (name == "icons")
    {
        // Four icons listed, the first missing, the second too large.
        response.body = "<!doctype html><html><head><title>" + name + "</title>"
                        "<link rel=\"icon\" href=\"/icon-missing\"><link rel=\"shortcut icon\" href=\"/icon-129-blue\">"
                        "<link rel=\"icon\" href=\"/icon-16-red\"><link rel=\"icon\" href=\"/icon-16-blue\"></head><body>";
        response.body += "</body></html>";
        return response;
    }
    if (name == "tall")
    {
        response.body = "<!doctype html><title>tall</title><body style=\"margin:0\">"
                        "<div style=\"height:32769px;background:#468\"></div></body>";
        return response;
    }
    if (name == "long")
    {
        // 600 characters are more than the 512 the host publishes, so the title has to be cut.
        response.body = "<!doctype html><title>" + std::string(600, 'L') + "</title><body>long</body>";
        return response;
    }
    // Any other name gives a page whose title is that name, so a test can tell from the strip
    // alone that a particular navigation has arrived.
    response.body = "<!doctype html><html><head><title>" + name + "</title></head><body style=\"margin:0\">" + name +
                    "</body></html>";
    return response;
}

// Takes every picture and counts them.
class CountingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        // Pictures in memory are turned down, as are textures handed over below. Only borrowed
        // textures are admitted.
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        // Counts the picture and keeps nothing of it, so the borrowed texture is not touched once
        // the call has returned.
        ++frames;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    std::atomic<std::uint64_t> frames{0};
};

// What the runtime makes of an answer: "updated", "rejected", the detail word of an
// answer that has one, or the failure's message.
std::string Outcome(const BrowserResult& result)
{
    // Success is looked at first: an answer without a detail word reads "updated", one with a
    // detail reads as that word, such as "accepted" or "{}". A refusal is told by its message key
    // rather than its text, so it stays apart from other failures.
    if (result.Succeeded())
    {
        return result.detail.empty() ? std::string("updated") : Utf8(result.detail);
    }
    if (result.messageKey == L"oBrowser.command.rejected.ipc")
    {
        return "rejected";
    }
    return "failed: " + Utf8(result.message);
}

// The parsed workspace state with the tabs as the host listed them.
struct State
{
    Json::JsonValue document;
    std::string text;

    // Needs a document that holds a "tabs" array, as Read provides even when nothing has been
    // published. A State that was only default-constructed has none, so this must not be called on
    // it.
    const Json::JsonValue::Array& Tabs() const { return *Json::JsonArrayValue(Json::JsonFind(&document, "tabs")); }
    std::int64_t Active() const { return *Json::JsonInteger(Json::JsonFind(&document, "active")); }
    std::vector<std::int64_t> TabIds() const
    {
        std::vector<std::int64_t> ids;
        for (const auto& tab : Tabs())
        {
            ids.push_back(*Json::JsonInteger(Json::JsonFind(&tab, "id")));
        }
        return ids;
    }
    // The pointer leads into this State's own document and is valid only as long as the State
    // lives. A tab that is not listed gives a null pointer.
    const Json::JsonValue* Tab(std::int64_t id) const
    {
        for (const auto& tab : Tabs())
        {
            if (*Json::JsonInteger(Json::JsonFind(&tab, "id")) == id)
            {
                return &tab;
            }
        }
        return nullptr;
    }
    // The list is kept in the host's order, oldest first: the tests find the tab closed last at
    // its end.
    std::vector<std::string> RecentlyClosed() const
    {
        std::vector<std::string> addresses;
        for (const auto& entry : *Json::JsonArrayValue(Json::JsonFind(&document, "recentlyClosed")))
        {
            addresses.push_back(*Json::JsonString(&entry));
        }
        return addresses;
    }
};

// A missing member gives "<absent>", so a comparison with an empty string passes only if the
// member is there and empty.
std::string TextOf(const Json::JsonValue* tab, std::string_view name)
{
    const std::string* text = Json::JsonString(Json::JsonFind(tab, name));
    return text != nullptr ? *text : std::string("<absent>");
}

// A missing member gives -999, which is below the ids and counts the tests look for. Conditions
// such as "at least menu 1" are therefore false, not accidentally true, until the member has been
// published.
std::int64_t IntegerOf(const Json::JsonValue* tab, std::string_view name)
{
    const std::int64_t* value = Json::JsonInteger(Json::JsonFind(tab, name));
    return value != nullptr ? *value : -999;
}

// A missing member reads as false, so an expected false does not show that the member exists. The
// test of the state document checks the names of the members separately.
bool BooleanOf(const Json::JsonValue* tab, std::string_view name)
{
    const bool* value = Json::JsonBoolean(Json::JsonFind(tab, name));
    return value != nullptr && *value;
}

// The base of the browser tests: a page server, a picture sink and one broker for each test. Tests
// send numbered commands through Command and look at the result through Read, which parses the
// last workspace the broker holds, or through Await, which reads until a condition is met. The
// sink is declared before the broker, so it outlives it.
class DedicatedBrowser : public testing::Test
{
protected:
    void SetUp() override
    {
        server_ = std::make_unique<TestHttpServer>(ServePage);
    }

    std::string Page(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/" + name;
    }

    // Builds the same launch plan as for a page source; the argument added below is what makes the
    // host a dedicated browser. Extra arguments follow it. The view of 640 by 360 pixels is the
    // size the capture tests later expect of a visible-part picture.
    BrowserProcessStartRequest Request(const std::string& firstPage, std::vector<std::wstring> extra = {})
    {
        BrowserSourceSettings settings;
        settings.url = Wide(firstPage);
        settings.width = 640;
        settings.height = 360;
        BrowserProcessStartRequest request;
        request.launchPlan = BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(),
                                                        settings, L"workspace");
        request.launchPlan.arguments.push_back(L"--orvex-dedicated-browser");
        for (std::wstring& argument : extra)
        {
            request.launchPlan.arguments.push_back(std::move(argument));
        }
        request.sourceId = L"workspace";
        request.videoSink = &sink_;
        request.readyTimeoutMilliseconds = kGenerousMilliseconds;
        return request;
    }

    void Start(const std::string& firstPage, std::vector<std::wstring> extra = {})
    {
        const BrowserResult started = broker_.Start(Request(firstPage, std::move(extra)));
        ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
        // Once this holds, a test may take the first tab's id at once. The page itself may still
        // be loading, so tests that touch its content wait for its title as well.
        ASSERT_TRUE(Eventually([&] { return !Read().Tabs().empty(); }));
    }

    void TearDown() override
    {
        broker_.Stop(kGenerousMilliseconds);
    }

    // Blocks until the host has answered and turns the answer into a word. Many tests read the
    // state straight after "updated" without waiting, so they also require the host to have
    // published the change by the time it answers.
    std::string Command(std::uint32_t code, std::int32_t tab, const std::string& json)
    {
        return Outcome(broker_.Workspace(code, tab, Wide(json)));
    }

    State Read() const
    {
        State state;
        state.text = Utf8(broker_.Snapshot().workspaceJson);
        std::wstring error;
        // Before the first publication, or if the text does not parse, an empty but complete
        // document stands in. Tabs, Active and RecentlyClosed can then be used without a check,
        // and polling conditions just see no tabs.
        if (state.text.empty() || !Json::ParseJson(state.text, state.document, error, Json::kDefaultJsonMaxBytes))
        {
            Json::ParseJson(R"({"active":0,"tabs":[],"recentlyClosed":[]})", state.document, error,
                            Json::kDefaultJsonMaxBytes);
        }
        return state;
    }

    // Waits until the state holds what `condition` looks for.
    template <typename Condition> State Await(Condition condition)
    {
        // Returns the last state read, whether or not the condition was met within the time.
        // Callers therefore check the value they waited for again afterwards, and that check is
        // what fails the test after a timeout.
        State state;
        Eventually(
            [&]
            {
                state = Read();
                return condition(state);
            });
        return state;
    }

    // Right-clicks at the point until the menu numbered `menu` (or a later one) is
    // published: the host's world of the page is made once the page has loaded, and a
    // right click before that opens no menu.
    State RightClickUntilMenu(std::int32_t x, std::int32_t y, std::int64_t menu)
    {
        State state;
        // A State that has not been read has no "contextId" and gives -999, so the first round is
        // entered. The loop ends once a menu with the number asked for, or a later one, is seen,
        // or after 50 tries.
        for (int attempt = 0; attempt < 50 && IntegerOf(&state.document, "contextId") < menu; ++attempt)
        {
            broker_.Pointer(BrowserIpcControlKind::PointerDown, x, y, 0, kBrowserPointerRightButton, 0);
            broker_.Pointer(BrowserIpcControlKind::PointerUp, x, y, 0, kBrowserPointerRightButton, 0);
            state = Await([&](const State& s) { return IntegerOf(&s.document, "contextId") >= menu; });
        }
        return state;
    }

    std::unique_ptr<TestHttpServer> server_;
    CountingSink sink_;
    BrowserProcessBroker broker_;
};

using DedicatedBrowserCommands = DedicatedBrowser;
using DedicatedBrowserTabs = DedicatedBrowser;
using DedicatedBrowserZoom = DedicatedBrowser;
using DedicatedBrowserMenus = DedicatedBrowser;

TEST_F(DedicatedBrowserCommands, EveryCodeAnswersOnceWithItsRefusals)
{
    Start(Page("start"));
    const std::string longUrl = "\"http://127.0.0.1/" + std::string(16385 - 17, 'a') + "\"";
    std::string keys129 = "[";
    std::string keys128 = "[";
    // Builds two lists that differ by one key: k0 to k127 is accepted as 128 keys, and with k128
    // the list is refused.
    for (int i = 0; i < 129; ++i)
    {
        keys129 += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\"";
        if (i < 128)
        {
            keys128 += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\"";
        }
    }
    keys129 += "]";
    keys128 += "]";
    struct Case
    {
        std::uint32_t code;
        std::int32_t tab;
        std::string json;
        std::string outcome;
    };
    const std::string updated = "updated";
    const std::string rejected = "rejected";
    // The commands run one after another in the same browser, which keeps one tab throughout; tab
    // 0 means the current tab and 999 one that does not exist. Some codes refuse an unknown tab
    // while others, such as 6 to 9 and 13, answer "updated" and do nothing. The zoom values 24 and
    // 501 lie just outside the range of 25 to 500.
    const std::vector<Case> cases = {
        {0, 0, "{}", updated},
        {0, 0, "[]", rejected},
        {0, 0, "not json", rejected},
        {1, 0, "{\"url\":" + longUrl + "}", rejected},
        {1, 0, R"({"url":"file:///etc/passwd"})", rejected},
        {1, 0, R"({"url":"javascript:void"})", rejected},
        {1, 999, R"({"url":"","nextToTab":true})", rejected},
        {2, 999, "{}", rejected},
        {2, 0, R"({"scope":"sideways"})", rejected},
        {3, 999, "{}", rejected},
        {4, 0, "{}", "tabRejected"},
        {5, 999, R"({"url":"http://127.0.0.1/"})", rejected},
        {5, 0, R"({"url":"ftp://127.0.0.1/"})", rejected},
        {6, 999, "{}", updated},
        {7, 999, "{}", updated},
        {8, 999, "{}", updated},
        {9, 999, "{}", updated},
        {10, 999, R"({"percent":100})", rejected},
        {10, 0, R"({"percent":501})", rejected},
        {10, 0, R"({"percent":24})", rejected},
        {10, 0, R"({"step":2})", rejected},
        {12, 0, "{}", updated},
        {13, 999, "{}", updated},
        {14, 999, "{}", rejected},
        {15, 0, R"({"permissionId":7,"allow":true})", updated},
        {16, 0, R"({"id":1})", rejected},
        // Closing a menu of the current id (0: none was shown) is accepted; one beyond
        // the last command is not.
        {17, 0, "{}", "accepted"},
        {17, 0, R"({"id":28501})", "rejected"},
        {18, 0, "{}", updated},
        {19, 0, "{}", rejected},
        {21, 0, "{}", rejected},
        {21, 0, R"({"autoDenyNotifications":"yes"})", rejected},
        {21, 0, R"({"autoDenyNotifications":false})", updated},
        {22, 0, R"({"token":1})", "{}"},
        {23, 0, R"({"token":1})", "{}"},
        {24, 0, R"({"token":1})", updated},
        {25, 0, R"({"savePasswords":false})", updated},
        {26, 0, "{}", "screenshotRejected"},
        {27, 0, "{}", rejected},
        {28, 0, R"({"id":28501})", rejected},
        {29, 0, R"({"defaultZoomPercent":501})", rejected},
        {29, 0, R"({"defaultZoomPercent":24})", rejected},
        {30, 0, "{}", rejected},
        {30, 0, R"({"tabs":"k"})", rejected},
        {30, 0, "{\"tabs\":" + keys129 + "}", rejected},
        {30, 0, R"({"tabs":[1]})", rejected},
        {30, 0, "{\"tabs\":[\"" + std::string(129, 'k') + "\"]}", rejected},
        {30, 0, "{\"tabs\":" + keys128 + "}", updated},
        {31, 0, R"({"captureKey":""})", rejected},
        {31, 0, "{\"captureKey\":\"" + std::string(129, 'k') + "\"}", rejected},
        {31, 999, R"({"captureKey":"mine"})", rejected},
        {32, 0, R"({"importId":3})", updated},
        {33, 0, "{}", "tabRejected"},
        {34, 0, "{}", "tabRejected"},
    };
    for (const Case& c : cases)
    {
        // The message carries the code and the first 60 characters of the command, since some of
        // the commands run to thousands of characters.
        EXPECT_EQ(Command(c.code, c.tab, c.json), c.outcome) << c.code << " " << c.json.substr(0, 60);
    }
    // None of the refused commands changed the strip.
    const State state = Read();
    ASSERT_EQ(state.Tabs().size(), 1u);
    EXPECT_TRUE(state.RecentlyClosed().empty());
}

// The request is put together by hand here because the fixture's own always asks for the dedicated
// browser. Without that argument the host runs a page source, and even command 0, which a
// dedicated browser answers with "updated", fails.
TEST_F(DedicatedBrowserCommands, APageSourceAnswersEveryWorkspaceCommandAsUnavailable)
{
    Orvex::Tests::TemporaryFolder folder;
    std::ofstream(folder.Path() / "page.html") << "<!doctype html><title>source</title>";
    BrowserSourceSettings settings;
    settings.url = L"file://" + (folder.Path() / "page.html").wstring();
    settings.width = 320;
    settings.height = 240;
    BrowserProcessStartRequest request;
    request.launchPlan = BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(),
                                                    settings, L"source");
    request.sourceId = L"source";
    CountingSink sink;
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;
    BrowserProcessBroker source;
    ASSERT_TRUE(source.Start(std::move(request)).Succeeded());
    const BrowserResult answer = source.Workspace(0, 0, L"{}");
    EXPECT_TRUE(answer.Failed());
    EXPECT_EQ(Utf8(answer.message), "Browser is unavailable.");
    // A page source never publishes a workspace.
    EXPECT_TRUE(source.Snapshot().workspaceJson.empty());
    source.Stop(kGenerousMilliseconds);
}

// The keys of the first object that follows `from` in the text, in the order written.
std::vector<std::string> KeysInOrder(const std::string& text, std::size_t from)
{
    std::vector<std::string> keys;
    int depth = 0;
    bool inString = false;
    std::string current;
    // Starts at the first brace at or after the given position; without one the loop does not run
    // and the list stays empty. In {"a":{"b":1},"c":"d"} it collects a and c: b lies one level
    // deeper, and d is not followed by a colon.
    for (std::size_t i = text.find('{', from); i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
            {
                // Takes the character after a backslash as it is, so an escaped quote inside a
                // value does not end the string and throw the depth count off.
                current += text[++i];
                continue;
            }
            if (c == '"')
            {
                inString = false;
                // A string counts as a key only directly inside the object and with a colon right
                // behind it. This relies on the host writing no space between a key and its colon.
                if (depth == 1 && i + 1 < text.size() && text[i + 1] == ':')
                {
                    keys.push_back(current);
                }
                continue;
            }
            current += c;
            continue;
        }
        if (c == '"')
        {
            inString = true;
            current.clear();
        }
        else if (c == '{' || c == '[')
        {
            ++depth;
        }
        else if (c == '}' || c == ']')
        {
            // The object that was asked for has closed. Stopping here keeps the keys of the next
            // tab or group in the same text out of the list.
            if (--depth == 0)
            {
                break;
            }
        }
    }
    return keys;
}

// Pins down the document the runtime reads: first the values of a loaded tab, then the names and
// order of the members, then what a blank tab looks like and what remains after it is closed.
TEST_F(DedicatedBrowserCommands, TheStateDocumentReportsEachTabMemberByMember)
{
    Start(Page("first"));
    State state = Await([](const State& s) { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "title") == "first"; });
    ASSERT_EQ(state.Tabs().size(), 1u);
    const std::int64_t first = state.TabIds()[0];
    EXPECT_EQ(state.Active(), first);
    const Json::JsonValue* tab = state.Tab(first);
    EXPECT_EQ(TextOf(tab, "url"), Page("first"));
    EXPECT_EQ(TextOf(tab, "security"), "insecure");
    EXPECT_FALSE(BooleanOf(tab, "secure"));
    EXPECT_TRUE(BooleanOf(tab, "committed"));
    EXPECT_EQ(IntegerOf(tab, "zoom"), 100);
    EXPECT_EQ(TextOf(tab, "error"), "");
    EXPECT_EQ(TextOf(tab, "group"), "");
    EXPECT_TRUE(TextOf(tab, "captureKey").starts_with("browser-tab_"));
    // "browser-tab_" has 12 characters, and 32 more follow it.
    EXPECT_EQ(TextOf(tab, "captureKey").size(), 12u + 32u);
    EXPECT_GE(IntegerOf(tab, "visit"), 1);
    // No certificate: no issuer and no subject.
    EXPECT_EQ(Json::JsonFind(tab, "issuer"), nullptr);
    EXPECT_EQ(Json::JsonFind(tab, "subject"), nullptr);

    // The whole list is compared, so a member that is added, removed or moved in the document
    // fails here until the expected list is changed with it.
    const std::vector<std::string> topKeys = KeysInOrder(state.text, 0);
    const std::vector<std::string> expectedTop = {
        "screenshotId", "screenshotFailureCode", "screenshotProgress", "screenshotState", "active", "tabs", "groups",
        "findCount", "findActive", "permissionOrigin", "permissionId", "permissionFlags", "mediaPermission",
        "downloads", "contextMenu", "contextId", "contextTab", "contextX", "contextY", "contextLink", "contextImage",
        "contextSelection", "contextImportText", "contextPage", "contextCaptureKey", "contextVariants",
        "recentlyClosed", "suggestionQuery", "suggestionsLoading", "searchSuggestions"};
    EXPECT_EQ(topKeys, expectedTop);
    // The search text "tabs":[ is 8 characters long, so the scan begins at the brace of the first
    // tab and collects that tab's keys rather than those of the document.
    const std::vector<std::string> tabKeys = KeysInOrder(state.text, state.text.find("\"tabs\":[") + 8);
    const std::vector<std::string> expectedTab = {
        "group", "captureKey", "id", "documentRevision", "title", "url", "favicon", "loading", "back", "forward",
        "muted", "secure", "security", "committed", "visit", "zoom", "error", "loginBridge", "formToken",
        "formOrigin", "loginPrompt", "loginOrigin", "loginUsername", "formFocused", "formFocus", "passwordOnly",
        "formX", "formY", "formWidth", "formHeight", "formViewportWidth", "formViewportHeight"};
    EXPECT_EQ(tabKeys, expectedTab);

    // An empty address opens a blank tab, which becomes current and is neutral.
    ASSERT_EQ(Command(1, 0, R"({"url":""})"), "updated");
    state = Read();
    ASSERT_EQ(state.Tabs().size(), 2u);
    // The new tab stands at the end of the strip, so its id is the second one.
    const std::int64_t blank = state.TabIds()[1];
    EXPECT_EQ(state.Active(), blank);
    EXPECT_EQ(TextOf(state.Tab(blank), "url"), "about:blank");
    EXPECT_EQ(TextOf(state.Tab(blank), "security"), "neutral");
    EXPECT_FALSE(BooleanOf(state.Tab(blank), "committed"));
    EXPECT_FALSE(BooleanOf(state.Tab(blank), "loading"));
    // The blank tab has a capture key from the moment it exists, and it is not that of its
    // neighbour.
    EXPECT_NE(TextOf(state.Tab(blank), "captureKey"), TextOf(state.Tab(first), "captureKey"));

    // A closing tab leaves "tabs" with the answer, before its page has gone.
    ASSERT_EQ(Command(2, static_cast<std::int32_t>(blank), "{}"), "updated");
    state = Read();
    EXPECT_EQ(state.TabIds(), std::vector<std::int64_t>{first});
    EXPECT_EQ(state.Active(), first);
}

// Relies on how ReadCursor works: it is given the serial the caller already knows and returns an
// empty text as long as nothing newer has come. Serial 0 therefore asks for whatever there is.
TEST_F(DedicatedBrowserCommands, TheCursorStateIsSentOnlyWhenItChanges)
{
    Start(Page("cursor"));
    const std::int64_t first = Read().TabIds()[0];
    std::wstring cursor;
    ASSERT_TRUE(Eventually([&] { return (cursor = broker_.ReadCursor(0)).find(L"\"tab\":" + std::to_wstring(first)) != std::wstring::npos; }));
    EXPECT_NE(cursor.find(L"\"shape\":\"arrow\""), std::wstring::npos) << Utf8(cursor);
    Json::JsonValue wrapped;
    std::wstring error;
    ASSERT_TRUE(Json::ParseJson(Utf8(cursor), wrapped, error, Json::kDefaultJsonMaxBytes));
    const std::int64_t serial = IntegerOf(&wrapped, "serial");
    // Publications that change no cursor send none.
    for (int i = 0; i < 3; ++i)
    {
        // Each of these commands is answered, so the host has had three occasions to send a cursor
        // by the time the serial is asked about again.
        ASSERT_EQ(Command(0, 0, "{}"), "updated");
    }
    EXPECT_EQ(broker_.ReadCursor(static_cast<std::uint64_t>(serial)), L"");
    // Another current tab is another cursor state.
    ASSERT_EQ(Command(1, 0, "{}"), "updated");
    const std::wstring next = broker_.ReadCursor(static_cast<std::uint64_t>(serial));
    EXPECT_NE(next, L"");
    // The comma belongs to the text searched for. Without it, tab 1 would also be found in the
    // entry of a tab such as 12.
    EXPECT_EQ(next.find(L"\"tab\":" + std::to_wstring(first) + L","), std::wstring::npos) << Utf8(next);
}

TEST_F(DedicatedBrowserCommands, FindCountsTheMatchesAndStepsThroughThem)
{
    Start(Page("fruit"));
    Await([](const State& s) { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "title") == "fruit"; });
    const auto found = [&](std::int64_t count, std::int64_t active)
    {
        // The counts are awaited rather than read once, because the answer to a find command may
        // come before the engine has finished counting.
        return Eventually(
            [&]
            {
                const State state = Read();
                return IntegerOf(&state.document, "findCount") == count &&
                       IntegerOf(&state.document, "findActive") == active;
            });
    };
    struct Step
    {
        std::string json;
        std::int64_t count, active;
    };
    // Each step builds on the one before. Of four matches the first is current; next goes to 2,
    // previous back to 1, previous again wraps to 4, and next wraps to 1. A changed search starts
    // over at its first match, and one without a match reports 0 of 0.
    const Step steps[] = {
        {R"({"text":"apple"})", 4, 1},
        {R"({"text":"apple","next":true})", 4, 2},
        {R"({"text":"apple","next":true,"previous":true})", 4, 1},
        {R"({"text":"apple","next":true,"previous":true})", 4, 4},
        {R"({"text":"apple","next":true})", 4, 1},
        {R"({"text":"apple","matchCase":true})", 2, 1},
        {R"({"text":"cherry"})", 0, 0},
    };
    for (const Step& step : steps)
    {
        ASSERT_EQ(Command(11, 0, step.json), "updated");
        EXPECT_TRUE(found(step.count, step.active)) << step.json << " " << Read().text.substr(0, 200);
    }
    // A search with one match comes before the stop, since the last step left both numbers at zero
    // and a stop that did nothing would then go unnoticed.
    ASSERT_EQ(Command(11, 0, R"({"text":"banana"})"), "updated");
    EXPECT_TRUE(found(1, 1));
    ASSERT_EQ(Command(12, 0, "{}"), "updated");
    const State stopped = Read();
    EXPECT_EQ(IntegerOf(&stopped.document, "findCount"), 0);
    EXPECT_EQ(IntegerOf(&stopped.document, "findActive"), 0);
}

TEST_F(DedicatedBrowserCommands, ALongTitleIsCutTo512Characters)
{
    Start(Page("long"));
    const State state =
        Await([](const State& s) { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "title").starts_with("LL"); });
    EXPECT_EQ(TextOf(&state.Tabs()[0], "title"), std::string(512, 'L'));
}

TEST_F(DedicatedBrowserCommands, ThePointerReportsTheCursorOfWhatIsUnderIt)
{
    Start(Page("cursors"));
    Await([](const State& s) { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "title") == "cursors"; });
    const std::int64_t tab = Read().TabIds()[0];
    std::uint64_t serial = 0;
    // Moves to the point and reads the cursor until both the tab and the shape are right. The tab
    // is checked too, so that a cursor state of another tab does not count. The serial of the last
    // state read is left in "serial" for the comparison further down.
    const auto shapeAt = [&](std::int32_t x, std::int32_t y, const std::string& shape)
    {
        return Eventually(
            [&]
            {
                // Moves are repeated until the page's world of the host is ready.
                broker_.Pointer(BrowserIpcControlKind::PointerMove, x, y, 0, 0, 0);
                const std::string text = Utf8(broker_.ReadCursor(0));
                Json::JsonValue wrapped;
                std::wstring error;
                if (!Json::ParseJson(text, wrapped, error, Json::kDefaultJsonMaxBytes))
                {
                    return false;
                }
                // What ReadCursor returns is an envelope: the serial stands beside the cursor
                // object, which holds the tab and the shape.
                const Json::JsonValue* cursor = Json::JsonFind(&wrapped, "cursor");
                serial = static_cast<std::uint64_t>(IntegerOf(&wrapped, "serial"));
                return IntegerOf(cursor, "tab") == tab && TextOf(cursor, "shape") == shape;
            });
    };
    // The first three points lie in the boxes with grab, grabbing and the picture cursor that
    // falls back to ew-resize. Then come the link, the text, and an empty part of the page, which
    // gives the plain arrow.
    EXPECT_TRUE(shapeAt(50, 50, "hand"));
    EXPECT_TRUE(shapeAt(150, 50, "move"));
    EXPECT_TRUE(shapeAt(250, 50, "ew"));
    EXPECT_TRUE(shapeAt(20, 170, "hand"));
    EXPECT_TRUE(shapeAt(20, 270, "ibeam"));
    EXPECT_TRUE(shapeAt(500, 300, "arrow"));
    // Two moves over the same cursor send one cursor state.
    ASSERT_TRUE(shapeAt(50, 50, "hand"));
    const std::uint64_t before = serial;
    ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerMove, 60, 60, 0, 0, 0).Succeeded());
    ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerMove, 70, 70, 0, 0, 0).Succeeded());
    // A cursor state that should not be sent would take a moment to arrive, so its absence is
    // checked only after 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(broker_.ReadCursor(before), L"");
}

TEST(DedicatedBrowserCursorShapes, CssCursorsMapOntoTheShapes)
{
    using Orvex::BrowserHost::CursorShapeOfCss;
    // Several CSS names share one shape, such as grab and pointer. From a list with a picture the
    // keyword at its end counts, so "url(a.png) 2 3, not-allowed" gives "no", and an unknown word
    // falls back to the arrow.
    const std::pair<const char*, const char*> cases[] = {
        {"grab", "hand"},       {"pointer", "hand"},   {"grabbing", "move"},    {"text", "ibeam"},
        {"context-menu", "arrow"}, {"default", "arrow"}, {"url(a.png) 2 3, not-allowed", "no"},
        {"nesw-resize", "ne"},  {"col-resize", "ew"},  {"zoom-in", "cross"},    {"bogus", "arrow"}};
    for (const auto& [css, shape] : cases)
    {
        EXPECT_EQ(CursorShapeOfCss(css), shape) << css;
    }
}

// Sends a password with each of the three commands that deal with logins and keeps the state
// published after each. Both the secret itself and a member named "password" are looked for, so an
// empty or masked member would be noticed as well.
TEST_F(DedicatedBrowserCommands, APasswordNeverEntersTheWorkspaceState)
{
    Start(Page("login"));
    const std::string secret = "hunter2-never-published";
    std::vector<std::string> published;
    for (const std::uint32_t code : {22u, 23u, 24u})
    {
        const std::string answer =
            Command(code, 0, R"({"token":1,"formSerial":1,"username":"someone","password":")" + secret + R"("})");
        EXPECT_EQ(answer.find(secret), std::string::npos) << code;
        published.push_back(Read().text);
    }
    ASSERT_EQ(Command(0, 0, "{}"), "updated");
    published.push_back(Read().text);
    for (const std::string& text : published)
    {
        EXPECT_EQ(text.find(secret), std::string::npos);
        EXPECT_EQ(text.find("\"password\""), std::string::npos);
    }
}

// One strip is taken through a long row of changes, and each step starts from the order the
// previous one left. The comparisons are of whole id lists, so a tab that moved or vanished by
// mistake is caught even if it was not the target.
TEST_F(DedicatedBrowserTabs, TheStripOrdersClosesAndReopensTabs)
{
    Start(Page("t1"));
    const std::int64_t t1 = Read().TabIds()[0];
    for (const char* name : {"t2", "t3", "t4"})
    {
        ASSERT_EQ(Command(1, 0, std::string(R"({"url":")") + Page(name) + "\"}"), "updated");
    }
    State state = Read();
    ASSERT_EQ(state.Tabs().size(), 4u);
    // New tabs were added at the end and each became current, so the ids in strip order are those
    // of t1 to t4 and t4 is current.
    const std::vector<std::int64_t> ids = state.TabIds();
    const std::int64_t t2 = ids[1], t3 = ids[2], t4 = ids[3];
    EXPECT_EQ(state.Active(), t4);
    // A tab next to t1 goes right after it.
    ASSERT_EQ(Command(1, static_cast<std::int32_t>(t1), R"({"url":"","nextToTab":true})"), "updated");
    state = Read();
    const std::int64_t t5 = state.Active();
    EXPECT_EQ(state.TabIds(), (std::vector<std::int64_t>{t1, t5, t2, t3, t4}));
    // A deferred navigation of a tab in the background waits with its address and is
    // not loading.
    state = Await([&](const State& s) { return TextOf(s.Tab(t3), "title") == "t3"; });
    // "deferLoad" gives the tab its address without loading it. The tab must first have loaded t3,
    // which was awaited above, so that the later title "t3b" can only come from the deferred load.
    ASSERT_EQ(Command(5, static_cast<std::int32_t>(t3), "{\"deferLoad\":true,\"url\":\"" + Page("t3b") + "\"}"),
              "updated");
    state = Read();
    EXPECT_FALSE(BooleanOf(state.Tab(t3), "loading"));
    EXPECT_FALSE(BooleanOf(state.Tab(t3), "committed"));
    EXPECT_EQ(TextOf(state.Tab(t3), "url"), Page("t3b"));

    // Closing the current tab selects its right neighbour; the rightmost, its left.
    ASSERT_EQ(Command(2, static_cast<std::int32_t>(t5), "{}"), "updated");
    // The strip was t1, t5, t2, t3, t4 with t5 current, so t2 is the tab to the right of the
    // closed one.
    EXPECT_EQ(Read().Active(), t2);
    ASSERT_EQ(Command(3, static_cast<std::int32_t>(t4), "{}"), "updated");
    ASSERT_EQ(Command(2, static_cast<std::int32_t>(t4), "{}"), "updated");
    state = Read();
    // t4 was made current with command 3 and stood at the right end, so the choice falls on t3 to
    // its left. Being chosen is also what starts t3's waiting load.
    EXPECT_EQ(state.Active(), t3);
    EXPECT_EQ(state.TabIds(), (std::vector<std::int64_t>{t1, t2, t3}));
    // The selected deferred tab loads its page.
    state = Await([&](const State& s) { return TextOf(s.Tab(t3), "title") == "t3b"; });
    EXPECT_EQ(TextOf(state.Tab(t3), "title"), "t3b");
    EXPECT_TRUE(BooleanOf(state.Tab(t3), "committed"));
    // t4 is remembered; the blank t5 is not.
    EXPECT_EQ(state.RecentlyClosed(), std::vector<std::string>{Page("t4")});

    // "right" keeps the target and what is left of it; the target becomes current.
    ASSERT_EQ(Command(2, static_cast<std::int32_t>(t2), R"({"scope":"right"})"), "updated");
    state = Read();
    EXPECT_EQ(state.TabIds(), (std::vector<std::int64_t>{t1, t2}));
    EXPECT_EQ(state.Active(), t2);
    // t3 is remembered with the address it had when it was closed, "t3b", and goes to the end of
    // the list behind the older t4.
    EXPECT_EQ(state.RecentlyClosed(), (std::vector<std::string>{Page("t4"), Page("t3b")}));

    // Reopening takes the newest entry off the list into a new current tab.
    ASSERT_EQ(Command(18, 0, "{}"), "updated");
    state = Read();
    ASSERT_EQ(state.Tabs().size(), 3u);
    // The tab has the right address as soon as the command is answered. The title is left
    // unchecked, since the page still has to load.
    EXPECT_EQ(TextOf(state.Tab(state.Active()), "url"), Page("t3b"));
    EXPECT_EQ(state.RecentlyClosed(), std::vector<std::string>{Page("t4")});
    // One entry is left, so 0 is the only valid index. The next number up and a negative one are
    // refused and leave the list as it was.
    EXPECT_EQ(Command(18, 0, R"({"index":1})"), "rejected");
    EXPECT_EQ(Command(18, 0, R"({"index":-1})"), "rejected");
    ASSERT_EQ(Command(18, 0, R"({"index":0})"), "updated");
    EXPECT_TRUE(Read().RecentlyClosed().empty());

    // "others" on a tab that is not current makes it current and leaves it alone.
    ASSERT_EQ(Command(2, static_cast<std::int32_t>(t1), R"({"scope":"others"})"), "updated");
    state = Read();
    EXPECT_EQ(state.TabIds(), std::vector<std::int64_t>{t1});
    EXPECT_EQ(state.Active(), t1);
}

TEST_F(DedicatedBrowserTabs, TheLastTabIsResetAndTheClosedListKeepsTheNewestTwenty)
{
    Start(Page("only"));
    State state = Await([](const State& s) { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "title") == "only"; });
    const std::int64_t only = state.TabIds()[0];
    // The key is kept to show that the reset tab gets a new one, although its id stays the same.
    const std::string key = TextOf(state.Tab(only), "captureKey");
    // Closing the only tab does not empty the strip: the tab keeps its id, goes to about:blank,
    // and its old address is remembered as if it had been closed.
    ASSERT_EQ(Command(2, 0, "{}"), "updated");
    state = Read();
    ASSERT_EQ(state.TabIds(), std::vector<std::int64_t>{only});
    EXPECT_EQ(TextOf(state.Tab(only), "url"), "about:blank");
    EXPECT_NE(TextOf(state.Tab(only), "captureKey"), key);
    EXPECT_EQ(state.RecentlyClosed(), std::vector<std::string>{Page("only")});
    state = Await([&](const State& s) { return TextOf(s.Tab(only), "title").empty() && !BooleanOf(s.Tab(only), "loading"); });
    EXPECT_EQ(TextOf(state.Tab(only), "title"), "");

    // Opens and closes 21 tabs, c0 to c20. With "only" from the reset above that makes 22
    // remembered addresses, so the oldest two, "only" and "c0", must have dropped out and c1 to
    // c20 remain.
    for (int i = 0; i < 21; ++i)
    {
        ASSERT_EQ(Command(1, 0, R"({"deferLoad":true,"url":")" + Page("c" + std::to_string(i)) + "\"}"),
                  "updated");
        ASSERT_EQ(Command(2, 0, "{}"), "updated");
    }
    std::vector<std::string> expected;
    for (int i = 1; i < 21; ++i)
    {
        expected.push_back(Page("c" + std::to_string(i)));
    }
    EXPECT_EQ(Read().RecentlyClosed(), expected);
}

TEST_F(DedicatedBrowserTabs, SixtyFourTabsAreTheMost)
{
    Start(Page("many"));
    // The tab from the start is the first, so 63 more make 64.
    for (int i = 1; i < 64; ++i)
    {
        ASSERT_EQ(Command(1, 0, R"({"deferLoad":true,"url":")" + Page("m" + std::to_string(i)) + "\"}"),
                  "updated")
            << i;
    }
    EXPECT_EQ(Read().Tabs().size(), 64u);
    // With 64 tabs both commands that would add one, 1 and 14, are refused.
    EXPECT_EQ(Command(1, 0, "{}"), "rejected");
    EXPECT_EQ(Command(14, 0, "{}"), "rejected");
    ASSERT_EQ(Command(2, 0, "{}"), "updated");
    // The closed tab counts until its page is gone; then there is room again.
    ASSERT_TRUE(Eventually([&] { return Command(18, 0, "{}") == "updated" && Read().Tabs().size() == 64; }));
}

TEST_F(DedicatedBrowserTabs, CaptureKeysAreUniqueAndHistoryMovesBackAndForward)
{
    Start(Page("a"));
    ASSERT_EQ(Command(1, 0, "{}"), "updated");
    State state = Read();
    const std::int64_t a = state.TabIds()[0];
    const std::int64_t blank = state.TabIds()[1];
    const std::string keyOfA = TextOf(state.Tab(a), "captureKey");
    // The key already belongs to the other tab, so the command is refused; a key that no tab has
    // is accepted and replaces the generated one.
    EXPECT_EQ(Command(31, static_cast<std::int32_t>(blank), "{\"captureKey\":\"" + keyOfA + "\"}"),
              "rejected");
    ASSERT_EQ(Command(31, static_cast<std::int32_t>(blank), R"({"captureKey":"studio-left"})"),
              "updated");
    EXPECT_EQ(TextOf(Read().Tab(blank), "captureKey"), "studio-left");

    // Navigating, going back and forward move the tab through its history (once the
    // first page has been committed, it is a step back).
    ASSERT_EQ(TextOf(Await([&](const State& s) { return TextOf(s.Tab(a), "title") == "a"; }).Tab(a), "title"), "a");
    ASSERT_EQ(Command(5, static_cast<std::int32_t>(a), "{\"url\":\"" + Page("b") + "\"}"), "updated");
    // Waits for the title and the back flag together, as one may be published before the other.
    // The checks below then look at a state that holds both.
    state = Await([&](const State& s) { return TextOf(s.Tab(a), "title") == "b" && BooleanOf(s.Tab(a), "back"); });
    EXPECT_EQ(TextOf(state.Tab(a), "url"), Page("b"));
    EXPECT_TRUE(BooleanOf(state.Tab(a), "back"));
    EXPECT_FALSE(BooleanOf(state.Tab(a), "forward"));
    // Command 6 goes back and 7 goes forward. From b, back shows a with nothing further behind it
    // and b ahead, so the two flags swap.
    ASSERT_EQ(Command(6, static_cast<std::int32_t>(a), "{}"), "updated");
    state = Await([&](const State& s) { return TextOf(s.Tab(a), "title") == "a" && BooleanOf(s.Tab(a), "forward"); });
    EXPECT_EQ(TextOf(state.Tab(a), "url"), Page("a"));
    EXPECT_FALSE(BooleanOf(state.Tab(a), "back"));
    EXPECT_TRUE(BooleanOf(state.Tab(a), "forward"));
    ASSERT_EQ(Command(7, static_cast<std::int32_t>(a), "{}"), "updated");
    state = Await([&](const State& s) { return TextOf(s.Tab(a), "title") == "b"; });
    EXPECT_EQ(TextOf(state.Tab(a), "url"), Page("b"));
}

std::vector<std::string> GroupsOf(const State& state, const std::vector<std::int64_t>& ids)
{
    // The groups come in the order of the ids given, not in strip order, and a tab without a group
    // gives an empty text. The tests can so compare tabs and groups position by position.
    std::vector<std::string> groups;
    for (const std::int64_t id : ids)
    {
        groups.push_back(TextOf(state.Tab(id), "group"));
    }
    return groups;
}

// Follows the one rule behind groups through many changes: the tabs of a group stand next to each
// other in the strip. Each command is checked by the complete strip and by each tab's group, with
// the tabs named t1 to t5 after their first order.
TEST_F(DedicatedBrowserTabs, GroupsKeepTheirTabsTogether)
{
    Start(Page("g1"));
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(Command(1, 0, "{}"), "updated");
    }
    const std::vector<std::int64_t> strip = Read().TabIds();
    ASSERT_EQ(strip.size(), 5u);
    const std::int64_t t1 = strip[0], t2 = strip[1], t3 = strip[2], t4 = strip[3], t5 = strip[4];
    // Writes the ids as a JSON list, so the ids 2 and 5 become "[2,5]".
    const auto tabs = [](std::initializer_list<std::int64_t> ids)
    {
        std::string list;
        for (const std::int64_t id : ids)
        {
            list += (list.empty() ? "" : ",") + std::to_string(id);
        }
        return "[" + list + "]";
    };
    // Refusals change nothing.
    std::string many;
    // 65 entries are one more than the 64 tabs a strip can hold.
    for (int i = 0; i < 65; ++i)
    {
        many += (i == 0 ? "" : ",") + std::to_string(t1);
    }
    for (const std::string& refused : std::vector<std::string>{
             R"({"action":"create","tabs":)" + tabs({t3, t3}) + "}", R"({"action":"create","tabs":[)" + many + "]}",
          R"({"action":"create","tabs":[99999]})", R"({"action":"create","tabs":"x"})",
          R"({"action":"create","color":"Blue"})", "{\"action\":\"create\",\"title\":\"" + std::string(81, 't') + "\"}",
          R"({"action":"create","title":"a\tb"})", R"({"action":"add","group":"none"})", R"({"action":"fold"})"})
    {
        // In order: a tab named twice, too many tabs, an unknown tab, a list that is none, a
        // colour in the wrong case, a title of 81 characters, a title with a control character, an
        // unknown group and an unknown action.
        EXPECT_EQ(Command(33, 0, refused), "tabRejected") << refused;
    }
    State state = Read();
    EXPECT_EQ(state.TabIds(), strip);
    EXPECT_TRUE(Json::JsonArrayValue(Json::JsonFind(&state.document, "groups"))->empty());

    // A group of the second and fifth tabs gathers them where the second stood.
    ASSERT_EQ(Command(33, 0, "{\"action\":\"create\",\"title\":\"" + std::string(80, 't') + "\",\"tabs\":" +
                                 tabs({t2, t5}) + "}"),
              "accepted");
    state = Read();
    // t5 moves up beside t2, the first tab of the group, and t3 and t4 shift to the right. No
    // colour was given, and the group is reported as blue below.
    EXPECT_EQ(state.TabIds(), (std::vector<std::int64_t>{t1, t2, t5, t3, t4}));
    const std::string g = TextOf(state.Tab(t2), "group");
    EXPECT_TRUE(g.starts_with("browser-group_")) << g;
    EXPECT_EQ(GroupsOf(state, {t1, t2, t5, t3, t4}), (std::vector<std::string>{"", g, g, "", ""}));
    const auto& groups = *Json::JsonArrayValue(Json::JsonFind(&state.document, "groups"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(TextOf(&groups[0], "id"), g);
    EXPECT_EQ(TextOf(&groups[0], "title"), std::string(80, 't'));
    EXPECT_EQ(TextOf(&groups[0], "color"), "blue");
    EXPECT_FALSE(BooleanOf(&groups[0], "collapsed"));
    // "groups":[ is 10 characters long, so the scan starts at the first group's brace.
    EXPECT_EQ(KeysInOrder(state.text, state.text.find("\"groups\":[") + 10),
              (std::vector<std::string>{"id", "title", "color", "collapsed"}));

    // "add" puts a tab at the end of the group's run; a new group of one of its tabs
    // lands before the run instead of splitting it.
    ASSERT_EQ(Command(33, static_cast<std::int32_t>(t4), "{\"action\":\"add\",\"group\":\"" + g + "\"}"),
              "accepted");
    // The group's run was t2, t5; t4 joins at its end and so passes t3.
    EXPECT_EQ(Read().TabIds(), (std::vector<std::int64_t>{t1, t2, t5, t4, t3}));
    ASSERT_EQ(Command(33, static_cast<std::int32_t>(t5), R"({"action":"create","color":"red"})"), "accepted");
    state = Read();
    // t5 stood in the middle of the run t2, t5, t4. If it stayed there as a group of its own, the
    // first group would be torn in two, so it goes in front of the run.
    EXPECT_EQ(state.TabIds(), (std::vector<std::int64_t>{t1, t5, t2, t4, t3}));
    const std::string h = TextOf(state.Tab(t5), "group");
    EXPECT_EQ(GroupsOf(state, {t1, t5, t2, t4, t3}), (std::vector<std::string>{"", h, g, g, ""}));

    // Moving a tab out of its group; moving a group before a tab inside another group.
    ASSERT_EQ(Command(4, static_cast<std::int32_t>(t2), R"({"group":"","index":4})"), "accepted");
    state = Read();
    // The index is the place the tab has afterwards: 4 is the last of five places, and 5, tried
    // further down, is refused.
    EXPECT_EQ(state.TabIds(), (std::vector<std::int64_t>{t1, t5, t4, t3, t2}));
    EXPECT_EQ(TextOf(state.Tab(t2), "group"), "");
    // A "before" of 0 names no tab, and the group moves to the end of the strip.
    ASSERT_EQ(Command(33, 0, "{\"action\":\"move\",\"group\":\"" + h + "\",\"before\":0}"), "accepted");
    EXPECT_EQ(Read().TabIds(), (std::vector<std::int64_t>{t1, t4, t3, t2, t5}));
    EXPECT_EQ(Command(4, static_cast<std::int32_t>(t2), R"({"index":5})"), "tabRejected");
    EXPECT_EQ(Command(4, static_cast<std::int32_t>(t2), R"({"before":99999})"), "tabRejected");
    EXPECT_EQ(Command(4, static_cast<std::int32_t>(t2), R"({"group":"none","before":0})"), "tabRejected");

    // Collapsing the group of the current tab shows the first tab outside it.
    ASSERT_EQ(Command(3, static_cast<std::int32_t>(t4), "{}"), "updated");
    ASSERT_EQ(Command(33, 0, "{\"action\":\"update\",\"group\":\"" + g + "\",\"collapsed\":true}"), "accepted");
    state = Read();
    // t4 belonged to the group and was current. A collapsed group hides its tabs, so the choice
    // moves to t1, the first tab from the left that is not in it.
    EXPECT_EQ(state.Active(), t1);
    EXPECT_TRUE(BooleanOf(&(*Json::JsonArrayValue(Json::JsonFind(&state.document, "groups")))[0], "collapsed") ||
                BooleanOf(&(*Json::JsonArrayValue(Json::JsonFind(&state.document, "groups")))[1], "collapsed"));

    // A restore that names a group twice apart, or has the wrong length, is refused.
    const std::string restoredGroups = R"({"groups":[{"id":"A","title":"a","color":"green","collapsed":false},)"
                                       R"({"id":"B","title":"b","color":"cyan","collapsed":true},)"
                                       R"({"id":"unused","title":"","color":"grey","collapsed":false}],"members":)";
    // "members" names one group for each tab in strip order, with an empty text for none. The
    // first list puts B between two tabs of A, the second has three entries for five tabs, and the
    // third holds a number instead of a name.
    EXPECT_EQ(Command(34, 0, restoredGroups + R"(["A","B","A","",""]})"), "tabRejected");
    EXPECT_EQ(Command(34, 0, restoredGroups + R"(["A","A",""]})"), "tabRejected");
    EXPECT_EQ(Command(34, 0, restoredGroups + R"(["A","A",1,"",""]})"), "tabRejected");
    EXPECT_EQ(Read().TabIds(), (std::vector<std::int64_t>{t1, t4, t3, t2, t5}));
    ASSERT_EQ(Command(34, 0, restoredGroups + R"(["A","A","","B","B"]})"), "accepted");
    state = Read();
    // The strip t1, t4, t3, t2, t5 takes the five entries in turn, so t1 and t4 are in A, t3
    // stands alone, and t2 and t5 are in B. The order of the tabs does not change.
    EXPECT_EQ(GroupsOf(state, {t1, t4, t3, t2, t5}), (std::vector<std::string>{"A", "A", "", "B", "B"}));
    const auto& restored = *Json::JsonArrayValue(Json::JsonFind(&state.document, "groups"));
    // Three groups were sent but two are kept: "unused" has no tab among the members.
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(TextOf(&restored[1], "color"), "cyan");
    EXPECT_TRUE(BooleanOf(&restored[1], "collapsed"));

    // Closing a group's last tab ends the group.
    ASSERT_EQ(Command(33, 0, R"({"action":"close","group":"B"})"), "accepted");
    state = Read();
    EXPECT_EQ(state.TabIds(), (std::vector<std::int64_t>{t1, t4, t3}));
    EXPECT_EQ(Json::JsonArrayValue(Json::JsonFind(&state.document, "groups"))->size(), 1u);
    // A new tab of a group joins it, next to its last tab.
    ASSERT_EQ(Command(33, 0, R"({"action":"newTab","group":"A"})"), "updated");
    state = Read();
    ASSERT_EQ(state.Tabs().size(), 4u);
    // A's tabs t1 and t4 hold the first two places, so the new tab is at index 2, in front of t3,
    // and it is current.
    EXPECT_EQ(state.TabIds()[2], state.Active());
    EXPECT_EQ(TextOf(state.Tab(state.Active()), "group"), "A");
}

// Suggestions come from a suggestion endpoint of the test's own server: the query
// "ten" has ten answers, "repeat" a list with duplicates and refusals, "huge" a body one
// byte over the limit, "slow" no answer at all; every other query answers itself.
CannedResponse ServeSuggestions(const RecordedRequest& request)
{
    CannedResponse response;
    // The query is everything behind "q=" up to the end of the target. A target without it gives
    // an empty query instead of an error.
    const std::size_t at = request.target.find("q=");
    const std::string query = at == std::string::npos ? std::string() : request.target.substr(at + 2);
    response.headers = {{"Content-Type", "application/json"}};
    if (query == "slow")
    {
        response.stall = true;
    }
    else if (query == "ten")
    {
        response.body = R"(["ten",["s0","s1","s2","s3","s4","s5","s6","s7","s8","s9"]])";
    }
    else if (query == "repeat")
    {
        // Of these entries only "T" and "U" may reach the list: the second T is a repeat, then
        // come an empty text, one with a control character, and a number.
        response.body = R"(["repeat",["T","T","","a\u0001b",5,"U"]])";
    }
    else if (query == "huge")
    {
        const std::string head = R"(["huge",["x"],")";
        // The filler makes the body exactly 65,537 bytes: the head, the letters, and the two
        // characters that close the text and the list. That is one byte above 64 KiB.
        response.body = head + std::string(65537 - head.size() - 2, 'p') + "\"]";
    }
    else
    {
        response.body = "[\"" + query + "\",[\"" + query + " one\"]]";
    }
    return response;
}

// Adds a second server that plays the search engine. Query sends the command that asks for
// suggestions, Settled waits for it to finish, and List takes the resulting texts out of the
// state.
class DedicatedBrowserSuggestions : public DedicatedBrowser
{
protected:
    void SetUp() override
    {
        DedicatedBrowser::SetUp();
        suggestions_ = std::make_unique<TestHttpServer>(ServeSuggestions);
        // Set before a test calls Start, so the host process is launched with the variable in its
        // environment and sends its suggestion requests to this server.
        environment_.Set("ORVEX_BROWSER_SEARCH_ORIGIN", "http://127.0.0.1:" + std::to_string(suggestions_->Port()));
    }

    static std::string Url(const std::wstring& query, const wchar_t* engine = L"google")
    {
        Orvex::Native::Core::OBrowser::OBrowserPreferences preferences;
        preferences.searchEngine = engine;
        return Utf8(Orvex::Native::Core::OBrowser::SearchSuggestionUrl(query, preferences));
    }

    std::string Query(const std::string& query, const std::string& url)
    {
        // The query and the address go into the JSON text without escaping, so tests may only pass
        // texts free of quotes and backslashes.
        return Command(20, 0, "{\"query\":\"" + query + "\",\"url\":\"" + url + "\"}");
    }

    static std::vector<std::string> List(const State& state)
    {
        std::vector<std::string> list;
        for (const auto& entry : *Json::JsonArrayValue(Json::JsonFind(&state.document, "searchSuggestions")))
        {
            list.push_back(*Json::JsonString(&entry));
        }
        return list;
    }

    // Asks for the query's name as well as for the end of loading. Otherwise the finished state of
    // the query before it would pass at once.
    State Settled(const std::string& query)
    {
        return Await([&](const State& s)
                     { return TextOf(&s.document, "suggestionQuery") == query && !BooleanOf(&s.document, "suggestionsLoading"); });
    }

    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<TestHttpServer> suggestions_;
};

TEST_F(DedicatedBrowserSuggestions, OnlyTheNewestQueryIsFetchedAndItsListIsBounded)
{
    Start(Page("search"));
    // Only the three engines' addresses for this very query are fetched.
    EXPECT_EQ(Query("ab", Url(L"ab", L"bing")), "updated");
    // The address belongs to the query "abc" while the command names "ab". The host accepts an
    // address only if it is one it would build itself for the same query, so a foreign server and
    // port are refused in the next line too.
    EXPECT_EQ(Query("ab", Url(L"abc")), "rejected");
    EXPECT_EQ(Query("ab", "http://127.0.0.1:1/complete/search?client=firefox&q=ab"), "rejected");
    EXPECT_EQ(Query(std::string(257, 'q'), ""), "rejected");

    // Two queries 100 ms apart: one request, for the second.
    const std::size_t before = suggestions_->Requests().size();
    ASSERT_EQ(Query("first", Url(L"first")), "updated");
    State state = Read();
    EXPECT_EQ(TextOf(&state.document, "suggestionQuery"), "first");
    EXPECT_TRUE(BooleanOf(&state.document, "suggestionsLoading"));
    // The host holds a query for 250 ms before it fetches it. After 100 ms the first is still
    // waiting, and the second takes its place before a request goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(Query("second", Url(L"second")), "updated");
    state = Settled("second");
    EXPECT_EQ(List(state), std::vector<std::string>{"second one"});
    // Longer than the 250 ms a query waits, so a request for the dropped first query would have
    // reached the server by now and raised the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto requests = suggestions_->Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_NE(requests.back().target.find("q=second"), std::string::npos);
    EXPECT_EQ(requests.back().Values("Accept"), std::vector<std::string>{"application/json"});

    // A short query with no address clears the list and fetches nothing.
    ASSERT_EQ(Query("s", ""), "updated");
    state = Read();
    EXPECT_TRUE(List(state).empty());
    EXPECT_FALSE(BooleanOf(&state.document, "suggestionsLoading"));

    struct Case
    {
        std::string query;
        std::vector<std::string> list;
    };
    // "ten" is cut to its first six answers, "repeat" loses its duplicates and refused entries,
    // and "huge" gives an empty list because its body is over the limit.
    const std::vector<Case> cases = {{"ten", {"s0", "s1", "s2", "s3", "s4", "s5"}}, {"repeat", {"T", "U"}}, {"huge", {}}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(Query(c.query, Url(Wide(c.query))), "updated");
        EXPECT_EQ(List(Settled(c.query)), c.list) << c.query;
    }
}

TEST_F(DedicatedBrowserSuggestions, AnUnansweredRequestEndsEmptyAfterThreeSeconds)
{
    Start(Page("wait"));
    // The host's wait starts when it takes the query, which is before its answer comes
    // back: the bound counts from before the query is sent, so a slow answer cannot
    // make an end that came on time look early.
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(Query("slow", Url(L"slow")), "updated");
    const State state = Settled("slow");
    const auto spent = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(List(state).empty());
    EXPECT_FALSE(BooleanOf(&state.document, "suggestionsLoading"));
    // The query waits 250 ms and the request is given 3,000 ms, so the end is expected at 3,250
    // ms. It may come up to 50 ms early because of timer tolerance, and up to two seconds late on
    // a busy machine.
    EXPECT_GE(spent, std::chrono::milliseconds(250 + 3000 - 50));
    EXPECT_LT(spent, std::chrono::milliseconds(250 + 3000 + 2000));
}

TEST(DedicatedBrowserZoomLevels, StepsGoToTheNextLevelAndStopAtTheEnds)
{
    using Orvex::BrowserHost::NextZoomLevel;
    // A step goes to the nearest level in its direction, also from a value that is no level
    // itself: 105 goes up to 110 and down to 100, and 499 goes up to 500. At 25 and 500 a step
    // outward changes nothing, while 24, below the range, steps up to 25.
    const struct
    {
        std::int32_t from, step, to;
    } cases[] = {{100, 1, 110}, {110, -1, 100}, {500, 1, 500}, {26, -1, 25}, {25, -1, 25}, {33, -1, 25},
                 {24, 1, 25},   {105, 1, 110},  {105, -1, 100}, {499, 1, 500}, {400, -1, 300}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(NextZoomLevel(c.from, c.step), c.to) << c.from << " " << c.step;
    }
}

TEST_F(DedicatedBrowserZoom, CommandsZoomTheTabAndAnswerWhenTheEngineHas)
{
    Start(Page("zoom"));
    const std::int64_t tab = Read().TabIds()[0];
    struct Step
    {
        std::string json;
        std::int64_t zoom;
    };
    // Each step starts from the zoom the one before left: 100 to 110, then 500 directly, where a
    // further step up stays. From 26, which is no level, a step down gives 25, and the reset
    // returns to 100.
    const Step steps[] = {{R"({"step":1})", 110},     {R"({"percent":500})", 500}, {R"({"step":1})", 500},
                          {R"({"percent":26})", 26}, {R"({"step":-1})", 25},     {R"({"reset":true})", 100}};
    for (const Step& step : steps)
    {
        EXPECT_EQ(Command(10, 0, step.json), "accepted") << step.json;
        // Read without waiting: the answer to a zoom command comes only after the engine has
        // applied it, and the state must already show the new value.
        EXPECT_EQ(IntegerOf(Read().Tab(tab), "zoom"), step.zoom) << step.json;
    }
}

TEST_F(DedicatedBrowserZoom, ADefaultZoomAppliesToEveryTabAndToNewTabsBeforeTheyLoad)
{
    // The argument sets the default for the first tab, so it is at 125 before a command has been
    // sent. Command 29 then changes the default for the open tab and for the one opened after it.
    Start(Page("plain"), {L"--orvex-browser-default-zoom=125"});
    State state = Await([](const State& s)
                        { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "title") == "plain"; });
    EXPECT_EQ(IntegerOf(&state.Tabs()[0], "zoom"), 125);
    ASSERT_EQ(Command(29, 0, R"({"defaultZoomPercent":150})"), "updated");
    ASSERT_EQ(Command(1, 0, "{\"url\":\"" + Page("later") + "\"}"), "updated");
    state = Await([](const State& s)
                  { return s.Tabs().size() == 2 && TextOf(&s.Tabs()[1], "title") == "later"; });
    EXPECT_EQ(IntegerOf(&state.Tabs()[0], "zoom"), 150);
    EXPECT_EQ(IntegerOf(&state.Tabs()[1], "zoom"), 150);
    EXPECT_EQ(TextOf(&state.Tabs()[1], "url"), Page("later"));
}

TEST_F(DedicatedBrowserZoom, TheWheelWithControlStepsTheZoomBy120AMostEighteenLevels)
{
    Start(Page("wheel"));
    const std::int64_t tab = Read().TabIds()[0];
    // The modifiers are bits: 4 is Control and 128 is Command. Just the sending is checked here;
    // the zoom follows later, so callers wait for it.
    const auto wheel = [&](std::int32_t delta, std::uint32_t modifiers)
    { ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerWheel, 10, 10, delta, 0, modifiers).Succeeded()); };
    const auto zoom = [&] { return IntegerOf(Read().Tab(tab), "zoom"); };
    // Without Control the wheel scrolls; 119 of delta is no level yet, one more is.
    wheel(240, 0);
    wheel(119, 4);
    // Gives a zoom that should not happen time to show. By now 240 without Control and 119 with it
    // have been sent, and neither may have changed the 100.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(zoom(), 100);
    // The remainder is kept between events: 119 and 1 make the 120 of one level, from 100 to 110.
    wheel(1, 4);
    EXPECT_TRUE(Eventually([&] { return zoom() == 110; })) << zoom();
    // Command zooms as Control does; 2400 (twenty levels) stops at the top.
    wheel(-240, 128);
    // -240 is two levels down, from 110 over 100 to 90.
    EXPECT_TRUE(Eventually([&] { return zoom() == 90; })) << zoom();
    wheel(2400, 4);
    EXPECT_TRUE(Eventually([&] { return zoom() == 500; })) << zoom();
    // Eighteen levels down from 500 reach the bottom.
    wheel(-18 * 120, 4);
    EXPECT_TRUE(Eventually([&] { return zoom() == 25; })) << zoom();
}

// Decodes a PNG file as RGBA rows; false when it is no sound PNG.
bool ReadPngFile(const std::filesystem::path& path, std::uint32_t& width, std::uint32_t& height,
                 std::vector<std::uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // libpng reads in two steps: this one takes the size from the header, and the one at the end
    // decodes the pixels into a buffer sized in between. The width and height are set before the
    // decoding, so they are to be trusted only if the function returns true.
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
    {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    width = image.width;
    height = image.height;
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

// Joins the state and its failure code, as in "saved 0" or "failed 6", so one comparison checks
// both.
std::string ScreenshotOf(const State& state)
{
    return TextOf(&state.document, "screenshotState") + " " + std::to_string(IntegerOf(&state.document, "screenshotFailureCode"));
}

class DedicatedBrowserCapture : public DedicatedBrowser
{
protected:
    // "extra" is put in right before the closing brace, so it has to begin with a comma, as in
    // ,"width":5000.
    std::string Capture(const std::filesystem::path& path, const std::string& mode, const std::string& extra = {})
    {
        return Command(26, 0, "{\"path\":\"" + path.string() + "\",\"mode\":\"" + mode + "\"" + extra + "}");
    }

    // Waits for the capture `id` to end and returns its outcome and code.
    std::string Ended(std::int64_t id)
    {
        // Waits for the right id and for the end of "pending". The document keeps the outcome of
        // the capture before, which would otherwise be taken for this one's.
        const State state = Await(
            [id](const State& s)
            {
                return IntegerOf(&s.document, "screenshotId") == id &&
                       TextOf(&s.document, "screenshotState") != "pending";
            });
        return ScreenshotOf(state);
    }

    std::int64_t StateInteger(std::string_view name) const
    {
        const State state = Read();
        return IntegerOf(&state.document, name);
    }

    Orvex::Tests::TemporaryFolder folder_;
};

// Captures a page almost fourteen times as high as the view and checks both the way there, as
// progress, and the picture, pixel by pixel. A second capture is then broken off by a zoom.
TEST_F(DedicatedBrowserCapture, AWholePageIsCapturedInBandsAndStitchedToItsPixels)
{
    Start(Page("stripes"));
    Await([](const State& s) { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "title") == "stripes"; });
    // The folder "shots" does not exist yet, so a saved picture also shows that the capture
    // creates the folders it needs.
    const std::filesystem::path path = folder_.Path() / "shots" / "page.png";
    ASSERT_EQ(Capture(path, "full"), "accepted");
    EXPECT_EQ(Capture(folder_.Path() / "second.png", "full"), "screenshotRejected") << "one capture at a time";

    // Progress as the runtime sees it, read as often as the state can change.
    std::vector<std::int64_t> progress;
    std::string outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const State state = Read();
        const std::int64_t value = IntegerOf(&state.document, "screenshotProgress");
        // Keeps a value only when it differs from the last, so the list shows the changes and not
        // how often each was read.
        if (progress.empty() || progress.back() != value)
        {
            progress.push_back(value);
        }
        if (TextOf(&state.document, "screenshotState") != "pending")
        {
            outcome = ScreenshotOf(state);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(outcome, "saved 0");
    EXPECT_EQ(StateInteger("screenshotId"), 1);
    // Every value seen is one of the steps, in their order; the band steps last long
    // enough to be seen (the page holds every animation frame).
    const std::vector<std::int64_t> steps = {0, 36, 73, 90, 95, 100};
    std::size_t at = 0;
    for (const std::int64_t value : progress)
    {
        // The position only moves forward. A value that was missed between two reads is skipped,
        // but one that comes again after a later one is not found any more and fails the test.
        while (at < steps.size() && steps[at] != value)
        {
            ++at;
        }
        ASSERT_LT(at, steps.size()) << "progress " << value << " out of order";
    }
    for (const std::int64_t band : {36, 73, 90})
    {
        EXPECT_NE(std::find(progress.begin(), progress.end(), band), progress.end()) << band;
    }

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(ReadPngFile(path, width, height, rgba));
    ASSERT_EQ(width, 640u);
    // The height is that of the page, 50 stripes of 100 rows, and not the 360 rows of the view.
    ASSERT_EQ(height, 5000u);
    // The picture is written under a name ending in ".part" on its way to the final one, and
    // nothing of it may stay behind.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
    // Each stripe's first and last rows, across both band joins, hold its colour.
    for (std::uint32_t stripe = 0; stripe < 50; ++stripe)
    {
        // For stripe 1 these are the rows 100 and 199. A join that is off by a single row would
        // put a neighbour's colour into one of them.
        for (const std::uint32_t y : {stripe * 100, stripe * 100 + 99})
        {
            for (const std::uint32_t x : {0u, 639u})
            {
                // Four bytes per pixel, row after row: the pixel at (x, y) begins at (y * width +
                // x) * 4.
                const std::uint8_t* pixel = rgba.data() + (std::size_t{y} * width + x) * 4;
                EXPECT_EQ(pixel[0], stripe * 5) << "row " << y;
                EXPECT_EQ(pixel[1], 255 - stripe * 5) << "row " << y;
                EXPECT_EQ(pixel[2], stripe * 37 % 256) << "row " << y;
                EXPECT_EQ(pixel[3], 255) << "row " << y;
            }
        }
    }

    // A command that changes the tab ends a capture still taking pictures, and leaves
    // no file.
    const std::filesystem::path stopped = folder_.Path() / "stopped.png";
    ASSERT_EQ(Capture(stopped, "full"), "accepted");
    ASSERT_EQ(Command(10, 0, R"({"percent":110})"), "accepted");
    // The id is 2, because the capture that was refused while the first was running did not take a
    // number.
    const std::string ended = Ended(2);
    // Which of the three codes appears depends on how far the capture had come when the zoom
    // reached it, so any of them is accepted.
    EXPECT_TRUE(ended == "failed 1" || ended == "failed 2" || ended == "failed 3") << ended;
    EXPECT_FALSE(std::filesystem::exists(stopped));
}

TEST_F(DedicatedBrowserCapture, RefusalsFailuresAndTilesReportTheirOutcome)
{
    Start(Page("tall"));
    Await([](const State& s) { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "title") == "tall"; });
    EXPECT_EQ(StateInteger("screenshotProgress"), 0);
    // A path without a root and a tab that does not exist are refused and change nothing.
    EXPECT_EQ(Capture("relative.png", "visible"), "screenshotRejected");
    EXPECT_EQ(Command(26, 999, "{\"path\":\"" + (folder_.Path() / "x.png").string() + "\",\"mode\":\"visible\"}"),
              "screenshotRejected");
    // The id is still 0, so a refusal has not begun a capture. The captures accepted below are
    // numbered from 1.
    EXPECT_EQ(StateInteger("screenshotId"), 0);

    // 32,769 CSS pixels of page are too tall for a whole-page capture.
    ASSERT_EQ(Capture(folder_.Path() / "tall.png", "full"), "accepted");
    EXPECT_EQ(Ended(1), "tooLarge 1");
    // A rectangle reaching past the view, and an unknown mode, fail before any picture.
    ASSERT_EQ(Capture(folder_.Path() / "rect.png", "custom", R"(,"x":5000,"width":5001)"), "accepted");
    // The rectangle is given in parts of 10,000 of the view, and 5,000 + 5,001 reaches one part
    // past its edge. It is accepted as a command and then fails as a capture, which is why the
    // refusal shows in the state and not in the answer.
    EXPECT_EQ(Ended(2), "failed 1");
    ASSERT_EQ(Capture(folder_.Path() / "odd.png", "sideways"), "accepted");
    EXPECT_EQ(Ended(3), "failed 1");

    // An existing file is never replaced.
    const std::filesystem::path existing = folder_.Path() / "existing.png";
    std::ofstream(existing) << "keep";
    ASSERT_EQ(Capture(existing, "visible"), "accepted");
    EXPECT_EQ(Ended(4), "failed 6");
    std::ifstream kept(existing);
    // The old content shows that the file was neither replaced nor emptied, and the next line that
    // the half-written picture has been removed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    EXPECT_FALSE(std::filesystem::exists(existing.string() + ".part"));

    // The visible part is the view; the left half of it, half the view's width.
    const struct
    {
        const char* mode;
        const char* extra;
        std::uint32_t width, height;
    } shots[] = {{"visible", "", 640, 360}, {"custom", R"(,"width":5000)", 320, 360}};
    // Four captures have been accepted so far, so the next one has the id 5. The variable is
    // raised just before each wait.
    std::int64_t id = 4;
    for (const auto& shot : shots)
    {
        const std::filesystem::path path = folder_.Path() / (std::string(shot.mode) + ".png");
        ASSERT_EQ(Capture(path, shot.mode, shot.extra), "accepted");
        EXPECT_EQ(Ended(++id), "saved 0") << shot.mode;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(ReadPngFile(path, width, height, rgba)) << shot.mode;
        EXPECT_EQ(width, shot.width) << shot.mode;
        EXPECT_EQ(height, shot.height) << shot.mode;
        // The page is #468, which means red 0x44, green 0x66 and blue 0x88. Red and blue are
        // different, so a picture with the two channels swapped would fail.
        EXPECT_EQ(rgba[0], 0x44) << shot.mode;
        EXPECT_EQ(rgba[2], 0x88) << shot.mode;
    }

    // Staged tiles: each picture as the engine sent it, and the geometry line.
    const std::filesystem::path tiles = folder_.Path() / "tiles";
    // With staged tiles the path names a folder. The pictures lie in it as 0.png and so on, beside
    // a file named "layout"; the visible part needs a single picture, so there is no 1.png.
    ASSERT_EQ(Capture(tiles, "visible", R"(,"stageTiles":true)"), "accepted");
    EXPECT_EQ(Ended(++id), "saved 0");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    EXPECT_TRUE(ReadPngFile(tiles / "0.png", width, height, rgba));
    EXPECT_FALSE(std::filesystem::exists(tiles / "1.png"));
    std::ifstream layout(tiles / "layout");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(layout), {}), "1 640 360 0 0 640 360 0\n");
}

TEST(DedicatedBrowserCaptureLayout, TheTileGeometryLineUsesSeventeenDigits)
{
    // Seventeen significant digits are enough to get the same double back when the text is read.
    // Values that are exact stay short, as 640.5 does, while -0.1 shows its nearest double, and
    // the flag at the end is written as 1 or 0.
    EXPECT_EQ(Orvex::BrowserHost::ScreenshotTileLayout(3, 640.5, 5000, -0.1, 0, 1280.0 / 3, 360, true),
              "3 640.5 5000 -0.10000000000000001 0 426.66666666666669 360 1\n");
}

std::string TitleOf(const State& state, std::size_t index)
{
    // An index past the end gives an empty title, so a condition can ask about a second tab before
    // that tab has appeared.
    return index < state.Tabs().size() ? TextOf(&state.Tabs()[index], "title") : std::string();
}

// Follows request ids through a whole session: the first is denied, the second allowed, the third
// given up with its tab. The title of the page shows when its call has really returned.
TEST_F(DedicatedBrowserCommands, PermissionRequestsAreAskedOneAtATimeAndAnsweredByTheRuntime)
{
    Start(Page("mic"));
    const std::string origin = "http://127.0.0.1:" + std::to_string(server_->Port());
    State state = Await([](const State& s)
                        { return IntegerOf(&s.document, "permissionId") == 1 && TitleOf(s, 0) == "mic:asking"; });
    EXPECT_EQ(TextOf(&state.document, "permissionOrigin"), origin);
    EXPECT_EQ(IntegerOf(&state.document, "permissionFlags"), 1);
    EXPECT_TRUE(BooleanOf(&state.document, "mediaPermission"));
    EXPECT_EQ(TitleOf(state, 0), "mic:asking") << "the page waits for the answer";

    // A second request while one is open is refused at once.
    ASSERT_EQ(Command(1, 0, "{\"url\":\"" + Page("camera") + "\"}"), "updated");
    // The camera page gets its refusal while the microphone request is still open. The published
    // id stays 1, so the second request has not been queued or numbered.
    state = Await([](const State& s) { return TitleOf(s, 1) == "camera:NotAllowedError-denied"; });
    EXPECT_EQ(TitleOf(state, 1), "camera:NotAllowedError-denied");
    EXPECT_EQ(IntegerOf(&state.document, "permissionId"), 1);

    // An answer for another request changes nothing; the right one lets the page go on.
    ASSERT_EQ(Command(15, 0, R"({"permissionId":7,"allow":true})"), "updated");
    // The id 7 belongs to no open request. The command is still answered with "updated", but the
    // prompt stays and the page goes on waiting.
    state = Read();
    EXPECT_TRUE(BooleanOf(&state.document, "mediaPermission"));
    EXPECT_EQ(TitleOf(state, 0), "mic:asking");
    ASSERT_EQ(Command(15, 0, R"({"permissionId":1,"allow":false})"), "updated");
    state = Await([](const State& s) { return TitleOf(s, 0) != "mic:asking"; });
    EXPECT_EQ(TitleOf(state, 0), "mic:NotAllowedError-denied");
    EXPECT_EQ(TextOf(&state.document, "permissionOrigin"), "");
    EXPECT_FALSE(BooleanOf(&state.document, "mediaPermission"));
    EXPECT_EQ(IntegerOf(&state.document, "permissionId"), 1) << "the id is never reset";

    // Allowed, the page's own call runs with the origin's permission granted (the engine
    // has no microphone here, so the call itself still fails). The page shows its
    // outcome in its address too.
    const std::string mic = Page("mic");
    const std::int64_t micTab = state.TabIds()[0];
    ASSERT_EQ(Command(5, static_cast<std::int32_t>(micTab), "{\"url\":\"" + mic + "\"}"), "updated");
    state = Await([&](const State& s) { return IntegerOf(&s.document, "permissionId") == 2; });
    ASSERT_EQ(IntegerOf(&state.document, "permissionId"), 2) << state.text;
    ASSERT_EQ(Command(15, 0, R"({"permissionId":2,"allow":true})"), "updated");
    // The page puts its outcome into its address, so an address other than the one that was loaded
    // means that the call has ended. The part behind the dash is the permission as the engine now
    // holds it.
    state = Await([&](const State& s) { return TextOf(&s.Tabs()[0], "url") != mic; });
    EXPECT_TRUE(TextOf(&state.Tabs()[0], "url").ends_with("-granted")) << state.text;

    // Closing the tab that asked gives its request up.
    ASSERT_EQ(Command(1, 0, "{\"url\":\"" + mic + "\"}"), "updated");
    state = Await([](const State& s) { return IntegerOf(&s.document, "permissionId") == 3; });
    ASSERT_TRUE(BooleanOf(&state.document, "mediaPermission")) << state.text;
    // The tab was added at the end of the strip, so the last id is the one that asked. The request
    // has to be gone with the answer to the close, without a wait.
    ASSERT_EQ(Command(2, static_cast<std::int32_t>(state.TabIds().back()), "{}"), "updated");
    state = Read();
    EXPECT_FALSE(BooleanOf(&state.document, "mediaPermission"));
    EXPECT_EQ(TextOf(&state.document, "permissionOrigin"), "");
}

TEST_F(DedicatedBrowserCommands, NotificationPromptsAreDeniedSilentlyWhileAutoDenyIsOn)
{
    Start(Page("notify"));
    State state = Await([](const State& s) { return TitleOf(s, 0) == "notify:denied-denied"; });
    EXPECT_EQ(TitleOf(state, 0), "notify:denied-denied");
    // The id is still 0: the prompt was denied without having been shown to the runtime. No
    // command came before, so denying is what a fresh browser does.
    EXPECT_EQ(IntegerOf(&state.document, "permissionId"), 0);

    ASSERT_EQ(Command(21, 0, R"({"autoDenyNotifications":false})"), "updated");
    // A new load of the page (its address without the outcome) asks again.
    ASSERT_EQ(Command(5, 0, "{\"url\":\"" + Page("notify") + "\"}"), "updated");
    // This is the first request to be published, so it gets the id 1 although an earlier one was
    // denied silently.
    state = Await([](const State& s) { return IntegerOf(&s.document, "permissionId") == 1; });
    EXPECT_EQ(IntegerOf(&state.document, "permissionFlags"), 32768);
    EXPECT_FALSE(BooleanOf(&state.document, "mediaPermission"));
    // Switching the setting on denies the open notification prompt.
    ASSERT_EQ(Command(21, 0, R"({"autoDenyNotifications":true})"), "updated");
    state = Await([](const State& s) { return TitleOf(s, 0) == "notify:denied-denied"; });
    EXPECT_EQ(TitleOf(state, 0), "notify:denied-denied");
    EXPECT_EQ(TextOf(&state.document, "permissionOrigin"), "");
}

TEST_F(DedicatedBrowser, APageSourceIsNeverGrantedTheCamera)
{
    BrowserProcessStartRequest request = Request(Page("camera"));
    // The argument is taken out again, which leaves an ordinary page source with the same page,
    // size and sink.
    std::erase(request.launchPlan.arguments, std::wstring(L"--orvex-dedicated-browser"));
    ASSERT_TRUE(broker_.Start(request).Succeeded());
    // A page source publishes no workspace, so the outcome is read from the address, where the
    // page has written it.
    EXPECT_TRUE(Eventually([&] { return Utf8(broker_.Snapshot().navigationUrl).ends_with("#NotAllowedError-denied"); }))
        << Utf8(broker_.Snapshot().navigationUrl);
}

// The favicon's picture: its size and the colour at its centre.
std::string FaviconOf(const State& state, std::size_t tab)
{
    const std::string text = TextOf(&state.Tabs()[tab], "favicon");
    std::vector<std::byte> bytes;
    // The favicon is published as base64url text. An empty text means that the tab has no icon,
    // and a text that cannot be decoded is treated the same way; a picture that cannot be read is
    // reported as "damaged".
    if (text.empty() || !Json::Base64UrlDecode(text, bytes))
    {
        return "none";
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
    {
        return "damaged";
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0)
    {
        return "damaged";
    }
    // Takes the pixel in the middle, away from edges that scaling could have blended. For 32 by 32
    // that is pixel 16 * 32 + 16 = 528, at byte 2,112.
    const std::uint8_t* centre = rgba.data() + ((image.height / 2) * image.width + image.width / 2) * 4;
    return std::to_string(image.width) + "x" + std::to_string(image.height) +
           (centre[0] == 255 && centre[2] == 0 ? " red" : centre[2] == 255 && centre[0] == 0 ? " blue" : " other");
}

TEST_F(DedicatedBrowserCommands, TheEarliestAcceptableIconOfThePageBecomesItsFavicon)
{
    Start(Page("icons"));
    // The missing icon and the one of 129 pixels are dropped; the red one is the
    // earliest left, drawn at 32 pixels.
    State state = Await([](const State& s) { return !s.Tabs().empty() && FaviconOf(s, 0) != "none"; });
    // The source picture is 16 pixels wide, so the published size shows that the host has scaled
    // it. The blue icon of the same size stands later in the list and must not win.
    EXPECT_EQ(FaviconOf(state, 0), "32x32 red");
    // On the next page the icon it lists first replaces the one that came sooner.
    ASSERT_EQ(Command(5, 0, "{\"url\":\"" + Page("icons-slow") + "\"}"), "updated");
    std::vector<std::string> seen;
    Await(
        [&](const State& s)
        {
            // Icons are noted only once the new page's title is there, because until then the icon
            // of the page before may still be shown.
            const std::string favicon = TitleOf(s, 0) == "icons-slow" ? FaviconOf(s, 0) : std::string();
            if (!favicon.empty() && (seen.empty() || seen.back() != favicon))
            {
                seen.push_back(favicon);
            }
            return favicon == "32x32 blue";
        });
    // Only the last icon is fixed. Whether the red one was seen on the way depends on the timing
    // and is not required.
    EXPECT_EQ(seen.back(), "32x32 blue");
    // Moving to another origin clears it.
    ASSERT_EQ(Command(5, 0, "{\"url\":\"http://localhost:" + std::to_string(server_->Port()) + "/plain\"}"), "updated");
    state = Await([](const State& s) { return TitleOf(s, 0) == "plain"; });
    EXPECT_EQ(FaviconOf(state, 0), "none");
}

using DedicatedBrowserDownloads = DedicatedBrowser;

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

// Puts a download record into one line, such as "1 notes.txt choose=true complete=false ...", so a
// single comparison covers its members. An index without a record gives "none", which the tests
// use to wait for one to appear.
std::string DownloadOf(const State& state, std::size_t index)
{
    const auto* downloads = Json::JsonArrayValue(Json::JsonFind(&state.document, "downloads"));
    if (downloads == nullptr || index >= downloads->size())
    {
        return "none";
    }
    const Json::JsonValue* d = &(*downloads)[index];
    return std::to_string(IntegerOf(d, "id")) + " " + TextOf(d, "name") + " choose=" + Bool(BooleanOf(d, "choose")) +
           " complete=" + Bool(BooleanOf(d, "complete")) + " transfer=" + Bool(BooleanOf(d, "transferComplete")) +
           " canceled=" + Bool(BooleanOf(d, "canceled")) + " image=" + std::to_string(IntegerOf(d, "imageFormat")) +
           " import=" + std::to_string(IntegerOf(d, "importId"));
}

// A file that does not exist gives an empty text, so a comparison with the expected content also
// checks that it is there.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A download first waits with choose=true until command 16 names a destination or cancels it. The
// test takes one download along each way: delivered, cancelled, and refused because the file
// exists.
TEST_F(DedicatedBrowserDownloads, ADownloadWaitsForItsDestinationAndIsMovedThere)
{
    Orvex::Tests::TemporaryFolder folder;
    Start(Page("plain"));
    const auto download = [&](const std::string& name)
    { ASSERT_EQ(Command(1, 0, "{\"url\":\"" + Page("attachment-" + name) + "\"}"), "updated"); };

    download("notes");
    State state = Await([](const State& s) { return DownloadOf(s, 0) != "none"; });
    // The image value -1 is what the host publishes for a download that is no image; a missing
    // member would have shown as -999.
    EXPECT_EQ(DownloadOf(state, 0), "1 notes.txt choose=true complete=false transfer=false canceled=false image=-1 import=0");
    const std::filesystem::path destination = folder.Path() / "saved" / "notes.txt";
    // The folder "saved" does not exist yet, so the delivery has to create it.
    ASSERT_EQ(Command(16, 0, "{\"id\":1,\"path\":\"" + destination.string() + "\"}"), "updated");
    state = Await([](const State& s) { return DownloadOf(s, 0).find("complete=true") != std::string::npos; });
    EXPECT_EQ(DownloadOf(state, 0), "1 notes.txt choose=false complete=true transfer=true canceled=false image=-1 import=0");
    EXPECT_EQ(FileText(destination), "contents of notes");
    // Only the runtime's destination is ever used: nothing is left where the engine saved it.
    const std::filesystem::path staging = Orvex::Native::Core::Paths::ResolveApplicationDataPath(
        {L"Browser", L"Profiles", L"OBrowser", L"Downloads"});
    EXPECT_TRUE(std::filesystem::is_empty(staging)) << staging;

    // Refusals: no such download; an image result for a download that is no image.
    EXPECT_EQ(Command(16, 0, R"({"id":9,"path":"/tmp/x"})"), "rejected");
    EXPECT_EQ(Command(28, 0, R"({"id":1,"saved":true,"name":"x.png"})"), "rejected");

    // A cancelled download, and one whose destination exists, deliver nothing.
    download("dropped");
    Await([](const State& s) { return DownloadOf(s, 1) != "none"; });
    // Ids count up with the downloads, so this is the second one, at index 1 of the list. It stays
    // in the list as cancelled instead of disappearing.
    ASSERT_EQ(Command(16, 0, R"({"id":2,"cancel":true})"), "updated");
    const std::filesystem::path existing = folder.Path() / "existing.txt";
    std::ofstream(existing) << "keep";
    download("clash");
    Await([](const State& s) { return DownloadOf(s, 2) != "none"; });
    ASSERT_EQ(Command(16, 0, "{\"id\":3,\"path\":\"" + existing.string() + "\"}"), "updated");
    // Waits until both have ended, since they do so independently and the checks below need a
    // state that holds both results.
    state = Await([](const State& s)
                  { return DownloadOf(s, 1).find("canceled=true") != std::string::npos &&
                           DownloadOf(s, 2).find("canceled=true") != std::string::npos; });
    EXPECT_EQ(DownloadOf(state, 1), "2 dropped.txt choose=false complete=false transfer=false canceled=true image=-1 import=0");
    EXPECT_EQ(DownloadOf(state, 2), "3 clash.txt choose=false complete=false transfer=false canceled=true image=-1 import=0");
    EXPECT_EQ(FileText(existing), "keep");
}

TEST_F(DedicatedBrowserTabs, APopupOpenedByTheUserBecomesTheCurrentTabAndOneWithoutAGestureIsClosed)
{
    Start(Page("opener"));
    State state = Await([](const State& s) { return !s.Tabs().empty() && TitleOf(s, 0) == "opener"; });
    ASSERT_EQ(state.Tabs().size(), 1u);
    // The click at (50, 50) falls on the link, which covers the top left 300 by 150 pixels. It
    // gives the engine the user gesture that the window opened by the script does not have.
    ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 50, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
    ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerUp, 50, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
    state = Await([](const State& s) { return s.Tabs().size() == 2 && TitleOf(s, 1) == "popped"; });
    ASSERT_EQ(state.Tabs().size(), 2u) << state.text;
    EXPECT_EQ(TextOf(&state.Tabs()[1], "url"), Page("popped"));
    // The window the user asked for is current at once, unlike a link opened from the menu, which
    // stays in the background.
    EXPECT_EQ(state.Active(), state.TabIds()[1]);
    // The window the page opened by itself was never kept.
    for (const auto& tab : state.Tabs())
    {
        EXPECT_NE(TextOf(&tab, "url"), Page("unasked"));
    }
}

TEST_F(DedicatedBrowserCommands, APageWithACertificateTheEngineRefusesIsInsecureAndNamesTheCertificate)
{
    // The certificates are made for this test, so the engine knows no authority that would vouch
    // for them and refuses the page.
    const Orvex::Tests::Network::TestPki pki = Orvex::Tests::Network::MakeTestPki();
    const Orvex::Tests::Network::TlsIdentity identity{pki.serverCertificatePem, pki.serverKeyPem};
    TestHttpServer secure(ServePage, &identity);
    Start("https://127.0.0.1:" + std::to_string(secure.Port()) + "/refused");
    const State state = Await([](const State& s)
                              { return !s.Tabs().empty() && TextOf(&s.Tabs()[0], "error") == "certificate"; });
    ASSERT_FALSE(state.Tabs().empty());
    const Json::JsonValue* tab = &state.Tabs()[0];
    EXPECT_EQ(TextOf(tab, "error"), "certificate") << state.text;
    EXPECT_EQ(TextOf(tab, "security"), "insecure");
    EXPECT_FALSE(BooleanOf(tab, "secure"));
    // A second wait, because the error and the certificate's names may be published one after the
    // other.
    const State named = Await([](const State& s) { return Json::JsonFind(&s.Tabs()[0], "issuer") != nullptr; });
    EXPECT_EQ(TextOf(&named.Tabs()[0], "issuer"), "Orvex Test Authority") << named.text;
    EXPECT_EQ(TextOf(&named.Tabs()[0], "subject"), "Orvex Test Server");
}

} // namespace

namespace
{

TEST_F(DedicatedBrowserTabs, ALinkDraggedOutOfThePageOpensInANewTabOnlyWhenAsked)
{
    Start(Page("drag"));
    ASSERT_TRUE(Eventually([&] { return TextOf(&Read().Tabs()[0], "title") == "drag"; }));
    // Performs one whole drag from the link to (300, 200) and adds the given flags to the
    // releasing button. It returns only after the cursor state no longer mentions a drag, so the
    // next one starts from rest.
    const auto drag = [&](std::uint32_t releaseFlags)
    {
        // The engine may not start a drag for the first gesture of a fresh page; a
        // gesture that started none is a click the page ignores, and is made again.
        std::wstring cursor;
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 40, 40, 0, kBrowserPointerLeftButton, 0)
                            .Succeeded());
            // Eight moves of 20 pixels across and 10 down lead from (40, 40) to (200, 120). A
            // single jump would give the engine fewer chances to see the motion as a drag.
            for (int step = 1; step <= 8; ++step)
            {
                ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerMove, 40 + step * 20, 40 + step * 10, 0,
                                            kBrowserPointerLeftButton, 0)
                                .Succeeded());
            }
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            // The drag is recognised by the cursor state. Each attempt gets three seconds for it.
            while ((cursor = broker_.ReadCursor(0)).find(L"\"dragging\":true") == std::wstring::npos &&
                   std::chrono::steady_clock::now() < until)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (cursor.find(L"\"dragging\":true") != std::wstring::npos)
            {
                break;
            }
            // Lets go of the button before the next attempt; otherwise that one would press a
            // button that is already down.
            ASSERT_TRUE(
                broker_.Pointer(BrowserIpcControlKind::PointerUp, 300, 200, 0, kBrowserPointerLeftButton, 0).Succeeded());
        }
        ASSERT_NE(cursor.find(L"\"dragging\":true"), std::wstring::npos) << Utf8(cursor);
        EXPECT_NE(cursor.find(L"\"shape\":\"link\""), std::wstring::npos) << Utf8(cursor);
        ASSERT_TRUE(
            broker_.Pointer(BrowserIpcControlKind::PointerUp, 300, 200, 0, kBrowserPointerLeftButton | releaseFlags, 0)
                .Succeeded());
        ASSERT_TRUE(Eventually([&] { return broker_.ReadCursor(0).find(L"dragging") == std::wstring::npos; }));
    };

    // Released without the new-tab flag, the drag ends and opens nothing.
    drag(0);
    EXPECT_EQ(Read().Tabs().size(), 1u);
    EXPECT_EQ(TextOf(&Read().Tabs()[0], "title"), "drag");

    drag(kBrowserPointerTabDrag);
    const State opened = Await([](const State& state) { return state.Tabs().size() == 2; });
    ASSERT_EQ(opened.Tabs().size(), 2u);
    const std::int64_t second = opened.TabIds()[1];
    EXPECT_EQ(opened.Active(), second);
    // The tab has the address of the link that was dragged, and it is the current one.
    EXPECT_EQ(TextOf(opened.Tab(second), "url"), Page("fruit"));
}

} // namespace

namespace
{

std::vector<std::string> MenuKeys(const State& state)
{
    std::vector<std::string> keys;
    for (const auto& item : *Json::JsonArrayValue(Json::JsonFind(&state.document, "contextMenu")))
    {
        // A disabled item is marked, so "back(off)" says in one text that the item is there and
        // cannot be used.
        keys.push_back(TextOf(&item, "key") + (BooleanOf(&item, "enabled") ? "" : "(off)"));
    }
    return keys;
}

bool Has(const std::vector<std::string>& keys, const std::string& key)
{
    // Compares whole texts, so asking for "back" does not find "back(off)". A test that wants an
    // item in either state has to look for both.
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Opens four menus in one page, over a link, a field, an image and a selection. Each is numbered
// one higher than the last, and the test waits for exactly that number so that it does not read
// the menu before.
TEST_F(DedicatedBrowserMenus, ARightClickPublishesTheItemsOfWhatIsUnderThePointer)
{
    Start(Page("menu"));
    ASSERT_TRUE(Eventually([&] { return TextOf(&Read().Tabs()[0], "title") == "menu"; }));
    const std::int64_t first = Read().TabIds()[0];

    // A link: its items, then the page's.
    State state = RightClickUntilMenu(20, 20, 1);
    ASSERT_EQ(IntegerOf(&state.document, "contextId"), 1);
    EXPECT_EQ(IntegerOf(&state.document, "contextTab"), first);
    EXPECT_EQ(IntegerOf(&state.document, "contextX"), 20);
    EXPECT_EQ(TextOf(&state.document, "contextLink"), Page("fruit"));
    EXPECT_EQ(TextOf(&state.document, "contextPage"), Page("menu"));
    EXPECT_EQ(TextOf(&state.document, "contextCaptureKey"), TextOf(state.Tab(first), "captureKey"));
    std::vector<std::string> keys = MenuKeys(state);
    // The link's items stand in front of the page's. The tab has no history yet, so "back" follows
    // them switched off.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
              (std::vector<std::string>{"openLink", "saveLink", "copyLink", "back(off)"}));
    EXPECT_TRUE(Has(keys, "reload") && Has(keys, "captureFull") && Has(keys, "recordArea")) << state.text;
    EXPECT_FALSE(Has(keys, "undo") || Has(keys, "openImage"));

    // A stale close leaves the menu; an unknown item is refused; the link opens in a
    // background tab next to the current one.
    EXPECT_EQ(Command(17, 0, R"({"id":-1,"contextId":0})"), "accepted");
    EXPECT_EQ(Command(17, 0, R"({"id":27001,"contextId":0})"), "rejected");
    // Both commands named the menu 0 while 1 is open. The close was accepted without closing it,
    // so the menu must still have all its items.
    EXPECT_EQ(MenuKeys(Read()).size(), keys.size());
    EXPECT_EQ(Command(17, 0, R"({"id":27004,"contextId":1})"), "rejected");
    EXPECT_EQ(Command(17, 0, R"({"id":27001,"contextId":1})"), "accepted");
    state = Await([](const State& s) { return s.Tabs().size() == 2; });
    ASSERT_EQ(state.Tabs().size(), 2u);
    // The first tab stays current, so the link was opened in the background; using an item has
    // also ended the menu and cleared the tab it belonged to.
    EXPECT_EQ(state.Active(), first);
    EXPECT_TRUE(MenuKeys(state).empty());
    EXPECT_EQ(IntegerOf(&state.document, "contextTab"), 0);

    // An editable field: the edit items and none of the page's.
    state = RightClickUntilMenu(20, 215, 2);
    keys = MenuKeys(state);
    ASSERT_FALSE(keys.empty()) << state.text;
    EXPECT_EQ(keys.front(), "undo(off)");
    EXPECT_TRUE(Has(keys, "paste") && Has(keys, "selectAll")) << state.text;
    EXPECT_FALSE(Has(keys, "reload") || Has(keys, "back(off)") || Has(keys, "captureVisible")) << state.text;

    // An image: saved as WebP, its download carries format 4.
    state = RightClickUntilMenu(20, 120, 3);
    keys = MenuKeys(state);
    EXPECT_TRUE(Has(keys, "openImage") && Has(keys, "saveImageWebp") && Has(keys, "addImage")) << state.text;
    EXPECT_EQ(TextOf(&state.document, "contextImage"), Page("picture"));
    // The item is named together with its menu's number. Choosing it starts a download, which is
    // how the picture reaches the runtime.
    EXPECT_EQ(Command(17, 0, R"({"id":27052,"contextId":3})"), "accepted");
    state = Await(
        [](const State& s)
        {
            const auto* downloads = Json::JsonArrayValue(Json::JsonFind(&s.document, "downloads"));
            return downloads != nullptr && !downloads->empty();
        });
    const auto* downloads = Json::JsonArrayValue(Json::JsonFind(&state.document, "downloads"));
    ASSERT_TRUE(downloads != nullptr && downloads->size() == 1u) << state.text;
    EXPECT_EQ(IntegerOf(&downloads->front(), "imageFormat"), 4);

    // A selection of 20,000 characters is published cut to 16,384, with the items
    // that act on it.
    ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 400, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
    ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerUp, 400, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
    state = RightClickUntilMenu(400, 50, 4);
    // The text is widened before it is measured, so that characters are counted and not the bytes
    // of the UTF-8 form.
    EXPECT_EQ(Wide(TextOf(&state.document, "contextSelection")).size(), 16384u);
    keys = MenuKeys(state);
    EXPECT_TRUE(Has(keys, "copy") && Has(keys, "addText") && Has(keys, "searchSelection")) << state.text;
}

TEST_F(DedicatedBrowserMenus, ARightClickRightAfterClicksDescribesThePageTheyLeft)
{
    Start(Page("late"));
    ASSERT_TRUE(Eventually([&] { return TextOf(&Read().Tabs()[0], "title") == "late"; }));
    // One menu is opened first, so that the host is known to be ready in this page. After that, a
    // right click that brings no menu is a failure and not a matter of trying again.
    const State first = RightClickUntilMenu(20, 20, 1);
    const std::int64_t opened = IntegerOf(&first.document, "contextId");
    ASSERT_GE(opened, 1);

    // A left click, then at once a right click, each round: the menu shows the link the
    // click put under the pointer, never the page as it was before it.
    for (std::int64_t click = 1; click <= 20; ++click)
    {
        // The four pointer events go out without a wait between them. This is the point of the
        // test: the right click reaches the host while the page may still be dealing with the left
        // one.
        ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 20, 20, 0, kBrowserPointerLeftButton, 0)
                        .Succeeded());
        ASSERT_TRUE(
            broker_.Pointer(BrowserIpcControlKind::PointerUp, 20, 20, 0, kBrowserPointerLeftButton, 0).Succeeded());
        ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 20, 20, 0, kBrowserPointerRightButton, 0)
                        .Succeeded());
        ASSERT_TRUE(
            broker_.Pointer(BrowserIpcControlKind::PointerUp, 20, 20, 0, kBrowserPointerRightButton, 0).Succeeded());
        const State state =
            Await([&](const State& s) { return IntegerOf(&s.document, "contextId") >= opened + click; });
        // Exactly one menu for each round. A higher number would mean that a right click had
        // opened two, and the link numbers below would no longer match.
        ASSERT_EQ(IntegerOf(&state.document, "contextId"), opened + click) << state.text;
        // The page counts only left clicks, so in round 3 the link is "/late-3". An older number
        // would show that the menu was made before the page had handled the click.
        EXPECT_EQ(TextOf(&state.document, "contextLink"), Page("late-" + std::to_string(click))) << state.text;
        const std::vector<std::string> keys = MenuKeys(state);
        ASSERT_FALSE(keys.empty()) << state.text;
        EXPECT_EQ(keys.front(), "openLink") << state.text;
    }
}

} // namespace

namespace
{

using DedicatedBrowserCredentials = DedicatedBrowser;

// Goes through the life of a login: the form is found and gets a token, is filled, is submitted by
// the user, and the captured login gets a token of its own. With that second token it can be
// fetched once offered and then put away.
TEST_F(DedicatedBrowserCredentials, ALoopbackLoginFormIsReportedFilledAndItsSubmissionCaptured)
{
    Start(Page("login"));
    const std::int64_t tab = Read().TabIds()[0];
    const std::string origin = "http://127.0.0.1:" + std::to_string(server_->Port());
    // The form's token and the "ready" of the bridge may come separately, so both are awaited
    // before the token is used.
    State state = Await([&](const State& s)
                        { return s.Tab(tab) != nullptr && IntegerOf(s.Tab(tab), "formToken") > 0 &&
                                 TextOf(s.Tab(tab), "loginBridge") == "ready"; });
    const Json::JsonValue* entry = state.Tab(tab);
    ASSERT_NE(entry, nullptr);
    const std::int64_t form = IntegerOf(entry, "formToken");
    ASSERT_GT(form, 0) << state.text;
    EXPECT_EQ(TextOf(entry, "formOrigin"), origin);
    EXPECT_EQ(IntegerOf(entry, "loginPrompt"), 0);

    // A fill for another form is refused with an empty answer.
    EXPECT_EQ(Command(23, 0, R"({"token":)" + std::to_string(form + 1000) + R"(,"username":"ann","password":"pw1"})"),
              "{}");
    // The refusal shows in the tab as well as in the answer, and the next fill with the right
    // token replaces it.
    EXPECT_EQ(TextOf(Read().Tab(tab), "loginBridge"), "rejected");
    // The detected form is filled; without "explicit" a field that holds a value then
    // keeps it.
    EXPECT_EQ(Command(23, 0, R"({"token":)" + std::to_string(form) + R"(,"username":"ann","password":"pw1"})"),
              R"({"filled":true})");
    EXPECT_EQ(TextOf(Read().Tab(tab), "loginBridge"), "filled");
    // This fill answers "filled" too, although the fields already hold the first login. That they
    // kept it is seen further down, where the captured name is "ann" and the password "pw1".
    EXPECT_EQ(Command(23, 0, R"({"token":)" + std::to_string(form) + R"(,"username":"bob","password":"pw22"})"),
              R"({"filled":true})");

    // The user's own submission (Enter in the filled form) is captured and offered, the
    // password never published.
    ASSERT_TRUE(broker_.Focus(true).Succeeded());
    // (20, 60) lies in the password field, which covers rows 50 to 80. The click puts the caret
    // there, so the Enter that follows submits the form.
    ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 20, 60, 0, kBrowserPointerLeftButton, 0).Succeeded());
    ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerUp, 20, 60, 0, kBrowserPointerLeftButton, 0).Succeeded());
    ASSERT_TRUE(broker_.Key(BrowserIpcControlKind::KeyDown, 13, 0, 13, 0).Succeeded());
    state = Await([&](const State& s) { return IntegerOf(s.Tab(tab), "loginPrompt") > 0; });
    const std::int64_t prompt = IntegerOf(state.Tab(tab), "loginPrompt");
    ASSERT_GT(prompt, 0) << state.text;
    EXPECT_EQ(TextOf(state.Tab(tab), "loginOrigin"), origin);
    EXPECT_EQ(TextOf(state.Tab(tab), "loginUsername"), "ann");
    // The state says whose login was captured and for which origin, but not the password. That is
    // given out only by command 22 and only for the right token.
    EXPECT_EQ(state.text.find("pw1"), std::string::npos);
    EXPECT_EQ(Command(22, 0, R"({"token":)" + std::to_string(prompt + 1) + "}"), "{}");
    EXPECT_EQ(Command(22, 0, R"({"token":)" + std::to_string(prompt) + "}"),
              R"({"origin":")" + origin + R"(","username":"ann","password":"pw1"})");
    EXPECT_EQ(Command(24, 0, R"({"token":)" + std::to_string(prompt) + "}"), "updated");
    EXPECT_EQ(IntegerOf(Read().Tab(tab), "loginPrompt"), 0);
    // Command 24 has ended the offer, so the same token that gave the login a moment ago now gives
    // an empty answer.
    EXPECT_EQ(Command(22, 0, R"({"token":)" + std::to_string(prompt) + "}"), "{}");

    // With saving off a submission is not captured; turned on again, the next one is
    // (each after the 200 ms in which the page captures no second submission).
    ASSERT_EQ(Command(25, 0, R"({"savePasswords":false})"), "updated");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(broker_.Key(BrowserIpcControlKind::KeyDown, 13, 0, 13, 0).Succeeded());
    // A capture that should not happen is given half a second to appear before its absence is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(IntegerOf(Read().Tab(tab), "loginPrompt"), 0);
    ASSERT_EQ(Command(25, 0, R"({"savePasswords":true})"), "updated");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(broker_.Key(BrowserIpcControlKind::KeyDown, 13, 0, 13, 0).Succeeded());
    // The new prompt has to have a higher number than the one already settled, so an old prompt
    // showing up again would not pass.
    state = Await([&](const State& s) { return IntegerOf(s.Tab(tab), "loginPrompt") > prompt; });
    EXPECT_GT(IntegerOf(state.Tab(tab), "loginPrompt"), prompt);
}

} // namespace

namespace
{

// Imports a picture at the limit, one a byte above it and one that is cancelled. Each goes through
// a menu, a download record found by its import id, and a final state that is either complete or
// cancelled.
TEST_F(DedicatedBrowserMenus, PictureImportsStopAt64MiBAndACancelledImportEnds)
{
    Orvex::Tests::TemporaryFolder folder;
    Start(Page("imports"));
    ASSERT_TRUE(Eventually([&] { return TextOf(&Read().Tabs()[0], "title") == "imports"; }));
    std::int64_t menus = 0;
    const auto import = [&](std::int32_t y, std::int64_t importId)
    {
        // Each call opens one more menu, and the command has to name the number of the one that is
        // open. The counter therefore goes up even if the import is then refused.
        ++menus;
        State state;
        for (int attempt = 0; attempt < 50 && IntegerOf(&state.document, "contextId") < menus; ++attempt)
        {
            broker_.Pointer(BrowserIpcControlKind::PointerDown, 20, y, 0, kBrowserPointerRightButton, 0);
            broker_.Pointer(BrowserIpcControlKind::PointerUp, 20, y, 0, kBrowserPointerRightButton, 0);
            state = Await([&](const State& s) { return IntegerOf(&s.document, "contextId") >= menus; });
        }
        return Command(17, 0, R"({"id":27060,"contextId":)" + std::to_string(menus) + R"(,"importId":)" +
                                  std::to_string(importId) + "}");
    };
    // Waits for the record with this import id and returns a copy, since the state it comes from
    // ends with the function. Without a record the result is an empty value, whose id reads as
    // -999 and fails the check that follows.
    const auto download = [&](std::int64_t importId)
    {
        const State state = Await(
            [&](const State& s)
            {
                for (const auto& d : *Json::JsonArrayValue(Json::JsonFind(&s.document, "downloads")))
                {
                    if (IntegerOf(&d, "importId") == importId)
                    {
                        return true;
                    }
                }
                return false;
            });
        for (const auto& d : *Json::JsonArrayValue(Json::JsonFind(&state.document, "downloads")))
        {
            if (IntegerOf(&d, "importId") == importId)
            {
                return d;
            }
        }
        return Json::JsonValue();
    };
    // Either way of ending counts here, complete or cancelled; the caller checks which of them it
    // was.
    const auto finished = [&](std::int64_t id)
    {
        return Await(
            [&](const State& s)
            {
                for (const auto& d : *Json::JsonArrayValue(Json::JsonFind(&s.document, "downloads")))
                {
                    if (IntegerOf(&d, "id") == id)
                    {
                        return BooleanOf(&d, "transferComplete") || BooleanOf(&d, "canceled");
                    }
                }
                return false;
            });
    };

    // Without an import id the import is refused.
    ASSERT_EQ(import(20, 0), "rejected");
    // The refused import has left its menu open, so it is closed by its number before the next one
    // is opened.
    ASSERT_EQ(Command(17, 0, R"({"id":-1,"contextId":)" + std::to_string(menus) + "}"), "accepted");
    // Row 20 is the picture of exactly 67,108,864 bytes, which must arrive; row 120 is the one a
    // byte larger, which must be cancelled.
    for (const auto& [y, importId, over] : {std::tuple{20, 7, false}, std::tuple{120, 8, true}})
    {
        ASSERT_EQ(import(y, importId), "accepted");
        const Json::JsonValue record = download(importId);
        const std::int64_t id = IntegerOf(&record, "id");
        ASSERT_GT(id, 0);
        const std::filesystem::path destination = folder.Path() / ("import" + std::to_string(importId));
        // The answer is not looked at. What counts is how the record ends and whether a file lies
        // at the destination.
        Command(16, 0, "{\"id\":" + std::to_string(id) + ",\"path\":\"" + destination.string() + "\"}");
        const State state = finished(id);
        for (const auto& d : *Json::JsonArrayValue(Json::JsonFind(&state.document, "downloads")))
        {
            if (IntegerOf(&d, "id") == id)
            {
                EXPECT_EQ(BooleanOf(&d, "canceled"), over) << importId;
                EXPECT_EQ(BooleanOf(&d, "transferComplete"), !over) << importId;
            }
        }
        EXPECT_EQ(std::filesystem::exists(destination), !over);
    }

    // An import cancelled by the runtime ends, however far it got.
    ASSERT_EQ(import(20, 9), "accepted");
    // The cancellation names the import and not the download, so it can be sent before the test
    // has seen a download record for it.
    ASSERT_EQ(Command(32, 0, R"({"importId":9})"), "updated");
    const Json::JsonValue cancelled = download(9);
    const State state = finished(IntegerOf(&cancelled, "id"));
    for (const auto& d : *Json::JsonArrayValue(Json::JsonFind(&state.document, "downloads")))
    {
        if (IntegerOf(&d, "importId") == 9)
        {
            EXPECT_TRUE(BooleanOf(&d, "canceled"));
        }
    }
}

} // namespace

namespace
{

TEST(DedicatedBrowserMediaAnchors, AnchorReportsKeepOnlyWholeEntriesWithATarget)
{
    const auto read = [](std::wstring_view page, const std::string& text)
    {
        Json::JsonValue value;
        std::wstring error;
        EXPECT_TRUE(Json::ParseJson(text, value, error, 1 << 20)) << text;
        return Orvex::BrowserHost::ReadVideoAnchors(page, value);
    };
    const std::wstring page = L"https://videos.example/watch";
    const std::string entry = R"({"target":"https://videos.example/watch","position":[0,100,5000,9000]})";
    // The same target comes twice, with two rectangles. One entry is kept, and it is the first.
    auto kept = read(page, "[" + entry + "," + R"({"target":"https://videos.example/watch","position":[1,1,2,2]})" + "]");
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 1u);
    // The four numbers are left, top, right and bottom in parts of 10,000. The second entry of the
    // next report, [10,0,10,10], therefore has no width and is skipped.
    EXPECT_EQ((kept->begin()->second), (std::array<std::int32_t, 4>{0, 100, 5000, 9000}));
    // Targets the page cannot give, or empty rectangles, are skipped.
    kept = read(page, R"([{"target":"https://elsewhere.example/","position":[0,0,10,10]},)"
                      R"({"target":"https://videos.example/watch","position":[10,0,10,10]}])");
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->empty());
    // A plain http page keeps none.
    kept = read(L"http://videos.example/watch", R"([{"target":"http://videos.example/watch","position":[0,0,10,10]}])");
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->empty());
    // One bad entry drops the whole report.
    for (const std::string bad : {R"({"target":"x","position":[0,0,10001,10]})", R"({"target":"x","position":[-1,0,1,1]})",
                                  R"({"target":"x","position":[0,0,1]})", R"({"target":"x","position":[0,0,1,1.5]})"})
    {
        // The good entry in front does not save the report. The bad ones have an edge beyond
        // 10,000, a negative edge, three numbers instead of four, and a fraction.
        EXPECT_FALSE(read(page, "[" + entry + "," + bad + "]").has_value()) << bad;
    }
    std::string many = "[";
    // Seventeen entries are too many for one report. They all name the same target, so the number
    // sent is what counts and not the number that would be kept.
    for (int i = 0; i < 17; ++i)
    {
        many += (i ? "," : "") + entry;
    }
    EXPECT_FALSE(read(page, many + "]").has_value());
}

TEST_F(DedicatedBrowserMenus, AVideosSourcesAreOfferedForImportAndAPlainHttpPageAnchorsNothing)
{
    Start(Page("video"));
    ASSERT_TRUE(Eventually([&] { return TextOf(&Read().Tabs()[0], "title") == "video"; }));
    // (100, 100) lies inside the video, which covers 320 by 180 pixels.
    State state = RightClickUntilMenu(100, 100, 1);
    std::vector<std::string> labels;
    for (const auto& variant : *Json::JsonArrayValue(Json::JsonFind(&state.document, "contextVariants")))
    {
        labels.push_back(TextOf(&variant, "label"));
    }
    // The playing source first, each address once.
    EXPECT_EQ(labels, (std::vector<std::string>{"720p", "480p"})) << state.text;
    EXPECT_TRUE(Has(MenuKeys(state), "addVideo")) << state.text;
    // There are two variants, so 0 and 1 are the valid numbers. Refused commands leave the menu
    // open, which is why the third can still use it.
    EXPECT_EQ(Command(17, 0, R"({"id":27061,"contextId":1,"importId":3,"variant":2})"), "rejected");
    EXPECT_EQ(Command(17, 0, R"({"id":27061,"contextId":1,"importId":3,"variant":-1})"), "rejected");
    EXPECT_EQ(Command(17, 0, R"({"id":27061,"contextId":1,"importId":3,"variant":1})"), "accepted");
    // The page is plain http, so its tab has no "videoAnchors" member at all, not even an empty
    // one.
    EXPECT_EQ(Json::JsonFind(&Read().Tabs()[0], "videoAnchors"), nullptr) << Read().text;
}

} // namespace

namespace
{

// Takes the sound the host sends and keeps the loudest sample of each tab. The callback works on
// members of this class, so the broker has to be stopped in TearDown, before they are destroyed.
class DedicatedBrowserAudio : public DedicatedBrowser
{
protected:
    // The tab ids whose blocks arrived, and how loud each tab was.
    std::map<std::int32_t, float> Peaks()
    {
        // Hands out a copy made under the lock, so a test can look through it while more sound
        // arrives.
        std::lock_guard lock(mutex_);
        return peaks_;
    }

    void StartRecording(const std::string& page)
    {
        BrowserProcessStartRequest request = Request(page);
        request.audioCallback = [this](std::int32_t tab, bool, const OrvexRuntimeAudioBlockView& view)
        {
            // Looks at the first plane only, which is enough to tell sound from silence. The
            // samples are copied out one by one as floats, so the data does not need to be
            // aligned.
            float peak = 0.0f;
            const std::uint64_t samples = view.planes[0].byteLength / sizeof(float);
            for (std::uint64_t i = 0; i < samples; ++i)
            {
                float sample = 0.0f;
                std::memcpy(&sample, static_cast<const std::uint8_t*>(view.planes[0].data) + i * sizeof(float),
                            sizeof(float));
                peak = std::max(peak, std::fabs(sample));
            }
            std::lock_guard lock(mutex_);
            // A tab gets an entry with its first block, even if that block is silent. A tab
            // without an entry has therefore sent nothing, which is a stronger statement than a
            // peak of 0.
            peaks_[tab] = std::max(peaks_[tab], peak);
            return ORVEX_RUNTIME_QUEUE_ADMITTED;
        };
        const BrowserResult started = broker_.Start(std::move(request));
        ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
        ASSERT_TRUE(Eventually([&] { return !Read().Tabs().empty(); }));
    }

    std::mutex mutex_;
    std::map<std::int32_t, float> peaks_;
};

TEST_F(DedicatedBrowserAudio, OnlyATabThatPlaysSendsItsAudioTaggedWithItsId)
{
    StartRecording(Page("fruit"));
    const std::int64_t quiet = Read().TabIds()[0];
    ASSERT_EQ(Command(1, 0, "{\"url\":\"" + Page("music") + "\"}"), "updated");
    const std::int64_t playing = Read().TabIds()[1];
    // The index works on the returned copy, so asking for a tab that has sent nothing adds no
    // entry to the record. The tone peaks near 0.92, and 0.5 leaves room for changes on the way.
    ASSERT_TRUE(Eventually([&] { return Peaks()[static_cast<std::int32_t>(playing)] > 0.5f; }))
        << Peaks()[static_cast<std::int32_t>(playing)];
    // The quiet page was open the whole time, so silence sent under its id would have left an
    // entry here.
    EXPECT_EQ(Peaks().count(static_cast<std::int32_t>(quiet)), 0u);
}

} // namespace
