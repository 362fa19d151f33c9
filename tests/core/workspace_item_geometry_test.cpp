/*
 * Exercises the session calls that move, crop, bound, resize and animate scene items, checking
 * both what gets stored and how a bad request is refused. The fixture builds one scene of
 * differing items in snapshot_, and Load() carries it into session_. A test then calls session_,
 * reads the outcome through State() or StateOf(), and compares values, error codes and error
 * texts. A test that needs other starting data copies State() into snapshot_, edits the copy and
 * loads again. The same copy is the baseline for Unchanged(), so it must be refreshed after an
 * accepted edit that comes before such a check.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

// Items of a video, a dynamic text, a draw source and a locked group with a member in the
// main scene.
class ItemGeometry : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        AddSource(L"src_video", 0);
        AddSource(L"src_text", 9);
        AddSource(L"src_draw", 76);
        AddSource(L"src_group", 15).settings.push_back({L"singleActiveSource", SettingValue::Boolean(false)});
        AddItem(L"itm_video", L"src_video");
        AddItem(L"itm_text", L"src_text", L"scn_main", 1);
        AddItem(L"itm_draw", L"src_draw", L"scn_main", 2);
        // A draw item has to cover its layout exactly, and its scale holds the covered size in
        // pixels, so both values are set to the full 1920 x 1080. The loop relies on AddItem
        // having created the layout state already.
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            if (state.scene_item_id == L"itm_draw")
            {
                state.scale_x = 1920;
                state.scale_y = 1080;
            }
        }
        // Only the group carries the lock here; the member below has no lock of its own, so a
        // refusal for the member shows that the lock reaches it through parent_group_item_id.
        AddItem(L"itm_group", L"src_group", L"scn_main", 3).is_locked = true;
        AddItem(L"itm_member", L"src_video", L"scn_main", 4).parent_group_item_id = L"itm_group";
        Load();
    }

    // Returns a copy, so the result stays valid when the session changes afterwards. A missing
    // state is reported as a test failure, but execution goes on with a default record, so later
    // expectations in the same test may fail as well.
    SceneItemLayoutStateRecord StateOf(const wchar_t* item) const
    {
        for (const SceneItemLayoutStateRecord& state : State().scene_item_layout_states)
        {
            if (state.scene_item_id == item && state.layout_id == L"lay_main")
            {
                return state;
            }
        }
        ADD_FAILURE() << "no state";
        return {};
    }

    // Changes the scale behind the session's back by reloading edited data, which avoids the
    // checks and conversions of the transform calls. It starts from State() to keep earlier edits,
    // and it touches the item's state in each layout.
    void SetScaleX(const wchar_t* item, double scale)
    {
        snapshot_ = State();
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            if (state.scene_item_id == item)
            {
                state.scale_x = scale;
            }
        }
        Load();
    }
};

TEST_F(ItemGeometry, CropKeepsThePixelDensityAndRoundsHalvesAway)
{
    // Cutting 100 from both sides of a 1920 wide source leaves 1720. A scale of 960 therefore
    // becomes 960 * 1720 / 1920 = 860. A scale of 1 or -1 stands for the natural width, so it
    // turns into 1720 pixels with the sign, and thus the mirroring, kept.
    const struct
    {
        double scale;
        double expected;
    } cases[] = {{960, 860}, {1, 1720}, {-1, -1720}};
    for (const auto& c : cases)
    {
        SetScaleX(L"itm_video", c.scale);
        ASSERT_TRUE(Testing::Succeeds(
            session_.SetSceneItemCrop(L"scn_main", L"lay_main", L"itm_video", {100, 0, 100, 0}, 1920, 1080)));
        EXPECT_EQ(StateOf(L"itm_video").scale_x, c.expected) << c.scale;
        snapshot_ = State();
        // Clears the crop again so that the next case also starts uncropped; otherwise its scale
        // would be measured against the 1720 already visible instead of 1920.
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            state.crop = {};
        }
        Load();
    }
    // The left value 10.5 is rounded to 11. The bottom value 2000 is more than the whole height of
    // 1080, and the call still succeeds with one visible row left.
    ASSERT_TRUE(session_.SetSceneItemCrop(L"scn_main", L"lay_main", L"itm_video", {10.5, 0, 0, 2000}, 1920, 1080)
                    .Succeeded());
    EXPECT_EQ(StateOf(L"itm_video").crop.left, 11);
    EXPECT_EQ(StateOf(L"itm_video").scale_y, 1); // a visible height of 1 stays at the natural size

    // The combined call stores the crop as given: 10.5 stays 10.5, while SetSceneItemCrop above
    // rounded the same number.
    ASSERT_TRUE(session_
                    .SetSceneItemTransformAndCrop(L"scn_main", L"lay_main", L"itm_video", {0, 0, 200, 100, 0},
                                                  {10.5, 0, 0, 0})
                    .Succeeded());
    EXPECT_EQ(StateOf(L"itm_video").crop.left, 10.5);
    EXPECT_TRUE(FailsWith(session_.SetSceneItemCrop(L"scn_main", L"lay_main", L"itm_video", {-1, 0, 0, 0}, 1920, 1080),
                          CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)));
    // A source width of 0 is refused even though the crop itself is empty, since the pixel density
    // can't be worked out from it.
    EXPECT_EQ(session_.SetSceneItemCrop(L"scn_main", L"lay_main", L"itm_video", {}, 0, 1080).code,
              CoreErrorCode::InvalidArgument);
}

TEST_F(ItemGeometry, TransformsAreCheckedBeforeAnyLookupAndBoxesStayInTheLayout)
{
    // The scene does not exist, yet the answer is InvalidArgument and not NotFound, which proves
    // that the scale is checked first. One scale is too close to zero, the other too large in
    // magnitude.
    for (const double scale : {0.00005, -2000000.0})
    {
        EXPECT_EQ(session_.SetSceneItemTransform(L"scn_gone", L"lay_main", L"itm_video", {0, 0, scale, 1, 0}).code,
                  CoreErrorCode::InvalidArgument);
    }
    // A negative scale is a valid mirrored item, so the size limits apply to the magnitude and the
    // sign is stored.
    ASSERT_TRUE(session_.SetSceneItemTransform(L"scn_main", L"lay_main", L"itm_video", {5, 6, -0.5, 1, 90}).Succeeded());
    EXPECT_EQ(StateOf(L"itm_video").scale_x, -0.5);
    EXPECT_EQ(StateOf(L"itm_video").rotation_degrees, 90);
    // The scene is given as "Scene" here instead of scn_main, and the call accepts it. The text
    // box of 1920 x 1080 just fits; half a pixel more, as in the next call, is refused with
    // InvalidState.
    ASSERT_TRUE(session_.SetSceneItemTransform(L"Scene", L"lay_main", L"itm_text", {0, 0, 1920, 1080, 0}).Succeeded());
    snapshot_ = State();
    EXPECT_TRUE(FailsWith(session_.SetSceneItemTransform(L"scn_main", L"lay_main", L"itm_text", {0, 0, 1920.5, 10, 0}),
                          CoreErrorCode::InvalidState, L"native.WorkspaceSession.e6ca2c1eb87e"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(ItemGeometry, RefusalsOfTheSharedFrame)
{
    // Adds a sync lock to the text item on top of the fixture's data, so that one table can cover
    // missing records, the draw item, the group lock and the sync lock.
    snapshot_ = State();
    Find(snapshot_.scene_items, L"itm_text")->transform_sync_locked = true;
    Load();
    // The group and its member share one error text, because both are stopped by the same lock.
    // The last row names an item that exists but sits in scn_main, so asking for it through
    // another scene counts as not found.
    const struct
    {
        const wchar_t* scene;
        const wchar_t* item;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"scn_gone", L"itm_video", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_main", L"itm_gone", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_main", L"itm_draw", CoreErrorCode::InvalidState, L"native.WorkspaceSession.5bd2333775f2"},
        {L"scn_main", L"itm_group", CoreErrorCode::InvalidState, L"native.0d612cb127a9bde1"},
        {L"scn_main", L"itm_member", CoreErrorCode::InvalidState, L"native.0d612cb127a9bde1"},
        {L"scn_main", L"itm_text", CoreErrorCode::InvalidState, L"scene.transformSync.transformLocked"},
        {L"scn_replay_a", L"itm_video", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.SetSceneItemTransform(c.scene, L"lay_main", c.item, {0, 0, 10, 10, 0}), c.code,
                              c.text))
            << c.item;
        EXPECT_TRUE(Unchanged());
    }
    // Alignment 5 is accepted for the video item in another test, so this refusal comes from the
    // draw item and not from the value. Its text differs from the one for transforms.
    EXPECT_TRUE(FailsWith(session_.SetSceneItemBounds(L"scn_main", L"lay_main", L"itm_draw", 5, {}),
                          CoreErrorCode::InvalidState, L"native.WorkspaceSession.ead6c98f958e"));
    // A missing layout gives InvalidState, unlike a missing scene or item, which gives NotFound.
    EXPECT_TRUE(FailsWith(session_.SetSceneItemTransform(L"scn_main", L"lay_gone", L"itm_video", {0, 0, 10, 10, 0}),
                          CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
}

TEST_F(ItemGeometry, TheLockedEditCallbackMayAllowAGroupMemberEdit)
{
    // Records each question as "item@layout", which lets the end of the test check how often, in
    // which order and for which layout the callback was asked.
    std::vector<std::wstring> asked;
    // The callback's answer decides whether a locked item may be edited: true lets the member
    // through, false keeps the group refused. The lambda holds a reference to asked, so the vector
    // is declared before the session and outlives it.
    WorkspaceSession permissive({}, {}, [&](const DomainSnapshot&, const SceneItemRecord& item, std::wstring_view layout) {
        asked.push_back(item.id + L"@" + std::wstring(layout));
        return item.id == L"itm_member";
    });
    permissive.RestoreSnapshot(snapshot_);
    EXPECT_TRUE(permissive.SetSceneItemTransform(L"scn_main", L"lay_main", L"itm_member", {1, 2, 30, 40, 0}).Succeeded());
    EXPECT_EQ(permissive.SetSceneItemTransform(L"scn_main", L"lay_main", L"itm_group", {1, 2, 30, 40, 0}).code,
              CoreErrorCode::InvalidState);
    // One question per edit. A second lookup of the lock within a single call would add an entry
    // and fail here.
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"itm_member@lay_main", L"itm_group@lay_main"}));
}

TEST_F(ItemGeometry, BoundsAndAlignmentChecks)
{
    // Alignment 3 is refused ahead of the lookup of the missing scene.
    EXPECT_TRUE(FailsWith(session_.SetSceneItemBounds(L"scn_gone", L"lay_main", L"itm_video", 3, {}),
                          CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)));
    // The fields are type, alignment, width and height. With type 2 a width of 0 is refused, while
    // type 0 in the next call allows both sizes to be 0.
    EXPECT_EQ(session_.SetSceneItemBounds(L"scn_main", L"lay_main", L"itm_video", 5, {2, 0, 0, 100}).code,
              CoreErrorCode::InvalidArgument);
    ASSERT_TRUE(session_.SetSceneItemBounds(L"scn_main", L"lay_main", L"itm_video", 5, {0, 0, 0, 0}).Succeeded());
    ASSERT_TRUE(session_.SetSceneItemBounds(L"scn_main", L"lay_main", L"itm_video", 10, {2, 9, 640, 360}).Succeeded());
    EXPECT_EQ(StateOf(L"itm_video").alignment, 10);
    EXPECT_EQ(StateOf(L"itm_video").bounds, (DomainBounds{2, 9, 640, 360}));
}

TEST_F(ItemGeometry, BatchesCommitAllOrNothing)
{
    // The same item twice in one batch is refused, even with equal values, so the outcome can't
    // depend on the order of entries.
    EXPECT_TRUE(FailsWith(session_.SetSceneItemTransforms(
                              L"scn_main", L"lay_main",
                              {{L"itm_video", {1, 1, 10, 10, 0}}, {L"itm_video", {1, 1, 10, 10, 0}}}),
                          CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    // The empty transform has a scale of 0, so this fails on its values. The next batch gives the
    // draw item valid values and gets InvalidState instead, so values are checked before the kind
    // of item.
    EXPECT_TRUE(FailsWith(session_.SetSceneItemTransforms(L"scn_main", L"lay_main",
                                                          {{L"itm_video", {7, 7, 10, 10, 0}}, {L"itm_draw", {}}}),
                          CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)));
    EXPECT_TRUE(FailsWith(
        session_.SetSceneItemTransforms(L"scn_main", L"lay_main",
                                        {{L"itm_video", {7, 7, 10, 10, 0}}, {L"itm_draw", {0, 0, 10, 10, 0}}}),
        CoreErrorCode::InvalidState, L"native.WorkspaceSession.0a351c617a8a"));
    EXPECT_EQ(session_.SetSceneItemTransforms(L"scn_main", L"lay_main", {}).code, CoreErrorCode::InvalidArgument);
    // In the two mixed batches the video entry came first and was valid by itself. Its x of 7 must
    // not have been stored.
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(session_
                    .SetSceneItemTransforms(L"scn_main", L"lay_main",
                                            {{L"itm_video", {7, 7, 10, 10, 0}}, {L"itm_text", {8, 8, 20, 20, 0}}})
                    .Succeeded());
    EXPECT_EQ(StateOf(L"itm_video").x, 7);
    EXPECT_EQ(StateOf(L"itm_text").x, 8);

    // The source settings are left empty, which makes this an update of the item alone, without a
    // resize of its source.
    SceneItemGeometryUpdate update;
    update.item_id = L"itm_video";
    update.transform = {3, 4, 50, 60, 0};
    update.crop = {1, 2, 3, 4};
    update.alignment = 0;
    update.bounds = {1, 0, 70, 80};
    ASSERT_TRUE(Testing::Succeeds(session_.SetSceneItemGeometries(L"scn_main", L"lay_main", {update})));
    const SceneItemLayoutStateRecord state = StateOf(L"itm_video");
    EXPECT_EQ(state.crop, (DomainCrop{1, 2, 3, 4}));
    EXPECT_EQ(state.alignment, 0);
    EXPECT_EQ(state.bounds, (DomainBounds{1, 0, 70, 80}));
    // Reuses the accepted update with one field changed, so that the alignment must be the cause
    // of the refusal.
    update.alignment = 7;
    EXPECT_TRUE(FailsWith(session_.SetSceneItemGeometries(L"scn_main", L"lay_main", {update}),
                          CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)));
}

TEST_F(ItemGeometry, AGeometryBatchMayResizeTheSourceOnly)
{
    snapshot_ = State();
    SourceDefinitionRecord& solid = AddSource(L"src_solid", 12);
    solid.settings = {{L"color", SettingValue::Text(L"#FF000000")},
                      {L"width", SettingValue::Int64(400)},
                      {L"height", SettingValue::Int64(200)}};
    // A separate copy, because solid refers to a record in snapshot_, which is replaced further
    // down, while the old settings are needed again for the stale case.
    const std::vector<SourceSettingRecord> original = solid.settings;
    AddItem(L"itm_solid", L"src_solid", L"scn_main", 5);
    Load();
    SceneItemGeometryUpdate update;
    update.item_id = L"itm_solid";
    update.transform = {0, 0, 1, 1, 0};
    // The caller sends the settings it last saw next to the wanted ones. Here they match the
    // stored record and only the width at index 1 differs, going from 400 to 800, so the resize is
    // accepted.
    update.previous_source_settings = original;
    update.source_settings = original;
    update.source_settings[1].value = SettingValue::Int64(800);
    ASSERT_TRUE(Testing::Succeeds(session_.SetSceneItemGeometries(L"scn_main", L"lay_main", {update})));
    EXPECT_EQ(Find(State().source_definitions, L"src_solid")->settings[1].value.int64Value, 800);

    snapshot_ = State();
    // The stored width is 800 by now, while this list still says 400, so the update is refused
    // instead of overwriting a newer value.
    update.previous_source_settings = original; // stale now
    EXPECT_TRUE(FailsWith(session_.SetSceneItemGeometries(L"scn_main", L"lay_main", {update}),
                          CoreErrorCode::InvalidState, L"quickSource.size.stale.WorkspaceSession1"));
    // Now the previous settings are current, as src_solid is the last source stored. The wanted
    // list changes the color at index 0, which is not a size, and that is refused under a
    // different text.
    update.previous_source_settings = snapshot_.source_definitions.back().settings;
    update.source_settings = update.previous_source_settings;
    update.source_settings[0].value = SettingValue::Text(L"#FF00FF00");
    EXPECT_TRUE(FailsWith(session_.SetSceneItemGeometries(L"scn_main", L"lay_main", {update}),
                          CoreErrorCode::InvalidState, L"quickSource.size.stale.WorkspaceSession2"));
    // The video item's source can't be resized this way, so the remaining source settings are
    // enough to have the whole update refused.
    update.item_id = L"itm_video";
    update.previous_source_settings = {};
    EXPECT_TRUE(FailsWith(session_.SetSceneItemGeometries(L"scn_main", L"lay_main", {update}),
                          CoreErrorCode::InvalidState, L"quickSource.size.unavailable.WorkspaceSession1"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(ItemGeometry, TransitionsAreSwitchedOffOrTakenFromTheCollection)
{
    // An identifier of blanks switches the transition off despite the leading true. The flag, the
    // identifier and the duration are all normalized, to false, empty and 300.
    SceneItemTransitionRecord transition{true, L"  ", 0};
    ASSERT_TRUE(session_.SetSceneItemTransition(L"scn_main", L"itm_video", true, transition).Succeeded());
    EXPECT_EQ(Find(State().scene_items, L"itm_video")->show_transition,
              (SceneItemTransitionRecord{false, L"", 300}));
    // The third argument picks the side: true writes show_transition, false writes
    // hide_transition. Blanks around the identifier are trimmed, and the duration of 0 becomes
    // 300.
    transition = {true, L" trn_fade ", 0};
    ASSERT_TRUE(session_.SetSceneItemTransition(L"scn_main", L"itm_video", false, transition).Succeeded());
    EXPECT_EQ(Find(State().scene_items, L"itm_video")->hide_transition,
              (SceneItemTransitionRecord{true, L"trn_fade", 300}));
    transition.duration_ms = 1200;
    ASSERT_TRUE(session_.SetSceneItemTransition(L"scn_main", L"itm_video", true, transition).Succeeded());
    // A duration of 0 means no new value: the 1200 stored by the call before is kept, and 300 does
    // not come back.
    transition.duration_ms = 0;
    ASSERT_TRUE(session_.SetSceneItemTransition(L"scn_main", L"itm_video", true, transition).Succeeded());
    EXPECT_EQ(Find(State().scene_items, L"itm_video")->show_transition.duration_ms, 1200);

    snapshot_ = State();
    transition.duration_ms = 600001;
    EXPECT_TRUE(FailsWith(session_.SetSceneItemTransition(L"scn_main", L"itm_video", true, transition),
                          CoreErrorCode::InvalidArgument,
                          L"automation.sourceTransition.unavailable.WorkspaceSession.SetSceneItemTransition"));
    transition.duration_ms = -1;
    EXPECT_EQ(session_.SetSceneItemTransition(L"scn_main", L"itm_video", true, transition).code,
              CoreErrorCode::InvalidArgument);
    // An identifier that the collection doesn't hold is refused as NotFound, so no item is left
    // pointing to a missing transition.
    transition = {true, L"trn_other", 0};
    EXPECT_TRUE(FailsWith(session_.SetSceneItemTransition(L"scn_main", L"itm_video", true, transition),
                          CoreErrorCode::NotFound, L"native.b084726ff6fe738b"));
    EXPECT_EQ(session_.SetSceneItemTransition(L"scn_main", L"itm_gone", true, transition).code, CoreErrorCode::NotFound);
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
