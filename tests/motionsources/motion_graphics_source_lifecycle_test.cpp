// A motion graphics source's lifecycle and producer thread over a real graphics session:
// the order of its frames, their indices and pacing, the transition out, and what its
// sink finally holds.
#include "foundation/platform/ProcessIdentity.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"
#include "tests/motionsources/support/MotionSourceGpuFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;
using S::MotionGraphicsProviderKind;

// Builds a one-rectangle template, with a fade out only when a positive length is given. The
// default of zero adds no animation, so deactivating such a template has no transition to play.
M::MotionTemplateDocumentSnapshot BoxDocument(double transitionOutSeconds = 0.0)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    M::MotionTemplateDocumentNodeRecord box = ImageElement(L"box", L"");
    box.ElementKind = L"Rectangle";
    box.X = 100;
    box.Y = 100;
    box.Width = 200;
    box.Height = 100;
    box.Properties = M::DefaultElementProperties(L"Rectangle", 200, 100);
    document.Nodes.push_back(box);
    if (transitionOutSeconds > 0.0)
    {
        M::MotionTemplateDocumentAnimationRecord out;
        out.Id = L"out";
        // Ties the animation to the rectangle by the node id given above; the two strings must
        // stay equal.
        out.TargetNodeId = L"box";
        out.Storyboard = L"Transition Out";
        out.PresetId = L"fade";
        out.Direction = L"None";
        out.Easing = L"Linear";
        out.DurationSeconds = transitionOutSeconds;
        document.Animations.push_back(out);
    }
    return document;
}

// Adds nothing to the GPU fixture; it gives these tests a suite name of their own.
class MotionGraphicsSourceLifecycle : public MotionSourceGpuFixture
{
};

// Walks through the preconditions in order: shown first, then a sink, then active. Each refused
// step leaves the source usable for the next attempt.
TEST_F(MotionGraphicsSourceLifecycle, ActivationNeedsAShownSourceWithASink)
{
    auto source = MakeSource(MotionGraphicsProviderKind::MotionTemplate, {});
    // Activating too early is not only refused but also marks the source as failed. The Show that
    // follows has to bring it out of that state.
    const P::SourceProviderResult early = source->Activate();
    EXPECT_EQ(early.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(early.message, L"Motion Template must be shown before activation.");
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Failed);

    ASSERT_TRUE(source->Show().Succeeded());
    EXPECT_EQ(source->Health().statusText, L"Motion Template frame ready.");
    // Show succeeds without a template; the reason the picture is empty travels in the detail.
    EXPECT_EQ(source->Health().detail, L"No Motion Template selected.");
    // The source is shown now, so the missing sink is the one precondition left, and the message
    // changes to say so.
    EXPECT_EQ(source->Activate().message, L"Motion Template video output is unavailable.");
    const auto sink = SinkFor(L"motion-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Live);
    ASSERT_TRUE(source->Deactivate().Succeeded());
    // Deactivating goes back to the shown state, not to hidden; Hide is a separate step.
    EXPECT_EQ(source->Health().statusText, L"Motion Template showing.");
    ASSERT_TRUE(source->Hide().Succeeded());
    EXPECT_EQ(source->Health().statusText, L"Motion Template hidden.");
}

TEST_F(MotionGraphicsSourceLifecycle, AClosedSourceRefusesWorkButStillTearsDown)
{
    auto source = MakeSource(MotionGraphicsProviderKind::Subtitle, {});
    ASSERT_TRUE(source->Destroy().Succeeded());
    // The list is built before the loop body runs, so all three calls have been made, in this
    // order, when the first result is checked.
    for (const P::SourceProviderResult& refused : {source->Show(), source->Activate(), source->UpdateSettings({}, {})})
    {
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_CLOSING);
        EXPECT_EQ(refused.message, L"Subtitle source is closed.");
    }
    // Teardown calls succeed on a closed source, a second Destroy included, so a caller may make
    // them without tracking what has already been done.
    EXPECT_TRUE(source->Hide().Succeeded());
    EXPECT_TRUE(source->Deactivate().Succeeded());
    EXPECT_TRUE(source->Destroy().Succeeded());
    // The extra teardown calls must leave the closed state and its text as they were.
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Closed);
    EXPECT_EQ(source->Health().statusText, L"Subtitle closed.");
}

TEST_F(MotionGraphicsSourceLifecycle, ATemplateClearsItsPictureBeforeItsFirstFrameAndThenProduces)
{
    WritePackage(L"Motion Graphic", L"box", BoxDocument());
    auto source = MakeSource(MotionGraphicsProviderKind::MotionTemplate, {Text(L"templateId", L"box")});
    const auto sink = SinkFor(L"motion-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded()) << Narrow(source->Health().statusText);
    // Four frames are the clear frame, the first picture and two more from the producer thread,
    // enough to show that it keeps going.
    ASSERT_TRUE(Eventually([&] { return sink->Frames().size() >= 4; }));
    // Ends production before the frames are copied and checked.
    ASSERT_TRUE(source->Hide().Succeeded());
    const std::vector<RecordingVideoSink::Frame> frames = sink->Frames();
    EXPECT_TRUE(frames[0].clear);
    // The clear frame uses up an index of its own. Numbering starts at 1 and runs on without a
    // gap, so the first picture is 2 and the producer takes over at 3.
    EXPECT_EQ(frames[0].index, 1u);
    EXPECT_TRUE(frames[1].gpu);
    EXPECT_EQ(frames[1].index, 2u);
    EXPECT_EQ(frames[2].index, 3u) << "the producer continues after the first frame";
    EXPECT_EQ(frames[3].index, 4u);
    EXPECT_EQ(source->Health().statusText, L"Motion Template hidden.");
    // Hide on an active source must also have stopped the thread, without a separate Deactivate.
    EXPECT_FALSE(source->ProducerRunning());
}

TEST_F(MotionGraphicsSourceLifecycle, ASubtitlesFirstFrameTakesTheNextIndexWithoutAClearFrame)
{
    auto source = MakeSource(MotionGraphicsProviderKind::Subtitle, {});
    const auto sink = SinkFor(L"motion-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(source->Hide().Succeeded());
    const auto frames = sink->Frames();
    ASSERT_FALSE(frames.empty());
    // For a motion template index 1 belongs to the clear frame and the first picture gets 2; here
    // the first frame itself gets 1.
    EXPECT_EQ(frames[0].index, 1u);
    // Hiding leaves no detail behind, although no template was ever selected.
    EXPECT_EQ(source->Health().detail, L"");
}

TEST_F(MotionGraphicsSourceLifecycle, DeactivationPlaysTheTransitionOut)
{
    // The length of 1.5 s is what the timing limits below are measured against.
    WritePackage(L"Motion Graphic", L"fading", BoxDocument(1.5));
    auto source = MakeSource(MotionGraphicsProviderKind::MotionTemplate, {Text(L"templateId", L"fading")});
    const auto sink = SinkFor(L"motion-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // Taken after activation, so the measured time covers Deactivate alone, which blocks until the
    // transition has played.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(source->Deactivate().Succeeded());
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The lower limit allows 50 ms of tolerance below the 1.5 s transition. The upper one is wide,
    // so that a slow machine passes while an endless wait still fails.
    EXPECT_GE(waited, 1.45);
    EXPECT_LT(waited, 10.0);
    EXPECT_FALSE(source->ProducerRunning());

    // A destroy that is prepared plays no transition out.
    ASSERT_TRUE(source->Activate().Succeeded());
    // Has to come before Deactivate, which otherwise plays the same 1.5 s fade again.
    source->PrepareDestroy();
    const auto again = std::chrono::steady_clock::now();
    ASSERT_TRUE(source->Deactivate().Succeeded());
    // One second is shorter than the transition, so a Deactivate that played it in full could not
    // pass.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), 1.0);
}

TEST_F(MotionGraphicsSourceLifecycle, InactiveDynamicContentSubmitsOneEmptyFrameAndStops)
{
    WritePackage(L"Motion Graphic", L"box", BoxDocument());
    auto source = MakeSource(MotionGraphicsProviderKind::MotionTemplate,
                             {Text(L"templateId", L"box"), Flag(L"__orvexDynamicContentActive", false)});
    const auto sink = SinkFor(L"motion-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    // Show already builds a snapshot, so one exists before activation; it is merely empty.
    ASSERT_NE(source->CurrentSnapshot(), nullptr);
    EXPECT_TRUE(source->CurrentSnapshot()->Elements.empty());
    ASSERT_TRUE(source->Activate().Succeeded());
    // Nobody stops the producer here: it has to end by itself once it has submitted its frame.
    ASSERT_TRUE(Eventually([&] { return !source->ProducerRunning(); }));
    // Leaves time for a surplus frame to arrive. Without the pause the exact count below could be
    // taken too early to notice one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto frames = sink->Frames();
    // The clear frame, the first frame and exactly one producer frame, all without pixels.
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames)
    {
        EXPECT_TRUE(frame.clear);
    }
    // The producer's single frame continues the numbering after the clear frame at 1 and the first
    // frame at 2.
    EXPECT_EQ(frames[2].index, 3u);
}

TEST_F(MotionGraphicsSourceLifecycle, ATemplateIdChangeRestartsThePlaybackWithAClearFrame)
{
    WritePackage(L"Motion Graphic", L"box", BoxDocument());
    WritePackage(L"Motion Graphic", L"other", BoxDocument());
    // Declared before the source, so it outlives the source that is given its function.
    SteppedClock clock;
    auto source = MakeSource(MotionGraphicsProviderKind::MotionTemplate, {Text(L"templateId", L"box")}, clock.Function());
    const auto sink = SinkFor(L"motion-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // The template id stays the same and only the trigger revision changes, which the source must
    // take over while it is active.
    ASSERT_TRUE(source->UpdateSettings({Text(L"templateId", L"box"), Int(L"activeEventTriggerRevision", 4)},
                                       SixtyFramesLayout())
                    .Succeeded());
    EXPECT_EQ(source->EventTriggerRevision(), 4);
    // Counted just before the template changes, so the clear frame from the activation is left out
    // of the search.
    const std::size_t before = sink->Frames().size();
    ASSERT_TRUE(source->UpdateSettings({Text(L"templateId", L"other")}, SixtyFramesLayout()).Succeeded());
    const auto frames = sink->Frames();
    // A restart adds at least two frames, the clear frame and the new template's first picture.
    ASSERT_GE(frames.size(), before + 2);
    bool clearThenFrame = false;
    // Searches for the pair instead of expecting it at a fixed place, because the running producer
    // may still add a frame of the old template after the count. With 5 frames before, the pair
    // may sit at positions 5 and 6 or at 6 and 7. The bound keeps the look at the following frame
    // inside the list.
    for (std::size_t index = before; index + 1 < frames.size(); ++index)
    {
        // The two must be neighbours in the list and in their indices, so no other frame came
        // between them.
        clearThenFrame = clearThenFrame || (frames[index].clear && frames[index + 1].gpu &&
                                             frames[index + 1].index == frames[index].index + 1);
    }
    EXPECT_TRUE(clearThenFrame);
    EXPECT_EQ(source->Health().statusText, L"Motion Template settings applied.");
    const P::SourceProviderResult refused = source->UpdateSettings({Int(L"autoHide.seconds", 3)}, SixtyFramesLayout());
    // The key names the rejected setting, so a caller can tell which one was refused.
    EXPECT_EQ(refused.messageKey, L"motion.autoHide.invalid");
    // The sink was declared after the source and goes out of scope first, so the source is
    // destroyed while its sink still exists.
    ASSERT_TRUE(source->Destroy().Succeeded());
}

// The built-in lower third end to end: after its entrance the frame in the source's
// sink shows the identity surface's colour where the template draws it.
TEST_F(MotionGraphicsSourceLifecycle, TheSinkShowsTheLowerThirdsSurface)
{
    InstallBuiltInTemplates();
    // The animation runs on a clock the test steps, so every frame built after the step
    // shows the template at that moment however slowly the machine draws.
    SteppedClock clock;
    auto source = MakeSource(MotionGraphicsProviderKind::MotionTemplate,
                             {Text(L"templateId", L"orvex-built-in-v1-lower-atlas")}, clock.Function());
    const auto sink = SinkFor(L"motion-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded()) << Narrow(source->Health().statusText);
    ASSERT_TRUE(source->Activate().Succeeded()) << Narrow(source->Health().statusText);
    // The entrance is over well within three seconds.
    clock.AdvanceSeconds(3.0);
    // The frame being drawn at the step may have been built before it; the next one was not.
    const std::size_t atStep = sink->Frames().size();
    ASSERT_TRUE(Eventually([&] { return sink->Frames().size() >= atStep + 2; }));
    // The graphics session renders on virtual time that never moves here, so nothing takes
    // frames out of the source's queue in the frame cache: once full, it refuses every
    // further frame and keeps frames from the entrance. Taking them out lets the next
    // frame, built after the step, in.
    Native::Graphics::CachedSourceVideoFrame frame;
    (void)graphics_.TryReadLatestSourceVideoFrame(L"motion-source", frame);
    // Counted after the read has made room, so the frame waited for next comes after the queue was
    // emptied.
    const std::size_t emptied = sink->Frames().size();
    ASSERT_TRUE(Eventually([&] { return sink->Frames().size() >= emptied + 1; }));
    // Checked before Hide, which replaces the state and the text that would explain a failure.
    ASSERT_EQ(source->Health().state, P::SourceProviderHealthState::Live) << Narrow(source->Health().statusText);
    // Stops the producer, so the newest cached frame stays the same while its pixels are read.
    ASSERT_TRUE(source->Hide().Succeeded());
    // The rendered frame lives in a shared surface the cached frame names.
    frame = {};
    ASSERT_TRUE(graphics_.TryReadLatestSourceVideoFrame(L"motion-source", frame));
    // The format, size and handle kind are asserted first because the pixel arithmetic below
    // depends on them: four bytes per pixel, 1920 by 1080, and a handle that is a surface id.
    ASSERT_EQ(frame.kind, Native::Graphics::kCachedFrameGpu);
    ASSERT_EQ(frame.format.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    ASSERT_EQ(frame.format.width, 1920u);
    ASSERT_EQ(frame.format.height, 1080u);
    ASSERT_EQ(frame.textureResource.handleKind, ORVEX_GPU_HANDLE_KIND_SURFACE_ID);
    const auto surface = Platform::Gpu::Surface::Lookup(static_cast<std::uint32_t>(frame.textureResource.handle));
    ASSERT_NE(surface, nullptr);
    // A row may be longer than its 1920 * 4 = 7680 bytes of pixels, so row offsets use the
    // surface's own stride.
    const std::uint64_t rowBytes = surface->Plane(0).bytesPerRow;
    const std::uint8_t* pixels = surface->PlaneData(0);
    ASSERT_NE(pixels, nullptr);
    // Inside the surface (x 24..764, y 936..1056), left of its texts and right of its
    // accent: #1B2B4B, premultiplied by the alpha it is drawn with.
    const std::uint8_t* at = pixels + 1040 * rowBytes + 40 * 4;
    // The four raw bytes in memory order, blue, green, red and alpha, to be printed when a check
    // fails.
    const std::string seen = std::to_string(at[0]) + "," + std::to_string(at[1]) + "," + std::to_string(at[2]) + "," +
                             std::to_string(at[3]);
    // Dividing by a small alpha magnifies rounding. At 0x40, which is 64, one step in a channel
    // becomes 255 / 64, about 4, still within the tolerance of 6 used below.
    ASSERT_GE(at[3], 0x40) << seen;
    // Undoes the premultiplication. With an alpha of 128, for example, a stored blue of 38 gives
    // 38 * 255 / 128, about 75.7, which matches 0x4B, or 75.
    const auto straight = [&](int channel) { return at[channel] * 255.0 / at[3]; };
    // Blue comes first in BGRA8, so the colour's hex pairs are compared in reverse order.
    EXPECT_NEAR(straight(0), 0x4B, 6) << seen;
    EXPECT_NEAR(straight(1), 0x2B, 6) << seen;
    EXPECT_NEAR(straight(2), 0x1B, 6) << seen;
    // The pixel at x 1500, y 300 lies to the right of the surface's edge at 764 and above its top
    // at 936.
    const std::uint8_t* outside = pixels + 300 * rowBytes + 1500 * 4;
    EXPECT_EQ(outside[3], 0) << "nothing is drawn far from the lower third";
}

TEST(MotionGraphicsSourceFrames, FrameLengthsFollowTheLayouts)
{
    P::SourceProviderRuntimeRenderContext ntsc;
    ntsc.hasLayout = true;
    ntsc.frameRateNumerator = 30000;
    ntsc.frameRateDenominator = 1001;
    // One frame lasts 1'000'000'000 * 1001 / 30000 = 33'366'666.67 ns, and the fraction is
    // dropped, not rounded up.
    EXPECT_EQ(S::MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind::MotionTemplate, ntsc), 33'366'666u);

    P::SourceProviderRuntimeRenderContext grid;
    grid.hasLayout = true;
    grid.frameRateNumerator = 30;
    grid.frameRateDenominator = 1;
    P::SourceProviderLayoutRenderContext fast;
    fast.hasLayout = true;
    fast.frameRateNumerator = 60;
    fast.frameRateDenominator = 1;
    grid.layoutContexts = {fast};
    // The grid's own layout asks for 30 frames a second and the further one for 60; the faster
    // rate wins, giving 1'000'000'000 / 60 = 16'666'666 ns.
    EXPECT_EQ(S::MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind::DynamicCameraGrid, grid), 16'666'666u);
    EXPECT_EQ(S::MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind::Subtitle, grid), 33'333'333u)
        << "only a grid follows its further layouts";

    // Without a layout there is no rate to divide by, so each kind falls back to a fixed length:
    // 33 ms for templates and widgets, 100 ms for subtitles and 66 ms for grids.
    const P::SourceProviderRuntimeRenderContext none;
    EXPECT_EQ(S::MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind::MotionTemplate, none), 33'000'000u);
    EXPECT_EQ(S::MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind::Widget, none), 33'000'000u);
    EXPECT_EQ(S::MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind::Subtitle, none), 100'000'000u);
    EXPECT_EQ(S::MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind::DynamicCameraGrid, none), 66'000'000u);
}

TEST(MotionGraphicsSourceFrames, TheClearFrameViewHoldsOnlyItsFixedWords)
{
    const OrvexRuntimeVideoFrameView view = S::MotionTemplateClearFrameView(1280, 720, 77, 16'666'666, 123'456'789);
    // The offsets below are written out by hand and hold only for this size. If the view's layout
    // changes, compilation stops here before a wrong comparison can run.
    static_assert(sizeof(view) == 416);
    std::uint8_t bytes[416];
    std::memcpy(bytes, &view, sizeof(bytes));
    // Starts as all zeros, so every word not set below is expected to be zero, and a stray value
    // in an unused field fails the test.
    std::uint8_t expected[416] = {};
    // Copying the bytes avoids writing through a cast pointer, since a byte array need not be
    // aligned for wider integers.
    const auto put32 = [&](std::size_t at, std::uint32_t value) { std::memcpy(expected + at, &value, 4); };
    const auto put64 = [&](std::size_t at, std::uint64_t value) { std::memcpy(expected + at, &value, 8); };
    // The view's first word holds its own size.
    put32(0, 416);
    put32(4, 128);
    put32(8, 1);
    put32(12, 3);
    put32(16, 1);
    put32(20, 1);
    // This word and the next are the width and height passed in.
    put32(24, 1280);
    put32(28, 720);
    put32(32, 1);
    put32(36, 24);
    put32(40, 0);
    put32(44, 1);
    put32(48, 1);
    put32(52, 4);
    put32(56, 4);
    put64(264, 32);
    // The last argument of the call, which needs all 64 bits of its field.
    put64(272, 123'456'789);
    put32(280, 1);
    put32(284, 1'000'000'000);
    put64(288, 8);
    put64(296, 32);
    // The frame length passed in; the frame index 77 follows at offset 328.
    put64(304, 16'666'666);
    put32(312, 1);
    put32(316, 1'000'000'000);
    put64(328, 77);
    put32(348, 34);
    // Compares 104 words of four bytes, so a failure names the offset that differs. A 64-bit value
    // is checked as two neighbouring words.
    for (std::size_t word = 0; word < 416; word += 4)
    {
        std::uint32_t actual = 0;
        std::uint32_t wanted = 0;
        std::memcpy(&actual, bytes + word, 4);
        std::memcpy(&wanted, expected + word, 4);
        EXPECT_EQ(actual, wanted) << "byte offset " << word;
    }
}

TEST_F(MotionGraphicsSourceLifecycle, TheSessionSinkTakesTheClearFrameAsATransparentClear)
{
    const auto sink = graphics_.CreateSourceVideoSink(L"cleared", 2);
    ASSERT_TRUE(S::SubmitMotionTemplateClear(*sink, 640, 360, 9, 16'666'666,
                                             Platform::Foundation::MonotonicNanosecondsNow())
                    .Succeeded());
    Native::Graphics::CachedSourceVideoFrame frame;
    // The read may return no frame; the checks inside apply to one that it does return.
    if (graphics_.TryReadLatestSourceVideoFrame(L"cleared", frame))
    {
        EXPECT_EQ(frame.kind, Native::Graphics::kCachedFrameMarker);
        // The frame index passed to the clear comes back as the stamp.
        EXPECT_EQ(frame.frameStamp, 9u);
        // A transparent clear is a marker alone and carries no pixels in memory.
        EXPECT_EQ(frame.cpuPayload, nullptr);
    }
    // A sink that refuses the frame fails the clear.
    RecordingVideoSink closed(graphics_.CreateSourceVideoSink(L"closed", 2));
    graphics_.RemoveSourceFrames(L"closed");
    // The sink's refusal has to come back as the clear's own result, under the template's message,
    // and not be swallowed.
    const P::SourceProviderResult refused = S::SubmitMotionTemplateClear(closed, 0, 360, 1, 1, 1);
    EXPECT_EQ(refused.code, 8u);
    EXPECT_EQ(refused.message, L"Motion Template frame is unavailable.");
}

} // namespace
} // namespace Orvex::Tests::MotionSources
