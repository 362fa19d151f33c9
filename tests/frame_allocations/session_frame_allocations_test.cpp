// A steady frame of the graphics session allocates nothing of its own: the keyed commit
// of a new render state, the frame on the render thread, its display (drawable, command
// buffer, presentation) and an output capture. The scene renderer's allocations are
// another matter: an allocation counts as the renderer's when a function of the scene
// renderer is on its call stack (symbols from the program's debug information).
#include "runtime/graphics/GraphicsSession.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "tests/graphics/support/LayeredScene.h"
#include "tests/graphics/support/PacedProgramSession.h"
#include "tests/support/CountedAllocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace CountedAllocations = Orvex::Tests::CountedAllocations;

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 36;
constexpr std::uint32_t kRate = 60;
constexpr int kWarmUpFrames = 12;
// More than a second of frames, so that the once-a-second refresh of the performance
// figures is among them.
constexpr int kCountedFrames = 66;

struct FrameCase
{
    const char* name;
    bool commitEachFrame;
    bool captureEachFrame;
};

// The paced session with its revisions made before the frames are counted: the copies
// are the producer's, the commit is the session's.
class CountedSession
{
public:
    explicit CountedSession(const FrameCase& frameCase)
        : frameCase_(frameCase), paced_(kWidth, kHeight, kRate, L"frame-allocations")
    {
        const SceneRenderState state = LayeredSceneState(kWidth, kHeight, {}, 1.0);
        for (int i = 0; i < kWarmUpFrames + kCountedFrames + 1; ++i)
        {
            revisions_.push_back(state);
            revisions_.back().generation = static_cast<std::uint64_t>(i + 1);
        }
        paced_.Commit(std::move(revisions_[next_++]));
    }

    void Frame()
    {
        if (frameCase_.commitEachFrame)
        {
            paced_.Commit(std::move(revisions_[next_++]));
        }
        ASSERT_TRUE(paced_.Render());
        if (frameCase_.captureEachFrame)
        {
            ASSERT_TRUE(paced_.Capture().valid);
        }
        paced_.Finish();
    }

    std::uint64_t PresentedFrames()
    {
        const GraphicsSessionSnapshot snapshot = paced_.Session().Snapshot();
        return snapshot.displays.empty() ? 0 : snapshot.displays.front().presentedFrames;
    }

private:
    FrameCase frameCase_;
    PacedProgramSession paced_;
    std::vector<SceneRenderState> revisions_;
    std::size_t next_ = 0;
};

bool IsRendererFrame(const std::string& frame)
{
    return frame.find("Orvex::Native::Graphics::SceneRenderer::") != std::string::npos ||
           frame.find("Orvex::Native::Graphics::MetalSceneRendererBackend::") != std::string::npos;
}

// Whether the stacks can be named: addr2line reads the program's own debug information.
bool CanNameCallStacks()
{
    CountedAllocations::StartSites(true);
    // Kept through a volatile pointer, so that the compiler cannot leave the pair out.
    static void* volatile probe = nullptr;
    probe = ::operator new(16);
    ::operator delete(probe);
    const std::vector<CountedAllocations::SiteStack> stacks = CountedAllocations::RecordedStacks();
    return !stacks.empty() && std::any_of(stacks.front().frames.begin(), stacks.front().frames.end(),
                                          [](const std::string& frame) {
                                              return frame.find("session_frame_allocations_test.cpp:") != std::string::npos;
                                          });
}

TEST(SessionFrameAllocations, SteadyFramesAllocateNothingOutsideTheRendererAfterTheWarmUp)
{
    if (!CanNameCallStacks())
    {
        GTEST_SKIP() << "addr2line cannot name this program's call stacks";
    }
    const FrameCase cases[] = {
        {"frame with a display", false, false},
        {"new render state every frame", true, false},
        {"new render state and an output capture every frame", true, true},
    };
    for (const FrameCase& frameCase : cases)
    {
        SCOPED_TRACE(frameCase.name);
        CountedSession paced(frameCase);
        for (int i = 0; i < kWarmUpFrames; ++i)
        {
            paced.Frame();
        }
        const std::uint64_t presentedBefore = paced.PresentedFrames();
        CountedAllocations::StartSites(true);
        const std::uint64_t before = CountedAllocations::Total();
        for (int i = 0; i < kCountedFrames; ++i)
        {
            paced.Frame();
        }
        const std::uint64_t allocations = CountedAllocations::Total() - before;
        const std::vector<CountedAllocations::SiteStack> stacks = CountedAllocations::RecordedStacks();
        std::uint64_t recorded = 0;
        std::vector<CountedAllocations::SiteStack> sessionStacks;
        for (const CountedAllocations::SiteStack& stack : stacks)
        {
            recorded += stack.count;
            if (!std::any_of(stack.frames.begin(), stack.frames.end(), IsRendererFrame))
            {
                sessionStacks.push_back(stack);
            }
        }
        ASSERT_EQ(recorded, allocations) << "every counted allocation has its call stack";
        EXPECT_TRUE(sessionStacks.empty()) << sessionStacks.size() << " call stacks outside the renderer allocate";
        if (!sessionStacks.empty() || CountedAllocations::SitesWanted())
        {
            CountedAllocations::PrintStacks(frameCase.name, kCountedFrames, sessionStacks);
        }
        // The frames counted really drew and presented the display.
        EXPECT_GE(paced.PresentedFrames() - presentedBefore, static_cast<std::uint64_t>(kCountedFrames - 1));
    }
}

// A motion graphics source's frame: its snapshot for a steady document (a sliding panel
// with a shadow and an unchanged caption whose box widens), made before the frames are
// counted, since the snapshot is the source's own work.
Orvex::Native::Motion::MotionDesignerRenderSnapshot DesignerSnapshot(std::uint64_t frame)
{
    Orvex::Native::Motion::MotionDesignerRenderSnapshot snapshot;
    auto& s = snapshot.RenderSettings;
    s.Configured = true;
    s.OutputWidth = 160;
    s.OutputHeight = 90;
    s.FrameRateNumerator = 60;
    s.FrameRateDenominator = 1;
    s.FrameType = L"progressive";
    s.PixelFormat = 1;
    s.ColorSpace = 3;
    s.ColorRange = 1;
    s.TransferFunction = 1;
    s.SdrWhiteLevelNits = 100;
    s.HdrNominalPeakLevelNits = 100;
    snapshot.CanvasWidth = 160;
    snapshot.CanvasHeight = 90;
    snapshot.FrameIndex = frame;
    auto& panel = snapshot.Elements.emplace_back();
    panel.Id = L"lower-third-panel";
    panel.Kind = 1;
    panel.X = 10.0 + static_cast<double>(frame % 20);
    panel.Y = 50;
    panel.Width = 120;
    panel.Height = 30;
    panel.FillColor = {0.1, 0.2, 0.6, 1.0};
    panel.Opacity = 1.0;
    panel.Shadows = {{{0.0, 0.0, 0.0, 0.5}, 0.0, 4.0, 6.0, 0.0}};
    auto& caption = snapshot.Elements.emplace_back();
    caption.Id = L"lower-third-caption";
    caption.Kind = 4;
    caption.ElementKind = L"Text";
    caption.X = 14;
    caption.Y = 54;
    caption.Width = 110.0 + static_cast<double>(frame % 20);
    caption.Height = 22;
    caption.Text = L"Ada Lovelace";
    caption.FontSize = 14;
    caption.FillColor = {1.0, 1.0, 1.0, 1.0};
    caption.Opacity = 1.0;
    return snapshot;
}

bool IsDesignerCanvasFrame(const std::string& frame)
{
    return frame.find("RenderMotionDesignerCanvas") != std::string::npos;
}

// After warm-up, submitting a motion graphics frame of a steady document allocates
// nothing on the submitting thread (the render state is kept and refilled), nothing in
// drawing the designer canvas on the render thread (its plan, text layers and
// triangles are kept, its vertices go through the reused upload ring) and nothing on
// any thread at all: the frame's record, its retention and its place in the source's
// queue reuse what earlier frames left.
TEST(SessionFrameAllocations, SteadyMotionGraphicsFramesAllocateNothingToSubmitOrDraw)
{
    if (!CanNameCallStacks())
    {
        GTEST_SKIP() << "addr2line cannot name this program's call stacks";
    }
    constexpr int kWarmUp = 20;
    constexpr int kCounted = 40;
    GraphicsSession session(std::make_shared<VirtualRenderThreadClock>());
    GraphicsSessionConfig config;
    config.frameRateNumerator = 60;
    config.frameRateDenominator = 1;
    session.Start(config);
    {
        Orvex::Native::Runtime::MotionGraphicsGpuFrameRenderer renderer(session);
        const auto sink = session.CreateSourceVideoSink(L"lower-third", 4);
        const std::wstring sourceId = L"lower-third";
        std::vector<Orvex::Native::Motion::MotionDesignerRenderSnapshot> snapshots;
        for (int i = 0; i < kWarmUp + kCounted; ++i)
        {
            snapshots.push_back(DesignerSnapshot(static_cast<std::uint64_t>(i + 1)));
        }
        std::wstring message;
        message.reserve(128);
        const std::wstring drawnMessage = L"Motion graphics frame submitted on the GPU render path.";
        int drawn = 0;
        std::uint64_t onThisThread = 0;
        CachedSourceVideoFrame delivered;
        const auto submit = [&](int i) {
            const std::uint64_t before = CountedAllocations::OnThisThread();
            const bool succeeded = renderer
                                       .RenderAndSubmitMotionGraphicsFrame(sourceId, {}, {}, std::move(snapshots[i]),
                                                                           *sink, static_cast<std::uint64_t>(i + 1),
                                                                           16'666'666, message)
                                       .Succeeded();
            onThisThread += CountedAllocations::OnThisThread() - before;
            drawn += message == drawnMessage ? 1 : 0;
            // The consumer takes each frame, as a scene showing the source would.
            session.TryReadLatestSourceVideoFrame(sourceId, delivered);
            return succeeded;
        };
        for (int i = 0; i < kWarmUp; ++i)
        {
            ASSERT_TRUE(submit(i)) << i;
        }
        onThisThread = 0;
        CountedAllocations::StartSites(true);
        const std::uint64_t everyThreadBefore = CountedAllocations::Total();
        for (int i = kWarmUp; i < kWarmUp + kCounted; ++i)
        {
            ASSERT_TRUE(submit(i)) << i;
        }
        const std::uint64_t everyThread = CountedAllocations::Total() - everyThreadBefore;
        const std::vector<CountedAllocations::SiteStack> stacks = CountedAllocations::RecordedStacks();
        std::vector<CountedAllocations::SiteStack> canvasStacks;
        for (const CountedAllocations::SiteStack& stack : stacks)
        {
            if (std::any_of(stack.frames.begin(), stack.frames.end(), IsDesignerCanvasFrame))
            {
                canvasStacks.push_back(stack);
            }
        }
        EXPECT_EQ(onThisThread, 0u) << "the submitting thread allocates";
        EXPECT_TRUE(canvasStacks.empty()) << canvasStacks.size() << " call stacks of the canvas drawing allocate";
        EXPECT_EQ(everyThread, 0u) << "the frames allocate on some thread";
        if (onThisThread != 0 || !canvasStacks.empty() || everyThread != 0 || CountedAllocations::SitesWanted())
        {
            CountedAllocations::PrintStacks("motion graphics frames", kCounted, stacks);
        }
        // Every frame was drawn and delivered, none refused for want of a free target.
        EXPECT_EQ(drawn, kWarmUp + kCounted);
    }
    session.Stop();
}

// More command buffers, each with a chunk of the upload ring, in flight at once than
// ever before: their completion puts the chunks and then the command buffers back in the
// device's free lists, which already have room for them (made when they were), so
// nothing allocates on the completion thread or on the thread that drops them.
TEST(SessionFrameAllocations, PuttingMoreCommandBuffersAndUploadChunksBackThanEverAllocatesNothing)
{
    namespace Gpu = Orvex::Platform::Gpu;
    const std::shared_ptr<Gpu::Device> device = Gpu::Device::Create(0);
    ASSERT_TRUE(device);
    const std::vector<std::uint8_t> chunkOfBytes(Gpu::CommandBuffer::kMaximumUploadBytes, 7);
    const auto round = [&](std::size_t count) {
        std::vector<std::shared_ptr<Gpu::CommandBuffer>> buffers;
        for (std::size_t i = 0; i < count; ++i)
        {
            buffers.push_back(Gpu::CommandBuffer::Create(device));
            EXPECT_TRUE(buffers.back() && buffers.back()->SetVertexBytes(chunkOfBytes));
        }
        const std::uint64_t before = CountedAllocations::Total();
        for (const auto& buffer : buffers)
        {
            buffer->Commit();
        }
        for (const auto& buffer : buffers)
        {
            buffer->WaitUntilCompleted();
        }
        for (auto& buffer : buffers)
        {
            buffer.reset();
        }
        return CountedAllocations::Total() - before;
    };
    // The first command buffer of the device warms what every commit uses.
    round(1);
    round(1);
    for (const std::size_t count : {std::size_t{2}, std::size_t{5}, std::size_t{9}})
    {
        EXPECT_EQ(round(count), 0u) << count << " command buffers at once";
    }
}

// A plan rebuilt every frame through a frame with nothing to show (an entrance's first
// frames) allocates nothing once it has been through that before: the element plans the
// empty frame leaves unused keep their storage for the next.
TEST(SessionFrameAllocations, APlanRebuiltAfterAFrameWithNothingToShowAllocatesNothing)
{
    namespace Composition = Orvex::Native::Graphics::MotionDesignerComposition;
    MotionDesignerRenderState shown;
    shown.valid = true;
    shown.canvasWidth = 320;
    shown.canvasHeight = 180;
    for (int i = 0; i < 3; ++i)
    {
        MotionDesignerRenderElement& element = shown.elements.emplace_back();
        element.id = L"an-element-id-longer-than-short-text-" + std::to_wstring(i);
        element.kind = i == 2 ? 4 : 1;
        element.text = L"A caption longer than short text";
        element.fontFamily = L"A family name longer than short text";
        element.x = 10.0 * i;
        element.width = 100;
        element.height = 40;
    }
    MotionDesignerRenderState empty = shown;
    empty.elements.clear();
    Composition::RenderPlan plan;
    for (int i = 0; i < 2; ++i)
    {
        Composition::BuildRenderPlan(shown, 320, 180, false, plan);
        Composition::BuildRenderPlan(empty, 320, 180, false, plan);
    }
    const std::uint64_t before = CountedAllocations::OnThisThread();
    Composition::BuildRenderPlan(shown, 320, 180, false, plan);
    Composition::BuildRenderPlan(empty, 320, 180, false, plan);
    Composition::BuildRenderPlan(shown, 320, 180, false, plan);
    EXPECT_EQ(CountedAllocations::OnThisThread() - before, 0u);
    ASSERT_EQ(plan.elements.size(), 3u);
    EXPECT_EQ(plan.elements[2].text, L"A caption longer than short text");
}

} // namespace
