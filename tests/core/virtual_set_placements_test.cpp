// Drafts resolved into layer placements: which slots show something, the artwork and
// UV texture files they use, the staging of built-in artwork, and the geometry and
// projection node of a layer item.

#include "runtime/core/virtualsets/LayerPlacements.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"

#include "tests/core/support/VirtualSetFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using namespace Orvex::Tests::VirtualSetFixtures;

// A template index of -1 stands for a slot without a layer, and an empty source id for a slot
// without a source.
Slot SlotFor(std::int32_t templateIndex, std::wstring sourceId = {})
{
    Slot slot;
    slot.TemplateIndex = templateIndex;
    slot.SourceId = std::move(sourceId);
    return slot;
}

Layer LayerWith(std::wstring artwork, std::wstring uvMap = {}, bool dynamic = false)
{
    Layer layer;
    // The name has to be built before the next line moves the artwork string away.
    layer.Name = L"L" + artwork;
    layer.Artwork = std::move(artwork);
    layer.UvMap = std::move(uvMap);
    layer.Dynamic = dynamic;
    return layer;
}

class VirtualSetPlacements : public testing::Test
{
protected:
    // The id lacks the built-in prefix, so the set counts as one from the user library. The folder
    // must exist because tests write artwork straight into it.
    VirtualSetPlacements()
    {
        set.Id = L"0123456789abcdef0123456789abcdef";
        set.Folder = root.Root() / "set";
        std::filesystem::create_directories(set.Folder);
    }

    // Without a result pointer the call is expected to succeed and a failure is reported here.
    // Tests that expect a refusal pass a pointer and check the result themselves.
    std::vector<Placement> Resolve(const Draft& draft, CoreResult* result = nullptr)
    {
        std::vector<Placement> placements;
        const CoreResult resolved = ResolvePlacements(set, draft, placements);
        if (result != nullptr)
        {
            *result = resolved;
        }
        else
        {
            EXPECT_TRUE(Succeeded(resolved));
        }
        return placements;
    }

    LibraryRoot root;
    Set set;
};

TEST_F(VirtualSetPlacements, SlotsShowTheirSourceOrTheLayerArtworkOrNothing)
{
    WriteBytes(set.Folder / "bg.png", Png8());
    // The layers are, in order, one with a real image, one without artwork, one whose artwork is
    // its own UV map, and a dynamic one whose file is missing.
    set.Layers = {LayerWith(L"bg.png"), LayerWith(L""), LayerWith(L"uv.png", L"uv.png"),
                  LayerWith(L"gone.png", L"", true)};
    Draft draft;
    // Of these seven slots only 0, 1 and 6 show something. Slot 2 has no artwork, slot 3 would
    // show a UV map as a picture, slot 4 lacks its optional file, and slot 5 has neither layer nor
    // source.
    draft.Slots = {SlotFor(0), SlotFor(0, L"cam"), SlotFor(1),           SlotFor(2),
                   SlotFor(3), SlotFor(-1),        SlotFor(-1, L"guest")};
    draft.Slots[1].TemplateIndex = 0;
    // The map does exist, so slot 3 is left out because its artwork is the UV map and not because
    // a file is missing.
    WriteBytes(set.Folder / "uv.png", EncodePng16(PatternImage(2, 2), false));

    const std::vector<Placement> placements = Resolve(draft);
    ASSERT_EQ(placements.size(), 3u);
    EXPECT_EQ(placements[0].ArtworkPath, (set.Folder / "bg.png").wstring());
    EXPECT_TRUE(placements[0].SourceId.empty());
    EXPECT_EQ(placements[1].SourceId, L"cam");
    EXPECT_TRUE(placements[1].ArtworkPath.empty()) << "the source replaces the artwork";
    EXPECT_EQ(placements[1].SlotIndex, 1u);
    // A slot without a layer is named by its position counted from 1, so index 6 gives "7".
    // SlotIndex keeps the position in the draft, although this is only the third placement.
    EXPECT_EQ(placements[2].LayerName, L"7");
    EXPECT_EQ(placements[2].SlotIndex, 6u);
    EXPECT_EQ(placements[2].Crop, kFullCrop);
    EXPECT_TRUE(placements[2].UvTexturePath.empty());

    Draft empty;
    EXPECT_TRUE(Resolve(empty).empty());
}

TEST_F(VirtualSetPlacements, MissingOrLinkedArtworkOfAFixedLayerIsRefused)
{
    set.Layers = {LayerWith(L"bg.png")};
    Draft draft;
    draft.Slots = {SlotFor(0)};
    CoreResult result;
    Resolve(draft, &result);
    EXPECT_TRUE(FailsWithKey(result, CoreErrorCode::InvalidArgument,
                             L"virtualSet.error.assetMissing.VirtualSet.ResolvePlacements"));

    WriteBytes(root.Root() / "real.png", Png8());
    // The link leads to a good image, so it is the link itself that is refused, with the same key
    // as a missing file.
    std::filesystem::create_symlink(root.Root() / "real.png", set.Folder / "bg.png");
    Resolve(draft, &result);
    EXPECT_TRUE(FailsWithKey(result, CoreErrorCode::InvalidArgument,
                             L"virtualSet.error.assetMissing.VirtualSet.ResolvePlacements"));
}

TEST_F(VirtualSetPlacements, UvMapsBecomeOneSharedCachedTextureAndEmptyMapsAreRefused)
{
    WriteBytes(set.Folder / "uv.png", EncodePng16(PatternImage(4, 2), true));
    // Both layers name the same map, so both placements must point to one texture file.
    set.Layers = {LayerWith(L"", L"uv.png", true), LayerWith(L"", L"uv.png", true)};
    Draft draft;
    draft.Slots = {SlotFor(0, L"a"), SlotFor(1, L"b")};
    const std::vector<Placement> placements = Resolve(draft);
    ASSERT_EQ(placements.size(), 2u);
    const auto texture = set.Folder / ".orvex-uv16" / "uv.png";
    EXPECT_EQ(placements[0].UvTexturePath, texture.wstring());
    EXPECT_EQ(placements[1].UvTexturePath, texture.wstring());
    EXPECT_EQ(ReadRgba8(texture).height, 4u);

    // The cached texture is used as it is: the map is not read again.
    std::filesystem::remove(set.Folder / "uv.png");
    EXPECT_EQ(Resolve(draft).size(), 2u);

    // With the cached texture gone the map has to be read again, and the empty file now in its
    // place is refused for its size.
    std::filesystem::remove(texture);
    WriteText(set.Folder / "uv.png", "");
    CoreResult result;
    Resolve(draft, &result);
    EXPECT_TRUE(FailsWithKey(result, CoreErrorCode::InvalidArgument, L"virtualSet.error.size.VirtualSet.ReadFile"));
}

TEST_F(VirtualSetPlacements, SlotOverridesAndTheZoomStepShapeThePlacement)
{
    Layer layer = LayerWith(L"");
    // The layer sets its own crop and both tilts, while the slot overrides only the crop and the Y
    // tilt. The crop is replaced as a whole and not intersected, so 0.2 and 0.8 disappear. The X
    // tilt stays 15 because the slot leaves it unset.
    layer.Crop = CropRect{0.0, 0.2, 1.0, 0.8};
    layer.RotateX = 15.0;
    layer.RotateY = 25.0;
    set.Layers = {layer};
    Pose zoom;
    zoom.ZoomX = 2.0;
    zoom.ZoomY = 2.0;
    set.Zooms = {{L"Close", zoom}};
    Draft draft;
    Slot slot = SlotFor(0, L"cam");
    slot.Pose.X = 0.25;
    slot.Pose.Crop = CropRect{0.1, 0.0, 1.0, 1.0};
    slot.Pose.RotationY = -5.0;
    slot.AssetPose.ZoomX = 3.0;
    draft.Slots = {slot};
    draft.ZoomIndex = 0;

    const std::vector<Placement> placements = Resolve(draft);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].Crop, (CropRect{0.1, 0.0, 1.0, 1.0}));
    EXPECT_EQ(placements[0].RotateX, 15.0);
    EXPECT_EQ(placements[0].RotateY, -5.0);
    // The zoom step scales the offset and the size of the slot: 0.25 * 2 = 0.5 across, and a zoom
    // of 1 * 2 = 2. The asset pose is not touched by the step and keeps its 3.
    EXPECT_DOUBLE_EQ(placements[0].Pose.X, 0.5);
    EXPECT_DOUBLE_EQ(placements[0].Pose.ZoomX, 2.0);
    EXPECT_EQ(placements[0].AssetPose, slot.AssetPose);
    EXPECT_EQ(draft.Zoom, Pose{}) << "the caller's draft is not resolved";
}

TEST_F(VirtualSetPlacements, BuiltInArtworkIsStagedOnceBelowTheUserLibrary)
{
    const auto folder =
        root.AddSet(root.BuiltIn() / "studio", "<virtualSet><input name=\"bg\">bg.png</input></virtualSet>", "Studio");
    WriteBytes(folder / "bg.png", Png8());
    // Opening replaces the id and folder set by the fixture. The id is the built-in prefix
    // followed by the folder name, "studio".
    ASSERT_TRUE(Succeeded(Open(L"builtin-virtual-set-studio", set, Kind::VirtualSet)));
    Draft draft;
    draft.Slots = {SlotFor(0)};
    std::vector<Placement> placements = Resolve(draft);
    // Staging copies the file and rewrites ArtworkPath in the placements it is given, so it has to
    // run after they are resolved.
    ASSERT_TRUE(Succeeded(StageBundledArtwork(set, placements)));
    const auto staged = root.VirtualSets() / "builtin-virtual-set-studio" / "bg.png";
    EXPECT_EQ(placements[0].ArtworkPath, staged.wstring());
    EXPECT_EQ(ReadBytes(staged), Png8());

    // A second staging keeps the staged copy, even when the shipped file changed.
    WriteBytes(folder / "bg.png", Png8(4, 4));
    // The placements are resolved anew so that they point at the shipped file again before the
    // second staging.
    placements = Resolve(draft);
    ASSERT_TRUE(Succeeded(StageBundledArtwork(set, placements)));
    EXPECT_EQ(ReadBytes(staged), Png8());

    Set library;
    library.Id = L"0123456789abcdef0123456789abcdef";
    std::vector<Placement> untouched = placements;
    // For a set without a built-in id staging does nothing: it succeeds and keeps even a path that
    // leads nowhere.
    untouched[0].ArtworkPath = L"/nowhere/bg.png";
    ASSERT_TRUE(Succeeded(StageBundledArtwork(library, untouched)));
    EXPECT_EQ(untouched[0].ArtworkPath, L"/nowhere/bg.png");
}

TEST(VirtualSetPlacementGeometry, LayerItemsAreCentredOnThePoseAndStretchedToItsBounds)
{
    Placement placement;
    placement.Pose.X = -0.5;
    placement.Pose.Y = 0.5;
    placement.Pose.ZoomX = 0.5;
    placement.Pose.ZoomY = 0.25;
    placement.Pose.Rotation = 30.0;
    LayoutRecord layout;
    layout.id = L"layout";
    layout.width = 1920;
    layout.height = 1080;
    const SceneItemLayoutStateRecord state = LayerGeometry(placement, layout, L"item");
    EXPECT_EQ(state.layout_id, L"layout");
    EXPECT_EQ(state.scene_item_id, L"item");
    EXPECT_EQ(state.alignment, 0);
    // Pose offsets run from the centre in halves of the canvas, with Y pointing up: (1 - 0.5) / 2
    // * 1920 = 480 and (1 - 0.5) / 2 * 1080 = 270. The bounds are the zooms times the canvas, 0.5
    // * 1920 = 960 and 0.25 * 1080 = 270.
    EXPECT_DOUBLE_EQ(state.x, 480.0);
    EXPECT_DOUBLE_EQ(state.y, 270.0);
    EXPECT_DOUBLE_EQ(state.bounds.width, 960.0);
    EXPECT_DOUBLE_EQ(state.bounds.height, 270.0);
    EXPECT_EQ(state.bounds.type, 7);
    // The item turns the opposite way to the pose, so the sign changes.
    EXPECT_DOUBLE_EQ(state.rotation_degrees, -30.0);
    EXPECT_EQ(state.crop, DomainCrop{});
}

// The order is kept, because the checks reach parameter values by index.
std::vector<std::wstring> ParameterIds(const FilterNodeRecord& node)
{
    std::vector<std::wstring> ids;
    for (const FilterParameterValueRecord& parameter : node.parameters)
    {
        ids.push_back(parameter.parameter_id);
    }
    return ids;
}

TEST(VirtualSetPlacementGeometry, TheProjectionNodeCarriesOnlyWhatDiffersFromThePlainLayer)
{
    // The same list is used for every case and nodes are only appended, so the expected count
    // grows from 0 to 3 and each case looks at the last node.
    std::vector<FilterNodeRecord> nodes;
    Placement plain;
    AppendLayerProjection(nodes, plain, L"item");
    EXPECT_TRUE(nodes.empty());

    Placement asIdentity;
    asIdentity.AssetPose.RotationX = 0.0;
    AppendLayerProjection(nodes, asIdentity, L"item");
    EXPECT_TRUE(nodes.empty()) << "a present tilt of 0 is still the identity";

    Placement tilted;
    tilted.RotateX = 540.0;
    tilted.RotateY = 725.0;
    AppendLayerProjection(nodes, tilted, L"item");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].id, L"item:projection");
    EXPECT_EQ(nodes[0].owner_kind, FilterNodeOwnerKinds::SceneItem);
    EXPECT_EQ(nodes[0].owner_id, L"item");
    EXPECT_EQ(nodes[0].node_kind, L"orvex_virtual_set_projection");
    EXPECT_EQ(ParameterIds(nodes[0]), (std::vector<std::wstring>{L"mapAsset", L"rot_x", L"rot_y"}));
    // Angles are brought into the range from -180 up to but not including 180: 540 - 720 = -180,
    // and 725 - 720 = 5.
    EXPECT_EQ(nodes[0].parameters[1].value.doubleValue, -180.0);
    EXPECT_EQ(nodes[0].parameters[2].value.doubleValue, 5.0);

    Placement cropped;
    cropped.Crop = CropRect{0.1, 0.0, 1.0, 1.0};
    AppendLayerProjection(nodes, cropped, L"item");
    ASSERT_EQ(nodes.size(), 2u);
    // A crop adds its four edges to the map and the two tilts, which makes seven, with the first
    // edge at index 3.
    EXPECT_EQ(nodes[1].parameters.size(), 7u);
    EXPECT_EQ(nodes[1].parameters[3].value.doubleValue, 0.1);

    Placement asset;
    // Even so small a difference from 1 counts, as the comparison has no tolerance.
    asset.AssetPose.ZoomX = 1.0000001;
    asset.UvTexturePath = L"/set/.orvex-uv16/uv.png";
    AppendLayerProjection(nodes, asset, L"item");
    ASSERT_EQ(nodes.size(), 3u);
    // An asset pose doubles the seven parameters to fourteen. Its crop edges are written although
    // none was set, the last one with its full value of 1.
    EXPECT_EQ(nodes[2].parameters.size(), 14u);
    EXPECT_EQ(nodes[2].parameters[0].value.textValue, L"/set/.orvex-uv16/uv.png");
    EXPECT_EQ(nodes[2].parameters.back().parameter_id, L"asset_crop_bottom");
    EXPECT_EQ(nodes[2].parameters.back().value.doubleValue, 1.0);
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
