#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The shared model of virtual sets and multilayer layouts: a set opened from its
// library folder, the draft a layered source keeps in its settings, the placements a
// draft resolves to and the pose arithmetic that places every layer. Poses live in the
// set's normalised frame: X and Y run from -1 to +1 across the frame with Y growing
// upwards, zooms are fractions of the frame and rotations are degrees.
namespace Orvex::Native::Core::VirtualSets
{

enum class Kind : std::int32_t
{
    VirtualSet = 0,
    Multilayer = 1,
};

// Left, Top, Right, Bottom as fractions 0..1 of the input.
using CropRect = std::array<double, 4>;
inline constexpr CropRect kFullCrop{0.0, 0.0, 1.0, 1.0};

struct Pose
{
    double X = 0.0;
    double Y = 0.0;
    double ZoomX = 1.0;
    double ZoomY = 1.0;
    double Rotation = 0.0;
    // Overrides of the layer's tilts and crop; absent means the layer's own.
    std::optional<double> RotationX;
    std::optional<double> RotationY;
    std::optional<CropRect> Crop;

    // Exact: no tolerance, and a NaN member is never equal.
    bool operator==(const Pose& other) const;
};

struct Zoom
{
    std::wstring Name;
    VirtualSets::Pose Pose;
};

struct Layer
{
    std::wstring Name;
    // File names relative to the set folder; either may be empty.
    std::wstring Artwork;
    std::wstring UvMap;
    VirtualSets::Pose Pose;
    CropRect Crop = kFullCrop;
    double RotateX = 0.0;
    double RotateY = 0.0;
    bool Dynamic = false;
    bool Visible = true;
    VirtualSets::Pose AssetPose;
};

// Whether the layer is drawn through a UV map or tilted in 3D.
bool RequiresWarp(const Layer& layer);

struct Set
{
    std::wstring Id;
    std::wstring Name;
    std::filesystem::path Folder;
    std::vector<Layer> Layers;
    std::vector<Zoom> Zooms;
    VirtualSets::Kind Kind = VirtualSets::Kind::VirtualSet;
    std::wstring NameKey;
    // The zoom steps are base poses of the camera rather than steps on top of it.
    bool BaseZoom = false;
};

struct Slot
{
    std::wstring SourceId;
    VirtualSets::Pose Pose;
    bool Visible = true;
    // The layer of the set this slot fills; -1 for a free layer.
    std::int32_t TemplateIndex = -1;
    // 32 lower-case hexadecimal digits; empty for template slots of a virtual set.
    std::wstring LayerId;
    VirtualSets::Pose AssetPose;
};

struct Draft
{
    std::vector<Slot> Slots;
    std::int32_t ZoomIndex = -1;
    VirtualSets::Kind Kind = VirtualSets::Kind::VirtualSet;
    // Filled from the set by ResolveDraftZoom, never stored.
    VirtualSets::Pose Zoom;
    std::optional<VirtualSets::Pose> BasePose;
    // Filled from the set by ResolveDraftZoom, never stored.
    bool BaseZoom = false;
    std::vector<std::wstring> ImportSources;
};

struct Placement
{
    std::wstring LayerName;
    std::wstring SourceId;
    std::wstring ArtworkPath;
    VirtualSets::Pose Pose;
    CropRect Crop = kFullCrop;
    bool Visible = true;
    std::uint32_t ArtworkWidth = 0;
    std::uint32_t ArtworkHeight = 0;
    std::wstring UvTexturePath;
    double RotateX = 0.0;
    double RotateY = 0.0;
    std::uint64_t SlotIndex = 0;
    VirtualSets::Pose AssetPose;
};

struct ScenePreview
{
    std::wstring Id;
    std::wstring SceneId;
    std::wstring LayoutId;
    std::wstring SetId;
    std::wstring Name;
    std::wstring SceneItemId;
    bool LayersOnly = false;
    std::vector<Placement> Placements;
    VirtualSets::Draft Draft;
    std::optional<VirtualSets::Pose> ZoomPose;
    std::optional<std::uint64_t> SelectedSlot;
    bool EditAsset = false;
};

// Setting keys and fixed names of layered sources, their presets and their layers.
inline constexpr wchar_t kSetId[] = L"virtualSet.libraryId";
inline constexpr wchar_t kDraft[] = L"virtualSet.draft";
inline constexpr wchar_t kPresetOwner[] = L"multilayer.presetOwner";
inline constexpr wchar_t kPresetImportSet[] = L"multilayer.presetImportSet";
inline constexpr wchar_t kPresetImportIndex[] = L"multilayer.presetImportIndex";
inline constexpr wchar_t kOriginalPreset[] = L"original";
inline constexpr wchar_t kZoomBaseline[] = L"virtualSet.zoomBaseline";
inline constexpr wchar_t kZoomPresets[] = L"virtualSet.zoomPresets";
inline constexpr wchar_t kContentZoomInTransition[] = L"layeredContentZoomInTransition";
inline constexpr wchar_t kContentZoomOutTransition[] = L"layeredContentZoomOutTransition";
inline constexpr wchar_t kPresetPreviewPrefix[] = L"multilayer-preset-preview:";
inline constexpr wchar_t kPresetName[] = L"multilayer.presetName";
inline constexpr wchar_t kProjectionFilter[] = L"orvex_virtual_set_projection";
// Present (whatever its value) on the private artwork sources of layers.
inline constexpr wchar_t kImageOwner[] = L"virtualSet.imageOwner";
inline constexpr wchar_t kPlacedSlots[] = L"virtualSet.placedSlots";
inline constexpr wchar_t kLegacyExtent[] = L"virtualSet.inheritedGroupExtent";
inline constexpr wchar_t kPresetCustomized[] = L"multilayer.presetCustomized";

// Library id prefixes of the built-in sets.
inline constexpr std::wstring_view kBuiltInVirtualSetPrefix = L"builtin-virtual-set-";
inline constexpr std::wstring_view kBuiltInMultilayerPrefix = L"builtin-multilayer-";

// Puts `pose` into the frame seen through `zoom`.
Pose ApplyZoom(Pose pose, const Pose& zoom);
// The inverse of ApplyZoom for the same zoom.
Pose RemoveZoom(Pose pose, const Pose& zoom);
// Fills the draft's BaseZoom and Zoom from the set; run after every decode and after
// every change of ZoomIndex. The index must be within the set's zoom steps.
void ResolveDraftZoom(const Set& set, Draft& draft);
// The on-screen pose of a layer pose under the draft's camera: the zoom step, then the
// base pose; with base zooms the base pose (or else the zoom step) alone.
Pose ResolveLayerPose(Pose pose, const Draft& draft);
// The stored layer pose that ResolveLayerPose maps to `pose`.
Pose RecoverLayerPose(Pose pose, const Draft& draft);
// The draft's combined camera pose.
Pose DraftCameraPose(const Draft& draft);
// Whether the layers of a source of that kind applied from `setId` are kept back to
// front: all but the built-in virtual sets, which list theirs front to back.
bool LayerStackBackToFront(Kind kind, std::wstring_view setId);

} // namespace Orvex::Native::Core::VirtualSets
