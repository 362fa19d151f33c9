// Displays on windows of a private Xvfb, attached through the exports of a running
// session on the CPU Vulkan driver: the window shows what the display rendered, read
// back by the server, grabbed by a screen recorder and captured on the CPU, and a
// window that goes away fails its display.

#include "orvex/runtime/displays.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/displays/display_x11_server.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Graphics = Orvex::Native::Graphics;
namespace Builders = Orvex::Tests::Graphics;
using Orvex::Tests::Displays::X11Connection;

constexpr std::uint16_t kWidth = 64;
constexpr std::uint16_t kHeight = 36;
// A limit for polling and not a fixed delay: the wait helpers return as soon as their condition
// holds.
constexpr auto kLongWait = std::chrono::seconds(30);
// Above any generation the session's own refreshes reach in a test.
constexpr std::uint64_t kGeneration = 1ull << 40;

// The program shows one solid source of that colour over the whole canvas.
Graphics::SceneRenderState SolidProgram(std::uint64_t generation, const std::wstring& colour)
{
    Graphics::SceneRenderSource solid = Builders::Source(L"solid", 12);
    // The source and its placed item both have the canvas's size, so one colour fills every pixel
    // and the expected image can be built by Solid.
    solid.settings = {Builders::Int(L"width", kWidth), Builders::Int(L"height", kHeight),
                      Builders::Text(L"color", colour)};
    Graphics::SceneRenderScene scene =
        Builders::Scene(L"main", {Builders::PlacedItem(L"a", L"solid", 0, 0, 0, kWidth, kHeight)});
    scene.colorProfile = {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2};
    Graphics::SceneRenderState state = Builders::StateWith({solid}, {scene});
    // A test that replaces the program passes a higher generation, as with kGeneration + 1 for the
    // second colour.
    state.generation = generation;
    state.generationSet = true;
    state.canvasWidth = kWidth;
    state.canvasHeight = kHeight;
    state.colorProfile = scene.colorProfile;
    return state;
}

// The largest difference of a colour channel, 256 when the sizes differ.
int LargestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // Two empty buffers count as different as well: a failed read or grab returns an empty one and
    // must not pass as a match. 256 lies above 255, the largest real difference of two bytes.
    if (a.size() != b.size() || a.empty())
    {
        return 256;
    }
    int largest = 0;
    for (std::size_t at = 0; at < a.size(); ++at)
    {
        // Bytes 3, 7, 11 and so on are the fourth of their pixel, which the server fills in its
        // own way, so they are left out.
        if (at % 4 != 3)
        {
            largest = std::max(largest, std::abs(int{a[at]} - int{b[at]}));
        }
    }
    return largest;
}

// The bytes are in memory order, blue first: the colour #336699 is passed as 0x99, 0x66, 0x33 and
// then the fourth byte.
std::vector<std::uint8_t> Solid(std::array<std::uint8_t, 4> bgra)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < kWidth * kHeight; ++i)
    {
        pixels.insert(pixels.end(), bgra.begin(), bgra.end());
    }
    return pixels;
}

class DisplayWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, but TearDown still runs, so it has to cope
        // with a session or handle that was never made.
        ASSERT_TRUE(x11_.Connected()) << "Xvfb did not start";
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
        Orvex::Native::Core::CollectionRecord collection;
        collection.name = L"Show";
        Orvex::Native::Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(session_->CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // Registration takes two steps: the reserved token is handed to CreateRuntimeHandle, and
        // the handle it fills in is then converted to the form the exports take.
        std::uint64_t token = 0;
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        runtime_ = ToAbiHandle(handle);
    }

    void TearDown() override
    {
        RuntimeHandle handle = FromAbiHandle(runtime_);
        // The fixture gives up its own reference before the handle is destroyed, so that it does
        // not keep the session alive during the drain.
        session_.reset();
        // An id of 0 means that SetUp stopped before a handle was created, and there is nothing to
        // destroy or drain.
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
    }

    OrvexRuntimeStatus AttachWindow(const std::u16string& surfaceId, std::uint32_t window)
    {
        // The arguments carry a pointer and a length, not the text itself. The copy in a member
        // stays valid after this call, while the caller's string is often a temporary.
        kept_ = surfaceId;
        OrvexRuntimeDisplayAttachArgs args{};
        args.size = sizeof(args);
        args.nativeSurfaceSize = 32;
        args.nativeSurfaceKind = ORVEX_RUNTIME_NATIVE_SURFACE_X11_WINDOW;
        args.nativeSurfaceHandle = window;
        args.surfaceId.size = sizeof(OrvexRuntimeTextView);
        args.surfaceId.data = reinterpret_cast<const OrvexRuntimeChar16*>(kept_.data());
        // The length counts UTF-16 units and not bytes, without a terminator: 7 for the id
        // "program".
        args.surfaceId.length = kept_.size();
        args.displayKind = ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM;
        // Display, window and canvas share one size and the scales are 1.0, so the shown image can
        // be compared with a capture pixel by pixel.
        args.pixelWidth = kWidth;
        args.pixelHeight = kHeight;
        args.contentsScale = 1.0;
        args.secondScale = 1.0;
        args.canvasCoverage = 1.0;
        args.visible = 1;
        args.generation = 1;
        return orvex_runtime_graphics_attach_display(runtime_, &args);
    }

    // The one display's state once `done` holds for it, or the last state seen.
    template <typename Done> Graphics::DisplayState WaitForDisplay(Done done)
    {
        // Running out of time is not reported by itself: the last state is returned either way, so
        // callers check the condition again on the result.
        const auto deadline = std::chrono::steady_clock::now() + kLongWait;
        Graphics::DisplayState last;
        while (std::chrono::steady_clock::now() < deadline)
        {
            const auto displays = session_->GraphicsSession()->Snapshot().displays;
            // A snapshot with no display, or with several, leaves the last state as it was. If one
            // never appears, the caller gets a default-constructed state.
            if (displays.size() == 1)
            {
                last = displays.front();
                if (done(last))
                {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return last;
    }

    // The window's pixels once they are `expected` (or the last read after the wait).
    std::vector<std::uint8_t> WaitForWindow(std::uint32_t window, const std::vector<std::uint8_t>& expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + kLongWait;
        std::vector<std::uint8_t> read;
        while (std::chrono::steady_clock::now() < deadline)
        {
            read = x11_.Read(window, kWidth, kHeight);
            // A difference of one step per channel is let through as rounding. A failed read is
            // empty and counts as 256, so it is simply tried again until the deadline.
            if (LargestDifference(read, expected) <= 1)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return read;
    }

    // One frame of the screen's top-left corner as the screen recorder grabs it.
    std::vector<std::uint8_t> Grab()
    {
        const std::string output = (folder_.Path() / "grab.bgr0").string();
        // The display name and the offset +0,0 select the corner where MakeWindow places its
        // windows. The pointer is left out of the image, and bgr0 gives the same byte order as
        // Read. Input comes from /dev/null so that the recorder cannot take the test program's
        // own.
        const std::string command = std::string(ORVEX_TEST_FFMPEG_PROGRAM) +
                                    " -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 -video_size " +
                                    std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -i " +
                                    Orvex::Tests::Displays::XvfbDisplay() +
                                    "+0,0 -frames:v 1 -f rawvideo -pix_fmt bgr0 '" + output + "' < /dev/null";
        if (std::system(command.c_str()) != 0)
        {
            return {};
        }
        // One frame is 64 * 36 * 4 = 9216 bytes; a shorter file fails the size check in
        // LargestDifference.
        std::ifstream file(output, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Declared first and so destroyed last: the server removes this connection's windows when it
    // closes, and they should still be there while TearDown stops the session.
    X11Connection x11_;
    Orvex::Tests::TemporaryFolder folder_;
    std::shared_ptr<ApplicationSession> session_;
    OrvexRuntimeHandle runtime_{};
    std::u16string kept_;
};

TEST_F(DisplayWindow, AProgramDisplayShowsTheRenderedProgramInTheWindow)
{
    const xcb_window_t window = x11_.MakeWindow(kWidth, kHeight);
    session_->GraphicsSession()->UpdateSceneRenderState(SolidProgram(kGeneration, L"#336699"));
    ASSERT_EQ(Take(AttachWindow(u"program", window)).code, ORVEX_RUNTIME_STATUS_SUCCESS);

    Graphics::GraphicsOutputFrameRequest request;
    request.feed = Builders::ProgramFeed();
    request.displayKind = 3;
    request.width = kWidth;
    request.height = kHeight;
    request.cpuReadback = true;
    request.requesterId = L"window-test";
    request.requesterArea = L"tests";
    const Graphics::GraphicsOutputVideoFrame captured = session_->GraphicsSession()->CaptureOutputFrame(request);
    ASSERT_TRUE(captured.valid);
    // The capture is checked against the colour worked out by hand before it serves as the
    // reference, so that a later mismatch points to the window and not to the rendering.
    ASSERT_LE(LargestDifference(captured.cpuPixels, Solid({0x99, 0x66, 0x33, 255})), 1);

    const std::vector<std::uint8_t> shown = WaitForWindow(window, captured.cpuPixels);
    EXPECT_LE(LargestDifference(shown, captured.cpuPixels), 1) << "the window never showed the program";
    // The grab reads the screen and not the window itself, so it also shows that the window is
    // mapped and uncovered. It comes after the wait, when the window should already hold the
    // image.
    EXPECT_LE(LargestDifference(Grab(), captured.cpuPixels), 1) << "the grabbed screen differs from the program";

    // Three frames rather than one show that the display goes on presenting after its first image.
    const Graphics::DisplayState state = WaitForDisplay([](const auto& s) { return s.presentedFrames >= 3; });
    EXPECT_EQ(state.state, Graphics::DisplayPresentationState::Presented);
    EXPECT_GE(state.presentedFrames, 3u);

    // A new program reaches the same window.
    session_->GraphicsSession()->UpdateSceneRenderState(SolidProgram(kGeneration + 1, L"#FF0000"));
    // The old colour is 255 - 0x33 = 204 away in the red channel, so the image left from the first
    // program cannot end the wait.
    EXPECT_LE(LargestDifference(WaitForWindow(window, Solid({0, 0, 255, 255})), Solid({0, 0, 255, 255})), 1);
}

TEST_F(DisplayWindow, AWindowThatGoesAwayFailsItsDisplay)
{
    const xcb_window_t window = x11_.MakeWindow(kWidth, kHeight);
    session_->GraphicsSession()->UpdateSceneRenderState(SolidProgram(kGeneration, L"#00FF00"));
    ASSERT_EQ(Take(AttachWindow(u"program", window)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // A frame has to be shown first; otherwise the failure below could also come from a window
    // that was never found, which is the case of the next test.
    ASSERT_GE(WaitForDisplay([](const auto& s) { return s.presentedFrames >= 1; }).presentedFrames, 1u);

    // Destroy returns after the server has handled the request, so the display meets a missing
    // window from here on.
    x11_.Destroy(window);
    const Graphics::DisplayState failed =
        WaitForDisplay([](const auto& s) { return s.state == Graphics::DisplayPresentationState::Failed; });
    EXPECT_EQ(failed.state, Graphics::DisplayPresentationState::Failed);
    // Differs from the 12 expected for an id that names no window from the start, so the two
    // causes can be told apart.
    EXPECT_EQ(failed.lastFailureCode, 5);
}

TEST_F(DisplayWindow, AnIdThatNamesNoWindowFailsTheDisplay)
{
    // Attaching is accepted: the window is looked up on the render thread.
    const xcb_window_t window = x11_.MakeWindow(4, 4);
    // Making and then destroying a window gives an id of valid form that no longer names anything.
    x11_.Destroy(window);
    ASSERT_EQ(Take(AttachWindow(u"program", window)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const Graphics::DisplayState failed =
        WaitForDisplay([](const auto& s) { return s.state == Graphics::DisplayPresentationState::Failed; });
    EXPECT_EQ(failed.state, Graphics::DisplayPresentationState::Failed);
    EXPECT_EQ(failed.lastFailureCode, 12);
    // No frame may be counted, since there was no window to show one in.
    EXPECT_EQ(failed.presentedFrames, 0u);
}

} // namespace
