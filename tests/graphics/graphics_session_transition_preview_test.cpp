// The transition preview of a running session on a display of its feed: each finished
// preview leaves its incoming slide as the one shown, so previews alternate between the
// two slides.
#include "runtime/graphics/composition/OutputFrameDescription.h"
#include "tests/graphics/support/RunningSession.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Tests::Graphics
{
namespace
{

using namespace Orvex::Native::Graphics;

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 32;

using GraphicsSessionTransitionPreview = RunningGraphicsSession;

TEST_F(GraphicsSessionTransitionPreview, AFinishedPreviewShowsTheSlideItEndedOn)
{
    session.ConfigureTransitionPreviewRenderSettings({kWidth, kHeight, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2});
    DisplayFeedDescriptor feed;
    feed.kind = 11;
    Attach(feed, kWidth, kHeight);
    Frames(3);

    GraphicsTransitionStart fade;
    fade.kind = 2;
    fade.durationFrames = 3;
    // The slide the display shows (as its outgoing one) once each preview is over.
    const auto settled = [&] {
        session.StartTransitionPreview(fade);
        Frames(6);
        const std::wstring shown = session.Snapshot().displays.at(0).lastRenderState.SceneId;
        Frames(2);
        EXPECT_EQ(session.Snapshot().displays.at(0).lastRenderState.SceneId, shown) << "nothing moves any more";
        return shown;
    };
    const std::wstring slideA(kTransitionPreviewSlideASceneId);
    const std::wstring slideB(kTransitionPreviewSlideBSceneId);
    EXPECT_EQ(settled(), slideB) << "the first preview runs from slide A to slide B";
    EXPECT_EQ(settled(), slideA) << "and the next one back";
    EXPECT_EQ(settled(), slideB);
}

} // namespace
} // namespace Orvex::Tests::Graphics
