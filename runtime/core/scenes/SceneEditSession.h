#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SceneItemCopy.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The interactive editing state behind the preview canvas: the scene and layout being
// edited, the selection, a move or transform drag in progress with its working geometry
// and snapping references, source size mode, the asset edit markers and the transform
// and source clipboards. It owns no workspace data: every operation reads the workspace
// it is given, and a gesture ends by handing back geometry updates for the caller to
// write.
//
// Geometry is in canvas pixels, x to the right and y down. The scale fields of a
// transform hold the displayed size in pixels (a magnitude of at most 1 stands for the
// natural size less crop; a negative value mirrors), and (x, y) is the point of the box
// that the alignment names.
namespace Orvex::Native::Core
{

struct PointD
{
    double x = 0.0;
    double y = 0.0;

    bool operator==(const PointD&) const = default;
};

// The top-left corner and size of a box.
struct ItemRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The axis-aligned bounding box of one other item on the canvas.
struct SceneEditSnapReferenceBounds
{
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;

    bool operator==(const SceneEditSnapReferenceBounds&) const = default;
};

// What a gesture snaps to: the layout's frame (0 x 0 when it was not found) and the
// boxes of the other items.
struct SceneEditSnapContext
{
    double layoutWidth = 0.0;
    double layoutHeight = 0.0;
    std::vector<SceneEditSnapReferenceBounds> references;
};

struct SceneEditSnapConfig
{
    bool enabled = true;
    bool screenEdges = true;
    bool otherSources = true;
    bool centerLines = false;
    // The snapping distance in canvas pixels.
    double sensitivity = 10.0;

    bool operator==(const SceneEditSnapConfig&) const = default;
};

// An item's natural extent as the runtime measured it from its running source; only
// finite sizes above 0 are used.
struct SceneEditItemExtent
{
    std::wstring itemId;
    double width = 0.0;
    double height = 0.0;
};

enum class SceneEditSelectionMode : std::int32_t
{
    Replace = 1,
    Add = 2,
    Toggle = 3,
    Clear = 4,
    // The core session's own modes; SetSelection refuses them.
    BeginAssetEdit = 5,
    EndAssetEdit = 6,
    ApplyAssetEdit = 7,
    EnterNormalSceneEditing = 8,
    LeaveNormalSceneEditing = 9,
};

// The handle a transform drag holds; values below Rotate are refused by a drag.
enum class SceneEditTransformDragRole : std::int32_t
{
    None = 1,
    Rotate = 2,
    TopLeft = 3,
    Top = 4,
    TopRight = 5,
    Left = 6,
    Right = 7,
    BottomLeft = 8,
    Bottom = 9,
    BottomRight = 10,
};

// Flags of a transform drag update.
inline constexpr std::uint32_t kTransformDragCrop = 1;
// Resize: the other aspect ratio rule; rotation: 15-degree steps.
inline constexpr std::uint32_t kTransformDragAlternate = 2;
// No edge snapping and no magnetic angles.
inline constexpr std::uint32_t kTransformDragNoSnap = 4;
// With Crop: the opposite side is cropped by the same amount.
inline constexpr std::uint32_t kTransformDragSymmetricCrop = 8;

// The working geometry of one moved or dragged item. "Scene space" is the space of the
// item's group's parent (the canvas for an item outside groups), with resolved sizes.
struct SceneEditTransactionItem
{
    std::wstring itemId;
    // As stored in the layout state when the gesture began (unresolved sizes).
    DomainTransform layoutTransform{0.0, 0.0, 1.0, 1.0, 0.0};
    DomainTransform startTransform{0.0, 0.0, 1.0, 1.0, 0.0};
    DomainTransform currentTransform{0.0, 0.0, 1.0, 1.0, 0.0};
    DomainCrop startCrop;
    DomainCrop currentCrop;
    std::uint32_t alignment = static_cast<std::uint32_t>(kAlignmentTopLeft);
    DomainBounds startBounds;
    DomainBounds currentBounds;
    double naturalWidth = 1.0;
    double naturalHeight = 1.0;
    bool locked = false;
    bool usesFlexyContainer = false;
    // Only for a transform drag in source size mode.
    std::optional<SourceDefinitionRecord> sourceDefinition;
    // The source's settings with the previewed dimensions applied.
    std::vector<SourceSettingRecord> sourceSettingsPreview;

    bool operator==(const SceneEditTransactionItem&) const = default;
};

// The state handed out by Snapshot.
struct SceneEditSnapshot
{
    // The collection in normal scene editing (empty when none).
    std::wstring normalSceneId;
    // The scene of the open asset edit (empty when none).
    std::wstring assetEditItemId;
    std::wstring sourceSizeItemId;
    std::vector<SceneItemLayoutStateRecord> assetEditLayoutStates;
    std::wstring layoutId;
    std::wstring sceneId;
    // In selection order, without duplicates.
    std::vector<std::wstring> selectedItemIds;
    bool hasCopiedTransform = false;
    bool hasCopiedSource = false;
    bool moveActive = false;
    bool transformDragActive = false;
    SceneEditTransformDragRole transformDragRole = SceneEditTransformDragRole::None;
    PointD moveOrigin;
    // The last unsnapped move delta.
    PointD moveDelta;
    PointD transformDragStart;
    PointD transformDragCurrent;
    std::uint32_t transformDragFlags = 0;
    std::uint64_t revision = 0;
    std::vector<SceneEditTransactionItem> transactionItems;

    bool operator==(const SceneEditSnapshot&) const = default;
};

// One item's new transform after a move, in its layout state's own space.
struct SceneEditTransformUpdate
{
    std::wstring layoutId;
    std::wstring itemId;
    DomainTransform transform;

    bool operator==(const SceneEditTransformUpdate&) const = default;
};

// The item's new geometry after a transform drag; in source size mode also the source's
// new settings and the settings they replace (both empty otherwise).
struct SceneEditTransformCropUpdate
{
    std::wstring layoutId;
    std::wstring itemId;
    DomainTransform transform;
    DomainCrop crop;
    std::int32_t alignment = kAlignmentTopLeft;
    DomainBounds bounds;
    std::vector<SourceSettingRecord> sourceSettings;
    std::vector<SourceSettingRecord> expectedSourceSettings;

    bool operator==(const SceneEditTransformCropUpdate&) const = default;
};

// A copied transform; its scales are multiples of the copied item's cropped natural size.
struct SceneEditCopiedTransform
{
    double x = 0.0;
    double y = 0.0;
    double scale_x = 1.0;
    double scale_y = 1.0;
    double rotation_degrees = 0.0;
    DomainCrop crop;
    std::uint32_t alignment = static_cast<std::uint32_t>(kAlignmentTopLeft);
    DomainBounds bounds;
};

class SceneEditSession
{
public:
    // Width and height of a running source's frame (0 when unknown). Called under the
    // session's lock: it must not call back into the session.
    using SourceSizeProvider = SourceGroups::FrameSizeCallback;

    explicit SceneEditSession(SourceSizeProvider sourceSizeProvider = {});

    SceneEditSession(const SceneEditSession&) = delete;
    SceneEditSession& operator=(const SceneEditSession&) = delete;

    CoreResult SetSelection(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                            std::wstring_view layoutId, const std::vector<std::wstring>& ids,
                            SceneEditSelectionMode mode);
    // Opens an asset edit in the scene with a copy of the edited item's layout state.
    void BeginAssetEdit(std::wstring sceneId, SceneItemLayoutStateRecord layoutState);
    void FinishAssetEdit();
    void SetNormalSceneEditing(std::wstring sceneId);
    CoreResult ToggleSourceSize(const DomainSnapshot& snapshot, std::wstring_view itemId);
    // Leaves source size mode when its item stopped being eligible.
    void RevalidateSourceSize(const DomainSnapshot& snapshot);
    SceneEditSnapshot Snapshot() const;

    // Moves.
    CoreResult BeginMove(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId, std::wstring_view layoutId,
                         const std::vector<std::wstring>& ids, double originX, double originY,
                         const SceneEditSnapConfig& snapConfig, const std::vector<SceneEditItemExtent>& extents);
    // `dx`, `dy`: the pointer's offset from the move's origin.
    CoreResult UpdateMove(double dx, double dy, bool disableSnapping);
    CoreResult PrepareMoveCommit(const DomainSnapshot& snapshot, std::wstring& sceneId,
                                 std::vector<SceneEditTransformUpdate>& updates) const;
    void FinishMoveCommit();
    CoreResult CancelMove();

    // Transform drags: resize, crop and rotation through one handle of one item.
    CoreResult BeginTransformDrag(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                  std::wstring_view layoutId, std::wstring_view itemId,
                                  SceneEditTransformDragRole role, double startX, double startY,
                                  const SceneEditSnapConfig& snapConfig,
                                  const std::vector<SceneEditItemExtent>& extents);
    CoreResult UpdateTransformDrag(double x, double y, std::uint32_t flags);
    CoreResult PrepareTransformDragCommit(const DomainSnapshot& snapshot, std::wstring& sceneId,
                                          std::vector<SceneEditTransformCropUpdate>& updates) const;
    void FinishTransformDragCommit();
    CoreResult CancelTransformDrag();

    // Clipboards. The prepare operations only read: the caller writes what they hand out.
    CoreResult CopyTransform(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                             std::wstring_view layoutId, std::wstring_view itemId, const SceneEditItemExtent& extent);
    CoreResult PrepareTransformPaste(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                     std::wstring_view layoutId, std::wstring_view itemId,
                                     const SceneEditItemExtent& extent, DomainTransform& transform, DomainCrop& crop,
                                     std::uint32_t& alignment, DomainBounds& bounds) const;
    CoreResult CopySource(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId, std::wstring_view itemId);
    CoreResult PrepareSourceReferencePaste(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                           SceneItemRecord& item, std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                           std::vector<FilterNodeRecord>& itemFilters,
                                           std::vector<SceneItemCopyRecord>& children) const;
    CoreResult PrepareSourceDuplicatePaste(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                           SourceDefinitionRecord& source, SceneItemRecord& item,
                                           std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                           std::vector<FilterNodeRecord>& sourceFilters,
                                           std::vector<FilterNodeRecord>& itemFilters,
                                           std::vector<SceneItemCopyRecord>& children) const;

private:
    void BumpRevisionLocked() noexcept;
    bool GestureActiveLocked() const noexcept;
    // No working geometry, no snapping references, the idle snapping settings.
    void ClearGestureDataLocked() noexcept;
    void EndMoveLocked() noexcept;
    void EndTransformDragLocked() noexcept;
    // A source paste needs no gesture in progress and a copied source.
    CoreResult CheckSourcePasteLocked(std::wstring_view activeKey, std::wstring_view emptyKey) const;

    SourceSizeProvider sourceSizeProvider_;
    mutable std::mutex mutex_;
    SceneEditSnapshot state_;
    SceneEditSnapContext snapContext_;
    SceneEditSnapConfig snapConfig_;
    std::optional<SceneEditCopiedTransform> copiedTransform_;
    std::optional<SceneItemCopyRecord> copiedSource_;
};

// Lookups and geometry shared by the edit operations; they read only what they are given.
namespace SceneEdit
{

// The first scene whose id or, failing that, name equals the text (each scene is tested
// for both before the next), or null.
const SceneRecord* FindScene(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId) noexcept;
const SceneItemRecord* FindSceneItem(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                                     std::wstring_view itemId) noexcept;
const LayoutRecord* FindLayout(const DomainSnapshot& snapshot, std::wstring_view layoutId) noexcept;
// The layout with that id when it belongs to the scene's collection.
const LayoutRecord* FindSceneLayout(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                    std::wstring_view layoutId) noexcept;
const SceneItemLayoutStateRecord* FindSceneItemLayoutState(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                                           std::wstring_view itemId) noexcept;
bool ContainsId(const std::vector<std::wstring>& ids, std::wstring_view id) noexcept;

// Checks the ids against the scene and fills `items` with the matching items in list
// order (pointers into `snapshot`). The flag has no effect.
CoreResult ValidateSceneItems(const DomainSnapshot& snapshot, const SceneRecord& scene,
                              const std::vector<std::wstring>& ids, bool flag,
                              std::vector<const SceneItemRecord*>& items);

bool IsDrawSourceItem(const DomainSnapshot& snapshot, const SceneItemRecord& item) noexcept;
// The size the item has at scale 1: the measured extent, else what its source says,
// else the layout's size.
PointD ResolveEditItemNaturalExtent(const DomainSnapshot& snapshot, const LayoutRecord& layout,
                                    const SceneItemRecord& item, const std::vector<SceneEditItemExtent>& extents,
                                    const SceneEditSession::SourceSizeProvider& sourceSizeProvider);
// The transform with every natural-size scale replaced by the cropped natural size.
DomainTransform ResolveEditTransactionTransform(const DomainTransform& transform, const DomainCrop& crop,
                                                double naturalWidth, double naturalHeight) noexcept;
// The axis-aligned bounding box of the box rotated about its centre; none for a box that
// is not finite or not of positive size.
std::optional<SceneEditSnapReferenceBounds> TransformBounds(const ItemRect& rect, double rotationDegrees) noexcept;

// The layout's frame and, while a gesture is active in `state`, the boxes of the scene's
// other shown, non-audio items.
SceneEditSnapContext BuildSnapContext(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                      const SceneEditSnapshot& state, const std::vector<SceneEditItemExtent>& extents,
                                      const SceneEditSession::SourceSizeProvider& sourceSizeProvider);
// The offset on one axis that makes a line of the moving box [min, max] meet the
// nearest target line within the sensitivity; 0 for none.
double ChooseSnapOffset(double min, double max, double extent,
                        const std::vector<SceneEditSnapReferenceBounds>& references,
                        const SceneEditSnapConfig& snapConfig, bool horizontal) noexcept;
// The same for one moving edge.
double ChooseEdgeSnapOffset(double edge, double extent, const std::vector<SceneEditSnapReferenceBounds>& references,
                            const SceneEditSnapConfig& snapConfig, bool horizontal) noexcept;

// The point of the box that a handle keeps in place, on the canvas.
PointD ResizeAnchorWorld(SceneEditTransformDragRole role, double left, double top, double right, double bottom,
                         double rotationDegrees) noexcept;
// Writes a box back as the item's current transform (from `transform`) and bounds.
void ApplyTransactionRect(SceneEditTransactionItem& item, const ItemRect& rect, const DomainTransform& transform,
                          bool useBounds) noexcept;
void ApplyRotationDrag(SceneEditTransactionItem& item, PointD start, PointD current, std::uint32_t flags) noexcept;
// `delta` in the item's own axes.
void ApplyResizeDrag(SceneEditTransactionItem& item, SceneEditTransformDragRole role, PointD delta,
                     std::uint32_t flags) noexcept;
void ApplyCropDrag(SceneEditTransactionItem& item, SceneEditTransformDragRole role, PointD delta,
                   bool symmetric) noexcept;
// The delta adjusted so that the edges a resize moves land on snap lines.
PointD ApplyTransformDragEdgeSnapping(const SceneEditSnapContext& snapContext, const SceneEditTransactionItem& item,
                                      SceneEditTransformDragRole role, PointD delta, std::uint32_t flags,
                                      const SceneEditSnapConfig& snapConfig) noexcept;
// In source size mode: the source dimensions the resize implies, previewed into the
// item's settings, with the item kept at its start scale.
CoreResult UpdateSourceDimensionsPreview(SceneEditTransactionItem& item, SceneEditTransformDragRole role);

} // namespace SceneEdit

} // namespace Orvex::Native::Core
