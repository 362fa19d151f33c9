#include "foundation/json/Json.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser-host/BrowserHostTestSupport.h"
#include "tests/foundation/support/H_TestServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Browser;
using Orvex::Native::Core::MediaFrameOrigin;
using Orvex::Tests::BrowserHost::Eventually;
using Orvex::Tests::BrowserHost::kGenerousMilliseconds;
using Orvex::Tests::BrowserHost::Utf8;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;

using Pixel = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 360;

struct Picture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The pixel just inside the picture's bottom right corner (BGRA).
    Pixel corner{};
};

// Keeps every delivered picture's size and its bottom right pixel.
class CornerSink final : public Orvex::Tests::BrowserHost::HostPictureSink
{
public:
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& view, const MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        const auto surface = Orvex::Platform::Gpu::Surface::FromDescriptor(static_cast<int>(view.resource.handle));
        if (!surface)
        {
            return ORVEX_RUNTIME_QUEUE_INVALID;
        }
        Picture picture;
        picture.width = view.format.width;
        picture.height = view.format.height;
        if (picture.width >= 5 && picture.height >= 5)
        {
            const std::uint64_t stride = surface->Properties().bytesPerRow;
            std::memcpy(picture.corner.data(),
                        surface->PlaneData(0) + (picture.height - 5) * stride + (picture.width - 5) * 4, 4);
        }
        std::lock_guard lock(mutex_);
        pictures_.push_back(picture);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    std::vector<Picture> Pictures()
    {
        std::lock_guard lock(mutex_);
        return pictures_;
    }

private:
    std::mutex mutex_;
    std::vector<Picture> pictures_;
};

constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {255, 0, 0, 255};

// A page whose every click puts it in full screen or takes it out again. A 20 pixel
// block sits in the view's bottom right corner, green while windowed and blue in full
// screen. The page notes its view size at the start, at every resize and at every full
// screen change ("/note?<what>@<innerWidth>x<innerHeight>"). Each note is sent once
// the one before it has been answered: requests of their own race on the engine's
// connections, and a later size could reach the server before an earlier one.
constexpr const char* kPage = R"page(<!doctype html>
<html><head><style>
html, body { margin: 0; background: rgb(255, 255, 255); }
#corner { position: fixed; right: 0; bottom: 0; width: 20px; height: 20px; background: rgb(0, 255, 0); }
:fullscreen #corner { background: rgb(0, 0, 255); }
</style></head><body><div id="corner"></div><script>
let noted = Promise.resolve();
const note = (what) => {
  const text = '/note?' + what + '@' + innerWidth + 'x' + innerHeight;
  noted = noted.then(() => fetch(text)).catch(() => {});
};
let changes = 0;
addEventListener('resize', () => note('resize'));
document.addEventListener('fullscreenchange', () => {
  ++changes;
  note((document.fullscreenElement ? 'full-' : 'windowed-') + changes);
});
document.addEventListener('click', () => {
  if (document.fullscreenElement) { document.exitFullscreen().catch(() => {}); }
  else { document.documentElement.requestFullscreen().catch((error) => note('refused-' + error.name)); }
});
note('start');
</script></body></html>
)page";

// Played by the page whose audio is captured, so that its sound can be followed.
constexpr const char* kSound = R"page(<script>
const sound = new AudioContext({ sampleRate: 48000 });
const tone = sound.createOscillator();
tone.connect(sound.destination);
tone.start();
sound.resume();
</script>
)page";

// Played by the dedicated browser's tab from an audio element (a looping 440 Hz WAV
// made in the page): the tab is captured from the first time it plays.
constexpr const char* kMusic = R"page(<audio id="music" loop></audio><script>
const rate = 48000, frames = rate, wav = new DataView(new ArrayBuffer(44 + frames * 2));
const text = (at, value) => { for (let i = 0; i < value.length; ++i) wav.setUint8(at + i, value.charCodeAt(i)); };
text(0, 'RIFF'); wav.setUint32(4, 36 + frames * 2, true); text(8, 'WAVEfmt ');
wav.setUint32(16, 16, true); wav.setUint16(20, 1, true); wav.setUint16(22, 1, true);
wav.setUint32(24, rate, true); wav.setUint32(28, rate * 2, true); wav.setUint16(32, 2, true);
wav.setUint16(34, 16, true); text(36, 'data'); wav.setUint32(40, frames * 2, true);
for (let i = 0; i < frames; ++i) wav.setInt16(44 + i * 2, Math.sin(2 * Math.PI * 440 * i / rate) * 30000, true);
const music = document.getElementById('music');
music.src = URL.createObjectURL(new Blob([wav.buffer], { type: 'audio/wav' }));
music.play();
</script>
)page";

// What shows the page: a page source, one whose audio is captured for the mixer (the
// capture runs in the page's own tab), the dedicated browser's tab, or one of its tabs
// that plays (and is captured for its sound).
enum class Shown
{
    PageSource,
    PageSourceWithAudio,
    DedicatedTab,
    DedicatedTabWithAudio,
};

// Whether the page's own tab is captured for its sound.
bool Captured(Shown shown)
{
    return shown == Shown::PageSourceWithAudio || shown == Shown::DedicatedTabWithAudio;
}

bool Dedicated(Shown shown)
{
    return shown == Shown::DedicatedTab || shown == Shown::DedicatedTabWithAudio;
}

class BrowserHostFullScreen : public ::testing::TestWithParam<Shown>
{
protected:
    void SetUp() override
    {
        server_ = std::make_unique<TestHttpServer>(
            [this](const RecordedRequest& request)
            {
                CannedResponse response;
                if (request.target.starts_with("/note?"))
                {
                    std::lock_guard lock(mutex_);
                    notes_.push_back(request.target.substr(6));
                    response.status = 204;
                    return response;
                }
                response.headers = {{"Content-Type", "text/html"}};
                response.body = kPage;
                if (GetParam() == Shown::PageSourceWithAudio)
                {
                    response.body += kSound;
                }
                if (GetParam() == Shown::DedicatedTabWithAudio)
                {
                    response.body += kMusic;
                }
                return response;
            });
        BrowserSourceSettings settings;
        settings.url = L"http://127.0.0.1:" + std::to_wstring(server_->Port()) + L"/full";
        settings.width = kWidth;
        settings.height = kHeight;
        settings.controlAudioViaMixer = GetParam() == Shown::PageSourceWithAudio;
        BrowserProcessStartRequest request =
            Orvex::Tests::BrowserHost::HostStartRequest(settings, L"full", sink_, Dedicated(GetParam()));
        request.audioCallback = [this](std::int32_t, bool, const OrvexRuntimeAudioBlockView&)
        {
            ++audioBlocks_;
            return ORVEX_RUNTIME_QUEUE_ADMITTED;
        };
        const BrowserResult started = broker_.Start(request);
        ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
    }

    void TearDown() override
    {
        EXPECT_TRUE(broker_.Stop(kGenerousMilliseconds).Succeeded());
        server_.reset();
    }

    std::vector<std::string> Notes()
    {
        std::lock_guard lock(mutex_);
        return notes_;
    }

    std::string NotesText()
    {
        std::string text = "notes:";
        for (const std::string& note : Notes())
        {
            text += " " + note;
        }
        return text;
    }

    bool Noted(const std::string& prefix)
    {
        for (const std::string& note : Notes())
        {
            if (note.starts_with(prefix))
            {
                return true;
            }
        }
        return false;
    }

    // Waits until the page has its view size for good. A captured tab loses rows to the
    // engine's bar telling that it is shared, and gets them back. The capture is in
    // place once its sound flows; it may start, and its bar come and the rows come back,
    // before the page's own script runs, so the page need not have seen a resize.
    bool Settled()
    {
        if (!Eventually([&] { return Noted("start"); }))
        {
            return false;
        }
        return !Captured(GetParam()) ||
               (Eventually([&] { return audioBlocks_.load() > 0; }) && RestsAt(kWidth, kHeight));
    }

    // Waits until the page's last note is of this size and no other follows for half a
    // second. A captured tab is taken again after a resize, and the engine's bar telling
    // that it is shared comes and goes (taking rows from the view) before the view
    // keeps its size.
    bool RestsAt(std::uint32_t width, std::uint32_t height)
    {
        const std::string size = "@" + std::to_string(width) + "x" + std::to_string(height);
        return Eventually(
            [&]
            {
                const auto notes = Notes();
                if (notes.empty() || !notes.back().ends_with(size))
                {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return Notes().size() == notes.size();
            });
    }

    void Click()
    {
        broker_.Pointer(BrowserIpcControlKind::PointerDown, 100, 100, 0, kBrowserPointerLeftButton, 0);
        broker_.Pointer(BrowserIpcControlKind::PointerUp, 100, 100, 0, kBrowserPointerLeftButton, 0);
    }

    // Waits for a picture after `from` of this size whose corner shows `colour`.
    bool Shows(std::size_t from, const Pixel& colour, std::uint32_t width = kWidth, std::uint32_t height = kHeight)
    {
        return Eventually(
            [&]
            {
                const auto pictures = sink_.Pictures();
                for (std::size_t i = from; i < pictures.size(); ++i)
                {
                    if (pictures[i].width == width && pictures[i].height == height && pictures[i].corner == colour)
                    {
                        return true;
                    }
                }
                return false;
            });
    }

    // Clicks and waits for the page's next full screen change, which it noted with
    // this view size.
    ::testing::AssertionResult ClickAndNote(const std::string& state, std::uint32_t width, std::uint32_t height)
    {
        const std::size_t before = Notes().size();
        Click();
        const std::string wanted = state + "-";
        const std::string size = "@" + std::to_string(width) + "x" + std::to_string(height);
        std::string seen;
        const bool noted = Eventually(
            [&]
            {
                const auto notes = Notes();
                for (std::size_t i = before; i < notes.size(); ++i)
                {
                    if (notes[i].starts_with("full-") || notes[i].starts_with("windowed-"))
                    {
                        seen = notes[i];
                        return true;
                    }
                }
                return false;
            });
        if (!noted || !seen.starts_with(wanted) || !seen.ends_with(size))
        {
            return ::testing::AssertionFailure() << "wanted " << wanted << "*" << size << "; " << NotesText();
        }
        return ::testing::AssertionSuccess();
    }

    // Every picture from `from` on has this size.
    ::testing::AssertionResult AllSized(std::size_t from, std::uint32_t width, std::uint32_t height)
    {
        const auto pictures = sink_.Pictures();
        for (std::size_t i = from; i < pictures.size(); ++i)
        {
            if (pictures[i].width != width || pictures[i].height != height)
            {
                return ::testing::AssertionFailure() << "picture " << i << " is " << pictures[i].width << " x "
                                                     << pictures[i].height;
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::size_t SettledAt() { return Notes().size() - 1; }

    // The dedicated browser's current tab (0 before its first workspace report).
    std::int32_t ActiveTab()
    {
        namespace Json = Orvex::Native::Core::Security;
        const std::string text = Utf8(broker_.Snapshot().workspaceJson);
        Json::JsonValue state;
        std::wstring error;
        if (text.empty() || !Json::ParseJson(text, state, error, Json::kDefaultJsonMaxBytes))
        {
            return 0;
        }
        const std::int64_t* active = Json::JsonInteger(Json::JsonFind(&state, "active"));
        return active != nullptr ? static_cast<std::int32_t>(*active) : 0;
    }

    std::unique_ptr<TestHttpServer> server_;
    std::size_t settledAt_ = 0;
    CornerSink sink_;
    BrowserProcessBroker broker_;
    std::mutex mutex_;
    std::vector<std::string> notes_;
    std::atomic<std::uint64_t> audioBlocks_{0};
};

TEST_P(BrowserHostFullScreen, FullScreenFillsTheViewWithoutResizingItOverFastToggles)
{
    ASSERT_TRUE(Settled()) << NotesText();
    settledAt_ = SettledAt();
    ASSERT_TRUE(Shows(0, kGreen));
    const std::size_t first = sink_.Pictures().size();

    // One toggle at a time: in full screen the page lays out in the view and its
    // corner is drawn where the view's corner is.
    std::size_t mark = sink_.Pictures().size();
    ASSERT_TRUE(ClickAndNote("full", kWidth, kHeight));
    EXPECT_TRUE(Shows(mark, kBlue)) << NotesText();
    mark = sink_.Pictures().size();
    ASSERT_TRUE(ClickAndNote("windowed", kWidth, kHeight));
    EXPECT_TRUE(Shows(mark, kGreen)) << NotesText();

    // Then fast toggles, a click every 40 ms, and out of full screen at the end.
    for (int i = 0; i < 8; ++i)
    {
        Click();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    std::size_t settled = 0;
    ASSERT_TRUE(Eventually(
        [&]
        {
            const std::size_t count = Notes().size();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            if (Notes().size() != count)
            {
                return false;
            }
            std::string last;
            for (const std::string& note : Notes())
            {
                last = note.starts_with("full-") || note.starts_with("windowed-") ? note : last;
            }
            if (last.starts_with("full-"))
            {
                Click();
                return false;
            }
            settled = count;
            return true;
        }))
        << NotesText();
    // The fast clicks changed the state at least twice.
    ASSERT_GT(settled, 4u) << NotesText();
    mark = sink_.Pictures().size();
    // Fresh pictures in and out of full screen, drawn after the toggles.
    ASSERT_TRUE(ClickAndNote("full", kWidth, kHeight));
    EXPECT_TRUE(Shows(mark, kBlue)) << NotesText();
    mark = sink_.Pictures().size();
    ASSERT_TRUE(ClickAndNote("windowed", kWidth, kHeight));
    EXPECT_TRUE(Shows(mark, kGreen)) << NotesText();

    // The page never saw another size, and every picture kept the view's size.
    const std::string size = "@" + std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const auto notes = Notes();
    for (std::size_t i = settledAt_; i < notes.size(); ++i)
    {
        const std::string& note = notes[i];
        EXPECT_TRUE(note.ends_with(size) && !note.starts_with("refused")) << note << "; " << NotesText();
    }
    EXPECT_TRUE(AllSized(first, kWidth, kHeight));
}

using BrowserHostFullScreenResize = BrowserHostFullScreen;

TEST_P(BrowserHostFullScreenResize, FullScreenFollowsAResizeWindowedOrInFullScreen)
{
    ASSERT_TRUE(Settled()) << NotesText();
    ASSERT_TRUE(Shows(0, kGreen));

    // Resized while windowed, full screen fills the new view.
    ASSERT_TRUE(broker_.Resize(1280, 720).Succeeded());
    ASSERT_TRUE(Shows(0, kGreen, 1280, 720));
    if (Captured(GetParam()))
    {
        ASSERT_TRUE(RestsAt(1280, 720)) << NotesText();
    }
    std::size_t mark = sink_.Pictures().size();
    ASSERT_TRUE(ClickAndNote("full", 1280, 720));
    EXPECT_TRUE(Shows(mark, kBlue, 1280, 720)) << NotesText();
    EXPECT_TRUE(AllSized(mark, 1280, 720));

    const std::size_t before = Notes().size();
    mark = sink_.Pictures().size();
    ASSERT_TRUE(broker_.Resize(kWidth, kHeight).Succeeded());
    if (Captured(GetParam()))
    {
        // A captured tab's full screen takes the capture's size, which the tab taken
        // again gives the new view size: the page stays in full screen and fills it.
        ASSERT_TRUE(RestsAt(kWidth, kHeight)) << NotesText();
        EXPECT_TRUE(Shows(mark, kBlue)) << NotesText();
        ASSERT_TRUE(ClickAndNote("windowed", kWidth, kHeight));
        ASSERT_TRUE(RestsAt(kWidth, kHeight)) << NotesText();
        mark = sink_.Pictures().size();
        ASSERT_TRUE(ClickAndNote("full", kWidth, kHeight));
        EXPECT_TRUE(Shows(mark, kBlue)) << NotesText();
        ASSERT_TRUE(ClickAndNote("windowed", kWidth, kHeight));

        // The sound goes on after the tab was taken again, from one capture only: two
        // would deliver twice the 100 blocks a second.
        const std::uint64_t flowing = audioBlocks_.load();
        ASSERT_TRUE(Eventually([&] { return audioBlocks_.load() >= flowing + 50; }));
        const std::uint64_t from = audioBlocks_.load();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_LT(audioBlocks_.load() - from, 450u);
        return;
    }
    // Resized in full screen, the page leaves full screen at the new size: the engine
    // sizes no full-screen window.
    // The page may learn that it left full screen before or after it is resized; it
    // ends windowed in the new view.
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto notes = Notes();
            const bool windowed = std::any_of(notes.begin() + static_cast<std::ptrdiff_t>(before), notes.end(),
                                              [](const std::string& note) { return note.starts_with("windowed-"); });
            return windowed && notes.back().ends_with("@640x360");
        }))
        << NotesText();
    ASSERT_TRUE(Shows(mark, kGreen));
    mark = sink_.Pictures().size();
    ASSERT_TRUE(ClickAndNote("full", kWidth, kHeight));
    EXPECT_TRUE(Shows(mark, kBlue)) << NotesText();
    mark = sink_.Pictures().size();
    ASSERT_TRUE(ClickAndNote("windowed", kWidth, kHeight));
    EXPECT_TRUE(Shows(mark, kGreen)) << NotesText();
    EXPECT_TRUE(AllSized(mark, kWidth, kHeight));
}

// The dedicated browser fits only its current tab to a new view size; a tab shown again
// after a resize while another was current is fitted (and a captured one taken again)
// when it is selected.
using BrowserHostFullScreenReselected = BrowserHostFullScreen;

TEST_P(BrowserHostFullScreenReselected, ATabSelectedAgainAfterAResizeFillsTheNewView)
{
    ASSERT_TRUE(Settled()) << NotesText();
    ASSERT_TRUE(Shows(0, kGreen));
    const std::int32_t first = ActiveTab();
    ASSERT_NE(first, 0);

    // A blank tab is current while the view is resized.
    ASSERT_TRUE(broker_.Workspace(1, 0, L"{}").Succeeded());
    ASSERT_TRUE(Eventually([&] { return ActiveTab() != first && ActiveTab() != 0; }));
    ASSERT_TRUE(broker_.Resize(1280, 720).Succeeded());
    std::size_t mark = sink_.Pictures().size();
    ASSERT_TRUE(broker_.Workspace(3, first, L"{}").Succeeded());
    ASSERT_TRUE(Shows(mark, kGreen, 1280, 720)) << NotesText();
    ASSERT_TRUE(RestsAt(1280, 720)) << NotesText();

    mark = sink_.Pictures().size();
    ASSERT_TRUE(ClickAndNote("full", 1280, 720));
    EXPECT_TRUE(Shows(mark, kBlue, 1280, 720)) << NotesText();
    ASSERT_TRUE(RestsAt(1280, 720)) << NotesText();
    mark = sink_.Pictures().size();
    ASSERT_TRUE(ClickAndNote("windowed", 1280, 720));
    EXPECT_TRUE(Shows(mark, kGreen, 1280, 720)) << NotesText();
    EXPECT_TRUE(AllSized(mark, 1280, 720));
    if (Captured(GetParam()))
    {
        // Its sound goes on, from one capture of the tab.
        const std::uint64_t flowing = audioBlocks_.load();
        ASSERT_TRUE(Eventually([&] { return audioBlocks_.load() >= flowing + 50; }));
        const std::uint64_t from = audioBlocks_.load();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_LT(audioBlocks_.load() - from, 450u);
    }
}

std::string ShownName(const ::testing::TestParamInfo<Shown>& info)
{
    switch (info.param)
    {
    case Shown::PageSource:
        return "PageSource";
    case Shown::PageSourceWithAudio:
        return "PageSourceWithAudio";
    case Shown::DedicatedTab:
        return "DedicatedTab";
    case Shown::DedicatedTabWithAudio:
        break;
    }
    return "DedicatedTabWithAudio";
}

INSTANTIATE_TEST_SUITE_P(PageSourcesAndDedicatedTabs, BrowserHostFullScreen,
                         ::testing::Values(Shown::PageSource, Shown::PageSourceWithAudio, Shown::DedicatedTab,
                                           Shown::DedicatedTabWithAudio),
                         ShownName);
INSTANTIATE_TEST_SUITE_P(PageSourcesAndDedicatedTabs, BrowserHostFullScreenResize,
                         ::testing::Values(Shown::PageSource, Shown::PageSourceWithAudio, Shown::DedicatedTab,
                                           Shown::DedicatedTabWithAudio),
                         ShownName);
INSTANTIATE_TEST_SUITE_P(DedicatedTabs, BrowserHostFullScreenReselected,
                         ::testing::Values(Shown::DedicatedTab, Shown::DedicatedTabWithAudio), ShownName);

} // namespace
