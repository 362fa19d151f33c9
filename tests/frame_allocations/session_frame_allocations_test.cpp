// A steady frame of the graphics session allocates nothing of its own: the keyed commit
// of a new render state, the frame on the render thread, its display (drawable, command
// buffer, presentation) and an output capture. The scene renderer's allocations are
// another matter: an allocation counts as the renderer's when a function of the scene
// renderer is on its call stack (symbols from the program's debug information).
#include "runtime/graphics/GraphicsSession.h"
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

} // namespace
