// A guest screen shown on the program of a running session: what the program display
// draws while the guest has sent nothing, and once its first frame arrived.
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/RunningSession.h"
#include "tests/graphics/support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace Orvex::Tests::Graphics
{
namespace
{

using namespace Orvex::Native::Graphics;

constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 8;
constexpr std::array<std::uint8_t, 4> kCamera{255, 0, 0, 255}; // BGRA blue
constexpr std::array<std::uint8_t, 4> kGuest{0, 0, 255, 255};  // BGRA red

class GraphicsSessionGuestScreen : public RunningGraphicsSession
{
protected:
    void SetUp() override
    {
        RunningGraphicsSession::SetUp();
        camera = session.CreateSourceVideoSink(L"camera", 2);
        guest = session.CreateSourceVideoSink(L"guest-share", 2);
        ASSERT_EQ(SubmitSolidFrame(*camera, kWidth, kHeight, kCamera, 1), 0u);
        // The program scene: the camera, and the guest's screen over it, hidden.
        hidden = LayeredSceneState(kWidth, kHeight, {LayerFrameSource(L"camera"), LayerFrameSource(L"guest-share")}, 1.0);
        hidden.collectionId = L"c";
        hidden.generation = 3;
        hidden.scenes.Edit(0).items[1].visible = false;
        session.UpdateSceneRenderState(hidden);
        Attach(ProgramFeed(), kWidth, kHeight);
        Frames(3);
    }

    // The guest's screen placed on its item, which shows with a 400 ms fade.
    SceneRenderState GuestShown() const
    {
        SceneRenderState shown = hidden;
        shown.generation = 4;
        GuestScreenRenderPlacement placement;
        placement.sceneId = shown.programSceneId;
        placement.routeText = shown.layoutId;
        placement.itemId = L"layer-1";
        shown.guestScreenPlacement = placement;
        SceneRenderVisibilityTransitionStart fade;
        fade.kind = 2;
        fade.durationMs = 400;
        fade.show = true;
        shown.visibilityTransitionStart = fade;
        shown.scenes.Edit(0).items[1].visible = true;
        return shown;
    }

    std::array<std::uint8_t, 4> Centre() const
    {
        const Platform::Gpu::PresentedImage image = Shown(0);
        if (image.bytes.size() < kWidth * kHeight * 4)
        {
            return {};
        }
        const std::size_t at = (kHeight / 2 * kWidth + kWidth / 2) * 4;
        return {image.bytes[at], image.bytes[at + 1], image.bytes[at + 2], image.bytes[at + 3]};
    }

    std::shared_ptr<Native::Runtime::Av::IRuntimeVideoSink> camera;
    std::shared_ptr<Native::Runtime::Av::IRuntimeVideoSink> guest;
    SceneRenderState hidden;
};

TEST_F(GraphicsSessionGuestScreen, TheFadeWaitsForTheGuestsFirstFrameAndThenRunsItsWholeLength)
{
    ASSERT_TRUE(NearPixel(Centre(), kCamera));
    session.UpdateSceneRenderState(GuestShown());
    // 400 ms at 60/1 are 24 frames; twice that pass without a frame from the guest.
    Frames(48);
    EXPECT_TRUE(NearPixel(Centre(), kCamera));

    // The fade starts with the guest's first frame: a few frames on, the program is
    // still mostly the camera, halfway through it is between the two, and then the guest.
    ASSERT_EQ(SubmitSolidFrame(*guest, kWidth, kHeight, kGuest, 1), 0u);
    Frames(3);
    const std::array<std::uint8_t, 4> early = Centre();
    EXPECT_GT(early[0], 160) << "blue " << int(early[0]) << ", red " << int(early[2]);
    EXPECT_LT(early[2], 96);
    Frames(9);
    const std::array<std::uint8_t, 4> halfway = Centre();
    EXPECT_GT(halfway[0], 40);
    EXPECT_GT(halfway[2], 40);
    Frames(15);
    EXPECT_TRUE(NearPixel(Centre(), kGuest));
}

} // namespace
} // namespace Orvex::Tests::Graphics
