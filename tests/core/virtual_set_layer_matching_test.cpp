// Layer poses captured from item geometry and applied back, saved layer items paired
// with the slots of a new draft, and the inputs a set still needs in its scene.

#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"

#include "tests/core/support/VirtualSetFixtures.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using namespace Orvex::Tests::VirtualSetFixtures;

// The canvas that pose numbers are measured against. One unit of pose X is half its width, 960
// pixels, so an item shifted by 192 pixels has its X changed by 0.2. The id is the one the layout
// states below refer to.
LayoutRecord Canvas()
{
    LayoutRecord layout;
    layout.id = L"layout";
    layout.width = 1920;
    layout.height = 1080;
    return layout;
}

// Position, crop, scale and rotation stay at the record's defaults, which together with the source
// from Image() make the identity pose. Pass the id of a child from AppliedLayout to give that
// child geometry.
SceneItemLayoutStateRecord FullCanvas(const wchar_t* itemId = L"item")
{
    SceneItemLayoutStateRecord state;
    state.layout_id = L"layout";
    state.scene_item_id = itemId;
    return state;
}

// The whole canvas through a stretched bounds box, centred.
SceneItemLayoutStateRecord Stretched()
{
    SceneItemLayoutStateRecord state = FullCanvas();
    state.alignment = 0;
    state.x = 960.0;
    state.y = 540.0;
    // The stretched box sets the shown size, so an edit has to change the box and leave the scale
    // alone.
    state.bounds.type = 1;
    state.bounds.width = 1920.0;
    state.bounds.height = 1080.0;
    return state;
}

// The source carries no size of its own. A left crop of 960 pixels comes out as 0.5 further down,
// so it is measured as 1920 wide, the same as the canvas.
SourceDefinitionRecord Image()
{
    SourceDefinitionRecord source;
    source.id = L"img";
    source.source_type_value = kImageType;
    return source;
}

TEST(VirtualSetCapture, AFullCanvasItemCapturesTheIdentityPose)
{
    const std::optional<Pose> pose = CaptureLayerPose(Canvas(), FullCanvas(), Image());
    ASSERT_TRUE(pose.has_value());
    EXPECT_NEAR(pose->X, 0.0, 1e-12);
    EXPECT_NEAR(pose->Y, 0.0, 1e-12);
    EXPECT_NEAR(pose->ZoomX, 1.0, 1e-12);
    EXPECT_NEAR(pose->ZoomY, 1.0, 1e-12);
    EXPECT_NEAR(pose->Rotation, 0.0, 1e-12);
    Layer layer;
    // Unlike CaptureLayerPose, this fills a whole layer, so the crop can be checked together with
    // the pose.
    ASSERT_TRUE(CaptureLayoutPlacement(layer, Canvas(), FullCanvas(), Image()));
    EXPECT_EQ(layer.Crop, kFullCrop);
}

TEST(VirtualSetCapture, RotationsAreCapturedNegatedWithinAHalfTurn)
{
    // The captured angle is the negated one, brought into a half turn either way: 370 is 10 and
    // becomes -10, while 190 becomes -190 and, one full turn later, 170.
    for (const auto& [rotation, captured] : {std::pair{370.0, -10.0}, std::pair{190.0, 170.0}, std::pair{-90.0, 90.0}})
    {
        SceneItemLayoutStateRecord state = FullCanvas();
        state.rotation_degrees = rotation;
        const std::optional<Pose> pose = CaptureLayerPose(Canvas(), state, Image());
        ASSERT_TRUE(pose.has_value());
        EXPECT_NEAR(pose->Rotation, captured, 1e-9) << rotation;
    }
}

TEST(VirtualSetCapture, ACroppedItemStillDescribesItsWholeSource)
{
    SceneItemLayoutStateRecord state = FullCanvas();
    state.crop.left = 960.0;
    // The cropped item starts at 960 and its hidden left part is 960 wide, so the whole source
    // would start at 0. That is why the pose stays centred and only the crop records the missing
    // half.
    state.x = 960.0;
    Layer layer;
    ASSERT_TRUE(CaptureLayoutPlacement(layer, Canvas(), state, Image()));
    // The right half is shown in the right half of the canvas at scale 1.
    EXPECT_NEAR(layer.Pose.ZoomX, 1.0, 1e-12);
    EXPECT_NEAR(layer.Pose.X, 0.0, 1e-12);
    EXPECT_EQ(layer.Crop, (CropRect{0.5, 0.0, 1.0, 1.0}));

    // 960 pixels from each side use up all 1920, so no width is left to measure a pose from.
    state.crop.right = 960.0;
    EXPECT_FALSE(CaptureLayerPose(Canvas(), state, Image()).has_value()) << "a crop that leaves nothing";
    // A state without a measurable pose has to come back exactly as it went in.
    const SceneItemLayoutStateRecord edited = ApplyLayerPoseEdit(state, Canvas(), Image(), Pose{}, Pose{});
    EXPECT_EQ(edited, state);
}

TEST(VirtualSetCapture, APoseEditScalesAndMovesSoThePoseLandsWhereTheChangePutsIt)
{
    // Layer items are stretched to a bounds box, which the edit scales.
    const SceneItemLayoutStateRecord state = Stretched();
    // The edit is given as a before and an after pose. From the identity, ZoomX 0.5 halves the box
    // from 1920 to 960, and X 0.25 is a shift of 240 pixels. ZoomY is untouched, so the height
    // stays 1080.
    Pose after;
    after.ZoomX = 0.5;
    after.X = 0.25;
    const SceneItemLayoutStateRecord edited = ApplyLayerPoseEdit(state, Canvas(), Image(), Pose{}, after);
    EXPECT_DOUBLE_EQ(edited.bounds.width, 960.0);
    EXPECT_DOUBLE_EQ(edited.bounds.height, 1080.0);
    EXPECT_DOUBLE_EQ(edited.scale_x, 1.0);
    const std::optional<Pose> pose = CaptureLayerPose(Canvas(), edited, Image());
    ASSERT_TRUE(pose.has_value());
    EXPECT_NEAR(pose->X, 0.25, 1e-9);
    EXPECT_NEAR(pose->ZoomX, 0.5, 1e-9);

    // Zooming the camera from 1 to 2 doubles an item that fills the canvas. It sits in the middle,
    // so its X remains 0.
    Pose zoom;
    zoom.ZoomX = 2.0;
    zoom.ZoomY = 2.0;
    SceneItemLayoutStateRecord moved = Stretched();
    ApplyCameraZoom(moved, Canvas(), Image(), Pose{}, zoom);
    const std::optional<Pose> zoomed = CaptureLayerPose(Canvas(), moved, Image());
    ASSERT_TRUE(zoomed.has_value());
    EXPECT_NEAR(zoomed->ZoomX, 2.0, 1e-9);
    EXPECT_NEAR(zoomed->X, 0.0, 1e-9);
    SceneItemLayoutStateRecord same = Stretched();
    // Equal poses before and after must change nothing, and the exact comparison leaves no room
    // for rounding drift.
    ApplyCameraZoom(same, Canvas(), Image(), zoom, zoom);
    EXPECT_EQ(same, Stretched());
}

constexpr wchar_t kA[] = L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr wchar_t kB[] = L"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
constexpr wchar_t kC[] = L"cccccccccccccccccccccccccccccccc";

// Slots 0 and 2 show the same source, so pairing by source has to fall back on order to tell them
// apart.
Draft ThreeSlots()
{
    Draft draft;
    draft.Kind = Kind::Multilayer;
    for (const wchar_t* id : {kA, kB, kC})
    {
        Slot slot;
        // This compares pointers, not text. It works because the loop runs over the very arrays
        // that kB names.
        slot.SourceId = id == kB ? L"cam" : L"img";
        slot.TemplateIndex = -1;
        slot.LayerId = id;
        draft.Slots.push_back(slot);
    }
    return draft;
}

// A multilayer item "ml" applied with ThreeSlots and three children in child order
// c1, c2, c3 (highest display order first).
WorkspaceBuilder AppliedLayout(const wchar_t* placedSlots)
{
    WorkspaceBuilder w;
    std::vector<SourceSettingRecord> settings{TextSetting(kSetId, L"set"),
                                              TextSetting(kDraft,
                                                          []
                                                          {
                                                              // Each byte is widened to one character, which is
                                                              // correct only while the encoded draft is plain
                                                              // ASCII.
                                                              const std::string text = EncodeDraft(ThreeSlots());
                                                              return std::wstring(text.begin(), text.end());
                                                          }())};
    // A null argument leaves the setting out altogether, which is a different case from a setting
    // that can't be read.
    if (placedSlots != nullptr)
    {
        settings.push_back(TextSetting(kPlacedSlots, placedSlots));
    }
    w.Source(L"multi", kMultilayerType, settings);
    w.Source(L"img", kImageType);
    w.Source(L"cam", kImageType);
    w.Item(L"ml", L"multi");
    // The children are added out of order on purpose, so that insertion order can't pass for
    // display order. Sorted by 30, 20, 10 they are c1, c2, c3.
    w.Item(L"c3", L"img", L"ml", 10);
    w.Item(L"c1", L"img", L"ml", 30);
    w.Item(L"c2", L"cam", L"ml", 20);
    return w;
}

TEST(VirtualSetLayerMatching, PlacedSlotsPairChildrenInChildOrder)
{
    // The number at each position is the slot of the child at that position: c1 takes 0, c2 takes
    // 2 and c3 takes 1. Sources play no part, since c2 shows "cam" while slot 2 asks for "img".
    // Mixed white space is accepted.
    const WorkspaceBuilder w = AppliedLayout(L" 0 2\t1 ");
    const auto matches = MatchSavedLayers(w.snapshot, L"ml", L"set", ThreeSlots(), L"");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches.at(0).ItemId, L"c1");
    EXPECT_EQ(matches.at(2).ItemId, L"c2");
    EXPECT_EQ(matches.at(1).ItemId, L"c3");
    EXPECT_TRUE(matches.at(0).Unchanged) << "same zoom, same pose, nothing captured";
    EXPECT_FALSE(matches.at(0).Pose.has_value());

    // In turn: too few numbers for three children, too many, a slot outside 0 to 2, and something
    // that is no number. Each one voids the whole pairing, with no fallback to matching by source.
    for (const wchar_t* broken : {L"0 2", L"0 2 1 0", L"0 3 1", L"0 2 x"})
    {
        EXPECT_TRUE(MatchSavedLayers(AppliedLayout(broken).snapshot, L"ml", L"set", ThreeSlots(), L"").empty())
            << std::string(broken, broken + std::wcslen(broken));
    }
}

TEST(VirtualSetLayerMatching, WithoutPlacedSlotsChildrenPairBySourceInSlotOrder)
{
    // Slot 0 takes the first "img" child, c1, slot 1 the only "cam" child, c2, and slot 2 the next
    // "img" child, c3.
    const WorkspaceBuilder w = AppliedLayout(nullptr);
    const auto matches = MatchSavedLayers(w.snapshot, L"ml", L"set", ThreeSlots(), L"");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches.at(0).ItemId, L"c1");
    EXPECT_EQ(matches.at(1).ItemId, L"c2");
    EXPECT_EQ(matches.at(2).ItemId, L"c3");

    Draft moved = ThreeSlots();
    moved.Slots[0].Pose.X = 0.5;
    // A slot with a new source still has its match, because at(1) below finds an entry. It only
    // stops counting as unchanged.
    moved.Slots[1].SourceId = L"other";
    const auto changed = MatchSavedLayers(w.snapshot, L"ml", L"set", moved, L"");
    EXPECT_FALSE(changed.at(0).Unchanged);
    EXPECT_FALSE(changed.at(1).Unchanged);
    EXPECT_TRUE(changed.at(2).Unchanged);
    // Only unchanged matches are kept, keyed by slot index, so slots 0 and 1 drop out.
    EXPECT_EQ(PreservedLayerItems(w.snapshot, L"ml", L"set", moved, L""),
              (std::unordered_map<std::size_t, std::wstring>{{2, L"c3"}}));

    // No pairs come back when the item was applied from another set, when there is no item, or
    // when the draft is of another kind.
    EXPECT_TRUE(MatchSavedLayers(w.snapshot, L"ml", L"other-set", ThreeSlots(), L"").empty());
    EXPECT_TRUE(MatchSavedLayers(w.snapshot, L"", L"set", ThreeSlots(), L"").empty());
    Draft virtualSet = ThreeSlots();
    virtualSet.Kind = Kind::VirtualSet;
    EXPECT_TRUE(MatchSavedLayers(w.snapshot, L"ml", L"set", virtualSet, L"").empty());
}

TEST(VirtualSetLayerMatching, ACapturedPoseWithinTheToleranceCountsAsUnchanged)
{
    WorkspaceBuilder w = AppliedLayout(L"0 1 2");
    w.Layout(L"layout");
    SceneItemLayoutStateRecord state = FullCanvas(L"c1");
    state.bounds.type = 0;
    w.State(state);
    // With a layout id given, c1 has a state to capture from, so its match now carries a pose.
    auto matches = MatchSavedLayers(w.snapshot, L"ml", L"set", ThreeSlots(), L"layout");
    ASSERT_TRUE(matches.at(0).Pose.has_value());
    EXPECT_TRUE(matches.at(0).Unchanged);

    // 19.2 of 960 pixels is 0.02, which is already beyond the tolerance.
    w.snapshot.scene_item_layout_states[0].x = 19.2;
    matches = MatchSavedLayers(w.snapshot, L"ml", L"set", ThreeSlots(), L"layout");
    EXPECT_FALSE(matches.at(0).Unchanged) << "an item moved by hand";
    EXPECT_NEAR(matches.at(0).Pose->X, 0.02, 1e-12);

    // This second state sits at x 0, so reading it instead of the first would give 0 and not 0.02.
    SceneItemLayoutStateRecord later = FullCanvas(L"c1");
    later.bounds.type = 0;
    w.State(later);
    matches = MatchSavedLayers(w.snapshot, L"ml", L"set", ThreeSlots(), L"layout");
    EXPECT_NEAR(matches.at(0).Pose->X, 0.02, 1e-12) << "the item's first state in the layout is the one read";
}

TEST(VirtualSetLayerMatching, TheEditableDraftTakesEachSlotPoseFromItsLayerItem)
{
    WorkspaceBuilder w = AppliedLayout(L"0 1 2");
    w.Layout(L"layout");
    SceneItemLayoutStateRecord dragged = Stretched();
    dragged.scene_item_id = L"c1";
    // 192 of 960 pixels gives the 0.2 expected below.
    dragged.x += 192.0;
    w.State(dragged);
    Set set;
    set.Id = L"set";
    set.Kind = Kind::Multilayer;
    const std::optional<Draft> draft = EditableLayeredDraft(w.snapshot, set, w.ItemAt(L"ml"), L"layout");
    ASSERT_TRUE(draft.has_value());
    EXPECT_NEAR(draft->Slots[0].Pose.X, 0.2, 1e-12) << "a dragged layer's slot follows it";
    EXPECT_EQ(draft->Slots[1].Pose, Pose{}) << "a layer without geometry keeps its draft pose";

    set.Id = L"another";
    EXPECT_FALSE(EditableLayeredDraft(w.snapshot, set, w.ItemAt(L"ml"), L"layout").has_value());
    set.Id = L"set";
    // Index 1 is the draft, because AppliedLayout puts the set id first. An empty object parses as
    // JSON but holds no usable draft.
    w.SourceAt(L"multi").settings[1].value.textValue = L"{}";
    EXPECT_FALSE(EditableLayeredDraft(w.snapshot, set, w.ItemAt(L"ml"), L"layout").has_value());
}

TEST(VirtualSetLayerMatching, MissingInputsListImportSourcesTheSceneDoesNotShowYetOnce)
{
    WorkspaceBuilder w = AppliedLayout(nullptr);
    w.Item(L"shown", L"cam2");
    std::vector<Placement> placements(3);
    placements[0].SourceId = L"img";
    placements[1].SourceId = L"img";
    placements[2].SourceId = L"cam2";
    // "img" counts as missing although children of "ml" show it, while the separate item "shown"
    // covers "cam2". "unused" has no placement, and the repeated "img" is listed once.
    EXPECT_EQ(MissingLayerInputs(w.snapshot, L"s1", placements, {L"img", L"cam2", L"unused", L"img"}),
              std::vector<std::wstring>{L"img"});
    // Only sources in the import list can be reported, so an empty list gives nothing even though
    // the placements use "img".
    EXPECT_TRUE(MissingLayerInputs(w.snapshot, L"s1", placements, {}).empty());
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
