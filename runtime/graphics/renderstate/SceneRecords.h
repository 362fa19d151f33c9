#pragma once

#include "TransitionRecords.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Scene, item, source and filter records of the render state. Plain values: copies are
// deep except for the shared pointers, which copies share; a moved-from record is empty.
namespace Orvex::Native::Graphics
{

// The colour configuration of a layout: four 32-bit codes of the runtime interface
// (pixel format, colour space, colour range, transfer function); 0 is "not set".
struct ResolvedLayoutRenderColorConfig
{
    std::uint32_t pixelFormat = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t colorRange = 0;
    std::uint32_t transferFunction = 0;

    bool operator==(const ResolvedLayoutRenderColorConfig&) const = default;
};

// Kinds of a source setting or filter parameter value.
enum SceneRenderValueKind : std::int32_t
{
    SceneRenderValueBoolean = 1,
    SceneRenderValueInt64 = 2,
    SceneRenderValueDouble = 3,
    SceneRenderValueText = 4,
    SceneRenderValueText2 = 5, // a second text-carrying kind
};

// One typed setting of a source; only the slot of `kind` is meaningful (the text slot
// for kinds 4 and 5).
struct SceneRenderSourceSetting
{
    std::wstring key;
    std::int32_t kind = SceneRenderValueText;
    bool boolValue = false;
    std::int64_t int64Value = 0;
    double doubleValue = 0.0;
    std::wstring textValue;

    bool operator==(const SceneRenderSourceSetting&) const = default;
};

// A filter parameter has the layout of a source setting.
using SceneRenderFilterParameter = SceneRenderSourceSetting;

// One filter of a chain.
struct SceneRenderFilterNode
{
    // The node's face analysis (a const Core::Faces::Analysis) when it has one; null for
    // most filters. The selected-face blur reads its rectangles from it.
    std::shared_ptr<const void> sharedState;
    std::wstring id;
    std::wstring nodeKind;
    std::int64_t displayOrder = 0;
    bool enabled = true;
    bool hasProviderEffect = false;
    bool isProviderVisualEffect = false;
    std::wstring providerEffectKey;
    std::uint32_t catalogFlags = 0; // 2 a provider visual filter, 4 runs only with a source or file input
    std::vector<SceneRenderFilterParameter> parameters;
};

// Whose filter chain an update replaces: 1 a source, 2 a scene item, 3 a scene, 4 the
// sources and items that share one owner (an item's source chain).
enum class SceneRenderFilterOwnerKind : std::int32_t
{
    Source = 1,
    SceneItem = 2,
    Scene = 3,
    SharedOwner = 4,
};

// One replaced filter chain, sent between two full render states.
struct SceneRenderFilterChainUpdate
{
    SceneRenderFilterOwnerKind ownerKind = SceneRenderFilterOwnerKind::Source;
    std::wstring ownerId;
    std::vector<SceneRenderFilterNode> nodes;
    std::uint64_t revision = 0;
    std::optional<std::wstring> edgeReference;
    std::vector<std::pair<std::wstring, std::wstring>> idPairs;
};

// Placement of a scene item's picture as an asset inside a virtual set layer.
struct VirtualSetAssetPlacement
{
    std::wstring assetId;
    double layerWidth = 0.0;
    double layerHeight = 0.0;
    bool zoomRelativeToCrop = false;
    double width = 0.0;
    double height = 0.0;
    double x = 0.0;      // offset of the asset's centre from the layer's centre, y down
    double y = 0.0;
    double scaleX = 0.0; // displayed size when the magnitude is above 1; the sign mirrors
    double scaleY = 0.0;
    double rotation = 0.0;
    double cropLeft = 0.0;
    double cropTop = 0.0;
    double cropRight = 0.0;
    double cropBottom = 0.0;
};

// The edit target item an item's geometry is taken from.
struct SceneRenderItemReferencePlacement
{
    std::wstring itemId;
    std::uint32_t layoutWidth = 0;
    std::uint32_t layoutHeight = 0;
    bool naturalSizePlacement = false;
    double sourceWidth = 0.0;
    double sourceHeight = 0.0;
    double x = 0.0;
    double y = 0.0;
    double horizontalScale = 1.0;
    double verticalScale = 1.0;
    double rotationDegrees = 0.0;
    double cropLeft = 0.0;
    double cropTop = 0.0;
    double cropRight = 0.0;
    double cropBottom = 0.0;
    std::int32_t boundsType = 0;
    std::int32_t boundsAlignment = 0;
    double boundsWidth = 0.0;
    double boundsHeight = 0.0;
};

// One scene item.
struct SceneRenderItem
{
    using VisibilityTransition = SceneRenderItemVisibilityTransition;

    std::wstring id;
    std::wstring sourceId;
    std::wstring parentGroupItemId;
    std::int64_t displayOrder = 0;
    bool visible = true;
    bool visualFilterSolo = false;
    bool soloOriginalFilterEdges = false;
    std::vector<SceneRenderFilterNode> filters; // the item's own chain
    bool locked = false;
    bool groupExpanded = true;
    double x = 0.0;
    double y = 0.0;
    double horizontalScale = 1.0; // displayed size when the magnitude is above 1; the sign mirrors
    double verticalScale = 1.0;
    double naturalWidth = 0.0;
    double naturalHeight = 0.0;
    double referenceWidth = 1.0;
    double referenceHeight = 1.0;
    double rotationDegrees = 0.0;
    std::int32_t alignment = 5; // flags 1 left, 2 right, 4 top, 8 bottom; none is the centre
    double cropLeft = 0.0;
    double cropTop = 0.0;
    double cropRight = 0.0;
    double cropBottom = 0.0;
    std::int32_t boundsType = 0; // 0 none, 1 stretch, 2 inner, 3 outer, 4 width, 5 height, 6 shrink only, 7 fill
    std::int32_t boundsAlignment = 0;
    double boundsWidth = 0.0;
    double boundsHeight = 0.0;
    std::int32_t scaleFiltering = 0;
    std::int32_t blendingMode = 0;
    std::int32_t blendingMethod = 0;
    std::int32_t deinterlacingMode = 0;
    std::int32_t deinterlacingFieldOrder = 0;
    double opacity = 1.0;
    bool editSelected = false;
    bool editSelectionContext = false;
    bool editSelectedThroughTemplate = false;
    // The placement is the scene edit session's preview geometry.
    bool editGeometryPreview = false;
    // The edit overlay is drawn even when the item or a group above it is hidden.
    bool editOverlayIgnoresVisibility = false;
    std::optional<SceneRenderItemReferencePlacement> referencePlacement;
    // Where the picture sits inside a virtual set layer, when it is placed as an asset.
    std::optional<VirtualSetAssetPlacement> virtualSetAssetPlacement;
    bool inAssignmentRoutes = false;
    std::vector<SceneRenderFilterNode> sourceFilters; // the source's chain as it applies to this item
    VisibilityTransition visibilityTransition;
    std::optional<std::wstring> mappedText;
    std::wstring originItemId;
    bool autoArranged = false;
    std::wstring itemText; // the key of a preset layer
    bool presentationFlag = false;
    bool spotlighted = false; // the item is framed as its scene's spotlight
};

// One scene as shown on one layout.
struct SceneRenderScene
{
    std::wstring id;
    std::wstring layoutId;
    std::wstring name;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    ResolvedLayoutRenderColorConfig colorProfile;
    bool isPreview = false;
    bool isProgram = false;
    bool excludedFromOverlays = false;
    bool excludedFromUnderlays = false;
    bool editScene = false;
    std::wstring editSessionText;
    std::wstring activeEditItemId; // the item the scene edit session manipulates
    std::wstring spotlightItemId;
    std::wstring spotlightFallbackItemId;
    std::uint64_t spotlightFramed = 0; // non-zero once the scene is framed for its spotlight item
    std::uint64_t spotlightValue = 0;
    std::shared_ptr<const SceneRenderVisibilityTransitionStart> spotlightEffect;
    std::vector<SceneRenderFilterNode> filters;
    std::vector<SceneRenderItem> items;
    std::wstring originSceneId;
    std::wstring editItemId; // the edited item of a source canvas edit scene
    // Arrangement transition.
    std::uint32_t renderInstance = 0; // non-zero for a solo render instance copy
    std::int32_t arrangeDurationMs = 0;
    std::int32_t arrangeEasing = 4;
    std::optional<GraphicsMoveTransitionSettings> arrangeMove;
};

// One source that a scene shows.
// Told on the render thread which content a source shows now, as a 64-bit hash
// naming it (Core::TextHash64 of the content's identity text).
class SourceContentObserver
{
public:
    virtual ~SourceContentObserver() = default;
    virtual void ContentShown(std::uint64_t content) = 0;
};

struct SceneRenderSource
{
    std::shared_ptr<const void> sharedState;
    std::shared_ptr<SourceContentObserver> contentObserver; // may be absent
    std::wstring id;
    std::wstring providerKey;
    std::wstring name;
    std::int32_t sourceType = 0;
    std::uint32_t textureHold = 0; // non-zero keeps the source's image textures
    std::uint32_t showing = 0;
    std::uint32_t active = 0;
    float audioLevelLeft = 0.0f;
    float audioLevelRight = 0.0f;
    bool hasAudioLevels = false;
    std::wstring displayedSceneId;
    std::wstring referenceSceneId;
    std::wstring referenceItemId;
    std::vector<SceneRenderSourceSetting> settings;
    std::vector<SceneRenderFilterNode> filters;
    std::wstring contentKey; // when not empty, identifies what the source shows
    std::wstring originSourceId;
    std::wstring soloItemId; // the item a solo copy stands for
    std::wstring sharedSourceId;
    std::wstring spotlightSourceId;
    std::wstring frameSourceId; // another source whose frames this one shows; empty for its own
    std::uint32_t soloSlot = 0xFFFFFFFFu;
    // ---- frame facts (gfx38a) ----
    // Written by the render thread every frame: the smallest feed order of the displays
    // that show this source (-1 when none orders it), and the meter the source's audio
    // level comes from (0: none; the level and peak go to audioLevelLeft and
    // audioLevelRight, hasAudioLevels tells whether the meter had a value).
    std::int32_t feedOrder = -1;
    std::uint64_t audioMeterKey = 0;
    // ---- end frame facts (gfx38a) ----
};

} // namespace Orvex::Native::Graphics
