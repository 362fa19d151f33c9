// Spotlight changes committed to a running session and the completions it reports as
// the frames pass.
#include "tests/graphics/support/RunningSession.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Tests::Graphics
{
namespace
{

using namespace Orvex::Native::Graphics;
using Reports = std::vector<std::pair<std::wstring, std::uint64_t>>;

// Collects the completions the session reports, as pairs of scene id and spotlight revision, in
// the order they arrive.
class GraphicsSessionSpotlights : public RunningGraphicsSession
{
protected:
    void SetUp() override
    {
        RunningGraphicsSession::SetUp();
        session.SetSpotlightZoomCompleted([this](const std::wstring& sceneId, std::uint64_t revision) {
            // The callback and the test thread share the list, so both sides take this lock.
            const std::lock_guard guard(mutex);
            reported.emplace_back(sceneId, revision);
        });
        // Commits the stage without a spotlight first, so that each test starts from a known scene
        // and an empty list of reports.
        Commit(0, L"", nullptr);
        NextFrame();
    }

    // The stage scene with a spotlight of that revision on `item`, as the state of the
    // next revision.
    void Commit(std::uint64_t spotlight, std::wstring item,
                std::shared_ptr<const SceneRenderVisibilityTransitionStart> effect)
    {
        SceneRenderScene stage = Scene(L"stage", {PlacedItem(L"host", L"host-cam", 0, 0, 0),
                                                  PlacedItem(L"guest", L"guest-cam", 1, 8, 0)});
        stage.spotlightValue = spotlight;
        stage.spotlightItemId = std::move(item);
        stage.spotlightEffect = std::move(effect);
        SceneRenderState state = StateWith({Source(L"host-cam"), Source(L"guest-cam")}, {std::move(stage)});
        // The state revision rises with each commit, apart from the spotlight's own number. A
        // return to spotlight 0 is therefore not refused as older.
        state.generation = ++revision;
        state.generationSet = true;
        session.UpdateSceneRenderState(std::move(state));
    }

    // Returns a copy made under the lock, so a test can compare it while the session goes on
    // reporting.
    Reports Reported()
    {
        const std::lock_guard guard(mutex);
        return reported;
    }

    static std::shared_ptr<const SceneRenderVisibilityTransitionStart> Effect(std::int32_t kind, std::int32_t ms)
    {
        auto start = std::make_shared<SceneRenderVisibilityTransitionStart>();
        start->kind = kind;
        start->durationMs = ms;
        start->show = true;
        return start;
    }

    std::uint64_t revision = 2;
    std::mutex mutex;
    Reports reported;
};

TEST_F(GraphicsSessionSpotlights, ACutReportsWithItsCommitAndAnAnimatedOneWhenItsFramesAreOver)
{
    // Kind 1 is a cut, so its 300 ms do not delay the report.
    Commit(4, L"guest", Effect(1, 300));
    NextFrame();
    EXPECT_EQ(Reported(), (Reports{{L"stage", 4}})) << "a cut is done with the frame that commits it";
    Frames(3);
    EXPECT_EQ(Reported().size(), 1u) << "reported once";

    // 100 ms at 60/1 are 6 frames; the completion follows the last of them.
    Commit(5, L"host", Effect(2, 100));
    // Five frames are one short of the six, and the three that follow pass the end.
    Frames(5);
    EXPECT_EQ(Reported().size(), 1u) << "still animating";
    Frames(3);
    EXPECT_EQ(Reported(), (Reports{{L"stage", 4}, {L"stage", 5}}));
}

TEST_F(GraphicsSessionSpotlights, ASupersededOrRemovedSpotlightIsNeverReported)
{
    Commit(6, L"guest", Effect(2, 100));
    Frames(2);
    // Replaces spotlight 6 after two of its six frames. The same happens to 7 through the removal,
    // and the ten frames at the end would outlast either effect.
    Commit(7, L"host", Effect(2, 100));
    Frames(2);
    Commit(0, L"", nullptr);
    Frames(10);
    EXPECT_TRUE(Reported().empty());
}

} // namespace
} // namespace Orvex::Tests::Graphics
