// The dedicated browser's page media and login forms on pages served the way real sites
// are: https pages of the test's own authority (trusted through the engine's user
// certificate store, every check of the engine still made), some under the names of the
// video sites whose players the page script knows, and plain http pages on loopback and
// on another loopback address that is not the loopback host.

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser-host/BrowserHostTestSupport.h"
#include "tests/browser-host/CommonEncryptionClip.h"
#include "tests/browser-host/TrustedPageNetwork.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

namespace
{

using namespace Orvex::Tests::BrowserHost;
using namespace Orvex::Native::Browser;
namespace Json = Orvex::Native::Core::Security;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;
using namespace std::string_literals;

std::string TextOf(const Json::JsonValue* value, std::string_view name)
{
    const std::string* text = Json::JsonString(Json::JsonFind(value, name));
    return text != nullptr ? *text : std::string("<absent>");
}

std::int64_t IntegerOf(const Json::JsonValue* value, std::string_view name)
{
    const std::int64_t* number = Json::JsonInteger(Json::JsonFind(value, name));
    return number != nullptr ? *number : -999;
}

// One second of a 440 Hz tone as a WAV file.
std::string ToneWav()
{
    constexpr std::uint32_t rate = 8000;
    std::string wav = "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0"s + std::string(4, '\0') + std::string(4, '\0') +
                      "\x02\0\x10\0data"s + std::string(4, '\0');
    const auto put = [&](std::size_t at, std::uint32_t value) { std::memcpy(wav.data() + at, &value, 4); };
    put(4, 36 + rate * 2);
    put(24, rate);
    put(28, rate * 2);
    put(40, rate * 2);
    for (std::uint32_t i = 0; i < rate; ++i)
    {
        const auto sample = static_cast<std::int16_t>(std::sin(2 * 3.14159265 * 440 * i / rate) * 20000);
        wav.append(reinterpret_cast<const char*>(&sample), 2);
    }
    return wav;
}

// Four seconds of a green picture: plain, as fragments and as encrypted fragments (made
// once, by the first test that plays them).
const MediaSourceClips& Clips()
{
    static const MediaSourceClips clips = []
    {
        const Orvex::Tests::TemporaryFolder folder;
        return MakeMediaSourceClips(ORVEX_TEST_FFMPEG_PROGRAM, folder.Path(), 4);
    }();
    return clips;
}

std::string Html(const std::string& title, const std::string& body)
{
    return "<!doctype html><html><head><title>" + title + "</title></head><body style=\"margin:0\">" + body +
           "</body></html>";
}

// "/player-<w>-<h>": one video of that size at the top left; "/players": two; "/clipped":
// one inside a scrolling box 13 pixels high; the X timeline and post pages; "/lines": a
// selected text laid out in narrow rows; "/drag": a standalone video and one inside a
// link; "/login" and "/slow-login": a login form, the second answering its first
// filled input only after 1.5 s and shown only once its "/slow.png" (0.4 s) has come;
// "/cenc-<mode>": a player fed through Media Source; the X "/clips" page with players
// to put in full screen.
CannedResponse ServeMediaPage(const RecordedRequest& request)
{
    CannedResponse response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
    const std::string name = request.target.substr(1);
    const auto video = [](int left, int top, int width, int height, const std::string& extra = {})
    {
        return "<video src=\"/tone.wav\" " + extra + " style=\"position:absolute;left:" + std::to_string(left) +
               "px;top:" + std::to_string(top) + "px;width:" + std::to_string(width) + "px;height:" +
               std::to_string(height) + "px;background:#222\"></video>";
    };
    if (name == "slow.png")
    {
        response.headers = {{"Content-Type", "image/png"}};
        response.body = "0123456789";
        response.pieceBytes = 5;
        response.pauseMilliseconds = 400;
    }
    else if (name == "tone.wav")
    {
        response.headers = {{"Content-Type", "audio/wav"}};
        response.body = ToneWav();
    }
    else if (name == "green.mp4" || name == "green-fragments.mp4" || name == "green-encrypted.mp4")
    {
        response.headers = {{"Content-Type", "video/mp4"}};
        response.body = name == "green.mp4" ? Clips().plain
                        : name == "green-fragments.mp4" ? Clips().fragmented
                                                        : Clips().encrypted;
    }
    else if (name.starts_with("cenc-"))
    {
        // One player fed through Media Source with the clear fragments ("cenc-clear"),
        // the encrypted ones and no keys ("cenc-bare", it waits for a key for ever) or
        // the encrypted ones played with a Clear Key licence ("cenc-keys"). Its source
        // element names the plain clip, which a click plays after emptying the player
        // and dropping its keys. The page notes "<mode>-encrypted" at the "encrypted"
        // event without keys, "<mode>-playing" once the fragments play and
        // "<mode>-plain" once the plain clip does.
        const std::string licence = std::string(R"({"keys":[{"kty":"oct","kid":")") + std::string(kClipKeyIdBase64) +
                                    R"(","k":")" + std::string(kClipKeyBase64) + R"("}],"type":"temporary"})";
        response.body = Html(
            name,
            "<video id=\"v\" muted data-quality=\"auto\" style=\"position:absolute;left:0;top:0;width:50vw;"
            "height:50vh;background:#222\"><source src=\"/green.mp4\" label=\"720p\"></video><script>"
            "const v = document.getElementById('v'), mode = location.pathname.slice(6);"
            "const type = 'video/mp4; codecs=\"avc1.42C00A\"', licence = '" + licence + "';"
            "let asked = false, emptied = false, noted = '';"
            "const note = (what) => { if (noted !== what) { noted = what; fetch('/note?' + mode + '-' + what); } };"
            "v.addEventListener('encrypted', async (event) => {"
            "  if (mode !== 'keys') { note('encrypted'); return; }"
            "  if (asked) { return; } asked = true;"
            "  try {"
            "    const access = await navigator.requestMediaKeySystemAccess('org.w3.clearkey', [{initDataTypes: ['cenc'],"
            "      videoCapabilities: [{contentType: type}]}]);"
            "    const keys = await access.createMediaKeys();"
            "    await v.setMediaKeys(keys);"
            "    const session = keys.createSession();"
            "    session.addEventListener('message', () => session.update(new TextEncoder().encode(licence)));"
            "    await session.generateRequest(event.initDataType, event.initData);"
            "  } catch (error) { note('refused-' + error.name); }"
            "}, true);"
            "v.addEventListener('timeupdate', () => {"
            "  if (v.currentTime < 0.1) { return; }"
            "  note(v.currentSrc.startsWith('blob:') ? 'playing' : 'plain');"
            "});"
            "const feed = new MediaSource();"
            "feed.addEventListener('sourceopen', async () => {"
            "  const buffer = feed.addSourceBuffer(type);"
            "  const clip = await (await fetch(mode === 'clear' ? '/green-fragments.mp4' : '/green-encrypted.mp4')).arrayBuffer();"
            "  buffer.addEventListener('updateend', () => { if (feed.readyState === 'open') { feed.endOfStream(); } });"
            "  buffer.appendBuffer(clip);"
            "}, { once: true });"
            "v.src = URL.createObjectURL(feed);"
            "v.play().catch(() => {});"
            "document.addEventListener('click', async () => {"
            "  if (emptied) { return; } emptied = true;"
            "  const source = v.querySelector('source');"
            "  source.remove();"
            "  v.removeAttribute('src');"
            "  v.load();"
            "  try { await v.setMediaKeys(null); } catch (error) { note('kept-keys-' + error.name); return; }"
            "  v.append(source);"
            "  v.play().catch(() => {});"
            "});"
            "</script>");
    }
    else if (name == "clips")
    {
        // Two X posts with a player each; the first one's player lies in a stage inside a
        // box that shows only its top left corner, its video drawn transparent (what shows
        // is the player's, whose visibility counts). Each click leaves full screen, or puts
        // the next of the first player, its video and the stage in full screen; the page
        // notes "start", "full-<id>" and "windowed-<how many so far>", each with its view
        // size ("@<width>x<height>").
        response.body = Html(
            "clips",
            "<article><a href=\"/ann/status/11\"><time>1h</time></a><div id=\"outer\" style=\"position:absolute;"
            "left:0;top:0;width:200px;height:100px;overflow:hidden\"><div id=\"stage\" style=\"position:relative;"
            "width:320px;height:180px\"><div id=\"p1\" data-testid=\"videoPlayer\" style=\"position:absolute;left:0;"
            "top:0;width:320px;height:180px\"><video id=\"v1\" style=\"width:100%;height:100%;opacity:0\"></video></div></div>"
            "</div></article><article><a href=\"/bob/status/22\"><time>2h</time></a><div data-testid=\"videoPlayer\" "
            "style=\"position:absolute;left:300px;top:200px;width:160px;height:90px\"><video style=\"width:100%;"
            "height:100%\"></video></div></article><script>"
            "const note = (what) => fetch('/note?' + what + '@' + innerWidth + 'x' + innerHeight);"
            "note('start');"
            "const targets = ['p1', 'v1', 'stage'];"
            "let next = 0;"
            "document.addEventListener('fullscreenchange', () => {"
            "  const full = document.fullscreenElement;"
            "  note(full ? 'full-' + full.id : 'windowed-' + next);"
            "});"
            "document.addEventListener('click', () => {"
            "  if (document.fullscreenElement) { document.exitFullscreen().catch(() => {}); return; }"
            "  if (next >= targets.length) { return; }"
            "  const target = targets[next];"
            "  document.getElementById(target).requestFullscreen().then(() => {"
            "    next = targets.indexOf(target) + 1;"
            "  }, (error) => { note('refused-' + error.name); });"
            "});"
            "</script>");
    }
    else if (name.starts_with("player-"))
    {
        const std::size_t dash = name.find('-', 7);
        response.body = Html(name, video(0, 0, std::stoi(name.substr(7, dash - 7)), std::stoi(name.substr(dash + 1))));
    }
    else if (name == "encrypted")
    {
        // One player that plays through media keys.
        response.body = Html(
            "keys", video(0, 0, 320, 180, "id=\"v\"") +
                        "<script>navigator.requestMediaKeySystemAccess('org.w3.clearkey', [{initDataTypes: ['webm'],"
                        " videoCapabilities: [{contentType: 'video/webm; codecs=\"vp8\"'}]}])"
                        ".then((access) => access.createMediaKeys()).then((keys) => v.setMediaKeys(keys))"
                        ".then(() => { document.title = 'encrypted'; }, (error) => { document.title = error.name; });"
                        "</script>");
    }
    else if (name == "sources")
    {
        // Fifteen sources, the first two twice (the first one plays); nothing is loaded.
        std::string sources;
        for (int i = 1; i <= 14; ++i)
        {
            sources += "<source src=\"/clip-" + std::to_string(i) + ".mp4\" label=\"q" + std::to_string(i) + "\">";
            if (i == 2)
            {
                sources += "<source src=\"clip-2.mp4\" label=\"again\">";
            }
        }
        response.body = Html(name, "<video preload=\"none\" data-quality=\"auto\" "
                                   "style=\"position:absolute;left:0;top:0;width:320px;height:180px\">" +
                                       sources + "</video>");
    }
    else if (name.starts_with("framed-"))
    {
        // The sources page of another site (the same server by another name), filling the
        // view in a frame of its own.
        response.body = Html("framed", "<iframe src=\"http://localhost:" + name.substr(7) +
                                           "/sources\" style=\"position:absolute;left:0;top:0;width:640px;"
                                           "height:360px;border:0\"></iframe>");
    }
    else if (name == "players")
    {
        response.body = Html(name, video(0, 0, 200, 100) + video(300, 0, 200, 100));
    }
    else if (name == "clipped")
    {
        response.body = Html(name, "<div style=\"position:absolute;left:0;top:0;width:400px;height:13px;overflow:auto\">"
                                   "<div style=\"position:relative;height:300px\">" +
                                       video(0, 0, 320, 180) + "</div></div>");
    }
    else if (name == "home")
    {
        // Three posts: a picture and a player (the player is the post's second medium);
        // a player inside its own video link; a player whose post quotes another post
        // that carries a time link of its own before the outer post's.
        const auto player = [](int left, int top)
        {
            return "<div data-testid=\"videoPlayer\" style=\"position:absolute;left:" + std::to_string(left) +
                   "px;top:" + std::to_string(top) + "px;width:160px;height:90px\"><video style=\"width:100%;"
                   "height:100%\"></video></div>";
        };
        response.body = Html(
            "home", "<article><a href=\"/ann/status/11\"><time>1h</time></a>"
                    "<div data-testid=\"tweetPhoto\" style=\"position:absolute;left:0;top:200px;width:50px;height:50px\">"
                    "</div>" +
                        player(0, 0) +
                        "</article><article><a href=\"/bob/status/22/video/1\">" + player(200, 0) +
                        "</a></article><article><article><a href=\"/dan/status/44\"><time>2h</time></a></article>" +
                        player(400, 0) + "<a href=\"/cat/status/33\"><time>3h</time></a></article>");
    }
    else if (name == "watch?v=abcdefghijk")
    {
        // The watch page's player, and larger ones of a preview card and of a short that
        // is not the active one (each would win for the page's target if it counted).
        const auto box = [](int left, int width, int height)
        {
            return "position:absolute;left:" + std::to_string(left) + "px;top:0;width:" + std::to_string(width) +
                   "px;height:" + std::to_string(height) + "px";
        };
        const std::string fill = "style=\"width:100%;height:100%\"";
        response.body = Html("watch", "<div id=\"movie_player\" style=\"" + box(0, 160, 90) + "\"><video src=\"/a.mp4\" " +
                                          fill + "></video></div><ytd-video-preview style=\"" + box(200, 200, 120) +
                                          "\"><ytd-player " + fill + "><video src=\"/b.mp4\" " + fill +
                                          "></video></ytd-player></ytd-video-preview><ytd-reel-video-renderer style=\"" +
                                          box(420, 200, 120) + "\"><div id=\"shorts-player\" " + fill + "><video "
                                          "src=\"/c.mp4\" " + fill + "></video></div></ytd-reel-video-renderer>");
    }
    else if (name == "eve/status/55")
    {
        // A post page: the post shows no time link of its own.
        response.body = Html("post", "<article><div data-testid=\"videoPlayer\" style=\"position:absolute;left:0;"
                                     "top:0;width:160px;height:90px\"><video></video></div></article>");
    }
    else if (name == "lines")
    {
        // Every space is where a row ends; the last word is broken inside itself.
        response.body = Html(
            name, "<div id=\"text\" style=\"font:20px monospace;width:6ch\"><p style=\"margin:0\">alpha beta gamma</p>"
                  "<p style=\"margin:0\">one two</p><p style=\"margin:0;word-break:break-all\">abcdefghijkl</p></div>"
                  "<script>getSelection().selectAllChildren(document.getElementById('text'));</script>");
    }
    else if (name == "drag")
    {
        // A standalone video, one playing through media keys (the title is "drag" once
        // it has them) and one inside a link.
        response.body = Html(
            "loading", video(0, 0, 300, 150) + video(320, 0, 300, 150, "id=\"v\"") + "<a href=\"/elsewhere\">" +
                           video(0, 200, 300, 150) + "</a>" +
                           "<script>navigator.requestMediaKeySystemAccess('org.w3.clearkey', [{initDataTypes: ['webm'],"
                           " videoCapabilities: [{contentType: 'video/webm; codecs=\"vp8\"'}]}])"
                           ".then((access) => access.createMediaKeys()).then((keys) => v.setMediaKeys(keys))"
                           ".then(() => { document.title = 'drag'; }, (error) => { document.title = error.name; });"
                           "</script>");
    }
    else if (name == "login" || name == "slow-login")
    {
        // The slow page retitles itself "shown" 200 ms after it is shown: the form scan that
        // showing a page asks for (100 ms after it, under a new token) has run by then.
        const std::string hold = name == "slow-login"
                                     ? "let held = false; u.addEventListener('input', () => { if (!held) { held = true;"
                                       " const until = performance.now() + 1500; while (performance.now() < until) {} } });"
                                       " addEventListener('pageshow',"
                                       " () => setTimeout(() => { document.title = 'shown'; }, 200));"
                                     : "";
        response.body = Html(
            name, "<form action=\"/session\" onsubmit=\"event.preventDefault()\">"
                  "<input id=\"u\" autocomplete=\"username\" style=\"position:absolute;left:0;top:0;width:200px\">"
                  "<input id=\"p\" type=\"password\" style=\"position:absolute;left:0;top:50px;width:200px\">"
                  "</form>" +
                      std::string(name == "slow-login" ? "<img src=\"/slow.png\">" : "") + "<script>" + hold +
                      "</script>");
    }
    else
    {
        response.body = Html(name, name);
    }
    return response;
}

// The parsed workspace state.
struct State
{
    Json::JsonValue document;
    std::string text;

    const Json::JsonValue::Array& Tabs() const { return *Json::JsonArrayValue(Json::JsonFind(&document, "tabs")); }
    const Json::JsonValue* Current() const
    {
        for (const auto& tab : Tabs())
        {
            if (IntegerOf(&tab, "id") == IntegerOf(&document, "active"))
            {
                return &tab;
            }
        }
        return nullptr;
    }
    // The current tab's anchors as target -> [left, top, right, bottom].
    std::map<std::string, std::vector<std::int64_t>> Anchors() const
    {
        std::map<std::string, std::vector<std::int64_t>> anchors;
        const auto* list = Json::JsonArrayValue(Json::JsonFind(Current(), "videoAnchors"));
        for (const auto& anchor : list != nullptr ? *list : Json::JsonValue::Array{})
        {
            anchors[TextOf(&anchor, "target")] = {IntegerOf(&anchor, "left"), IntegerOf(&anchor, "top"),
                                                  IntegerOf(&anchor, "right"), IntegerOf(&anchor, "bottom")};
        }
        return anchors;
    }
};

class DedicatedBrowserPages : public testing::Test
{
protected:
    DedicatedBrowserPages()
        : pki_(Orvex::Tests::Network::MakeTestPki({"DNS:localhost", "IP:127.0.0.1", "DNS:x.com", "DNS:www.youtube.com"})),
          identity_{pki_.serverCertificatePem, pki_.serverKeyPem}, home_(pki_.authorityPem),
          secure_(ServeMediaPage, &identity_), plain_(ServeMediaPage),
          relay_({"x.com", "www.youtube.com"}, secure_.Port())
    {
        environment_.Set("HOME", home_.Path());
        environment_.Set("https_proxy", relay_.ProxyAddress());
    }

    std::string Secure(const std::string& name) const
    {
        return "https://127.0.0.1:" + std::to_string(secure_.Port()) + "/" + name;
    }
    std::string Plain(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(plain_.Port()) + "/" + name;
    }

    // Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Start(const std::string& firstPage)
    {
        BrowserSourceSettings settings;
        settings.url = Wide(firstPage);
        settings.width = 640;
        settings.height = 360;
        BrowserProcessStartRequest request = HostStartRequest(settings, L"workspace", sink_, true);
        const BrowserResult started = broker_.Start(request);
        ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
        ASSERT_TRUE(Eventually([&] { return !Read().Tabs().empty(); }));
    }

    void TearDown() override { broker_.Stop(kGenerousMilliseconds); }

    // The answer's detail, "updated" for an answer without one, else "rejected".
    std::string Command(std::uint32_t code, const std::string& json)
    {
        const BrowserResult result = broker_.Workspace(code, 0, Wide(json));
        return result.Succeeded() ? (result.detail.empty() ? "updated" : Utf8(result.detail)) : "rejected";
    }

    // Shows `address` in the current tab and waits until it has loaded with `title`.
    State Show(const std::string& address, const std::string& title)
    {
        EXPECT_EQ(Command(5, R"({"url":")" + address + "\"}"), "updated");
        return Await([&](const State& s) { return s.Current() != nullptr && TextOf(s.Current(), "title") == title; });
    }

    State Read() const
    {
        State state;
        state.text = Utf8(broker_.Snapshot().workspaceJson);
        std::wstring error;
        if (state.text.empty() || !Json::ParseJson(state.text, state.document, error, Json::kDefaultJsonMaxBytes))
        {
            Json::ParseJson(R"({"active":0,"tabs":[]})", state.document, error, Json::kDefaultJsonMaxBytes);
        }
        return state;
    }

    template <typename Condition> State Await(Condition condition)
    {
        State state;
        Eventually(
            [&]
            {
                state = Read();
                return condition(state);
            });
        return state;
    }

    // The state a while after the page settled: long past the page script's 80 ms
    // scan and 100 ms form detection.
    State Settled()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Read();
    }

    // Right clicks at (x, y) until the menu numbered `menu` is published (the host's
    // world of a fresh page is made once it has loaded).
    State RightClick(std::int32_t x, std::int32_t y, std::int64_t menu)
    {
        State state = Read();
        for (int attempt = 0; attempt < 50 && IntegerOf(&state.document, "contextId") < menu; ++attempt)
        {
            broker_.Pointer(BrowserIpcControlKind::PointerDown, x, y, 0, kBrowserPointerRightButton, 0);
            broker_.Pointer(BrowserIpcControlKind::PointerUp, x, y, 0, kBrowserPointerRightButton, 0);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while ((state = Read(), IntegerOf(&state.document, "contextId") < menu) &&
                   std::chrono::steady_clock::now() < until)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return state;
    }

    // The notes the secure pages sent ("/note?<text>"), in order.
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> notes;
        for (const RecordedRequest& request : secure_.Requests())
        {
            if (request.target.starts_with("/note?"))
            {
                notes.push_back(request.target.substr(6));
            }
        }
        return notes;
    }
    bool Noted(const std::string& note) const { return !Note(note).empty(); }
    // The first note that is `note` or `note` with a view size; empty when none is.
    std::string Note(const std::string& note) const
    {
        for (const std::string& noted : Notes())
        {
            if (noted == note || noted.starts_with(note + "@"))
            {
                return noted;
            }
        }
        return {};
    }
    std::string NotesText() const
    {
        std::string text;
        for (const std::string& note : Notes())
        {
            text += note + " ";
        }
        return text;
    }

    // Left clicks at (x, y) until the page has sent `note`, at most five times (a click
    // before the page's handlers exist does nothing); true when it has.
    bool ClickUntilNoted(std::int32_t x, std::int32_t y, const std::string& note)
    {
        for (int attempt = 0; attempt < 5 && !Noted(note); ++attempt)
        {
            broker_.Pointer(BrowserIpcControlKind::PointerDown, x, y, 0, kBrowserPointerLeftButton, 0);
            broker_.Pointer(BrowserIpcControlKind::PointerUp, x, y, 0, kBrowserPointerLeftButton, 0);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!Noted(note) && std::chrono::steady_clock::now() < until)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return Noted(note);
    }

    Orvex::Tests::Network::TestPki pki_;
    Orvex::Tests::Network::TlsIdentity identity_;
    Orvex::Tests::BrowserHost::TrustedHome home_;
    TestHttpServer secure_;
    TestHttpServer plain_;
    Orvex::Tests::BrowserHost::ConnectRelay relay_;
    Orvex::Tests::ScopedEnvironment environment_;
    DiscardingSink sink_;
    BrowserProcessBroker broker_;
};

using DedicatedBrowserVideoAnchors = DedicatedBrowserPages;
using DedicatedBrowserMediaDrag = DedicatedBrowserPages;
using DedicatedBrowserMediaMenus = DedicatedBrowserPages;
using DedicatedBrowserSelectedLines = DedicatedBrowserPages;
using DedicatedBrowserLoginPages = DedicatedBrowserPages;

TEST_F(DedicatedBrowserVideoAnchors, TheOnlyPlayerOfASecurePageAnchorsItsAddressWhenAtLeast20By14)
{
    ASSERT_NO_FATAL_FAILURE(Start(Secure("player-320-180")));
    State state = Await([](const State& s) { return !s.Anchors().empty(); });
    EXPECT_EQ(TextOf(state.Current(), "security"), "secure") << state.text;
    using Edges = std::vector<std::int64_t>;
    EXPECT_EQ(state.Anchors(), (std::map<std::string, Edges>{{Secure("player-320-180"), {0, 0, 5000, 5000}}}));

    // The smallest player kept, in ten-thousandths of the 640 x 360 view.
    state = Show(Secure("player-20-14"), "player-20-14");
    state = Await([&](const State& s) { return s.Anchors().count(Secure("player-20-14")) == 1; });
    EXPECT_EQ(state.Anchors(), (std::map<std::string, Edges>{{Secure("player-20-14"), {0, 0, 313, 389}}}))
        << state.text;

    // Too narrow, too low, clipped by a scrolling box, one of two players, or playing
    // through media keys: none.
    for (const std::string page : {"player-19-14", "player-20-13", "clipped", "players", "encrypted"})
    {
        Show(Secure(page), page);
        state = Settled();
        EXPECT_TRUE(state.Anchors().empty()) << page << ": " << state.text;
    }
}

TEST_F(DedicatedBrowserVideoAnchors, PlayersOfXPostsAnchorTheirPostsVideoAndTheVideoSitesItsWatchPage)
{
    ASSERT_NO_FATAL_FAILURE(Start("https://x.com/home"));
    using Edges = std::vector<std::int64_t>;
    State state = Await([](const State& s) { return s.Anchors().size() >= 3; });
    // The post's second medium, the player's own video link, and the outer post (not
    // the quoted one).
    EXPECT_EQ(state.Anchors(), (std::map<std::string, Edges>{{"https://x.com/ann/status/11/video/2", {0, 0, 2500, 2500}},
                                                            {"https://x.com/bob/status/22/video/1", {3125, 0, 5625, 2500}},
                                                            {"https://x.com/cat/status/33", {6250, 0, 8750, 2500}}}))
        << state.text;

    // On a post's own page a post without a time link is the page's.
    Show("https://x.com/eve/status/55", "post");
    state = Await([](const State& s) { return s.Anchors().count("https://x.com/eve/status/55") == 1; });
    EXPECT_EQ(state.Anchors().size(), 1u) << state.text;

    // On the video site only the watch page's player counts, not cards or a short that
    // is not playing.
    Show("https://www.youtube.com/watch?v=abcdefghijk", "watch");
    state = Await([](const State& s) { return !s.Anchors().empty(); });
    EXPECT_EQ(state.Anchors(),
              (std::map<std::string, Edges>{{"https://www.youtube.com/watch?v=abcdefghijk", {0, 0, 2500, 2500}}}))
        << state.text;
    const std::vector<std::string> asked = relay_.Asked();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "x.com"), asked.end());
}

TEST_F(DedicatedBrowserVideoAnchors, AnEncryptedPlayerIsNeitherAnchoredNorOfferedUntilItsSourceIsEmptied)
{
    ASSERT_NO_THROW(Clips());
    ASSERT_NO_FATAL_FAILURE(Start(Secure("start")));
    using Edges = std::vector<std::int64_t>;
    const auto labels = [](const State& state)
    {
        std::vector<std::string> found;
        const auto* variants = Json::JsonArrayValue(Json::JsonFind(&state.document, "contextVariants"));
        for (const auto& variant : variants != nullptr ? *variants : Json::JsonValue::Array{})
        {
            found.push_back(TextOf(&variant, "label"));
        }
        return found;
    };
    struct Case
    {
        std::string mode;
        std::string note;
        bool anchored;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // Clear fragments: the player anchors and its source element is offered.
        {"clear", "playing", true, {"720p"}},
        // Encrypted fragments without keys: the player raised "encrypted", so it does not
        // anchor; without media keys its sources are still offered.
        {"bare", "encrypted", false, {"720p"}},
        // Played through Clear Key: no anchor and nothing offered.
        {"keys", "playing", false, {}},
    };
    std::int64_t menu = 0;
    for (const Case& c : cases)
    {
        const std::string page = Secure("cenc-" + c.mode);
        Show(page, "cenc-" + c.mode);
        ASSERT_TRUE(Eventually([&] { return Noted(c.mode + "-" + c.note); })) << NotesText();
        const std::map<std::string, Edges> anchored{{page, {0, 0, 5000, 5000}}};
        State state = c.anchored ? Await([&](const State& s) { return !s.Anchors().empty(); }) : Settled();
        EXPECT_EQ(state.Anchors(), (c.anchored ? anchored : std::map<std::string, Edges>{})) << c.mode << ": " << state.text;
        state = RightClick(100, 100, ++menu);
        ASSERT_EQ(IntegerOf(&state.document, "contextId"), menu) << state.text;
        EXPECT_EQ(labels(state), c.labels) << c.mode << ": " << state.text;

        // Emptied, without keys and playing the plain clip: anchored and offered again.
        ASSERT_TRUE(ClickUntilNoted(600, 300, c.mode + "-plain")) << NotesText();
        state = Await([&](const State& s) { return s.Anchors() == anchored; });
        EXPECT_EQ(state.Anchors(), anchored) << c.mode << ": " << state.text;
        state = RightClick(100, 100, ++menu);
        EXPECT_EQ(labels(state), std::vector<std::string>{"auto"}) << c.mode << ": " << state.text;
    }
}

TEST_F(DedicatedBrowserVideoAnchors, InFullScreenOnlyThePlayerShownThereAnchorsUnclippedByWhatLiesOutside)
{
    ASSERT_NO_FATAL_FAILURE(Start("https://x.com/clips"));
    using Anchors = std::map<std::string, std::vector<std::int64_t>>;
    const std::string first = "https://x.com/ann/status/11", second = "https://x.com/bob/status/22";
    // The view size a note names, and CSS pixels (x or y) in ten-thousandths of it.
    struct View
    {
        double width = 0, height = 0;
        std::int64_t X(double x) const { return std::lround(x * 10000 / width); }
        std::int64_t Y(double y) const { return std::lround(y * 10000 / height); }
    };
    const auto viewOf = [](const std::string& note)
    {
        View view;
        const std::size_t at = note.find('@'), by = note.find('x', at);
        if (at != std::string::npos && by != std::string::npos)
        {
            view.width = std::stod(note.substr(at + 1, by - at - 1));
            view.height = std::stod(note.substr(by + 1));
        }
        return view;
    };
    // Windowed, the first player shows through its 200 x 100 box.
    const auto windowed = [&](const View& view)
    {
        return Anchors{{first, {0, 0, view.X(200), view.Y(100)}},
                       {second, {view.X(300), view.Y(200), view.X(460), view.Y(290)}}};
    };
    ASSERT_TRUE(Eventually([&] { return Noted("start"); })) << NotesText();
    const Anchors start = windowed(viewOf(Note("start")));
    State state = Await([&](const State& s) { return s.Anchors() == start; });
    ASSERT_EQ(state.Anchors(), start) << NotesText() << state.text;
    struct Case
    {
        std::string full;
        bool wholeView; // else the player as laid out at the top left of the view
    };
    const Case cases[] = {
        // The player itself, or its video: the whole view, the box no longer clips.
        {"p1", true},
        {"v1", true},
        // The stage around the player: the player as laid out there, clipped by nothing
        // outside the stage.
        {"stage", false},
    };
    int step = 0;
    for (const Case& c : cases)
    {
        // A click is a user gesture: the page's handler may ask for full screen. The
        // other post's player lies outside it and is left out.
        ASSERT_TRUE(ClickUntilNoted(600, 100, "full-" + c.full)) << NotesText();
        const View full = viewOf(Note("full-" + c.full));
        const Anchors shown{{first, c.wholeView ? std::vector<std::int64_t>{0, 0, 10000, 10000}
                                                : std::vector<std::int64_t>{0, 0, full.X(320), full.Y(180)}}};
        state = Await([&](const State& s) { return s.Anchors() == shown; });
        EXPECT_EQ(state.Anchors(), shown) << c.full << ": " << NotesText() << state.text;

        const std::string left = "windowed-" + std::to_string(++step);
        ASSERT_TRUE(ClickUntilNoted(600, 100, left)) << NotesText();
        const Anchors back = windowed(viewOf(Note(left)));
        state = Await([&](const State& s) { return s.Anchors() == back; });
        EXPECT_EQ(state.Anchors(), back) << c.full << ": " << NotesText() << state.text;
    }
}

TEST_F(DedicatedBrowserSelectedLines, TheImportTextBreaksTheSelectionWhereItsRowsEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start(Plain("lines")));
    const State state = RightClick(10, 10, 1);
    const std::string selection = TextOf(&state.document, "contextSelection");
    ASSERT_NE(selection.find("alpha beta gamma"), std::string::npos) << state.text;
    // The plain text keeps its paragraph breaks; each space that ends a row and the
    // place where the long word wraps become line feeds.
    std::string expected = selection;
    for (char& c : expected)
    {
        c = c == ' ' ? '\n' : c;
    }
    expected.insert(expected.find("ghijkl"), "\n");
    EXPECT_EQ(TextOf(&state.document, "contextImportText"), expected) << state.text;
}

TEST_F(DedicatedBrowserMediaMenus, AMediaElementOffersTwelveOfItsSourcesAndEncryptedMediaNone)
{
    ASSERT_NO_FATAL_FAILURE(Start(Plain("sources")));
    State state = RightClick(100, 100, 1);
    std::vector<std::string> labels;
    for (const auto& variant : *Json::JsonArrayValue(Json::JsonFind(&state.document, "contextVariants")))
    {
        labels.push_back(TextOf(&variant, "label"));
    }
    // The playing source first with the element's label, every address once, twelve
    // at most.
    EXPECT_EQ(labels, (std::vector<std::string>{"auto", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "q11",
                                                "q12"}))
        << state.text;

    Show(Plain("encrypted"), "encrypted");
    state = RightClick(100, 100, 2);
    const auto* items = Json::JsonArrayValue(Json::JsonFind(&state.document, "contextMenu"));
    ASSERT_TRUE(items != nullptr && !items->empty()) << state.text;
    EXPECT_TRUE(std::any_of(items->begin(), items->end(),
                            [](const Json::JsonValue& item) { return TextOf(&item, "key") == "addVideo"; }))
        << state.text;
    EXPECT_TRUE(Json::JsonArrayValue(Json::JsonFind(&state.document, "contextVariants"))->empty()) << state.text;
}

TEST_F(DedicatedBrowserMediaMenus, AMediaElementInAFrameOfAnotherSiteIsOfferedAsThatFrameReportsIt)
{
    ASSERT_NO_FATAL_FAILURE(Start(Plain("framed-" + std::to_string(plain_.Port()))));
    Await([](const State& s) { return TextOf(s.Current(), "title") == "framed"; });
    Settled();
    State state = RightClick(100, 100, 1);
    const auto* variants = Json::JsonArrayValue(Json::JsonFind(&state.document, "contextVariants"));
    ASSERT_NE(variants, nullptr) << state.text;
    std::vector<std::string> labels;
    for (const Json::JsonValue& variant : *variants)
    {
        labels.push_back(TextOf(&variant, "label"));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"auto", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "q11",
                                                "q12"}))
        << state.text;
    // The page sees only the frame; the frame's report names the video for the menu.
    const auto* items = Json::JsonArrayValue(Json::JsonFind(&state.document, "contextMenu"));
    ASSERT_NE(items, nullptr) << state.text;
    EXPECT_TRUE(std::any_of(items->begin(), items->end(),
                            [](const Json::JsonValue& item) { return TextOf(&item, "key") == "addVideo"; }))
        << state.text;
    // The frame's players never anchor for the tab.
    const State settled = Settled();
    const auto* anchors = Json::JsonArrayValue(Json::JsonFind(settled.Current(), "videoAnchors"));
    EXPECT_TRUE(anchors == nullptr || anchors->empty());
}

TEST_F(DedicatedBrowserMediaDrag, AStandaloneVideoIsDraggedOutAsItsAddressOneInALinkAsTheLinkAndEncryptedOneNot)
{
    ASSERT_NO_FATAL_FAILURE(Start(Plain("drag")));
    ASSERT_TRUE(Eventually([&] { return TextOf(Read().Current(), "title") == "drag"; }));
    // Presses at (x, y) and moves away until the host holds a drag, at most `attempts`
    // times (the engine may start no drag for a gesture on a fresh page; such a gesture
    // is a click on the video); true when one started.
    const auto press = [&](std::int32_t x, std::int32_t y, int attempts)
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            broker_.Pointer(BrowserIpcControlKind::PointerDown, x, y, 0, kBrowserPointerLeftButton, 0);
            for (int step = 1; step <= 8; ++step)
            {
                broker_.Pointer(BrowserIpcControlKind::PointerMove, x + step * 20, y + step * 5, 0,
                                kBrowserPointerLeftButton, 0);
            }
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (std::chrono::steady_clock::now() < until)
            {
                if (broker_.ReadCursor(0).find(L"\"dragging\":true") != std::wstring::npos)
                {
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            broker_.Pointer(BrowserIpcControlKind::PointerUp, 300, 300, 0, kBrowserPointerLeftButton, 0);
        }
        return false;
    };
    const auto release = [&](std::uint32_t flags)
    {
        broker_.Pointer(BrowserIpcControlKind::PointerUp, 600, 300, 0, kBrowserPointerLeftButton | flags, 0);
        ASSERT_TRUE(Eventually([&] { return broker_.ReadCursor(0).find(L"dragging") == std::wstring::npos; }));
    };

    // The standalone video drags (released here it opens nothing); the one with media
    // keys never does.
    ASSERT_TRUE(press(100, 60, 5));
    ASSERT_NO_FATAL_FAILURE(release(0));
    EXPECT_FALSE(press(420, 60, 1));
    ASSERT_TRUE(press(100, 60, 5));
    ASSERT_NO_FATAL_FAILURE(release(kBrowserPointerTabDrag));
    State state = Await([](const State& s) { return s.Tabs().size() == 2; });
    ASSERT_EQ(state.Tabs().size(), 2u) << state.text;
    EXPECT_EQ(TextOf(state.Current(), "url"), Plain("tone.wav"));

    // Back on the page: the video inside a link drags the link.
    Show(Plain("drag"), "drag");
    ASSERT_TRUE(press(100, 260, 5));
    ASSERT_NO_FATAL_FAILURE(release(kBrowserPointerTabDrag));
    state = Await([](const State& s) { return s.Tabs().size() == 3; });
    ASSERT_EQ(state.Tabs().size(), 3u) << state.text;
    EXPECT_EQ(TextOf(state.Current(), "url"), Plain("elsewhere"));
}

TEST_F(DedicatedBrowserLoginPages, FormsAreReportedOnlyOnSecurePagesAndTheLoopbackHost)
{
    TestHttpServer elsewhere(ServeMediaPage, nullptr, "127.0.0.2");
    const std::string other = "http://127.0.0.2:" + std::to_string(elsewhere.Port()) + "/login";
    ASSERT_NO_FATAL_FAILURE(Start(other));
    // Plain http anywhere but the loopback host: nothing of the form, not even the
    // script's state.
    State state = Await([](const State& s) { return TextOf(s.Current(), "title") == "login"; });
    state = Settled();
    EXPECT_EQ(IntegerOf(state.Current(), "formToken"), 0) << state.text;
    EXPECT_EQ(TextOf(state.Current(), "loginBridge"), "") << state.text;

    std::int64_t form = 0;
    for (const std::string& page : {Plain("login"), Secure("login")})
    {
        Show(page, "login");
        const std::string origin = page.substr(0, page.size() - 6);
        state = Await([&](const State& s)
                      { return IntegerOf(s.Current(), "formToken") > form && TextOf(s.Current(), "formOrigin") == origin; });
        EXPECT_GT(IntegerOf(state.Current(), "formToken"), form) << page << ": " << state.text;
        EXPECT_EQ(TextOf(state.Current(), "formOrigin"), origin) << state.text;
        EXPECT_EQ(TextOf(state.Current(), "loginBridge"), "ready") << state.text;
        form = IntegerOf(state.Current(), "formToken");
    }
    EXPECT_EQ(TextOf(state.Current(), "security"), "secure") << state.text;
}

TEST_F(DedicatedBrowserLoginPages, AFillThePageDoesNotAnswerIn500MsAnswersNotFilled)
{
    ASSERT_NO_FATAL_FAILURE(Start(Plain("slow-login")));
    // The form is reported again once the page is shown, under a new token; the page's
    // title says when that report has been made.
    State state = Await(
        [](const State& s)
        {
            return TextOf(s.Current(), "title") == "shown" && IntegerOf(s.Current(), "formToken") > 0 &&
                   TextOf(s.Current(), "loginBridge") == "ready";
        });
    const std::string form = std::to_string(IntegerOf(state.Current(), "formToken"));
    const auto fill = R"({"token":)" + form + R"(,"username":"ann","password":"pw1","explicit":true})";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Command(23, fill), R"({"filled":false})");
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::milliseconds(1400));
    // The page's late answer changes nothing; the next fill goes through.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(TextOf(Read().Current(), "loginBridge"), "ready");
    EXPECT_EQ(Command(23, fill), R"({"filled":true})");
    EXPECT_EQ(TextOf(Read().Current(), "loginBridge"), "filled");
}

} // namespace
