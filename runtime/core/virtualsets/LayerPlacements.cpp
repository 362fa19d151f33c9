/*
 * Turns a draft into layer placements and then into layout and filter records. ResolvePlacements
 * comes first and may write converted UV textures to disk; StageBundledArtwork then copies artwork
 * and redirects the paths in the same list. LayerGeometry and AppendLayerProjection work on one
 * placement at a time and touch no files: the first gives position and size, the second tilt, crop
 * and warp. The two disk operations run inside RunSetOperation, so an InvalidSet or file-system
 * exception comes back as a failed result.
 */
#include "runtime/core/virtualsets/LayerPlacements.h"

#include "foundation/io/AtomicFileOutput.h"
#include "foundation/text/Paths.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/VirtualSetDescriptions.h"
#include "runtime/core/virtualsets/VirtualSetFiles.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/VirtualSetUvMap.h"

#include <cmath>
#include <system_error>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

// Created inside the set's own folder; each texture keeps the file name of its source map.
constexpr char kUvTextureFolder[] = ".orvex-uv16";

// Looks at the entry itself without following links, so a symbolic link to a file gives false. A
// missing or unreadable path also gives false rather than throwing.
bool IsRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

void AddDouble(FilterNodeRecord& node, const wchar_t* id, double value)
{
    node.parameters.push_back(FilterParameterValueRecord{id, SettingValue::Double(value)});
}

// Brings an angle into -180..180: 350 becomes -10 and 720 becomes 0.
double Turn(double degrees)
{
    return std::remainder(degrees, 360.0);
}

CoreResult Resolve(const Set& set, const Draft& draft, std::vector<Placement>& placements)
{
    // Works on a copy because resolving the zoom changes the draft, and the caller's must stay as
    // it was.
    Draft camera = draft;
    ResolveDraftZoom(set, camera);
    // Old entries go first. After a failure the list may hold the layers resolved up to that
    // point.
    placements.clear();
    for (std::size_t index = 0; index < camera.Slots.size(); ++index)
    {
        const Slot& slot = camera.Slots[index];
        const Layer layer = LayerForSlot(set, slot, index);
        std::wstring artworkPath;
        // A source in the slot takes precedence over artwork, and an artwork that is the layer's
        // own UV map does not count as a picture.
        if (slot.SourceId.empty() && !layer.Artwork.empty() && layer.Artwork != layer.UvMap)
        {
            const std::filesystem::path path = set.Folder / Paths::FromWideText(layer.Artwork);
            // This test must come before the stricter one below, or a missing dynamic artwork
            // would fail the whole draft instead of dropping one layer.
            if (layer.Dynamic && !std::filesystem::exists(path))
            {
                continue;
            }
            if (!IsRegularFile(path))
            {
                throw InvalidSet(L"virtualSet.error.assetMissing.VirtualSet.ResolvePlacements");
            }
            artworkPath = Paths::ToWideText(path);
        }
        // Slots with nothing to show are left out, so a position in the result can differ from the
        // slot number.
        if (slot.SourceId.empty() && artworkPath.empty())
        {
            continue;
        }
        Placement placement;
        placement.LayerName = layer.Name;
        placement.SourceId = slot.SourceId;
        placement.ArtworkPath = std::move(artworkPath);
        // The camera moves the slot's pose here, while the asset pose is passed on untouched for
        // AppendLayerProjection.
        placement.Pose = ResolveLayerPose(slot.Pose, camera);
        placement.Crop = layer.Crop;
        placement.Visible = slot.Visible;
        placement.RotateX = layer.RotateX;
        placement.RotateY = layer.RotateY;
        // Links back to the slot: if only slots 0 and 2 show something, the second placement
        // carries 2.
        placement.SlotIndex = index;
        placement.AssetPose = slot.AssetPose;
        if (!layer.UvMap.empty())
        {
            const std::filesystem::path source = set.Folder / Paths::FromWideText(layer.UvMap);
            const std::filesystem::path texture = set.Folder / kUvTextureFolder / source.filename();
            // The map is read and converted only when no texture file is there yet.
            if (!IsRegularFile(texture))
            {
                const std::vector<std::byte> bytes = ReadFile(source, kImageReadLimit);
                if (CoreResult stored = StoreUvTexture(bytes, texture); stored.Failed())
                {
                    return stored;
                }
            }
            placement.UvTexturePath = Paths::ToWideText(texture);
        }
        placements.push_back(std::move(placement));
    }
    return CoreOk();
}

CoreResult Stage(const Set& set, std::vector<Placement>& placements)
{
    // For other sets the artwork paths stay as resolved, and this counts as success.
    if (!std::wstring_view(set.Id).starts_with(kBuiltInVirtualSetPrefix))
    {
        return CoreOk();
    }
    const std::filesystem::path folder = LibraryFolder(Kind::VirtualSet) / Paths::FromWideText(set.Id);
    for (Placement& placement : placements)
    {
        // A placement that shows a source has no file to copy.
        if (placement.ArtworkPath.empty())
        {
            continue;
        }
        const std::filesystem::path artwork = Paths::FromWideText(placement.ArtworkPath);
        const std::filesystem::path target = folder / artwork.filename();
        if (!IsRegularFile(target))
        {
            std::filesystem::create_directories(folder);
            const std::vector<std::byte> bytes = ReadFile(artwork, kImageReadLimit);
            Paths::AtomicFileOutput output;
            if (CoreResult opened = output.Open(target); opened.Failed())
            {
                return opened;
            }
            output.stream.write(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<std::streamsize>(bytes.size()));
            // Checked before the commit, so a failed write is never committed as the finished
            // copy.
            if (!output.stream)
            {
                throw InvalidSet(L"virtualSet.error.io.VirtualSet.StageBundledArtwork");
            }
            if (CoreResult committed = output.Commit(); committed.Failed())
            {
                return committed;
            }
        }
        // Also needed when the copy already existed, since each resolve starts again from the
        // set's folder.
        placement.ArtworkPath = Paths::ToWideText(target);
    }
    return CoreOk();
}

} // namespace

CoreResult ResolvePlacements(const Set& set, const Draft& draft, std::vector<Placement>& placements)
{
    return RunSetOperation([&] { return Resolve(set, draft, placements); });
}

CoreResult StageBundledArtwork(const Set& set, std::vector<Placement>& placements)
{
    return RunSetOperation([&] { return Stage(set, placements); });
}

SceneItemLayoutStateRecord LayerGeometry(const Placement& placement, const LayoutRecord& layout,
                                         std::wstring_view itemId)
{
    const double width = static_cast<double>(layout.width);
    const double height = static_cast<double>(layout.height);
    SceneItemLayoutStateRecord state;
    state.layout_id = layout.id;
    state.scene_item_id = itemId;
    state.alignment = 0;
    // Maps -1..1 onto pixels: X -0.5 at a width of 1920 gives 480.
    state.x = (placement.Pose.X * 0.5 + 0.5) * width;
    // Y points up in the pose and down in the layout, so 0.5 at a height of 1080 gives 270.
    state.y = (0.5 - placement.Pose.Y * 0.5) * height;
    state.scale_x = 1.0;
    state.scale_y = 1.0;
    // Flipping the vertical axis reverses the sense of rotation, hence the sign.
    state.rotation_degrees = -placement.Pose.Rotation;
    // Left at its default because the layer's crop travels in the projection node.
    state.crop = DomainCrop{};
    state.bounds.type = 7;
    state.bounds.alignment = 0;
    // Size comes from the bounds alone, with both scales at 1: a zoom of 0.5 at a width of 1920
    // gives 960 pixels.
    state.bounds.width = placement.Pose.ZoomX * width;
    state.bounds.height = placement.Pose.ZoomY * height;
    return state;
}

void AppendLayerProjection(std::vector<FilterNodeRecord>& nodes, const Placement& placement, const std::wstring& itemId)
{
    const Pose& asset = placement.AssetPose;
    const CropRect assetCrop = asset.Crop.value_or(kFullCrop);
    // Compared exactly and before Turn, so an asset rotation of 360 still adds a node even though
    // its angle is written as 0.
    const bool assetIdentity = asset.X == 0.0 && asset.Y == 0.0 && asset.ZoomX == 1.0 && asset.ZoomY == 1.0 &&
                               asset.Rotation == 0.0 && asset.RotationX.value_or(0.0) == 0.0 &&
                               asset.RotationY.value_or(0.0) == 0.0 && assetCrop == kFullCrop;
    const bool cropIdentity = placement.Crop == kFullCrop;
    if (placement.RotateX == 0.0 && placement.RotateY == 0.0 && cropIdentity && assetIdentity &&
        placement.UvTexturePath.empty())
    {
        return;
    }
    FilterNodeRecord node;
    // Derived from the item, so a second call for the same item would append a node with the same
    // id.
    node.id = itemId + L":projection";
    node.owner_kind = FilterNodeOwnerKinds::SceneItem;
    node.owner_id = itemId;
    node.node_kind = kProjectionFilter;
    node.display_order = 0;
    node.is_enabled = true;
    // Present in every projection node, with empty text when the layer has no UV map.
    node.parameters.push_back(FilterParameterValueRecord{L"mapAsset", SettingValue::Text(placement.UvTexturePath)});
    AddDouble(node, L"rot_x", Turn(placement.RotateX));
    AddDouble(node, L"rot_y", Turn(placement.RotateY));
    if (!cropIdentity)
    {
        AddDouble(node, L"layer_crop_left", placement.Crop[0]);
        AddDouble(node, L"layer_crop_top", placement.Crop[1]);
        AddDouble(node, L"layer_crop_right", placement.Crop[2]);
        AddDouble(node, L"layer_crop_bottom", placement.Crop[3]);
    }
    // The eleven asset values are written together or not at all, even if only one differs from
    // the identity.
    if (!assetIdentity)
    {
        AddDouble(node, L"asset_x", asset.X);
        AddDouble(node, L"asset_y", asset.Y);
        AddDouble(node, L"asset_zoom_x", asset.ZoomX);
        AddDouble(node, L"asset_zoom_y", asset.ZoomY);
        AddDouble(node, L"asset_rot_x", Turn(asset.RotationX.value_or(0.0)));
        AddDouble(node, L"asset_rot_y", Turn(asset.RotationY.value_or(0.0)));
        AddDouble(node, L"asset_rot_z", Turn(asset.Rotation));
        AddDouble(node, L"asset_crop_left", assetCrop[0]);
        AddDouble(node, L"asset_crop_top", assetCrop[1]);
        AddDouble(node, L"asset_crop_right", assetCrop[2]);
        AddDouble(node, L"asset_crop_bottom", assetCrop[3]);
    }
    nodes.push_back(std::move(node));
}

} // namespace Orvex::Native::Core::VirtualSets
