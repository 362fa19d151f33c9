/*
 * Changes where and how large scene items appear in a given layout: transform, crop, bounds and
 * alignment, for one item or a batch. An edit takes the state lock, opens a mutation guard,
 * resolves the scene and the item's layout state, and checks that the item may be changed before
 * writing its geometry. It ends in FinishGeometryEditLocked, which brings dependent geometry in
 * line, validates and commits; returning earlier leaves the guard uncommitted. The show and hide
 * transitions of an item are also set here, but through RunEdit, as they live on the item and not
 * on its layout state.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ItemGeometryFrame.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{

namespace
{

// Ten minutes. The limit itself is still accepted.
constexpr std::uint32_t kMaximumTransitionDurationMs = 600000;

using Messages = ItemGeometryMessages;

// Halves away from zero.
double RoundCrop(double value) noexcept
{
    return std::round(value);
}

// The new scale of one axis when its crops change, keeping the pixel density.
double RescaleForCrop(double scale, double natural, double oldStart, double oldEnd, double newStart, double newEnd)
{
    // Both visible lengths are held at 1 or more, so an axis cropped away completely counts as one
    // pixel and the division below cannot be by zero.
    const double oldVisible = std::max(natural - oldStart - oldEnd, 1.0);
    const double newVisible = std::max(natural - newStart - newEnd, 1.0);
    // A scale beyond 1 in magnitude is read as a drawn length, so dividing by the visible pixels
    // gives the density. With scale 200, natural 100 and no crop the density is 2; cropping 10 and
    // 20 leaves 70 pixels, and the new scale is 140. A magnitude of 1 or less is taken as one unit
    // per pixel, giving 70 here. The sign survives in both cases, so a flipped axis stays flipped:
    // -1 becomes -70.
    const double factor = std::abs(scale) > 1.0 ? scale / oldVisible : std::copysign(1.0, scale);
    return newVisible * factor;
}

// The entries are positional and are all strings, so a swapped pair would compile and report the
// wrong reason. The first four are plain texts handed to CoreFailure; the rest are catalog keys
// handed to Localization::Failure.
constexpr Messages kTransformMessages{
    L"Core scene was not found for item transform.",
    L"Core scene item transform layout does not belong to the scene collection.",
    L"Core scene item was not found for transform.",
    L"Core scene item layout state was not available for transform.",
    L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemTransform",
    L"scene.transformSync.transformLocked",
    L"native.0d612cb127a9bde1",
    L"native.WorkspaceSession.5bd2333775f2",
    L"native.9f2050f808af1917",
    L"native.WorkspaceSession.e6ca2c1eb87e"};
constexpr Messages kTransformAndCropMessages{
    L"Core scene was not found for item transform and crop.",
    L"Core scene item transform layout does not belong to the scene collection.",
    L"Core scene item was not found for transform and crop.",
    L"Core scene item layout state was not available for transform and crop.",
    L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemTransformAndCrop",
    L"scene.transformSync.transformAndCropLocked",
    L"native.WorkspaceSession.13d72ee19784",
    L"native.WorkspaceSession.4ccd837a52af",
    L"native.WorkspaceSession.c61c6c194bef",
    L"native.WorkspaceSession.86baf61e430d"};
// Stops two entries short of the transform tables. The missing ones serve
// CheckGeometrySourceLocked, which the bounds edit does not run; turning that check on would
// require adding them.
constexpr Messages kBoundsMessages{L"Core scene was not found for item bounds.",
                                   L"Core scene item bounds layout does not belong to the scene collection.",
                                   L"Core scene item was not found for bounds.",
                                   L"Core scene item layout state was not available for bounds.",
                                   L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemBounds",
                                   L"scene.transformSync.boundsLocked",
                                   L"native.WorkspaceSession.cb2c7fb996ec",
                                   L"native.WorkspaceSession.ead6c98f958e"};
// Also without the two source-check entries, since the crop edit passes false for checkSource.
constexpr Messages kCropMessages{L"Core scene was not found for item crop.",
                                 L"Core scene item crop layout does not belong to the scene collection.",
                                 L"Core scene item was not found for crop.",
                                 L"Core scene item layout state was not available for crop.",
                                 L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemCrop",
                                 L"scene.transformSync.cropLocked",
                                 L"native.WorkspaceSession.35f299afea24",
                                 L"native.WorkspaceSession.154bbffded8f"};
constexpr Messages kTransformBatchMessages{
    L"Core scene was not found for item transform batch.",
    L"Core scene item transform batch layout does not belong to the scene collection.",
    L"Core scene item was not found for transform batch.",
    L"Core scene item layout state was not available for transform batch.",
    L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemTransforms",
    L"scene.transformSync.transformsLocked",
    L"native.WorkspaceSession.b114e82b4d05",
    L"native.WorkspaceSession.0a351c617a8a",
    L"native.c2805b66fe546e73",
    L"native.WorkspaceSession.717b5b0f8e9e"};
constexpr Messages kGeometryBatchMessages{
    L"Core scene was not found for item geometry batch.",
    L"Core scene item geometry batch layout does not belong to the scene collection.",
    L"Core scene item was not found for geometry batch.",
    L"Core scene item layout state was not available for geometry batch.",
    L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemGeometries",
    L"scene.transformSync.geometriesLocked",
    L"native.WorkspaceSession.d1aec1770ee3",
    L"native.WorkspaceSession.a840ae19eff4",
    L"native.WorkspaceSession.6f9f5aede676",
    L"native.WorkspaceSession.a8d12d366bdf"};

} // namespace

// Finds the layout state that an edit will write and refuses items whose geometry is controlled
// elsewhere or locked. The first refusal that applies wins: an item that is both layer assigned
// and locked reports the layer assignment. The result is an index into the layout state list and
// is set before the refusals, so the caller may use it only on success.
CoreResult WorkspaceSession::ResolveGeometryTargetLocked(const SceneRecord& scene, std::wstring_view layoutId,
                                                         std::wstring_view itemId, const ItemGeometryMessages& messages,
                                                         const std::unordered_set<std::wstring>& layerAssigned,
                                                         std::size_t& stateIndex)
{
    // Checked first, so an unknown item fails here and no layout state is requested for it.
    if (FindSceneItem(scene.id, itemId) == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, messages.itemMissing, std::wstring(itemId));
    }
    if (CoreResult result = EnsureSceneItemLayoutStateForLayout(layoutId, itemId); result.Failed())
    {
        return result;
    }
    // Looked up only after the ensure step, which may have changed the list; a state that is still
    // absent is an internal error, not a caller mistake.
    const SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(layoutId, itemId);
    if (state == nullptr)
    {
        return CoreFailure(CoreErrorCode::InternalError, messages.stateMissing);
    }
    // Turned into an index because a batch resolves further items before it writes, and a pointer
    // would dangle if the list were reallocated in between. The subtraction requires that the
    // lookup returned an element of this same list.
    stateIndex = static_cast<std::size_t>(state - state_.scene_item_layout_states.data());
    // Fetched afresh after the ensure step. The item was already found at the top, so the result
    // is dereferenced directly.
    const SceneItemRecord& item = *FindSceneItem(scene.id, itemId);
    if (layerAssigned.contains(item.id))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, messages.layerAssigned);
    }
    if (item.transform_sync_locked)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, messages.transformSynced);
    }
    // A locked item can still be edited when a permission callback is installed and agrees for
    // this item and layout. Without a callback the lock stands. The permission lifts this lock
    // only, not the two refusals above.
    if (SourceGroups::IsEffectivelyLocked(state_, *state) &&
        !(lockedEditPermission_ && lockedEditPermission_(state_, item, layoutId)))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, messages.locked);
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(state_, item.source_id);
    // A source that cannot be found passes here; CheckGeometrySourceLocked reports it for the
    // edits that run that check.
    if (source != nullptr && source->source_type_value == SourceTypeValue(SourceType::Draw))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, messages.drawSource);
    }
    return CoreOk();
}

// Takes the scales as arguments instead of reading the stored state, so callers can test a size
// before writing it.
CoreResult WorkspaceSession::CheckGeometrySourceLocked(std::wstring_view itemId, std::wstring_view layoutId,
                                                       double scaleX, double scaleY, const ItemGeometryMessages& messages)
{
    const SceneItemRecord* item = FindSceneItemById(state_, itemId);
    const SourceDefinitionRecord* source = item == nullptr ? nullptr : FindSourceDefinition(state_, item->source_id);
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (source == nullptr || layout == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, messages.sourceMissing);
    }
    // For box sources the scale is compared directly with the layout's side. In a 1920 by 1080
    // layout a scaleX of 1920 or -1920 passes and 1921 is refused; the magnitude is used so that
    // flipping cannot get past the limit. Other sources have no size limit here.
    if (IsBoxSource(source->source_type_value) &&
        (std::abs(scaleX) > LayoutSideAtLeastOne(layout->width) || std::abs(scaleY) > LayoutSideAtLeastOne(layout->height)))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, messages.boxTooLarge);
    }
    return CoreOk();
}

// Hands back a copy of the scene record, so the caller can keep using it while the state is being
// edited. The copy is filled in only on success.
CoreResult WorkspaceSession::ResolveGeometrySceneLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                        const ItemGeometryMessages& messages, SceneRecord& scene)
{
    const SceneRecord* found = FindScene(sceneIdOrName);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, messages.sceneMissing, std::wstring(sceneIdOrName));
    }
    if (!SceneBelongsToLayout(state_, found->id, layoutId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, messages.layoutForeign, std::wstring(layoutId));
    }
    scene = *found;
    return CoreOk();
}

// Common end of the geometry edits, and its order matters. Groups are reconciled first by
// comparing the state before the edit with the written one, then centred and fitted geometry is
// normalized, and only then are scene transforms synchronized, so that synchronization works from
// settled values. Validation comes last to cover all these follow-up changes. A failed
// synchronization skips validation, and the guard is committed only if both succeed.
CoreResult WorkspaceSession::FinishGeometryEditLocked(DomainMutationGuard& guard)
{
    SourceGroups::ReconcileGeometry(guard.Before(), state_, naturalSize_);
    NormalizeCenterAndFitSceneGeometries(state_);
    CoreResult result = SynchronizeSceneTransforms(state_);
    if (result.Succeeded())
    {
        result = ValidateState();
    }
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

// Frame for the single-item edits: the caller supplies a function that changes one layout state,
// and this method does the locking, the lookups, the refusals and the finishing steps. checkSource
// is true for edits that take the scale from the caller, because only then can a box source be
// asked to exceed the layout.
template <typename Write>
CoreResult WorkspaceSession::EditItemGeometry(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                              std::wstring_view itemId, const ItemGeometryMessages& messages,
                                              bool checkSource, Write write)
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    SceneRecord scene;
    if (CoreResult result = ResolveGeometrySceneLocked(sceneIdOrName, layoutId, messages, scene); result.Failed())
    {
        return result;
    }
    const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(state_);
    std::size_t index = 0;
    if (CoreResult result = ResolveGeometryTargetLocked(scene, layoutId, itemId, messages, routes.LockedItems,
                                                        index);
        result.Failed())
    {
        return result;
    }
    // The change is made on a copy, so the size check sees the new scales while the stored record
    // is still the old one.
    SceneItemLayoutStateRecord edited = state_.scene_item_layout_states[index];
    write(edited);
    if (checkSource)
    {
        if (CoreResult result = CheckGeometrySourceLocked(itemId, layoutId, edited.scale_x, edited.scale_y, messages);
            result.Failed())
        {
            return result;
        }
    }
    // The index is still good because nothing between resolving it and this write alters the list.
    state_.scene_item_layout_states[index] = std::move(edited);
    return FinishGeometryEditLocked(guard);
}

// The transform is validated before the lock is taken, so bad numbers fail without touching the
// state, and ahead of any missing scene or item.
CoreResult WorkspaceSession::SetSceneItemTransform(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                   std::wstring_view itemId, const DomainTransform& transform)
{
    if (!IsValidTransform(transform))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item transform contains non-finite or invalid extents.");
    }
    return EditItemGeometry(sceneIdOrName, layoutId, itemId, kTransformMessages, true,
                            [&](SceneItemLayoutStateRecord& state) { WriteTransform(state, transform); });
}

// Both parts are validated up front and written to the same copy, so the transform is never stored
// without its crop.
CoreResult WorkspaceSession::SetSceneItemTransformAndCrop(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                          std::wstring_view itemId, const DomainTransform& transform,
                                                          const DomainCrop& crop)
{
    if (!IsValidTransform(transform))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item transform contains non-finite or invalid extents.");
    }
    if (!IsValidCrop(crop))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item crop contains non-finite or negative values.");
    }
    return EditItemGeometry(sceneIdOrName, layoutId, itemId, kTransformAndCropMessages, true,
                            [&](SceneItemLayoutStateRecord& state) {
                                WriteTransform(state, transform);
                                state.crop = crop;
                            });
}

// Leaves the scale alone, which is why the source check is switched off.
CoreResult WorkspaceSession::SetSceneItemBounds(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                std::wstring_view itemId, std::int32_t alignment,
                                                const DomainBounds& bounds)
{
    if (!ValidAlignment(alignment))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene item alignment is invalid.");
    }
    if (!IsValidBounds(bounds))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene item bounds are invalid.");
    }
    return EditItemGeometry(sceneIdOrName, layoutId, itemId, kBoundsMessages, false,
                            [&](SceneItemLayoutStateRecord& state) {
                                state.alignment = alignment;
                                state.bounds = bounds;
                            });
}

// Changes the crop and resizes the item with it, so that the picture keeps its density instead of
// being stretched into the old size. The caller supplies the uncropped source size, which must be
// finite and above zero on both axes.
CoreResult WorkspaceSession::SetSceneItemCrop(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                              std::wstring_view itemId, const DomainCrop& crop, double naturalWidth,
                                              double naturalHeight)
{
    if (!IsValidCrop(crop) || !std::isfinite(naturalWidth) || !std::isfinite(naturalHeight) || !(naturalWidth > 0) ||
        !(naturalHeight > 0))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item crop contains non-finite or negative values.");
    }
    // Rounded before the scale is derived, so that scale and stored crop agree: 10.4 counts as 10
    // and 10.5 as 11 in both.
    const DomainCrop rounded{RoundCrop(crop.left), RoundCrop(crop.top), RoundCrop(crop.right), RoundCrop(crop.bottom)};
    return EditItemGeometry(sceneIdOrName, layoutId, itemId, kCropMessages, false,
                            [&](SceneItemLayoutStateRecord& state) {
                                // Both scales are worked out from the old crop still in the state,
                                // so the crop must be overwritten last. For a natural height of
                                // 1080, scale_y 540 and no crop, the density is 0.5; a new crop of
                                // 100 at the top and 80 at the bottom leaves 900 pixels and a
                                // scale_y of 450.
                                state.scale_x = RescaleForCrop(state.scale_x, naturalWidth, state.crop.left,
                                                               state.crop.right, rounded.left, rounded.right);
                                state.scale_y = RescaleForCrop(state.scale_y, naturalHeight, state.crop.top,
                                                               state.crop.bottom, rounded.top, rounded.bottom);
                                state.crop = rounded;
                            });
}

// Applies a batch as one edit: every entry is checked and resolved before the first transform is
// written, and groups, synchronization and validation run once for the whole batch. One bad entry
// therefore refuses all of them.
CoreResult WorkspaceSession::SetSceneItemTransforms(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                    const std::vector<std::pair<std::wstring, DomainTransform>>& transforms)
{
    const Messages& messages = kTransformBatchMessages;
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    SceneRecord scene;
    if (CoreResult result = ResolveGeometrySceneLocked(sceneIdOrName, layoutId, messages, scene); result.Failed())
    {
        return result;
    }
    if (FindLayoutById(state_, layoutId) == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.0e07bb547577");
    }
    // An empty batch is a caller error here, not a successful edit without effect.
    if (transforms.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene item transform batch cannot be empty.");
    }
    // Resolved once for the batch, so each entry is judged against the same assignments.
    const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(state_);
    // Runs parallel to transforms: entry i belongs to transforms[i], because a position is added
    // only after that entry has passed all its checks.
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < transforms.size(); ++i)
    {
        const auto& [itemId, transform] = transforms[i];
        if (!IsValidTransform(transform))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core scene item transform batch contains non-finite or invalid extents.");
        }
        if (itemId.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core scene item transform batch contained an empty item id.");
        }
        // Each entry is compared with the later ones only, which is enough to find every pair. For
        // ids a, b, a the repeat is found at the first a. Without this check the last transform
        // for an item would silently win.
        if (std::any_of(transforms.begin() + static_cast<std::ptrdiff_t>(i) + 1, transforms.end(),
                        [&](const auto& later) { return later.first == itemId; }))
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core scene item transform batch contained duplicate item ids.");
        }
        std::size_t index = 0;
        if (CoreResult result =
                ResolveGeometryTargetLocked(scene, layoutId, itemId, messages, routes.LockedItems, index);
            result.Failed())
        {
            return result;
        }
        // Tests the incoming scales, since the stored state still holds the old ones at this
        // point.
        if (CoreResult result =
                CheckGeometrySourceLocked(itemId, layoutId, transform.scale_x, transform.scale_y, messages);
            result.Failed())
        {
            return result;
        }
        indices.push_back(index);
    }
    // Writing waits until all entries are resolved, as resolving a later item may still add to the
    // layout state list. The stored positions are used for that reason.
    for (std::size_t i = 0; i < transforms.size(); ++i)
    {
        WriteTransform(state_.scene_item_layout_states[indices[i]], transforms[i].second);
    }
    return FinishGeometryEditLocked(guard);
}

// Batch form that replaces the complete geometry of each item and can resize its source in the
// same edit. Like SetSceneItemTransforms it finishes once for all entries, but source settings are
// written during the checking loop, so a later refusal relies on the guard being left uncommitted.
CoreResult WorkspaceSession::SetSceneItemGeometries(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                    const std::vector<SceneItemGeometryUpdate>& updates)
{
    const Messages& messages = kGeometryBatchMessages;
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    SceneRecord scene;
    if (CoreResult result = ResolveGeometrySceneLocked(sceneIdOrName, layoutId, messages, scene); result.Failed())
    {
        return result;
    }
    if (FindLayoutById(state_, layoutId) == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.e5edd4d05ff8");
    }
    if (updates.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene item geometry batch cannot be empty.");
    }
    const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(state_);
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < updates.size(); ++i)
    {
        const SceneItemGeometryUpdate& update = updates[i];
        // One message covers the whole entry, so the caller cannot tell from it which part was
        // invalid.
        if (update.item_id.empty() || !IsValidTransform(update.transform) || !IsValidCrop(update.crop) ||
            !ValidAlignment(update.alignment) || !IsValidBounds(update.bounds))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core scene item geometry batch contains invalid geometry.");
        }
        if (std::any_of(updates.begin() + static_cast<std::ptrdiff_t>(i) + 1, updates.end(),
                        [&](const SceneItemGeometryUpdate& later) { return later.item_id == update.item_id; }))
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core scene item geometry batch contained duplicate item ids.");
        }
        std::size_t index = 0;
        if (CoreResult result =
                ResolveGeometryTargetLocked(scene, layoutId, update.item_id, messages, routes.LockedItems, index);
            result.Failed())
        {
            return result;
        }
        if (CoreResult result = CheckGeometrySourceLocked(update.item_id, layoutId, update.transform.scale_x,
                                                          update.transform.scale_y, messages);
            result.Failed())
        {
            return result;
        }
        // Empty source settings mean that the entry changes only the item's geometry and leaves
        // the source as it is.
        if (!update.source_settings.empty())
        {
            // Relies on CheckGeometrySourceLocked above having found this item and its source;
            // neither lookup is tested again.
            SourceDefinitionRecord* source = FindSource(FindSceneItemById(state_, update.item_id)->source_id);
            // The caller must present the settings it started from, so a resize based on outdated
            // values is refused. This also applies within a batch: when two items share a source,
            // the second entry has to name the settings that the first one just wrote.
            if (source->settings != update.previous_source_settings)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"quickSource.size.stale.WorkspaceSession1");
            }
            // The wanted settings are placed in a copy of the source, so their dimensions can be
            // read while the real source is still unchanged.
            SourceDefinitionRecord resized = *source;
            resized.settings = update.source_settings;
            const auto current = SourceDimensions::Read(*source);
            const auto wanted = SourceDimensions::Read(resized);
            // A resize needs a readable size on both sides; a source whose settings yield none
            // cannot be resized this way.
            if (!current || !wanted)
            {
                return Localization::Failure(CoreErrorCode::InvalidState,
                                             L"quickSource.size.unavailable.WorkspaceSession1");
            }
            // Rebuilds the result from the current settings by applying nothing but the wanted
            // width and height, then demands an exact match. An update that also altered some
            // other setting, or wrote the size differently than Apply does, is refused, so this
            // path can only resize.
            std::vector<SourceSettingRecord> expected = source->settings;
            SourceDimensions::Apply(*current, wanted->width, wanted->height, expected);
            if (expected != update.source_settings)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"quickSource.size.stale.WorkspaceSession2");
            }
            // The old record is kept because the reconciliation needs the source as it was as well
            // as the state that now holds the new settings.
            const SourceDefinitionRecord previous = *source;
            source->settings = update.source_settings;
            SourceGroups::ReconcileConfiguredSourceDimensions(state_, previous, naturalSize_);
        }
        indices.push_back(index);
    }
    // Runs after all source resizes, so the geometry the caller asked for replaces whatever the
    // reconciliation left in these fields. The stored positions must still refer to the same
    // records at this point.
    for (std::size_t i = 0; i < updates.size(); ++i)
    {
        SceneItemLayoutStateRecord& state = state_.scene_item_layout_states[indices[i]];
        WriteTransform(state, updates[i].transform);
        state.crop = updates[i].crop;
        state.alignment = updates[i].alignment;
        state.bounds = updates[i].bounds;
    }
    return FinishGeometryEditLocked(guard);
}

// Sets the show or the hide transition of an item, as chosen by isShow; the other one is not
// touched. These belong to the item, so no layout is involved and the geometry locks are not
// consulted.
CoreResult WorkspaceSession::SetSceneItemTransition(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                    bool isShow, const SceneItemTransitionRecord& transition)
{
    return RunEdit([&] {
        const SceneRecord* scene = FindScene(sceneIdOrName);
        if (scene == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene item transition scene was not found.");
        }
        const std::wstring collectionId = scene->collection_id;
        SceneItemRecord* item = FindSceneItem(scene->id, itemId);
        if (item == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene item transition item was not found.");
        }
        const std::wstring id = TrimWhitespace(transition.transition_id);
        // The unsigned conversion lets one comparison reject both ends: -1 turns into 4294967295
        // and fails like 600001 does. This is checked even when the transition is being switched
        // off.
        if (static_cast<std::uint32_t>(transition.duration_ms) > kMaximumTransitionDurationMs)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument,
                                         L"automation.sourceTransition.unavailable.WorkspaceSession.SetSceneItemTransition");
        }
        SceneItemTransitionRecord& stored = isShow ? item->show_transition : item->hide_transition;
        // Zero stands for no duration given. With 300 stored, an incoming 0 keeps 300 and an
        // incoming 500 replaces it; if the stored value is 0 as well, the default duration is
        // used.
        std::int32_t duration = transition.duration_ms != 0 ? transition.duration_ms : stored.duration_ms;
        if (duration == 0)
        {
            duration = static_cast<std::int32_t>(kDefaultSceneTransitionDurationMs);
        }
        // A blank id counts as switching the transition off. The id is cleared but the duration is
        // kept, so enabling it later with a duration of 0 picks the old length up again. The saved
        // transitions are not searched in this case, so switching off works even if the saved one
        // has gone.
        if (!transition.enabled || id.empty())
        {
            stored = SceneItemTransitionRecord{false, L"", duration};
            return ValidateState();
        }
        // The saved transition has to be active and belong to the same collection as the item's
        // scene; a matching id in another collection is not enough.
        const bool available = std::any_of(state_.saved_scene_transitions.begin(), state_.saved_scene_transitions.end(),
                                           [&](const SavedSceneTransitionRecord& saved) {
                                               return saved.is_active && saved.collection_id == collectionId &&
                                                      saved.id == id;
                                           });
        if (!available)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.b084726ff6fe738b");
        }
        // Stores the trimmed id, which is the form that was matched against the saved transitions.
        stored = SceneItemTransitionRecord{true, id, duration};
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
