/*
 * Drags items across a layout as a gesture, with snapping to the layout and to other items.
 * BeginMove validates the items and records their starting geometry and the snap references.
 * UpdateMove recomputes the current positions from that start, and PrepareMoveCommit converts them
 * into updates to store. Preparing does not end the gesture: FinishMoveCommit or CancelMove does.
 * The gesture lives in state_, snapContext_ and snapConfig_, guarded by mutex_, and the snapshot
 * is only read.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/SceneEditSessionDetail.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Core
{
namespace SceneEdit
{
namespace
{

// Offsets this small count as no snap at all.
constexpr double kSnapEpsilon = 0.0001;

// Such items are left out as snap references. An item whose source is missing is not treated as
// audio and can still serve as one.
bool IsAudioOnlySource(const SourceDefinitionRecord* source) noexcept
{
    if (source == nullptr)
    {
        return false;
    }
    switch (static_cast<SourceType>(source->source_type_value))
    {
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
    case SourceType::Audio:
    case SourceType::RemoteAudio:
    case SourceType::ApplicationAudioCapture:
        return true;
    default:
        return false;
    }
}

// The item and every group above it are shown and placed on the layout; a missing parent
// or a cycle hides it.
bool IsShownOnLayout(const DomainSnapshot& snapshot, const SceneItemRecord& item, std::wstring_view layoutId)
{
    const SceneItemRecord* current = &item;
    std::vector<std::wstring_view> visited;
    while (true)
    {
        // Tested at every level on the way up, so one disabled or unplaced group hides everything
        // inside it.
        if (!current->is_enabled || FindSceneItemLayoutState(snapshot, layoutId, current->id) == nullptr)
        {
            return false;
        }
        if (current->parent_group_item_id.empty())
        {
            return true;
        }
        // The current id is recorded before its parent is compared, so an item naming itself as
        // parent is caught too. For a chain a, b, a the walk stops at b, whose parent a was
        // already visited.
        visited.push_back(current->id);
        if (std::find(visited.begin(), visited.end(), current->parent_group_item_id) != visited.end())
        {
            return false;
        }
        current = FindSceneItem(snapshot, item.scene_id, current->parent_group_item_id);
        if (current == nullptr)
        {
            return false;
        }
    }
}

// Keeps the nearest candidate within the sensitivity; equal distances keep the earlier.
class SnapChoice
{
public:
    explicit SnapChoice(double sensitivity) noexcept : sensitivity_(sensitivity) {}

    // The limit is inclusive and the second comparison strict. With a sensitivity of 10, offering
    // 8, -8 and 3 gives 3, while 8 and -8 alone give 8, so the order of the calls decides ties.
    void Offer(double candidate) noexcept
    {
        const double distance = std::abs(candidate);
        if (distance <= sensitivity_ && distance < bestDistance_)
        {
            bestDistance_ = distance;
            best_ = candidate;
        }
    }

    double Result() const noexcept { return best_; }

private:
    double sensitivity_;
    double bestDistance_ = std::numeric_limits<double>::max();
    // Also the answer when nothing was close enough, so callers can add the result without a
    // separate test.
    double best_ = 0.0;
};

} // namespace

// Collects the layout size and the boxes a gesture can snap to. The size comes from the `scene`
// argument, but the references come from the scene and layout named in `state`, which must
// therefore be filled in by then.
SceneEditSnapContext BuildSnapContext(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                      const SceneEditSnapshot& state, const std::vector<SceneEditItemExtent>& extents,
                                      const SceneEditSession::SourceSizeProvider& sourceSizeProvider)
{
    SceneEditSnapContext context;
    if (const LayoutRecord* layout = FindSceneLayout(snapshot, scene, state.layoutId))
    {
        context.layoutWidth = static_cast<double>(layout->width);
        context.layoutHeight = static_cast<double>(layout->height);
    }
    // Outside a gesture just the size is returned, without the cost of computing references.
    if (!state.moveActive && !state.transformDragActive)
    {
        return context;
    }
    const SceneRecord* edited = FindSceneById(snapshot, state.sceneId);
    const LayoutRecord* layout = edited == nullptr ? nullptr : FindSceneLayout(snapshot, *edited, state.layoutId);
    if (layout == nullptr)
    {
        return context;
    }
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.scene_id != state.sceneId)
        {
            continue;
        }
        const SceneItemLayoutStateRecord* layoutState = FindSceneItemLayoutState(snapshot, layout->id, item.id);
        // Selected items are excluded because the dragged items would otherwise snap to
        // themselves. Hidden and audio-only items are excluded because nothing visible would
        // explain the snap.
        if (layoutState == nullptr || ContainsId(state.selectedItemIds, item.id) ||
            !IsShownOnLayout(snapshot, item, layout->id) ||
            IsAudioOnlySource(FindSourceDefinition(snapshot, item.source_id)))
        {
            continue;
        }
        // Grouped items are converted out of their group's space, so their boxes can be compared
        // with those of ungrouped items.
        const Detail::SceneGeometry geometry =
            Detail::ComputeSceneGeometry(snapshot, *layout, item, *layoutState, extents, sourceSizeProvider);
        if (const auto bounds = Detail::CurrentBounds(
                geometry.resolved, geometry.state.bounds, static_cast<std::uint32_t>(layoutState->alignment)))
        {
            context.references.push_back(*bounds);
        }
    }
    return context;
}

// Picks, for one axis, the offset to add to a box spanning min to max so that it lines up with the
// nearest line. `extent` is the layout's length on that axis, and `horizontal` selects which side
// of the references is read.
double ChooseSnapOffset(double min, double max, double extent,
                        const std::vector<SceneEditSnapReferenceBounds>& references,
                        const SceneEditSnapConfig& snapConfig, bool horizontal) noexcept
{
    // The negated comparisons also turn away NaN, which would pass a plain `<= 0` test.
    if (!snapConfig.enabled || !(snapConfig.sensitivity > 0.0) || !(min < max) || !(extent > 0.0))
    {
        return 0.0;
    }
    SnapChoice choice(snapConfig.sensitivity);
    if (snapConfig.screenEdges)
    {
        // A box from 8 to 108 on a 1920 wide layout offers -8 for the near edge and 1812 for the
        // far one; with a sensitivity of 10 the result is -8. Being offered first, the layout
        // edges win ties against the centre and other items.
        choice.Offer(0.0 - min);
        choice.Offer(extent - max);
    }
    const double centre = min + (max - min) / 2;
    if (snapConfig.centerLines)
    {
        choice.Offer(extent / 2 - centre);
    }
    if (snapConfig.otherSources)
    {
        for (const SceneEditSnapReferenceBounds& reference : references)
        {
            const double refMin = horizontal ? reference.minX : reference.minY;
            const double refMax = horizontal ? reference.maxX : reference.maxY;
            if (!(refMin < refMax))
            {
                continue;
            }
            const double middle = refMin + (refMax - refMin) / 2;
            // Each of the three lines is tried against the box's start, centre and end. For a
            // reference from 300 to 500 and a box from 195 to 295, the line at 300 offers 105, 55
            // and 5; a sensitivity of 10 takes 5, which puts the two side by side.
            for (const double line : {refMin, middle, refMax})
            {
                choice.Offer(line - min);
                choice.Offer(line - centre);
                choice.Offer(line - max);
            }
        }
    }
    return choice.Result();
}

// The counterpart of ChooseSnapOffset for a single moving edge, so each line gives one candidate
// instead of three.
double ChooseEdgeSnapOffset(double edge, double extent, const std::vector<SceneEditSnapReferenceBounds>& references,
                            const SceneEditSnapConfig& snapConfig, bool horizontal) noexcept
{
    if (!snapConfig.enabled || !(extent > 0.0) || !(snapConfig.sensitivity > 0.0))
    {
        return 0.0;
    }
    SnapChoice choice(snapConfig.sensitivity);
    if (snapConfig.screenEdges)
    {
        choice.Offer(0.0 - edge);
        // An edge at 1915 on a 1920 wide layout gets 5 here, moving it onto the border.
        choice.Offer(extent - edge);
    }
    if (snapConfig.centerLines)
    {
        choice.Offer(extent / 2 - edge);
    }
    if (snapConfig.otherSources)
    {
        for (const SceneEditSnapReferenceBounds& reference : references)
        {
            const double refMin = horizontal ? reference.minX : reference.minY;
            const double refMax = horizontal ? reference.maxX : reference.maxY;
            // A reference without a positive length on this axis, or with NaN, gives no lines.
            if (!(refMin < refMax))
            {
                continue;
            }
            choice.Offer(refMin - edge);
            choice.Offer((refMin + refMax) / 2 - edge);
            choice.Offer(refMax - edge);
        }
    }
    return choice.Result();
}

} // namespace SceneEdit

using namespace SceneEdit;
using namespace SceneEdit::Detail;

// Starts a move of the given items, or of the current selection if `ids` is empty. Any item that
// cannot be moved refuses the whole gesture, and the session state changes only after all checks
// have passed.
CoreResult SceneEditSession::BeginMove(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                       std::wstring_view layoutId, const std::vector<std::wstring>& ids,
                                       double originX, double originY, const SceneEditSnapConfig& snapConfig,
                                       const std::vector<SceneEditItemExtent>& extents)
{
    if (sceneNameOrId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.8b5a05fbd9747ab3");
    }
    const SceneRecord* scene = FindScene(snapshot, sceneNameOrId);
    if (scene == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.7f1e29b0a9ffddb0", sceneNameOrId);
    }
    const LayoutRecord* layout = FindSceneLayout(snapshot, *scene, layoutId);
    if (layout == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.cec84fb82ea94343", layoutId);
    }
    if (!std::isfinite(originX) || !std::isfinite(originY))
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.8512db08e00b74e5");
    }
    std::vector<std::wstring> effectiveIds = ids;
    if (effectiveIds.empty())
    {
        std::lock_guard lock(mutex_);
        // The stored selection applies only to the scene and layout it was made on; otherwise the
        // list stays empty and goes to ValidateSceneItems like that. The lock is released again
        // here, so the gesture check has to wait for the second one.
        if (state_.sceneId == scene->id && state_.layoutId == layout->id)
        {
            effectiveIds = state_.selectedItemIds;
        }
    }
    std::vector<const SceneItemRecord*> items;
    if (CoreResult result = ValidateSceneItems(snapshot, *scene, effectiveIds, false, items); result.Failed())
    {
        return result;
    }

    std::vector<SceneEditTransactionItem> transaction;
    transaction.reserve(items.size());
    for (const SceneItemRecord* item : items)
    {
        // A child of a moved group moves with its group.
        if (!item->parent_group_item_id.empty() && ContainsId(effectiveIds, item->parent_group_item_id))
        {
            // Moving both would shift the child twice: a delta of 10 would take it 20 along, 10 of
            // its own and 10 from its group.
            continue;
        }
        if (IsDrawSourceItem(snapshot, *item))
        {
            return Fail(CoreErrorCode::InvalidState, L"native.17c099af0370bdfb", item->id);
        }
        const SceneItemLayoutStateRecord* layoutState = FindSceneItemLayoutState(snapshot, layout->id, item->id);
        if (layoutState == nullptr)
        {
            return Fail(CoreErrorCode::NotFound, L"native.041035f541773973", item->id);
        }
        if (SourceGroups::IsEffectivelyLocked(snapshot, *layoutState))
        {
            return Fail(CoreErrorCode::InvalidState, L"native.aea5b8263fcdfc75", item->id);
        }
        const SceneGeometry geometry =
            ComputeSceneGeometry(snapshot, *layout, *item, *layoutState, extents, sourceSizeProvider_);
        SceneEditTransactionItem& entry = transaction.emplace_back();
        entry.itemId = item->id;
        // The transform exactly as stored, before sizes are resolved. PrepareMoveCommit needs it
        // to recognize natural sizes.
        entry.layoutTransform = TransformOf(*layoutState);
        // Stays fixed during the gesture; the current transform is rebuilt from it on each update.
        entry.startTransform = geometry.resolved;
        entry.currentTransform = geometry.resolved;
        entry.startCrop = layoutState->crop;
        entry.currentCrop = layoutState->crop;
        entry.alignment = static_cast<std::uint32_t>(layoutState->alignment);
        entry.startBounds = geometry.state.bounds;
        entry.currentBounds = geometry.state.bounds;
        entry.naturalWidth = geometry.natural.x;
        entry.naturalHeight = geometry.natural.y;
    }

    std::lock_guard lock(mutex_);
    // Checked under the same lock as the writes below, so two callers cannot both start a gesture.
    if (GestureActiveLocked())
    {
        return Fail(CoreErrorCode::InvalidState, L"native.7e3d19ed812bb466");
    }
    state_.sceneId = scene->id;
    state_.layoutId = layout->id;
    // The selection keeps children that were skipped above because their group is moving, so it
    // can be longer than the transaction.
    state_.selectedItemIds = std::move(effectiveIds);
    state_.moveActive = true;
    state_.moveOrigin = {originX, originY};
    state_.moveDelta = {};
    state_.transactionItems = std::move(transaction);
    // Must come after the state_ assignments: it reads the scene, layout and selection from there,
    // and without moveActive or a transform drag it would return no references.
    snapContext_ = BuildSnapContext(snapshot, *scene, state_, extents, sourceSizeProvider_);
    snapConfig_ = snapConfig;
    BumpRevisionLocked();
    return CoreOk();
}

// Takes the whole distance since BeginMove, not the step since the last call. For an item starting
// at 100, calls with 5 and then 12 leave it at 112 rather than 117, and an earlier snap does not
// build up.
CoreResult SceneEditSession::UpdateMove(double dx, double dy, bool disableSnapping)
{
    std::lock_guard lock(mutex_);
    if (!state_.moveActive)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.55c32a33e58b5689");
    }
    if (!std::isfinite(dx) || !std::isfinite(dy))
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.eb78ebf5157eadb1");
    }
    // Keeps the requested distance; a snap offset goes into the item transforms only.
    state_.moveDelta = {dx, dy};
    std::vector<SceneEditTransactionItem>& items = state_.transactionItems;
    for (SceneEditTransactionItem& item : items)
    {
        item.currentTransform = item.startTransform;
        item.currentTransform.x += dx;
        item.currentTransform.y += dy;
    }
    if (!disableSnapping && snapConfig_.enabled && !items.empty() && snapContext_.layoutWidth > 0.0 &&
        snapContext_.layoutHeight > 0.0)
    {
        // The moved items snap as one box, the union of their boxes after the plain move, so their
        // positions relative to each other are preserved.
        std::optional<SceneEditSnapReferenceBounds> group;
        for (const SceneEditTransactionItem& item : items)
        {
            const auto box = CurrentBounds(item.currentTransform, item.currentBounds, item.alignment);
            // An item without a box does not shape the union but still receives the offset below.
            if (!box)
            {
                continue;
            }
            if (!group)
            {
                group = box;
                continue;
            }
            group->minX = std::min(group->minX, box->minX);
            group->maxX = std::max(group->maxX, box->maxX);
            group->minY = std::min(group->minY, box->minY);
            group->maxY = std::max(group->maxY, box->maxY);
        }
        if (group)
        {
            // The axes are chosen independently, so a move can snap horizontally and stay free
            // vertically.
            const double offsetX = ChooseSnapOffset(group->minX, group->maxX, snapContext_.layoutWidth,
                                                    snapContext_.references, snapConfig_, true);
            const double offsetY = ChooseSnapOffset(group->minY, group->maxY, snapContext_.layoutHeight,
                                                    snapContext_.references, snapConfig_, false);
            if (std::abs(offsetX) > kSnapEpsilon || std::abs(offsetY) > kSnapEpsilon)
            {
                for (SceneEditTransactionItem& item : items)
                {
                    item.currentTransform.x += offsetX;
                    item.currentTransform.y += offsetY;
                }
            }
        }
    }
    BumpRevisionLocked();
    return CoreOk();
}

// Converts the current positions into updates for the caller to store. The gesture stays active,
// so a failed store can still be retried or cancelled. `updates` may hold earlier items after a
// failure in the loop, and `sceneId` is set only on success.
CoreResult SceneEditSession::PrepareMoveCommit(const DomainSnapshot& snapshot, std::wstring& sceneId,
                                               std::vector<SceneEditTransformUpdate>& updates) const
{
    std::lock_guard lock(mutex_);
    if (!state_.moveActive)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.1d1dfeb47752d4e8");
    }
    // The snapshot may be newer than the one given to BeginMove, so the scene, layout, items and
    // layout states are all looked up again.
    const SceneRecord* scene = FindScene(snapshot, state_.sceneId);
    if (scene == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.9685fbcd638d9ed7", state_.sceneId);
    }
    const LayoutRecord* layout = FindSceneLayout(snapshot, *scene, state_.layoutId);
    if (layout == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.048f988b2d06a866", state_.layoutId);
    }
    updates.clear();
    for (const SceneEditTransactionItem& entry : state_.transactionItems)
    {
        if (FindSceneItem(snapshot, scene->id, entry.itemId) == nullptr)
        {
            return Fail(CoreErrorCode::NotFound, L"native.662f63c2b8257139", entry.itemId);
        }
        const SceneItemLayoutStateRecord* layoutState = FindSceneItemLayoutState(snapshot, layout->id, entry.itemId);
        if (layoutState == nullptr)
        {
            return Fail(CoreErrorCode::NotFound, L"native.35758114a8e596f4", entry.itemId);
        }
        // An item or its group may have been locked while the drag was running.
        if (SourceGroups::IsEffectivelyLocked(snapshot, *layoutState))
        {
            return Fail(CoreErrorCode::InvalidState, L"native.609e06f6d49f44e4", entry.itemId);
        }
        // Starts from the record as stored now, so fields the gesture does not handle keep their
        // present values.
        SceneItemLayoutStateRecord geometry = *layoutState;
        WriteTransform(geometry, entry.currentTransform);
        geometry.bounds = entry.currentBounds;
        // The gesture works in the space of the group's parent, while a member's state is stored
        // in its group's space; this converts back.
        geometry = SourceGroups::ToParentGeometry(snapshot, std::move(geometry), entry.naturalWidth,
                                                  entry.naturalHeight, sourceSizeProvider_);
        DomainTransform transform = TransformOf(geometry);
        // A stored natural size stays natural.
        if (std::abs(entry.layoutTransform.scale_x) <= 1.0)
        {
            // The drag used resolved sizes. For an item stored with scale 1 and resolved to 1920,
            // writing 1920 back would pin its size just because it was moved.
            transform.scale_x = entry.layoutTransform.scale_x;
        }
        if (std::abs(entry.layoutTransform.scale_y) <= 1.0)
        {
            // Decided per axis: an item stored as (1, 540) keeps its 1 horizontally and takes the
            // converted value vertically.
            transform.scale_y = entry.layoutTransform.scale_y;
        }
        updates.push_back({state_.layoutId, entry.itemId, transform});
    }
    sceneId = scene->id;
    return CoreOk();
}

// Call this once the updates from PrepareMoveCommit have been stored. It does not check for an
// active move and bumps the revision either way.
void SceneEditSession::FinishMoveCommit()
{
    std::lock_guard lock(mutex_);
    EndMoveLocked();
    BumpRevisionLocked();
}

CoreResult SceneEditSession::CancelMove()
{
    std::lock_guard lock(mutex_);
    // Cancelling without an active move succeeds and leaves the revision alone. No stored layout
    // has to be restored, because updates changed only the session's own transforms.
    if (state_.moveActive)
    {
        EndMoveLocked();
        BumpRevisionLocked();
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
