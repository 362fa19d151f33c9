/*
 * Checks how the session changes the placement of a scene item when a numbered transform action is
 * applied to it. The tests edit snapshot_, load it into session_, apply actions to itm_video and
 * compare the layout state found afterwards with worked numbers. Edits have to come before the
 * load that should carry them into the session. Actions applied without a load in between build on
 * each other, which several tests rely on.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
namespace A = TransformActions;

class TransformActionsTest : public Testing::SessionTest
{
protected:
    // Edits snapshot_ without loading it, so that a test can still change layouts or items first.
    // The order video, media, draw matters to the refusal test, which finds the video item by
    // counting from the end of the list.
    void SetUp() override
    {
        AddSource(L"src_video", 0);
        AddSource(L"src_media", 81);
        AddSource(L"src_draw", 76);
        AddItem(L"itm_video", L"src_video");
        AddItem(L"itm_media", L"src_media", L"scn_main", 1);
        AddItem(L"itm_draw", L"src_draw", L"scn_main", 2);
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            if (state.scene_item_id == L"itm_draw")
            {
                state.scale_x = 1920;
                state.scale_y = 1080;
            }
        }
    }

    // Loads the video item with the given state fields.
    void VideoState(const std::function<void(SceneItemLayoutStateRecord&)>& change)
    {
        // The change is made in snapshot_ itself, so fields set by an earlier call in the same
        // test stay set unless the new change overwrites them.
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            if (state.scene_item_id == L"itm_video")
            {
                change(state);
            }
        }
        Load();
    }

    SceneItemLayoutStateRecord Apply(DomainTransformAction action, double w = 1920, double h = 1080)
    {
        EXPECT_TRUE(Testing::Succeeds(
            session_.ApplySceneItemTransformAction(L"scn_main", L"lay_main", L"itm_video", action, w, h)))
            << action;
        return *session_.FindSceneItemLayoutState(L"lay_main", L"itm_video");
    }
};

TEST_F(TransformActionsTest, CenterToScreenMovesTheBoxCentreToTheMiddle)
{
    VideoState([](SceneItemLayoutStateRecord& state) {
        state.scale_x = 400;
        state.scale_y = 300;
    });
    SceneItemLayoutStateRecord state = Apply(A::CenterToScreen);
    // A 400 by 300 box on the 1920 by 1080 layout: (1920 - 400) / 2 = 760 and (1080 - 300) / 2 =
    // 390, the place of its top left corner.
    EXPECT_EQ(state.x, 760);
    EXPECT_EQ(state.y, 390);
    // With alignment 0 the position names the centre of the box, so the same 400 by 300 box now
    // ends at 1920 / 2 = 960 and 1080 / 2 = 540.
    VideoState([](SceneItemLayoutStateRecord& s) { s.alignment = 0; });
    state = Apply(A::CenterToScreen);
    EXPECT_EQ(state.x, 960);
    EXPECT_EQ(state.y, 540);
    VideoState([](SceneItemLayoutStateRecord& s) { s.alignment = 5; s.x = 3; s.y = 4; });
    // Centring on one axis must leave the other alone: x stays 3 here and moves to 760 with the
    // next action.
    EXPECT_EQ(Apply(A::CenterVertically).x, 3);
    EXPECT_EQ(Apply(A::CenterHorizontally).x, 760);
}

TEST_F(TransformActionsTest, RotationsStayInTheHalfOpenRangeAndTurnAboutTheBoxCentre)
{
    // Angles wrap into the range above -180 up to and including 180: 135 + 90 = 225 becomes -135,
    // 180 + 180 = 360 becomes 0, and -90 - 90 = -180 becomes 180.
    const struct
    {
        double from;
        DomainTransformAction action;
        double to;
    } cases[] = {{135, A::RotatePlus90, -135}, {180, A::Rotate180, 0}, {-90, A::RotateMinus90, 180}};
    for (const auto& c : cases)
    {
        VideoState([&](SceneItemLayoutStateRecord& s) { s.rotation_degrees = c.from; });
        EXPECT_EQ(Apply(c.action).rotation_degrees, c.to) << c.from;
    }
    // The last case left -90 in snapshot_, so the angle has to be put back to 0 before the
    // position is tested.
    VideoState([](SceneItemLayoutStateRecord& s) {
        s.rotation_degrees = 0;
        s.scale_x = 400;
        s.scale_y = 100;
        s.x = 500;
        s.y = 500;
    });
    const SceneItemLayoutStateRecord turned = Apply(A::RotatePlus90);
    EXPECT_NEAR(turned.x, 350, 1e-9);
    EXPECT_NEAR(turned.y, 650, 1e-9);
}

TEST_F(TransformActionsTest, ResetFitFlipAndBounds)
{
    VideoState([](SceneItemLayoutStateRecord& s) {
        s.crop = {10, 0, 10, 0};
        s.bounds = {2, 0, 10, 10};
        s.rotation_degrees = 30;
    });
    // The 10 by 10 bounds count as the minimum of 24 by 24, so the corner lands 24 short of each
    // layout edge; the rotation and crop do not shift it.
    SceneItemLayoutStateRecord state = Apply(A::AlignBottomRight);
    EXPECT_EQ(state.x, 1920 - 24);
    EXPECT_EQ(state.y, 1080 - 24);
    state = Apply(A::ResetTransform);
    EXPECT_EQ(state.scale_x, 1920);
    EXPECT_EQ(state.scale_y, 1080);
    EXPECT_EQ(state.crop, DomainCrop{});
    EXPECT_EQ(state.bounds, DomainBounds{});
    EXPECT_EQ(state.rotation_degrees, 0);

    // Starts again from default values but keeps the two ids, without which the state could no
    // longer be found for this item.
    VideoState([](SceneItemLayoutStateRecord& s) {
        SceneItemLayoutStateRecord fresh;
        fresh.layout_id = s.layout_id;
        fresh.scene_item_id = s.scene_item_id;
        s = fresh;
        s.crop = {320, 0, 320, 0};
    });
    // The width left after the crop is 1920 - 320 - 320 = 1280, and a flip is stored as its
    // negative. The second flip works on that result and restores the sign.
    EXPECT_EQ(Apply(A::FlipHorizontal).scale_x, -1280);
    EXPECT_EQ(Apply(A::FlipHorizontal).scale_x, 1280);
    state = Apply(A::BoundsAlignTopLeft);
    // Choosing an alignment for the bounds does not switch bounds on: the type stays 0.
    EXPECT_EQ(state.bounds.alignment, 5);
    EXPECT_EQ(state.bounds.type, 0);
    state = Apply(A::FillScreen);
    EXPECT_EQ(state.bounds, (DomainBounds{3, 0, 1920, 1080}));
    EXPECT_EQ(state.scale_x, 1280);
    EXPECT_EQ(state.crop.left, 320); // the fit keeps the crop
    // Removing the bounds keeps the size seen on screen. Filling 1920 by 1080 with a 1280 by 1080
    // picture needs the larger factor, 1920 / 1280 = 1.5, which gives 1920 by 1620.
    state = Apply(A::NoBounds);
    EXPECT_EQ(state.bounds, DomainBounds{});
    EXPECT_NEAR(state.scale_x, 1920, 1e-9);
    EXPECT_NEAR(state.scale_y, 1080 * 1920.0 / 1280, 1e-6);
}

TEST_F(TransformActionsTest, ASmallLayoutGetsTheMinimumBoundsBox)
{
    snapshot_.layouts.front().width = 16;
    snapshot_.layouts.front().height = 16;
    for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
    {
        if (state.scene_item_id == L"itm_draw")
        {
            // The draw item follows the layout down to 16 by 16, as SetUp gave it the full size of
            // the larger layout.
            state.scale_x = 16;
            state.scale_y = 16;
        }
    }
    Load();
    EXPECT_EQ(Apply(A::FitToScreen).bounds, (DomainBounds{2, 0, 24, 24}));
}

TEST_F(TransformActionsTest, RefusalsComeInOrderAndChangeNothing)
{
    Load();
    // Actions 0 and 35 lie just outside the accepted numbers. The draw item is refused even with
    // an action that is valid for others, and has its own message.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* item;
        DomainTransformAction action;
        double width;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"lay_gone", L"itm_video", 1, 1920, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"lay_main", L"itm_gone", 1, 1920, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"lay_main", L"itm_draw", 1, 1920, CoreErrorCode::InvalidState, L"native.WorkspaceSession.2524bb121dff"},
        {L"lay_main", L"itm_video", 0, 0, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"lay_main", L"itm_video", 0, 1920, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"lay_main", L"itm_video", 35, 1920, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"lay_main", L"itm_media", A::ResetTransform, 1921, CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.5b92c865a398"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(
            session_.ApplySceneItemTransformAction(L"scn_main", c.layout, c.item, c.action, c.width, 1080), c.code,
            c.text))
            << c.action;
        // Checked after each case, which also lets the cases share one loaded session.
        EXPECT_TRUE(Unchanged());
    }
    // SetUp added video, media and draw in this order, so the third item from the end is
    // itm_video.
    snapshot_.scene_items[snapshot_.scene_items.size() - 3].is_locked = true;
    Load();
    EXPECT_TRUE(FailsWith(
        session_.ApplySceneItemTransformAction(L"scn_main", L"lay_main", L"itm_video", A::ResetTransform, 1920, 1080),
        CoreErrorCode::InvalidState, L"native.WorkspaceSession.9e1b71c55f1a"));
}

// Actions 17 to 25 and 26 to 34 run through the same nine alignments, so action n and action n + 9
// agree: 17 and 26 both give 5. The numbers next to the two runs, 16 and 35, give no alignment.
TEST(TransformActionAlignment, MapsTheNineAnchorsTwice)
{
    EXPECT_EQ(AlignmentForTransformAction(17), 5);
    EXPECT_EQ(AlignmentForTransformAction(21), 0);
    EXPECT_EQ(AlignmentForTransformAction(25), 10);
    EXPECT_EQ(AlignmentForTransformAction(26), 5);
    EXPECT_EQ(AlignmentForTransformAction(34), 10);
    EXPECT_EQ(AlignmentForTransformAction(16), std::nullopt);
    EXPECT_EQ(AlignmentForTransformAction(35), std::nullopt);
}

} // namespace
} // namespace Orvex::Native::Core
