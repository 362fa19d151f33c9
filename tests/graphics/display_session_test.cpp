/*
 * Runs a DisplaySession against a headless view and checks both what its layer shows and what the
 * session reports about itself. A test attaches a session, drains the queued main-queue blocks so
 * that the layer reaches the view, then steps frames one at a time. Every step waits for the GPU
 * and the queued blocks, which makes asynchronous results readable straight afterwards. After an
 * attach the first frame finds no drawable and only starts fetching one, so Skipped followed by
 * Presented is the normal opening sequence. The scene state, source cache and renderer belong to
 * the fixture and are shared by all frames of a test.
 */
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/DisplaySession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/SceneRenderer.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/GraphicsTestSupport.h"
#include "tests/graphics/support/LayeredScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Tests::Graphics
{
namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 16;
constexpr std::array<std::uint8_t, 4> kTeal{200, 120, 10, 255}; // BGRA

std::array<std::uint8_t, 4> PixelAt(const Gpu::PresentedImage& image, std::uint32_t x, std::uint32_t y)
{
    // Rows are taken as tightly packed with four bytes per pixel. In a 32 × 16 image the pixel
    // 31,15 starts at (15 * 32 + 31) * 4 = 2044, the last four of 2048 bytes. Coordinates are not
    // checked, so callers must stay inside the image.
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.bytes[at], image.bytes[at + 1], image.bytes[at + 2], image.bytes[at + 3]};
}

// Turns a GraphicsException into a value that can be compared with an expected message and native
// code. A call that throws nothing gives a default Thrown, which then fails the comparison.
// Exceptions of other types pass through to the test framework.
Thrown Throws(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const GraphicsException& exception)
    {
        return {exception.what(), exception.NativeError()};
    }
    return {};
}

// A display on a headless view showing the program scene: one full-canvas layer whose
// source got one teal CPU frame.
class DisplaySessionTest : public GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        view = Gpu::HeadlessView::Create(kWidth, kHeight);
        renderer = std::make_unique<SceneRenderer>(std::array<float, 4>{0, 0, 0, 1});
        auto sink = cache.CreateVideoSink(L"layer", 2, nullptr);
        // A fatal failure here makes gtest skip the test body, so no test runs without its source
        // frame. The row stride is 32 * 4 = 128 bytes.
        ASSERT_EQ(SubmitCpuFrame(*sink, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, kWidth, kHeight,
                                 {SolidBgra(kWidth, kHeight, kTeal)}, {kWidth * 4}, 1),
                  0u);
        state = LayeredSceneState(kWidth, kHeight, {LayerFrameSource(L"layer")}, 1.0);
    }

    void TearDown() override
    {
        // The session is a local of the test body and is already destroyed by now. Blocks still
        // queued are run before the renderer and then the device fixture are torn down.
        Gpu::WaitForQueuedBlocks();
        renderer.reset();
        GraphicsDeviceTest::TearDown();
    }

    // A descriptor that Attach accepts; tests change single fields of it to get the case they
    // need. The two scales differ, 2.0 and 3.0, so that mixing them up would show in the reported
    // state.
    DisplayAttachDescriptor Descriptor() const
    {
        DisplayAttachDescriptor descriptor;
        descriptor.displayId = 7;
        descriptor.surfaceKind = 4;
        descriptor.nativeSurface = view->Handle();
        descriptor.displayKind = 2;
        descriptor.feed.kind = 2;
        descriptor.width = kWidth;
        descriptor.height = kHeight;
        descriptor.contentsScale = 2.0;
        descriptor.secondScale = 3.0;
        descriptor.canvasCoverage = 1.0;
        descriptor.visible = true;
        descriptor.displayKey = L"program-window";
        return descriptor;
    }

    // Attaches and lets the main queue put the layer into the view.
    void AttachAndSettle(DisplaySession& display)
    {
        display.Attach(*device);
        Gpu::WaitForQueuedBlocks();
    }

    // One frame, then everything it started: the GPU work, its completion, the
    // drawable fetch and the main-queue blocks.
    DisplayPresentationState Frame(DisplaySession& display)
    {
        ++state.frameNumber;
        display.Render(*device, *renderer, state, &cache, snapshot, nullptr);
        Settle();
        // Read after settling, so it is the state once the frame's work has finished. A command
        // buffer that fails still reads as Presented here, because the session reports that error
        // on the following Render.
        return display.State().state;
    }

    // The GPU wait has to come first: finishing work can queue further blocks, and draining the
    // queue before that would miss them.
    void Settle()
    {
        device->Device()->WaitUntilIdle();
        Gpu::WaitForQueuedBlocks();
    }

    // Looks the layer up in the view on each call and gives null when there is none, which is the
    // case before an attach has settled and after a detach has.
    std::shared_ptr<Gpu::DisplayLayer> Layer() const
    {
        auto sublayers = view->Sublayers();
        return sublayers.empty() ? nullptr : sublayers.back();
    }

    std::shared_ptr<Gpu::HeadlessView> view;
    std::unique_ptr<SceneRenderer> renderer;
    SourceFrameCache cache;
    SceneRenderState state;
    GraphicsTransitionSnapshot snapshot;
};

TEST_F(DisplaySessionTest, TheFirstFrameStartsTheFetchAndTheNextShowsTheScene)
{
    DisplaySession display(Descriptor());
    AttachAndSettle(display);
    auto layer = Layer();
    ASSERT_TRUE(layer);
    Gpu::DisplayLayerProperties properties = layer->Properties();
    EXPECT_EQ(properties.pixelFormat, Gpu::kPixelFormatBGRA8Unorm);
    EXPECT_FALSE(properties.displaySyncEnabled);
    EXPECT_EQ(properties.maximumDrawableCount, 3u);
    EXPECT_EQ(properties.contentsScale, 2.0);
    EXPECT_EQ(properties.gravity, Gpu::ContentsGravity::ResizeAspect);
    EXPECT_EQ(properties.frame, (Gpu::LayerRect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(properties.autoresizingMask, 18u);
    EXPECT_TRUE(properties.hidden) << "a layer stays hidden until its first present";
    EXPECT_EQ(display.State().state, DisplayPresentationState::Attached);

    // No drawable has been fetched yet, so this frame shows nothing and merely starts the fetch
    // that the next one uses.
    EXPECT_EQ(Frame(display), DisplayPresentationState::Skipped);
    EXPECT_EQ(layer->PresentedCount(), 0u);
    EXPECT_EQ(Frame(display), DisplayPresentationState::Presented);

    const Gpu::PresentedImage image = layer->ReadPresentedImage();
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    EXPECT_EQ(image.presentedCount, 1u);
    // Two opposite corners and the centre, 0,0 then 31,15 then 16,8. The layer fills the canvas,
    // so a picture that is shifted or has borders would miss teal at a corner.
    for (auto [x, y] : {std::pair{0u, 0u}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}})
    {
        EXPECT_TRUE(NearPixel(PixelAt(image, x, y), kTeal)) << x << "," << y;
    }
    EXPECT_FALSE(layer->Properties().hidden);

    // Two frames have run but the counters read 1: the skipped frame counts neither as a render
    // nor as a present.
    const DisplayState reported = display.State();
    EXPECT_TRUE(reported.presenting);
    EXPECT_EQ(reported.presentedFrames, 1u);
    EXPECT_EQ(reported.presentCount, 1u);
    EXPECT_EQ(reported.renderCount, 1u);
    EXPECT_EQ(reported.deviceRevision, 1u);
    EXPECT_TRUE(reported.lastRenderState.Resolved);
    EXPECT_EQ(reported.lastRenderState.DisplayRenderNanoseconds, reported.renderLastNanoseconds);

    // Drawables keep coming from the ring of three images frame after frame.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Frame(display), DisplayPresentationState::Presented) << i;
    }
    // One present from the second frame plus six from the loop; the skipped first frame adds none.
    EXPECT_EQ(layer->PresentedCount(), 7u);
}

TEST_F(DisplaySessionTest, AttachRefusesBadDescriptorsAndASecondAttach)
{
    struct Case
    {
        const char* name;
        std::function<void(DisplayAttachDescriptor&)> change;
    };
    // Each entry spoils exactly one field of an otherwise valid descriptor, so a refusal can be
    // traced to that field.
    const std::vector<Case> cases{
        {"display id 0", [](auto& d) { d.displayId = 0; }},
        {"a surface kind other than a view", [](auto& d) { d.surfaceKind = 3; }},
        {"no view", [](auto& d) { d.nativeSurface = nullptr; }},
        {"width 0", [](auto& d) { d.width = 0; }},
        {"height 0", [](auto& d) { d.height = 0; }},
    };
    for (const Case& c : cases)
    {
        DisplayAttachDescriptor descriptor = Descriptor();
        c.change(descriptor);
        // Constructed outside Throws on purpose: a bad descriptor is accepted by the constructor
        // and refused only by Attach.
        DisplaySession display(descriptor);
        EXPECT_EQ(Throws([&] { display.Attach(*device); }), (Thrown{"The Metal display descriptor is invalid.", 0}))
            << c.name;
        EXPECT_FALSE(display.State().attached) << c.name;
        EXPECT_EQ(Throws([&] { display.ValidateAttached(); }), (Thrown{"The Metal display is not attached.", 0}))
            << c.name;
    }

    DisplaySession display(Descriptor());
    AttachAndSettle(display);
    EXPECT_EQ(Throws([&] { display.Attach(*device); }), (Thrown{"The Metal display is already attached.", 0}));
    // The refused second attach must not have put another layer into the view.
    EXPECT_EQ(view->Sublayers().size(), 1u);
}

TEST_F(DisplaySessionTest, CallsBeforeAttachOrAfterDetachAreRefused)
{
    const Thrown notAttached{"The Metal display is not attached.", 0};
    DisplaySession display(Descriptor());
    EXPECT_EQ(Throws([&] { display.Resize(*device, 8, 8, 1, 1, true); }), notAttached);
    EXPECT_EQ(Throws([&] { display.AcquireFrame(*device); }), notAttached);
    EXPECT_EQ(Throws([&] { display.Render(*device, *renderer, state, &cache, snapshot, nullptr); }), notAttached);

    AttachAndSettle(display);
    display.Detach();
    // Removing the layer from the view goes through the main queue, so the view is inspected only
    // after the queue has been drained.
    Gpu::WaitForQueuedBlocks();
    EXPECT_TRUE(view->Sublayers().empty()) << "detaching removes the layer from the view";
    EXPECT_EQ(display.State().state, DisplayPresentationState::Detached);
    EXPECT_EQ(Throws([&] { display.AcquireFrame(*device); }), notAttached);

    // A detached display attaches again and draws.
    AttachAndSettle(display);
    EXPECT_EQ(Frame(display), DisplayPresentationState::Skipped);
    EXPECT_EQ(Frame(display), DisplayPresentationState::Presented);
}

TEST_F(DisplaySessionTest, PresentRefusesFramesItCannotPresent)
{
    DisplaySession display(Descriptor());
    AttachAndSettle(display);
    // A default frame has no target, which is what an acquire without a ready drawable returns, so
    // a caller has to test the target before presenting.
    EXPECT_EQ(Throws([&] { display.PresentFrame(*device, {}); }), (Thrown{"The Metal display frame is invalid.", 0}));

    ASSERT_FALSE(display.AcquireFrame(*device).target) << "the first acquire only starts the fetch";
    Settle();
    DisplayFrame frame = display.AcquireFrame(*device);
    ASSERT_TRUE(frame.target);
    // The copy shares its submission state with the original. Presenting the original through a
    // move therefore also uses up the copy, and the second present is refused.
    DisplayFrame copy = frame;
    display.PresentFrame(*device, std::move(frame));
    EXPECT_EQ(Throws([&] { display.PresentFrame(*device, copy); }),
              (Thrown{"The Metal display frame has already been submitted.", 0}));
    // Lets go of the copy's hold on the frame before waiting for everything to finish.
    copy = {};
    Settle();
    EXPECT_EQ(Layer()->PresentedCount(), 1u);
}

TEST_F(DisplaySessionTest, ResizeStoresAtLeastOnePixelAndDiscardsTheDrawableFetchedBefore)
{
    DisplaySession display(Descriptor());
    AttachAndSettle(display);
    ASSERT_EQ(Frame(display), DisplayPresentationState::Skipped); // a drawable of 32 × 16 is fetched

    // A size of 0 × 0 is raised to 1 × 1, while the scales are stored exactly as passed, even 0.0.
    display.Resize(*device, 0, 0, 0.0, 4.0, true);
    DisplayState resized = display.State();
    EXPECT_EQ(resized.width, 1u);
    EXPECT_EQ(resized.height, 1u);
    EXPECT_EQ(resized.contentsScale, 0.0);
    EXPECT_EQ(resized.secondScale, 4.0);
    EXPECT_EQ(resized.resizeCount, 1u);

    // Two resizes are made before the queue is drained, and the layer must end up with the last
    // one. Drawable sizes are the pixels passed in, not multiplied by the scale: 20 at scale 2.5
    // stays 20 and does not become 50.
    display.Resize(*device, 40, 24, 1.5, 1.0, true);
    display.Resize(*device, 20, 10, 2.5, 1.0, true);
    Gpu::WaitForQueuedBlocks();
    Gpu::DisplayLayerProperties properties = Layer()->Properties();
    EXPECT_EQ(properties.drawableWidth, 20.0);
    EXPECT_EQ(properties.drawableHeight, 10.0);
    EXPECT_EQ(properties.contentsScale, 2.5);

    // The drawable fetched before the resizes is never presented: the next frame only
    // fetches one of the new size.
    EXPECT_EQ(Frame(display), DisplayPresentationState::Skipped);
    EXPECT_EQ(Frame(display), DisplayPresentationState::Presented);
    const Gpu::PresentedImage image = Layer()->ReadPresentedImage();
    EXPECT_EQ(image.width, 20u);
    EXPECT_EQ(image.height, 10u);
    // A count of 1 proves that the 32 × 16 drawable was never shown, neither before nor after the
    // resizes.
    EXPECT_EQ(image.presentedCount, 1u);
}

TEST_F(DisplaySessionTest, AnInvisibleDisplaySkipsEveryFrameAndStaysHidden)
{
    DisplayAttachDescriptor descriptor = Descriptor();
    descriptor.visible = false;
    DisplaySession display(descriptor);
    AttachAndSettle(display);
    // One skipped frame would prove nothing, since the first frame after an attach is skipped
    // anyway. A visible display would present on the second.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Frame(display), DisplayPresentationState::Skipped);
    }
    EXPECT_EQ(Layer()->PresentedCount(), 0u);

    // Shown again: the change of visibility discards nothing stale and drawing resumes.
    display.Resize(*device, kWidth, kHeight, 1.0, 1.0, true);
    Gpu::WaitForQueuedBlocks();
    // The hidden frames left no drawable waiting, so the first visible frame starts with a fetch
    // as after an attach.
    EXPECT_EQ(Frame(display), DisplayPresentationState::Skipped);
    EXPECT_EQ(Frame(display), DisplayPresentationState::Presented);
    EXPECT_FALSE(Layer()->Properties().hidden);
}

TEST_F(DisplaySessionTest, ACommandBufferErrorShowsOnceOnTheNextFrame)
{
    DisplaySession display(Descriptor());
    AttachAndSettle(display);
    ASSERT_EQ(Frame(display), DisplayPresentationState::Skipped);
    // Until all three images of the ring exist, a fetch may submit work of its own.
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(Frame(display), DisplayPresentationState::Presented);
    }

    // The failure hits whichever submit comes next. The warm-up frames above make sure that this
    // is the submit of the frame itself and not one made by a drawable fetch.
    device->Device()->FailNextSubmitAsLostForTesting();
    EXPECT_EQ(Frame(display), DisplayPresentationState::Presented);
    EXPECT_EQ(Layer()->PresentedCount(), 4u) << "a failed command buffer shows nothing";

    // Render throws before Frame reaches its Settle, and this call draws nothing. The error
    // belongs to the frame before it.
    EXPECT_EQ(Throws([&] { Frame(display); }), (Thrown{"The Metal display command failed.", 11}));
    EXPECT_EQ(display.State().state, DisplayPresentationState::Failed);
    EXPECT_EQ(display.State().lastFailureCode, 11);

    EXPECT_EQ(Frame(display), DisplayPresentationState::Presented);
    // Four warm-up presents plus this one. Neither the failed frame nor the one that threw is
    // counted, and the error is not raised a second time.
    EXPECT_EQ(Layer()->PresentedCount(), 5u);
}

TEST_F(DisplaySessionTest, ThreeFramesInFlightGiveAnEmptyFrameAndEveryPermitComesBack)
{
    DisplaySession display(Descriptor());
    AttachAndSettle(display);
    ASSERT_FALSE(display.AcquireFrame(*device).target);
    Settle();
    std::vector<DisplayFrame> held;
    for (int i = 0; i < 3; ++i)
    {
        held.push_back(display.AcquireFrame(*device));
        ASSERT_TRUE(held.back().target) << i;
        // Settling lets the next drawable arrive before the following acquire asks for it. After
        // the third there is no further target to wait for, as all three are held.
        if (i < 2)
        {
            Settle();
        }
    }
    // Running out of frames is not an error: the fourth acquire returns an empty frame instead of
    // throwing or blocking.
    EXPECT_FALSE(display.AcquireFrame(*device).target);

    // Frames that were never presented give their permits and images back.
    held.clear();
    Settle();
    // Had the three permits stayed out, these frames would all be skipped. The first one presents
    // at once, so a drawable is already waiting after the release.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Frame(display), DisplayPresentationState::Presented) << i;
    }
}

TEST_F(DisplaySessionTest, StateReportsTheDescriptorBeforeAttachAndFailureStates)
{
    DisplaySession display(Descriptor());
    DisplayState fresh = display.State();
    EXPECT_EQ(fresh.state, DisplayPresentationState::Detached);
    EXPECT_EQ(fresh.displayId, 7u);
    EXPECT_EQ(fresh.displayKey, L"program-window");
    EXPECT_EQ(fresh.contentsScale, 2.0);
    EXPECT_EQ(fresh.secondScale, 3.0);
    // The counters are unsigned, so a sum of 0 checks all four in one line.
    EXPECT_EQ(fresh.presentCount + fresh.renderCount + fresh.presentedFrames + fresh.deviceRevision, 0u);
    EXPECT_FALSE(fresh.presenting);
    EXPECT_FALSE(fresh.attached);

    // Works on a session that was never attached, and the recorded failure does not stop the
    // attach that follows.
    display.MarkFailure(-1);
    EXPECT_EQ(display.State().state, DisplayPresentationState::Failed);
    EXPECT_EQ(display.State().lastFailureCode, -1);

    AttachAndSettle(display);
    DisplayFeedDescriptor preview;
    preview.kind = 1;
    // Replaces the feed, the display kind (2 becomes 5) and the coverage (1.0 becomes 0.5) while
    // the display stays attached.
    display.UpdateContract(5, preview, 0.5);
    EXPECT_EQ(display.FeedKind(), 1u);
    EXPECT_EQ(display.Descriptor().displayKind, 5u);
    EXPECT_EQ(display.Descriptor().canvasCoverage, 0.5);
    // The session counts as detached as soon as this returns, whereas the layer leaves the view
    // only when the queued blocks have run.
    display.BeginDeviceRecovery();
    EXPECT_EQ(display.State().state, DisplayPresentationState::Recovering);
    EXPECT_FALSE(display.State().attached);
    Gpu::WaitForQueuedBlocks();
    EXPECT_TRUE(view->Sublayers().empty());
}

} // namespace
} // namespace Orvex::Tests::Graphics
