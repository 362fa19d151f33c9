/*
 * Runs the real browser host program on small local pages and checks that input sent through the
 * broker has the expected effect. Each test writes a page to a temporary folder, starts the host
 * through BrowserProcessBroker and sends keys, text, clicks or page events. The page answers by
 * painting its top left corner, and PixelSink keeps one pixel of that corner from the latest
 * surface. The tests poll that pixel, or the broker's snapshot for the zoom. Later steps build on
 * the page state left by earlier ones, so the order of the calls matters.
 */
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{

using namespace Orvex::Native::Browser;
using Orvex::Native::Core::MediaFrameOrigin;
using Pixel = std::array<std::uint8_t, 4>;

// An upper bound for starting the host, for each poll and for stopping it. The polls return as
// soon as their condition holds, so a large value costs time in a failing run and not in a passing
// one.
constexpr std::int64_t kGenerousMilliseconds = 30000;

// Keeps the pixel at (10, 10) of the latest delivered surface.
class PixelSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    // Frames on this path and the next one are refused without touching the kept pixel. A test
    // that waits for a colour can therefore pass on borrowed GPU surfaces alone.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&, const MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const MediaFrameOrigin*, std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& view, const MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        // Opens the surface from the descriptor in the view. A descriptor that gives no surface is
        // answered as invalid, and the previous pixel stays.
        const auto surface = Orvex::Platform::Gpu::Surface::FromDescriptor(static_cast<int>(view.resource.handle));
        if (!surface)
        {
            return ORVEX_RUNTIME_QUEUE_INVALID;
        }
        Pixel pixel{};
        // Ten rows down and 40 bytes in, which is ten pixels of 4 bytes each. The row step comes
        // from the surface because its rows may be padded beyond width times 4.
        std::memcpy(pixel.data(), surface->PlaneData(0) + 10 * surface->Properties().bytesPerRow + 40, 4);
        // The pixel is copied out before the lock is taken, so Last() has to wait for no more than
        // the assignment.
        std::lock_guard lock(mutex_);
        last_ = pixel;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    Pixel Last()
    {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    std::mutex mutex_;
    // Starts with alpha 0, which differs from kBlack with its alpha of 255. Waiting for black
    // therefore can't succeed before a first painted surface has arrived.
    Pixel last_{};
};

// Polls the latest pixel every 10 ms until it equals the expected bytes exactly. A colour that
// comes and goes between two polls is missed, so the pages leave each colour standing until the
// next input.
bool ShowsEventually(PixelSink& sink, const Pixel& expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (sink.Last() != expected)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Polls a condition in the same way. It is tested before the deadline, so one that already holds
// returns true at once without sleeping.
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

// Narrows each wide character to one byte. That keeps plain ASCII messages intact, which is what
// the comparison below needs, but would mangle anything beyond it.
std::string Text(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The page paints its corner after what it receives: typed text, a page event, a
// click on its right half.
constexpr const char* kInputPage = R"page(<!doctype html>
<html><body style="margin: 0">
<canvas id="c" width="64" height="64" style="position: absolute; left: 0; top: 0"></canvas>
<input id="i" style="position: absolute; left: 0; top: 100px; width: 200px">
<script>
const context = document.getElementById('c').getContext('2d');
function paint(color) { context.fillStyle = color; context.fillRect(0, 0, 64, 64); }
paint('rgb(0, 0, 0)');
const field = document.getElementById('i');
field.addEventListener('input', () => paint(field.value === 'a' ? 'rgb(0, 255, 0)'
    : field.value === 'a\u00e9' ? 'rgb(0, 0, 255)' : 'rgb(255, 255, 0)'));
window.addEventListener('orvex-paint', event => paint(event.detail.color));
document.addEventListener('mousedown', event => { if (event.clientX > 300) paint('rgb(255, 0, 255)'); });
</script></body></html>
)page";

// The bytes are in the order blue, green, red, alpha. The page's rgb(0, 0, 255) is therefore
// expected as {255, 0, 0, 255}, while black, green and magenta read the same either way round.
constexpr Pixel kBlack = {0, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {255, 0, 0, 255};
constexpr Pixel kRed = {0, 0, 255, 255};
constexpr Pixel kMagenta = {255, 0, 255, 255};

// Each step must produce a colour different from the one before it: black, green, blue, red,
// magenta. Otherwise a wait could pass on the colour left over from the previous step.
TEST(BrowserHostInput, KeysTextClicksAndPageEventsReachThePage)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path page = folder.Path() / "input.html";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the host loads it.
    std::ofstream(page) << kInputPage;
    BrowserSourceSettings settings;
    settings.url = L"file://" + page.wstring();
    settings.width = 640;
    settings.height = 360;
    // The request holds a plain pointer to this sink. It is declared before the broker, so it is
    // destroyed after it.
    PixelSink sink;
    BrowserProcessStartRequest request;
    request.launchPlan =
        BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(), settings, L"input");
    request.sourceId = L"input";
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(std::move(request)).Succeeded());
    // Black shows that the page's script has run and its listeners are about to be in place, so
    // input is sent after this point and not right after Start.
    ASSERT_TRUE(ShowsEventually(sink, kBlack));

    // Focus the page and click into its text field.
    ASSERT_TRUE(broker.Focus(true).Succeeded());
    // The field starts at y 100 below the 64 pixel canvas, so (20, 110) lands inside it. With x at
    // 20 the page's mousedown listener, which wants more than 300, paints nothing.
    ASSERT_TRUE(
        broker.Pointer(BrowserIpcControlKind::PointerDown, 20, 110, 0, kBrowserPointerLeftButton, 0).Succeeded());
    ASSERT_TRUE(broker.Pointer(BrowserIpcControlKind::PointerUp, 20, 110, 0, kBrowserPointerLeftButton, 0).Succeeded());

    // A key down of A without a character types its letter.
    ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyDown, 65, 0, 0, 0).Succeeded());
    ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyUp, 65, 0, 0, 0).Succeeded());
    EXPECT_TRUE(ShowsEventually(sink, kGreen));
    ASSERT_TRUE(broker.Text(L"\u00e9", 0, 0).Succeeded());
    EXPECT_TRUE(ShowsEventually(sink, kBlue));

    // A page event reaches the page's listeners with its JSON detail; a name of 128
    // characters is still taken.
    ASSERT_TRUE(broker.DispatchEvent(L"orvex-paint", L"{\"color\":\"rgb(255, 0, 0)\"}").Succeeded());
    // The page has no listener for this name, so the corner stays as the event before it painted
    // it. What counts here is that the broker accepts the length.
    ASSERT_TRUE(broker.DispatchEvent(std::wstring(128, L'e'), L"{}").Succeeded());
    EXPECT_TRUE(ShowsEventually(sink, kRed));
    // With x at 400 the click passes the page's limit of 300 and paints magenta.
    ASSERT_TRUE(
        broker.Pointer(BrowserIpcControlKind::PointerDown, 400, 10, 0, kBrowserPointerLeftButton, 0).Succeeded());
    EXPECT_TRUE(ShowsEventually(sink, kMagenta));
    ASSERT_TRUE(broker.Focus(false).Succeeded());

    // A refusal ends the runtime's connection, so it comes last.
    const BrowserResult refused = broker.DispatchEvent(std::wstring(129, L'e'), L"{}");
    EXPECT_EQ(Text(refused.message), "Browser event is invalid.");
    broker.Stop(kGenerousMilliseconds);
}

// A panel page: its field shows what editing did, its corner whether a shortcut key
// reached it (red) and whether it was reloaded (blue).
constexpr const char* kPanelPage = R"page(<!doctype html>
<html><body style="margin: 0">
<canvas id="c" width="64" height="64" style="position: absolute; left: 0; top: 0"></canvas>
<input id="i" value="hello" style="position: absolute; left: 0; top: 100px; width: 200px">
<script>
const context = document.getElementById('c').getContext('2d');
function paint(color) { context.fillStyle = color; context.fillRect(0, 0, 64, 64); }
const reloaded = performance.getEntriesByType('navigation')[0].type === 'reload';
paint(reloaded ? 'rgb(0, 0, 255)' : 'rgb(0, 0, 0)');
const field = document.getElementById('i');
field.addEventListener('input', () => paint(field.value === 'x' ? 'rgb(0, 255, 0)' : 'rgb(255, 255, 0)'));
document.addEventListener('keydown', (event) => {
  if ([48, 116, 187].includes(event.keyCode)) { paint('rgb(255, 0, 0)'); }
});
</script></body></html>
)page";

// The page paints red when it sees key codes 48, 116 or 187, the ones for zoom reset, reload and
// zoom in. Blue after F5 thus tells a reload apart from a key that merely reached the page.
TEST(BrowserHostInput, APanelKeepsItsReloadAndZoomKeysAndCommandKeysEditTheField)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path page = folder.Path() / "panel.html";
    std::ofstream(page) << kPanelPage;
    BrowserSourceSettings settings;
    settings.url = L"file://" + page.wstring();
    settings.width = 640;
    settings.height = 360;
    // Marks the source as a panel; the first test leaves this setting alone.
    settings.browserPanel = true;
    PixelSink sink;
    BrowserProcessStartRequest request;
    request.launchPlan =
        BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(), settings, L"panel");
    request.sourceId = L"panel";
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(std::move(request)).Succeeded());
    ASSERT_TRUE(ShowsEventually(sink, kBlack));
    // F5 reloads the page instead of reaching it.
    ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyDown, 116, 0, 0, 0).Succeeded());
    ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyUp, 116, 0, 0, 0).Succeeded());
    // The reloaded page finds the navigation type "reload" and starts blue instead of black. This
    // wait also keeps the following click from going to the old document.
    EXPECT_TRUE(ShowsEventually(sink, kBlue));
    ASSERT_TRUE(broker.Focus(true).Succeeded());
    ASSERT_TRUE(
        broker.Pointer(BrowserIpcControlKind::PointerDown, 20, 110, 0, kBrowserPointerLeftButton, 0).Succeeded());
    ASSERT_TRUE(broker.Pointer(BrowserIpcControlKind::PointerUp, 20, 110, 0, kBrowserPointerLeftButton, 0).Succeeded());

    // Command with A selects the whole field, so the next letter replaces it.
    constexpr std::uint32_t kCommand = 128;
    ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyDown, 65, 0, 0, kCommand).Succeeded());
    ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyUp, 65, 0, 0, kCommand).Succeeded());
    // With "hello" selected the field becomes exactly "x" and the page paints green. Had the
    // selection failed, the text would be longer and the corner yellow.
    ASSERT_TRUE(broker.Text(L"x", 0, 0).Succeeded());
    EXPECT_TRUE(ShowsEventually(sink, kGreen));

    // Command with 0 resets the zoom level, eleven steps up stop at level 5 (249 %) and
    // one step down gives level 4.5 (227 %).
    ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyDown, 48, 0, 0, kCommand).Succeeded());
    // A step is half a level, so ten presses reach level 5 and the eleventh has to change nothing.
    // The percentage is 1.2 to the power of the level: 1.2^5 is about 2.49, hence 249.
    for (int press = 0; press < 11; ++press)
    {
        ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyDown, 187, 0, 0, kCommand).Succeeded());
        ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyUp, 187, 0, 0, kCommand).Succeeded());
    }
    EXPECT_TRUE(Eventually([&] { return broker.Snapshot().navigation.zoomPercent == 249; }))
        << broker.Snapshot().navigation.zoomPercent;
    // One step down also shows that the limit was applied to the level itself. From 5 it gives
    // 4.5, or 227 %; from an unlimited 5.5 it would give 5 and still read 249.
    ASSERT_TRUE(broker.Key(BrowserIpcControlKind::KeyDown, 189, 0, 0, kCommand).Succeeded());
    EXPECT_TRUE(Eventually([&] { return broker.Snapshot().navigation.zoomPercent == 227; }))
        << broker.Snapshot().navigation.zoomPercent;

    EXPECT_FALSE(broker.Snapshot().failed);
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

// A mouse press opens a popup, then the page looks every 20 ms whether it is closed. A popup that
// was never opened (null) counts as closed. The corner turns green if the page is still at its own
// address by then and red if it was navigated away; while the popup lives it stays black.
constexpr const char* kPopupPage = R"page(<!doctype html>
<html><body style="margin: 0">
<canvas id="c" width="64" height="64" style="position: absolute; left: 0; top: 0"></canvas>
<script>
const context = document.getElementById('c').getContext('2d');
function paint(color) { context.fillStyle = color; context.fillRect(0, 0, 64, 64); }
paint('rgb(0, 0, 0)');
document.addEventListener('mousedown', () => {
    const popup = window.open('about:blank', '_blank', 'width=100,height=100');
    const check = () => { if (popup === null || popup.closed) { paint(location.href.endsWith('popup.html') ? 'rgb(0, 255, 0)' : 'rgb(255, 0, 0)'); } else { setTimeout(check, 20); } };
    check();
});
</script></body></html>
)page";

// Closing the popup must not take the source down with it, so the snapshot is checked for failure
// after the colour.
TEST(BrowserHostInput, APopupOfAPageSourceIsClosedAndThePageStays)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path page = folder.Path() / "popup.html";
    std::ofstream(page) << kPopupPage;
    BrowserSourceSettings settings;
    settings.url = L"file://" + page.wstring();
    settings.width = 320;
    settings.height = 240;
    PixelSink sink;
    BrowserProcessStartRequest request;
    request.launchPlan =
        BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(), settings, L"popup");
    request.sourceId = L"popup";
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(std::move(request)).Succeeded());
    ASSERT_TRUE(ShowsEventually(sink, kBlack));
    ASSERT_TRUE(
        broker.Pointer(BrowserIpcControlKind::PointerDown, 100, 100, 0, kBrowserPointerLeftButton, 0).Succeeded());
    ASSERT_TRUE(
        broker.Pointer(BrowserIpcControlKind::PointerUp, 100, 100, 0, kBrowserPointerLeftButton, 0).Succeeded());
    EXPECT_TRUE(ShowsEventually(sink, kGreen));
    EXPECT_FALSE(broker.Snapshot().failed);
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

} // namespace
