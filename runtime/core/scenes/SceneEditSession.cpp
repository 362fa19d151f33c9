/*
 * Keeps the scene editor's selection, gesture and asset-edit state behind one mutex, and supplies
 * the geometry helpers that measure scene items. A selection is checked against the workspace
 * before the lock is taken and applied under it; readers get a copy of the whole state. Methods
 * whose names end in Locked expect the caller to hold the mutex. Completed changes raise the
 * revision within the same locked section, so a snapshot shows both together. In the geometry part
 * an item's natural size comes first, and the layout state and the transform are then worked out
 * from it.
 */
#include "runtime/core/scenes/SceneEditSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneEditSessionDetail.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/scenes/SourceGroupGeometryDetail.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{
namespace SceneEdit
{
namespace Detail
{

CoreResult Fail(CoreErrorCode code, std::wstring_view key, std::wstring_view detail)
{
    return Localization::Failure(code, key, std::wstring(detail));
}

bool HasPositiveBounds(const DomainBounds& bounds) noexcept
{
    return bounds.type != 0 && bounds.width > 0.0 && bounds.height > 0.0;
}

// Without positive bounds the scale fields are read as the box size itself, by magnitude and at
// least 1: a scale_x of -640 gives a width of 640, and 0.5 gives 1. A scale that has not been
// resolved to a size yet therefore yields a tiny box, not the natural size.
PointD BoxSize(const DomainBounds& bounds, const DomainTransform& transform) noexcept
{
    if (HasPositiveBounds(bounds))
    {
        return {bounds.width, bounds.height};
    }
    return {std::max(std::abs(transform.scale_x), 1.0), std::max(std::abs(transform.scale_y), 1.0)};
}

// Steps back from the alignment point by a share of the size: with a horizontal factor of 0.5, x
// 500 and width 200 give a left edge of 400. AlignmentPoint is the inverse for the same size and
// alignment, so a box can be changed by its corner and then stored again.
PointD TopLeft(double x, double y, double width, double height, std::uint32_t alignment) noexcept
{
    const auto bits = static_cast<std::int32_t>(alignment);
    return {x - SourceGroups::Detail::HorizontalFactor(bits) * width,
            y - SourceGroups::Detail::VerticalFactor(bits) * height};
}

PointD AlignmentPoint(double left, double top, double width, double height, std::uint32_t alignment) noexcept
{
    const auto bits = static_cast<std::int32_t>(alignment);
    return {left + SourceGroups::Detail::HorizontalFactor(bits) * width,
            top + SourceGroups::Detail::VerticalFactor(bits) * height};
}

// Builds the box upright from position, size and alignment, then lets TransformBounds turn it
// about its own centre. The turn is not about the alignment point. The result is empty when the
// position, size or rotation is not finite.
std::optional<SceneEditSnapReferenceBounds> CurrentBounds(const DomainTransform& transform,
                                                          const DomainBounds& bounds,
                                                          std::uint32_t alignment) noexcept
{
    const PointD size = BoxSize(bounds, transform);
    const PointD corner = TopLeft(transform.x, transform.y, size.x, size.y, alignment);
    return TransformBounds({corner.x, corner.y, size.x, size.y}, transform.rotation_degrees);
}

// Positive degrees turn the x axis towards the y axis, which looks clockwise where y points down:
// (10, 0) turned by 90 about the origin becomes (0, 10).
PointD Rotate(double x, double y, double cx, double cy, double degrees) noexcept
{
    const double radians = degrees * kRadiansPerDegree;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double dx = x - cx;
    const double dy = y - cy;
    return {cx + c * dx - s * dy, cy + s * dx + c * dy};
}

DomainTransform TransformOf(const SceneItemLayoutStateRecord& state) noexcept
{
    return {state.x, state.y, state.scale_x, state.scale_y, state.rotation_degrees};
}

// Touches the five transform fields only, so the crop and the other fields of the state survive.
void WriteTransform(SceneItemLayoutStateRecord& state, const DomainTransform& transform) noexcept
{
    state.x = transform.x;
    state.y = transform.y;
    state.scale_x = transform.scale_x;
    state.scale_y = transform.scale_y;
    state.rotation_degrees = transform.rotation_degrees;
}

SceneGeometry ComputeSceneGeometry(const DomainSnapshot& snapshot, const LayoutRecord& layout,
                                   const SceneItemRecord& item, const SceneItemLayoutStateRecord& layoutState,
                                   const std::vector<SceneEditItemExtent>& extents,
                                   const SceneEditSession::SourceSizeProvider& sourceSizeProvider)
{
    SceneGeometry geometry;
    // The order is fixed: the conversion needs the natural size, and the transform is resolved
    // from the converted state and its crop, not from the stored `layoutState`.
    geometry.natural = ResolveEditItemNaturalExtent(snapshot, layout, item, extents, sourceSizeProvider);
    geometry.state = SourceGroups::ToSceneGeometry(snapshot, layoutState, geometry.natural.x, geometry.natural.y,
                                                   sourceSizeProvider);
    geometry.resolved = ResolveEditTransactionTransform(TransformOf(geometry.state), geometry.state.crop,
                                                        geometry.natural.x, geometry.natural.y);
    return geometry;
}

} // namespace Detail

using namespace Detail;

const SceneRecord* FindScene(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId) noexcept
{
    return FindSceneByIdOrName(snapshot, sceneNameOrId);
}

const SceneItemRecord* FindSceneItem(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                                     std::wstring_view itemId) noexcept
{
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        // Both ids must match, so an item of another scene is not found through this one.
        if (item.id == itemId && item.scene_id == sceneId)
        {
            return &item;
        }
    }
    return nullptr;
}

const LayoutRecord* FindLayout(const DomainSnapshot& snapshot, std::wstring_view layoutId) noexcept
{
    return FindLayoutById(snapshot, layoutId);
}

const LayoutRecord* FindSceneLayout(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                    std::wstring_view layoutId) noexcept
{
    for (const LayoutRecord& layout : snapshot.layouts)
    {
        // The collection test keeps a layout of another collection from being combined with this
        // scene.
        if (layout.id == layoutId && layout.collection_id == scene.collection_id)
        {
            return &layout;
        }
    }
    return nullptr;
}

const SceneItemLayoutStateRecord* FindSceneItemLayoutState(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                                           std::wstring_view itemId) noexcept
{
    return FindSceneItemLayoutStateForRenderContext(snapshot, layoutId, itemId);
}

bool ContainsId(const std::vector<std::wstring>& ids, std::wstring_view id) noexcept
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Writes `items` only when every id has been found, in the order of `ids`. On failure the caller's
// vector keeps its earlier content.
CoreResult ValidateSceneItems(const DomainSnapshot& snapshot, const SceneRecord& scene,
                              const std::vector<std::wstring>& ids, bool /*flag*/,
                              std::vector<const SceneItemRecord*>& items)
{
    if (ids.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Scene edit requires at least one scene item id.");
    }
    if (std::any_of(ids.begin(), ids.end(), [](const std::wstring& id) { return id.empty(); }))
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.69a900b7c9de3966");
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // Each id is compared with the later ones only, which still covers every pair: for a, b, a
        // the first a meets the last, and a is reported.
        if (std::find(ids.begin() + static_cast<std::ptrdiff_t>(i) + 1, ids.end(), ids[i]) != ids.end())
        {
            return Fail(CoreErrorCode::InvalidState, L"native.de28f97484333590", ids[i]);
        }
    }
    std::vector<const SceneItemRecord*> found;
    found.reserve(ids.size());
    for (const std::wstring& id : ids)
    {
        const SceneItemRecord* item = FindSceneItem(snapshot, scene.id, id);
        if (item == nullptr)
        {
            return Fail(CoreErrorCode::NotFound, L"native.ee2132521940909d.SceneEditSession.context1", id);
        }
        found.push_back(item);
    }
    items = std::move(found);
    return CoreOk();
}

bool IsDrawSourceItem(const DomainSnapshot& snapshot, const SceneItemRecord& item) noexcept
{
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
    return source != nullptr && source->source_type_value == static_cast<std::uint32_t>(SourceType::Draw);
}

namespace
{

// The Int64 value of the first setting with that key and kind, else of the fallback key.
std::int64_t IntegralSetting(const SourceDefinitionRecord& source, std::wstring_view key, std::wstring_view fallback)
{
    // The fallback key is tried only after all settings have been searched for the first key. An
    // Int64 of 0 under the first key ends the search too; the result then equals that for no
    // setting at all, and the caller's range check turns both down.
    for (const std::wstring_view wanted : {key, fallback})
    {
        for (const SourceSettingRecord& setting : source.settings)
        {
            if (setting.key == wanted && setting.value.kind == SettingValueKind::Int64)
            {
                return setting.value.int64Value;
            }
        }
    }
    return 0;
}

} // namespace

// Looks for a size in a fixed order: an extent reported for the item, then what the kind of source
// implies, then the source's own size settings, with the layout size as the last resort.
PointD ResolveEditItemNaturalExtent(const DomainSnapshot& snapshot, const LayoutRecord& layout,
                                    const SceneItemRecord& item, const std::vector<SceneEditItemExtent>& extents,
                                    const SceneEditSession::SourceSizeProvider& sourceSizeProvider)
{
    for (const SceneEditItemExtent& extent : extents)
    {
        // An unusable extent is passed over, not treated as an answer, so a later entry for the
        // same item can still be taken.
        if (extent.itemId == item.id && std::isfinite(extent.width) && std::isfinite(extent.height) &&
            extent.width > 0.0 && extent.height > 0.0)
        {
            return {extent.width, extent.height};
        }
    }
    // A layout dimension of 0 becomes 1, so this fallback size is positive in both directions.
    PointD extent{layout.width == 0 ? 1.0 : static_cast<double>(layout.width),
                  layout.height == 0 ? 1.0 : static_cast<double>(layout.height)};
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
    if (source == nullptr)
    {
        return extent;
    }
    switch (static_cast<SourceType>(source->source_type_value))
    {
    case SourceType::Scene:
        return extent;
    case SourceType::Group:
    case SourceType::VirtualSet:
    case SourceType::Multilayer: {
        // Containers are measured by what they hold; their own width and height settings are not
        // consulted.
        const SourceGroups::Rect content =
            SourceGroups::ResolveContentBounds(snapshot, layout.id, item.id, sourceSizeProvider);
        return {content.width, content.height};
    }
    default:
        break;
    }
    constexpr std::int64_t kLargestExtent = 16384;
    const std::int64_t width = IntegralSetting(*source, L"width", L"templateWidth");
    const std::int64_t height = IntegralSetting(*source, L"height", L"templateHeight");
    // Each dimension is judged alone: settings of 1920 and 0 on a 1280 by 720 layout give 1920 by
    // 720.
    if (width >= 1 && width <= kLargestExtent)
    {
        extent.x = static_cast<double>(width);
    }
    if (height >= 1 && height <= kLargestExtent)
    {
        extent.y = static_cast<double>(height);
    }
    return extent;
}

// Turns scales into sizes. A magnitude above 1 already counts as a size and stays; one of 1 or
// less is replaced by the cropped natural size, whatever its exact value. With a natural width of
// 1920 and crops of 100 left and 20 right, a scale_x of -1 becomes -1800.
DomainTransform ResolveEditTransactionTransform(const DomainTransform& transform, const DomainCrop& crop,
                                                double naturalWidth, double naturalHeight) noexcept
{
    DomainTransform resolved = transform;
    if (std::abs(resolved.scale_x) <= 1.0)
    {
        // The sign carries mirroring, so it is put back on the new size. The lower limit of 1
        // applies when the crop takes up the whole extent.
        resolved.scale_x = std::copysign(std::max(naturalWidth - crop.left - crop.right, 1.0), resolved.scale_x);
    }
    if (std::abs(resolved.scale_y) <= 1.0)
    {
        resolved.scale_y = std::copysign(std::max(naturalHeight - crop.top - crop.bottom, 1.0), resolved.scale_y);
    }
    return resolved;
}

// Gives the upright box around a rotated rectangle. A 200 by 100 rectangle at (0, 0) turned by 90
// has its centre at (100, 50) and reaches from 50 to 150 in x and from -50 to 150 in y.
std::optional<SceneEditSnapReferenceBounds> TransformBounds(const ItemRect& rect, double rotationDegrees) noexcept
{
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height) || !std::isfinite(rotationDegrees) || !(rect.width > 0.0) ||
        !(rect.height > 0.0))
    {
        return std::nullopt;
    }
    PointD corners[4] = {{rect.x, rect.y},
                         {rect.x + rect.width, rect.y},
                         {rect.x + rect.width, rect.y + rect.height},
                         {rect.x, rect.y + rect.height}};
    // Below the threshold the corners are left alone, so an unrotated box keeps its exact
    // coordinates without rounding from sine and cosine.
    if (std::abs(rotationDegrees) >= kRotationEpsilon)
    {
        const double cx = rect.x + rect.width / 2;
        const double cy = rect.y + rect.height / 2;
        for (PointD& corner : corners)
        {
            corner = Rotate(corner.x, corner.y, cx, cy, rotationDegrees);
        }
    }
    SceneEditSnapReferenceBounds bounds{corners[0].x, corners[0].x, corners[0].y, corners[0].y};
    for (const PointD& corner : corners)
    {
        bounds.minX = std::min(bounds.minX, corner.x);
        bounds.maxX = std::max(bounds.maxX, corner.x);
        bounds.minY = std::min(bounds.minY, corner.y);
        bounds.maxY = std::max(bounds.maxY, corner.y);
    }
    return bounds;
}

} // namespace SceneEdit

using namespace SceneEdit;
using namespace SceneEdit::Detail;

namespace
{

// An item may resize its source while it is an unlocked item of the edited scene and
// layout whose source keeps editable dimensions.
bool IsSourceSizeEligible(const DomainSnapshot& snapshot, const SceneEditSnapshot& state, std::wstring_view itemId)
{
    const SceneItemRecord* item = FindSceneItem(snapshot, state.sceneId, itemId);
    if (item == nullptr)
    {
        return false;
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item->source_id);
    if (source == nullptr || !SourceDimensions::Read(*source))
    {
        return false;
    }
    // An item without a state on the edited layout is refused, as is one that counts as locked
    // there.
    const SceneItemLayoutStateRecord* layoutState = FindSceneItemLayoutState(snapshot, state.layoutId, itemId);
    return layoutState != nullptr && !SourceGroups::IsEffectivelyLocked(snapshot, *layoutState);
}

} // namespace

SceneEditSession::SceneEditSession(SourceSizeProvider sourceSizeProvider)
    : sourceSizeProvider_(std::move(sourceSizeProvider))
{
}

void SceneEditSession::BumpRevisionLocked() noexcept
{
    ++state_.revision;
}

bool SceneEditSession::GestureActiveLocked() const noexcept
{
    return state_.moveActive || state_.transformDragActive;
}

// Moves and transform drags share the transaction items and the snap data, so ending either one
// drops them for both.
void SceneEditSession::ClearGestureDataLocked() noexcept
{
    state_.transactionItems.clear();
    snapContext_ = SceneEditSnapContext{};
    snapConfig_ = SceneEditSnapConfig{};
}

void SceneEditSession::EndMoveLocked() noexcept
{
    state_.moveActive = false;
    state_.moveDelta = {};
    ClearGestureDataLocked();
}

void SceneEditSession::EndTransformDragLocked() noexcept
{
    state_.transformDragActive = false;
    state_.transformDragFlags = 0;
    ClearGestureDataLocked();
}

// Failures over the scene, the layout or the items return before the lock is taken, so they leave
// the earlier selection and a running gesture untouched.
CoreResult SceneEditSession::SetSelection(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                          std::wstring_view layoutId, const std::vector<std::wstring>& ids,
                                          SceneEditSelectionMode mode)
{
    if (sceneNameOrId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.8b5a05fbd9747ab3");
    }
    const SceneRecord* scene = FindScene(snapshot, sceneNameOrId);
    if (scene == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.b5c262cd283894a5", sceneNameOrId);
    }
    const LayoutRecord* layout = FindSceneLayout(snapshot, *scene, layoutId);
    if (layout == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.e28a22df38128e83", layoutId);
    }
    // Clear ignores `ids` and may come with an empty list, which the validation would refuse. For
    // the other modes only the verdict matters; the pointers found are discarded.
    if (mode != SceneEditSelectionMode::Clear)
    {
        std::vector<const SceneItemRecord*> items;
        if (CoreResult result = ValidateSceneItems(snapshot, *scene, ids, false, items); result.Failed())
        {
            return result;
        }
    }

    std::lock_guard lock(mutex_);
    // Repeating the current selection returns before the gesture is ended and the revision raised,
    // so it does not interrupt a drag. The order of ids counts: b, a after a, b is a change.
    if (state_.sceneId == scene->id && state_.layoutId == layout->id && mode == SceneEditSelectionMode::Replace &&
        state_.selectedItemIds == ids)
    {
        return CoreOk();
    }
    if (GestureActiveLocked())
    {
        // Both endings run whichever gesture is active; each resets its own fields to their idle
        // values, which changes nothing for the one not running.
        EndMoveLocked();
        EndTransformDragLocked();
    }
    // Selected ids belong to one scene and layout. Without this reset, Add and Toggle would mix in
    // items of the scene or layout just left.
    if (state_.sceneId != scene->id || state_.layoutId != layout->id)
    {
        state_.selectedItemIds.clear();
    }
    // Source resizing is bound to a single selected item, so a changed selection ends it.
    state_.sourceSizeItemId.clear();
    state_.sceneId = scene->id;
    state_.layoutId = layout->id;
    std::vector<std::wstring>& selected = state_.selectedItemIds;
    switch (mode)
    {
    case SceneEditSelectionMode::Replace:
        selected = ids;
        break;
    case SceneEditSelectionMode::Add:
        // With a, b selected, adding b, c gives a, b, c, while toggling b, c gives a, c. New ids
        // go to the end, so the earlier order is kept.
        for (const std::wstring& id : ids)
        {
            if (!ContainsId(selected, id))
            {
                selected.push_back(id);
            }
        }
        break;
    case SceneEditSelectionMode::Toggle:
        for (const std::wstring& id : ids)
        {
            if (const auto found = std::find(selected.begin(), selected.end(), id); found != selected.end())
            {
                selected.erase(found);
            }
            else
            {
                selected.push_back(id);
            }
        }
        break;
    case SceneEditSelectionMode::Clear:
        selected.clear();
        break;
    default:
        return Fail(CoreErrorCode::InvalidArgument, L"native.54a232042ccfff04");
    }
    BumpRevisionLocked();
    return CoreOk();
}

void SceneEditSession::BeginAssetEdit(std::wstring sceneId, SceneItemLayoutStateRecord layoutState)
{
    std::lock_guard lock(mutex_);
    state_.assetEditItemId = std::move(sceneId);
    // Replaces whatever was held, so exactly one state remains and starting another edit drops the
    // state of the one before.
    state_.assetEditLayoutStates.assign(1, std::move(layoutState));
    BumpRevisionLocked();
}

void SceneEditSession::FinishAssetEdit()
{
    std::lock_guard lock(mutex_);
    state_.assetEditItemId.clear();
    state_.assetEditLayoutStates.clear();
    BumpRevisionLocked();
}

void SceneEditSession::SetNormalSceneEditing(std::wstring sceneId)
{
    std::lock_guard lock(mutex_);
    // The id is stored as given; no workspace is at hand here to check it against.
    state_.normalSceneId = std::move(sceneId);
    BumpRevisionLocked();
}

CoreResult SceneEditSession::ToggleSourceSize(const DomainSnapshot& snapshot, std::wstring_view itemId)
{
    std::lock_guard lock(mutex_);
    // The test runs under the lock, so the selection cannot change between it and the toggle. The
    // item has to be the only one selected, and no gesture may be running.
    if (GestureActiveLocked() || state_.selectedItemIds.size() != 1 || state_.selectedItemIds.front() != itemId ||
        !IsSourceSizeEligible(snapshot, state_, itemId))
    {
        return Fail(CoreErrorCode::InvalidState, L"quickSource.size.unavailable.SceneEditSession2");
    }
    // A second call for the same item switches resizing off again; at most one item has it at a
    // time.
    if (state_.sourceSizeItemId == itemId)
    {
        state_.sourceSizeItemId.clear();
    }
    else
    {
        state_.sourceSizeItemId = itemId;
    }
    BumpRevisionLocked();
    return CoreOk();
}

void SceneEditSession::RevalidateSourceSize(const DomainSnapshot& snapshot)
{
    std::lock_guard lock(mutex_);
    // The item, its source or its lock may have changed in the workspace since the toggle, so
    // eligibility is worked out anew. The revision rises only when resizing is actually dropped.
    if (state_.sourceSizeItemId.empty() || IsSourceSizeEligible(snapshot, state_, state_.sourceSizeItemId))
    {
        return;
    }
    state_.sourceSizeItemId.clear();
    BumpRevisionLocked();
}

SceneEditSnapshot SceneEditSession::Snapshot() const
{
    std::lock_guard lock(mutex_);
    // Copied while the lock is held, so the caller can read it without the mutex and does not see
    // later changes.
    return state_;
}

} // namespace Orvex::Native::Core
