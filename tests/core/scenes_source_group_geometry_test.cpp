/*
 * Checks how scene items, groups and their sources are measured and kept in place when members,
 * parents or source sizes change. The fixture builds one layout with a group item and a 100x50
 * solid source, and each test adds members and layout states to that snapshot. Reconciling tests
 * copy the snapshot first, edit the live one and pass both, because the difference between the two
 * drives the result. Sizes follow one convention throughout: a scale of 1 or less means the
 * natural size, a larger one is a size in pixels.
 */
#include "runtime/core/scenes/SourceGroupGeometry.h"

#include "runtime/core/scenes/SourceDimensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Orvex::Native::Core::SourceGroups
{
namespace
{

// Positional shorthand for a layout state; sx and sy may be factors or pixel sizes, depending on
// their magnitude. The layout id is fixed to the one that SetUp creates.
SceneItemLayoutStateRecord State(const wchar_t* item, double x, double y, double sx, double sy)
{
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay";
    state.scene_item_id = item;
    state.x = x;
    state.y = y;
    state.scale_x = sx;
    state.scale_y = sy;
    return state;
}

void ExpectRect(const Rect& rect, double left, double top, double width, double height)
{
    EXPECT_NEAR(rect.left, left, 1e-9);
    EXPECT_NEAR(rect.top, top, 1e-9);
    EXPECT_NEAR(rect.width, width, 1e-9);
    EXPECT_NEAR(rect.height, height, 1e-9);
}

TEST(ItemPlacement, SizeConventionCropsAlignmentAndBounds)
{
    // Neither 0.5 nor -1 exceeds 1, so both axes use the natural size, less the crop: 120 - 20 =
    // 100 wide and 80 high.
    SceneItemLayoutStateRecord state = State(L"i", 10, 20, 0.5, -1);
    state.crop.left = 20;
    ExpectRect(ResolveItemPlacement(state, 120, 80), 10, 20, 100, 80);
    // An explicit size is final: the crop of 20 is not taken off the 300.
    state.scale_x = 300;
    ExpectRect(ResolveItemPlacement(state, 120, 80), 10, 20, 300, 80);
    // The crops now exceed the source, 120 - 20 - 500 being negative, and the width stops at 1
    // instead of turning negative or zero.
    state.crop.right = 500;
    state.scale_x = 1;
    EXPECT_EQ(ResolveItemPlacement(state, 120, 80).width, 1.0);

    SceneItemLayoutStateRecord centred = State(L"i", 100, 100, 200, 100);
    // Without alignment bits the position is the centre of the item: 100 - 200 / 2 = 0 and 100 -
    // 100 / 2 = 50.
    centred.alignment = 0;
    ExpectRect(ResolveItemPlacement(centred, 1, 1), 0, 50, 200, 100);
    centred.alignment = 3; // left wins over right
    EXPECT_EQ(ResolveItemPlacement(centred, 1, 1).left, 100.0);
    centred.alignment = 12; // top wins over bottom
    EXPECT_EQ(ResolveItemPlacement(centred, 1, 1).top, 100.0);

    SceneItemLayoutStateRecord fitted = State(L"i", 0, 0, 1, 1);
    // The smaller ratio counts here: min(400 / 200, 400 / 100) = 2 gives 400x200, and alignment 0
    // centres it with (400 - 200) / 2 = 100 above.
    fitted.bounds = {2, 0, 400, 400};
    ExpectRect(ResolveItemPlacement(fitted, 200, 100), 0, 100, 400, 200);
    // The larger ratio, 4, covers the box and lets the width overflow to 800; alignment 5 keeps
    // the top left corner in place.
    fitted.bounds = {3, 5, 400, 400};
    ExpectRect(ResolveItemPlacement(fitted, 200, 100), 0, 0, 800, 400);
    // Each axis is stretched on its own, and a box width of 0 falls back to the item's 200.
    fitted.bounds = {1, 5, 0, 50};
    ExpectRect(ResolveItemPlacement(fitted, 200, 100), 0, 0, 200, 50);
    // Content that already fits the box is not enlarged.
    fitted.bounds = {6, 5, 400, 400};
    ExpectRect(ResolveItemPlacement(fitted, 200, 100), 0, 0, 200, 100);
}

// A group item placing a Group source, with members placing 100x50 Solid sources.
class GroupGeometry : public testing::Test
{
protected:
    // The group starts at natural size with no members; tests that need a particular group size
    // overwrite its state.
    void SetUp() override
    {
        LayoutRecord layout;
        layout.id = L"lay";
        snapshot_.layouts.push_back(layout);
        AddSource(L"src_group", 15);
        SourceDefinitionRecord& solid = AddSource(L"src_solid", 12);
        solid.settings.push_back({L"width", SettingValue::Int64(100)});
        solid.settings.push_back({L"height", SettingValue::Int64(50)});
        AddItem(L"grp", L"src_group", L"");
        snapshot_.scene_item_layout_states.push_back(State(L"grp", 0, 0, 1, 1));
    }

    // The returned reference points into the vector, so it must not be used after the next
    // AddSource, which may reallocate. Finish the settings of one source before adding another.
    SourceDefinitionRecord& AddSource(const wchar_t* id, std::uint32_t type)
    {
        SourceDefinitionRecord source;
        source.id = id;
        source.source_type_value = type;
        snapshot_.source_definitions.push_back(source);
        return snapshot_.source_definitions.back();
    }

    // An empty parent places the item at the top level of the scene. The reference has the same
    // short life as the one from AddSource.
    SceneItemRecord& AddItem(const wchar_t* id, const wchar_t* source, const wchar_t* parent)
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = L"scn";
        item.source_id = source;
        item.parent_group_item_id = parent;
        snapshot_.scene_items.push_back(item);
        return snapshot_.scene_items.back();
    }

    // Takes the snapshot as an argument because some tests work on a copy. A missing item fails
    // the test but still returns the first state, so the list must not be empty.
    SceneItemLayoutStateRecord& StateOf(DomainSnapshot& snapshot, std::wstring_view item)
    {
        for (auto& state : snapshot.scene_item_layout_states)
        {
            if (state.scene_item_id == item)
            {
                return state;
            }
        }
        ADD_FAILURE();
        return snapshot.scene_item_layout_states.front();
    }

    DomainSnapshot snapshot_;
};

TEST_F(GroupGeometry, ContentBoundsUniteTheMembersRotatedBoxes)
{
    // A group without members gets a 1x1 extent, so later divisions by the content size never meet
    // a zero.
    ExpectRect(ResolveContentBounds(snapshot_, L"lay", L"grp", {}), 0, 0, 1, 1);
    AddItem(L"m1", L"src_solid", L"grp");
    snapshot_.scene_item_layout_states.push_back(State(L"m1", 10, 20, 1, 1));
    AddItem(L"m2", L"src_solid", L"grp");
    SceneItemLayoutStateRecord rotated = State(L"m2", 200, 100, 1, 1);
    // Turning it by 90 degrees swaps the sides to 50x100 around the same centre, so the box covers
    // 225 to 275 across and 75 to 175 down.
    rotated.rotation_degrees = 90; // 100x50 about its centre (250, 125)
    snapshot_.scene_item_layout_states.push_back(rotated);
    // m1 covers 10 to 110 and 20 to 70, so the union runs from 10 to 275 and from 20 to 175, which
    // is 265x155.
    ExpectRect(ResolveContentBounds(snapshot_, L"lay", L"grp", {}), 10, 20, 265, 155);

    // A nested group does not count; a virtual set shows the whole layout.
    AddSource(L"src_set", 85);
    AddItem(L"set", L"src_set", L"");
    snapshot_.scene_item_layout_states.push_back(State(L"set", 0, 0, 1, 1));
    AddItem(L"nested", L"src_group", L"set");
    snapshot_.scene_item_layout_states.push_back(State(L"nested", 0, 0, 1, 1));
    ExpectRect(ResolveContentBounds(snapshot_, L"lay", L"set", {}), 0, 0, 1920, 1080);
    // With this setting the virtual set is measured like a group. Its only member is a nested
    // group, which is skipped, so the empty extent of 1x1 comes back.
    snapshot_.source_definitions.back().settings.push_back(
        {L"virtualSet.inheritedGroupExtent", SettingValue::Boolean(true)});
    ExpectRect(ResolveContentBounds(snapshot_, L"lay", L"set", {}), 0, 0, 1, 1);
}

TEST_F(GroupGeometry, NaturalExtentPrefersConfiguredThenFrameThenSavedSizes)
{
    const SourceDefinitionRecord& video = AddSource(L"src_video", 0);
    (void)video;
    // The item is never added to the snapshot; its source id is enough to look up the extent.
    SceneItemRecord item;
    item.source_id = L"src_video";
    const FrameSizeCallback frames = [](std::wstring_view) { return std::pair<std::uint32_t, std::uint32_t>{640, 360}; };
    // With no configured, live or saved size there is still a usable extent, 1920x1080.
    EXPECT_EQ(NaturalExtent(snapshot_, L"lay", item, {}), (std::pair{1920.0, 1080.0}));
    EXPECT_EQ(NaturalExtent(snapshot_, L"lay", item, frames), (std::pair{640.0, 360.0}));
    snapshot_.source_definitions.back().settings.push_back({L"geometry.videoWidth", SettingValue::Int64(800)});
    snapshot_.source_definitions.back().settings.push_back({L"geometry.videoHeight", SettingValue::Int64(600)});
    EXPECT_EQ(NaturalExtent(snapshot_, L"lay", item, {}), (std::pair{800.0, 600.0}));
    // The solid source has a configured 100x50, which beats the 640x360 that the callback reports
    // for whatever id it is asked about.
    item.source_id = L"src_solid";
    EXPECT_EQ(NaturalExtent(snapshot_, L"lay", item, frames), (std::pair{100.0, 50.0}));
}

TEST_F(GroupGeometry, FlexyContainersAndTheirRelease)
{
    SourceDefinitionRecord& scene = AddSource(L"src_scene", 14);
    // The source is not flexy by itself; it counts as a flexy container through the scene this
    // setting names, so flipping the scene's flag below changes the answer.
    scene.settings.push_back({L"sceneId", SettingValue::Text(L"scn_flexy")});
    SceneRecord flexy;
    flexy.id = L"scn_flexy";
    flexy.flexy = true;
    snapshot_.scenes.push_back(flexy);
    EXPECT_TRUE(UsesFlexyContainer(snapshot_, snapshot_.source_definitions.back()));
    snapshot_.scenes.back().flexy = false;
    EXPECT_FALSE(UsesFlexyContainer(snapshot_, snapshot_.source_definitions.back()));

    AddItem(L"plain", L"src_scene", L"");
    snapshot_.scene_item_layout_states.push_back(State(L"plain", 0, 0, 1, 1));
    AddItem(L"bounded", L"src_scene", L"");
    SceneItemLayoutStateRecord bounded = State(L"bounded", 0, 0, 1, 1);
    // The natural 1920x1080 is fitted into 400x400 by the factor 400 / 1920, which shows it as
    // 400x225.
    bounded.bounds = {2, 0, 400, 400};
    snapshot_.scene_item_layout_states.push_back(bounded);
    ASSERT_TRUE(ReleaseFlexyContainerBounds(snapshot_, L"src_scene", {}, false));
    // An item without bounds has nothing to release and must come out unchanged.
    EXPECT_EQ(StateOf(snapshot_, L"plain"), State(L"plain", 0, 0, 1, 1));
    const SceneItemLayoutStateRecord& frozen = StateOf(snapshot_, L"bounded");
    // Release turns the fitted result into plain geometry: the bounds are cleared, the shown
    // 400x225 becomes the explicit size and the centring offset (400 - 225) / 2 = 87.5 moves into
    // y.
    EXPECT_EQ(frozen.bounds, DomainBounds{});
    EXPECT_NEAR(frozen.scale_x, 400, 1e-9);
    EXPECT_NEAR(frozen.scale_y, 225, 1e-9);
    EXPECT_NEAR(frozen.y, 87.5, 1e-9); // the fitted content stays where it was shown
}

TEST_F(GroupGeometry, LockingLooksAtTheItemAndItsDirectGroupOnly)
{
    AddItem(L"m1", L"src_solid", L"grp");
    AddItem(L"inner", L"src_group", L"grp");
    AddItem(L"m2", L"src_solid", L"inner");
    // The first item is grp from SetUp, the direct parent of m1 but only the grandparent of m2.
    snapshot_.scene_items.front().is_locked = true;
    EXPECT_TRUE(IsEffectivelyLocked(snapshot_, State(L"m1", 0, 0, 1, 1)));
    EXPECT_FALSE(IsEffectivelyLocked(snapshot_, State(L"m2", 0, 0, 1, 1)));
    // The last item is m2 itself. This second flag locks an item just as is_locked does.
    snapshot_.scene_items.back().transform_sync_locked = true;
    EXPECT_TRUE(IsEffectivelyLocked(snapshot_, State(L"m2", 0, 0, 1, 1)));
    // A state whose item does not exist counts as unlocked.
    EXPECT_FALSE(IsEffectivelyLocked(snapshot_, State(L"gone", 0, 0, 1, 1)));
}

TEST_F(GroupGeometry, SceneAndParentGeometryRoundTrip)
{
    AddItem(L"m1", L"src_solid", L"grp");
    // This explicit 200x100 makes the group's content 200x100, which the group size below is
    // measured against.
    snapshot_.scene_item_layout_states.push_back(State(L"m1", 0, 0, 200, 100));
    SceneItemLayoutStateRecord& group = StateOf(snapshot_, L"grp");
    group = State(L"grp", 500, 300, 400, 200); // content 200x100 shown twice as large
    group.rotation_degrees = 30;
    // A copy, so the values compared at the end are independent of the snapshot.
    const SceneItemLayoutStateRecord member = StateOf(snapshot_, L"m1");
    const SceneItemLayoutStateRecord scene = ToSceneGeometry(snapshot_, member, 100, 50, {});
    // Group size over content size is 400 / 200 = 2, so the member's 200 becomes 400 in the scene
    // and it takes on the group's 30 degrees.
    EXPECT_NEAR(scene.scale_x, 400, 1e-9);
    EXPECT_NEAR(scene.rotation_degrees, 30, 1e-9);
    // The inverse divides by the same factor and takes the group's rotation off again. Positions
    // get a wider tolerance because they pass through the rotation twice.
    const SceneItemLayoutStateRecord back = ToParentGeometry(snapshot_, scene, 100, 50, {});
    EXPECT_NEAR(back.x, member.x, 1e-6);
    EXPECT_NEAR(back.y, member.y, 1e-6);
    EXPECT_NEAR(back.scale_x, member.scale_x, 1e-6);
    EXPECT_NEAR(back.rotation_degrees, 0, 1e-9);
}

TEST_F(GroupGeometry, AnItemMovedIntoAGroupKeepsItsCanvasPlace)
{
    AddItem(L"m1", L"src_solid", L"grp");
    snapshot_.scene_item_layout_states.push_back(State(L"m1", 0, 0, 1, 1));
    StateOf(snapshot_, L"grp") = State(L"grp", 300, 200, 200, 100); // content 100x50 doubled
    AddItem(L"loose", L"src_solid", L"");
    snapshot_.scene_item_layout_states.push_back(State(L"loose", 400, 250, 1, 1));
    // Must be taken before the parent changes: ReconcileGeometry recognises the move by comparing
    // the old parent with the new one.
    const DomainSnapshot previous = snapshot_;
    snapshot_.scene_items.back().parent_group_item_id = L"grp";
    ReconcileGeometry(previous, snapshot_, {});
    const SceneItemLayoutStateRecord& moved = StateOf(snapshot_, L"loose");
    // Canvas (400, 250) is content (50, 25); the size halves to stay 100x50 on the canvas.
    // The group's content then grew, so its left and top stay and the member keeps its place.
    const SceneItemLayoutStateRecord onCanvas = ToSceneGeometry(snapshot_, moved, 100, 50, {});
    // The check goes back through the group's transform, so it holds however position and size
    // were split between the group and the member.
    EXPECT_NEAR(onCanvas.x, 400, 1e-6);
    EXPECT_NEAR(onCanvas.y, 250, 1e-6);
    EXPECT_NEAR(onCanvas.scale_x, 100, 1e-6);
}

TEST_F(GroupGeometry, AGroupFollowsContentThatGrowsToTheLeftAndReBasesItsMembers)
{
    AddItem(L"m1", L"src_solid", L"grp");
    snapshot_.scene_item_layout_states.push_back(State(L"m1", 0, 0, 1, 1));
    AddItem(L"m2", L"src_solid", L"grp");
    snapshot_.scene_item_layout_states.push_back(State(L"m2", 100, 0, 1, 1));
    StateOf(snapshot_, L"grp") = State(L"grp", 300, 200, 400, 100); // content 200x50, x scale 2
    const DomainSnapshot previous = snapshot_;
    // The content now runs from -50 to 200, so it is 250 wide and starts 50 to the left of the old
    // origin.
    StateOf(snapshot_, L"m1").x = -50;
    ReconcileGeometry(previous, snapshot_, {});
    const SceneItemLayoutStateRecord& group = StateOf(snapshot_, L"grp");
    // At factor 2 the 50 content units are 100 on the canvas: the left edge goes from 300 to 200
    // and the width becomes 250 * 2 = 500.
    EXPECT_NEAR(group.x, 200, 1e-9);
    EXPECT_NEAR(group.scale_x, 500, 1e-9);
    // Both members move right by 50, so the content starts at 0 again. Together with the shifted
    // group this leaves m2 where it was on the canvas.
    EXPECT_NEAR(StateOf(snapshot_, L"m1").x, 0, 1e-9);
    EXPECT_NEAR(StateOf(snapshot_, L"m2").x, 150, 1e-9);

    // A bounded group keeps its geometry; only its members are re-based.
    DomainSnapshot bounded = previous;
    StateOf(bounded, L"grp").bounds = {2, 0, 400, 100};
    // The bounds belong to the old state as well, so the only difference seen by the reconcile is
    // the moved member.
    const DomainSnapshot before = bounded;
    StateOf(bounded, L"m1").x = -50;
    ReconcileGeometry(before, bounded, {});
    EXPECT_EQ(StateOf(bounded, L"grp").x, 300);
    EXPECT_EQ(StateOf(bounded, L"m2").x, 150);
}

TEST_F(GroupGeometry, InitializeGeometryPlacesTheGroupOverItsMembers)
{
    AddItem(L"m1", L"src_solid", L"grp");
    // The natural 100x50 member at (40, 30) gives the group its position and its explicit size;
    // the member is then shifted to the content origin.
    snapshot_.scene_item_layout_states.push_back(State(L"m1", 40, 30, 1, 1));
    InitializeGeometry(snapshot_, L"grp", {});
    const SceneItemLayoutStateRecord& group = StateOf(snapshot_, L"grp");
    EXPECT_EQ(group.x, 40);
    EXPECT_EQ(group.y, 30);
    EXPECT_EQ(group.scale_x, 100);
    EXPECT_EQ(group.scale_y, 50);
    EXPECT_EQ(StateOf(snapshot_, L"m1").x, 0);
}

TEST_F(GroupGeometry, VideoDimensionsAreKeptAndItemsFollowANewNaturalSize)
{
    SourceDefinitionRecord& video = AddSource(L"src_video", 0);
    video.settings.push_back({L"geometry.videoWidth", SettingValue::Int64(1920)});
    video.settings.push_back({L"geometry.videoHeight", SettingValue::Int64(1080)});
    // Stands for incoming settings that would overwrite the saved size with a wrong width and no
    // height.
    std::vector<SourceSettingRecord> replaced{{L"geometry.videoWidth", SettingValue::Int64(7)},
                                              {L"file", SettingValue::Text(L"a.mp4")}};
    PreserveVideoDimensions(video, replaced);
    ASSERT_EQ(replaced.size(), 3u);
    // The incoming width of 7 is dropped and the saved pair is appended behind the remaining
    // settings, so file moves to the front.
    EXPECT_EQ(replaced[0].key, L"file");
    EXPECT_EQ(replaced[1].value.int64Value, 1920);

    AddItem(L"shown", L"src_video", L"");
    snapshot_.scene_item_layout_states.push_back(State(L"shown", 0, 0, 640, 360));
    AddItem(L"natural", L"src_video", L"");
    snapshot_.scene_item_layout_states.push_back(State(L"natural", 0, 0, 1, 1));
    // The last two values are the new size. A zero in it is not a usable measurement, so nothing
    // changes.
    EXPECT_FALSE(ReconcileSourceVideoDimensions(snapshot_, {L"src_video", 1920, 1080, 0, 1080}, {}));
    ASSERT_TRUE(ReconcileSourceVideoDimensions(snapshot_, {L"src_video", 1920, 1080, 3840, 2160}, {}));
    // The natural size doubled, so the explicit 640x360 doubles too and the item keeps showing the
    // same share of the source.
    EXPECT_EQ(StateOf(snapshot_, L"shown").scale_x, 1280);
    EXPECT_EQ(StateOf(snapshot_, L"shown").scale_y, 720);
    // A natural-size item follows the source through its scale of 1; rescaling it as well would
    // apply the change twice.
    EXPECT_EQ(StateOf(snapshot_, L"natural").scale_x, 1);
    EXPECT_EQ(SavedVideoDimensions(*std::find_if(snapshot_.source_definitions.begin(),
                                                 snapshot_.source_definitions.end(),
                                                 [](const auto& s) { return s.id == L"src_video"; })),
              (std::pair<std::uint32_t, std::uint32_t>{3840, 2160}));

    // A flexy container only records the size.
    snapshot_.source_definitions.back().settings.push_back({L"behavior.flexy", SettingValue::Boolean(true)});
    ASSERT_TRUE(ReconcileSourceVideoDimensions(snapshot_, {L"src_video", 3840, 2160, 1920, 1080}, {}));
    EXPECT_EQ(StateOf(snapshot_, L"shown").scale_x, 1280);
}

TEST_F(GroupGeometry, AConfiguredSizeOnlyAcceptsAMatchingMeasurement)
{
    SourceDefinitionRecord& camera = AddSource(L"src_cam", 5);
    camera.settings.push_back({L"width", SettingValue::Int64(1920)});
    camera.settings.push_back({L"height", SettingValue::Int64(1080)});
    // Once a size is configured, a different measurement such as 1280x720 is refused instead of
    // replacing it.
    EXPECT_FALSE(ReconcileSourceVideoDimensions(snapshot_, {L"src_cam", 0, 0, 1280, 720}, {}));
    // A measurement equal to the configured size is accepted and becomes the saved size.
    EXPECT_TRUE(ReconcileSourceVideoDimensions(snapshot_, {L"src_cam", 0, 0, 1920, 1080}, {}));
    EXPECT_EQ(SavedVideoDimensions(snapshot_.source_definitions.back()),
              (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));

    // A configured resize rescales the explicit-size items.
    AddItem(L"cam", L"src_cam", L"");
    snapshot_.scene_item_layout_states.push_back(State(L"cam", 0, 0, 960, 540));
    // Has to be a copy, because Apply edits the settings of the live record in place and the old
    // size would be gone.
    const SourceDefinitionRecord before = snapshot_.source_definitions.back();
    SourceDimensions::Apply(*SourceDimensions::Read(before), 1280, 720, snapshot_.source_definitions.back().settings);
    ASSERT_TRUE(ReconcileConfiguredSourceDimensions(snapshot_, before, {}));
    // 960 * 1280 / 1920 = 640, so the item still shows half of the source's width.
    EXPECT_EQ(StateOf(snapshot_, L"cam").scale_x, 640);
}

TEST_F(GroupGeometry, APreviewOutsideAnyGroupIsTheEditItself)
{
    AddItem(L"loose", L"src_solid", L"");
    const SceneItemLayoutStateRecord edit = State(L"loose", 5, 6, 7, 8);
    // The snapshot holds no layout state for this item; the projection works from the edit alone.
    const auto previews = ProjectGeometryEdit(snapshot_, L"scn", L"lay", {edit}, {});
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].state, edit);
    // Zero marks a preview that carries no group content size.
    EXPECT_EQ(previews[0].contentWidth, 0);

    AddItem(L"m1", L"src_solid", L"grp");
    snapshot_.scene_item_layout_states.push_back(State(L"m1", 0, 0, 1, 1));
    const auto grouped = ProjectGeometryEdit(snapshot_, L"scn", L"lay", {State(L"m1", 0, 0, 300, 50)}, {});
    // Editing a member also affects its group, so two previews come back. The first one carries
    // the new content width of 300, taken from the edited member.
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].contentWidth, 300);
}

} // namespace
} // namespace Orvex::Native::Core::SourceGroups
