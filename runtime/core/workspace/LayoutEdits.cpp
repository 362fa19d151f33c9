/*
 * Creates a layout from a bare name and renames, updates, deletes, activates or assigns
 * destinations to existing ones. Apart from the create overload, which forwards to another one,
 * the edits run as lambdas inside RunEdit: they look up the record in state_, refuse bad input or
 * a missing target before the first change, and finish with ValidateState. Rename, update and
 * delete also have the designer layers ensured before that final check. Activating a layout, or
 * deleting the active one, rewrites the active flag across the layouts of all collections.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/LayoutConfiguration.h"
#include "runtime/core/workspace/rules/RemovalCascades.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Renaming, reconfiguring, deleting and activating layouts and choosing their destinations.
namespace Orvex::Native::Core
{
namespace
{

// Gives write access to the stored record, or null when no layout has the id. The pointer goes
// into snapshot.layouts, so it must not be used after layouts are added or erased.
LayoutRecord* FindLayout(DomainSnapshot& snapshot, std::wstring_view layoutId) noexcept
{
    const auto found = std::find_if(snapshot.layouts.begin(), snapshot.layouts.end(),
                                    [&](const LayoutRecord& layout) { return layout.id == layoutId; });
    return found == snapshot.layouts.end() ? nullptr : &*found;
}

// Everything of a layout that an update replaces; the collection, the active flag and
// the destinations belong to other edits.
void ApplyLayoutSettings(const LayoutRecord& from, LayoutRecord& to)
{
    // The casts limit this assignment to the DirectRenderSettings base part. The layout's own
    // members are copied one by one below, so a new setting outside that base needs its own line
    // here, or updates would silently leave the old value in place.
    static_cast<DirectRenderSettings&>(to) = static_cast<const DirectRenderSettings&>(from);
    to.name = from.name;
    to.layout_type = from.layout_type;
    to.width = from.width;
    to.height = from.height;
    to.frame_rate_num = from.frame_rate_num;
    to.frame_rate_den = from.frame_rate_den;
    to.video_preset_id = from.video_preset_id;
    to.audio_preset_id = from.audio_preset_id;
    to.codec_profile_id = from.codec_profile_id;
    to.video_color_profile_id = from.video_color_profile_id;
    to.resize_policy_id = from.resize_policy_id;
}

// Drops the per-layout rows of a deleted layout: the item geometry states and the
// dynamic media template states. The other rows keep their order.
void RemoveLayoutBoundStates(DomainSnapshot& snapshot, const std::wstring& layoutId)
{
    RemoveLayoutChannelState(snapshot, {layoutId});
    std::erase_if(snapshot.dynamic_media_template_layout_states,
                  [&](const DynamicMediaTemplateLayoutStateRecord& state) { return state.layout_id == layoutId; });
}

// A collection without layouts shows no channels, so its channels keep no designer
// layers (the whole-model check requires none); the layers are made again from the
// collection's next layout.
void RemoveDesignerLayersOfCollection(DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    std::erase_if(snapshot.overlay_channel_layers,
                  [&](const OverlayChannelLayerRecord& layer) { return layer.collection_id == collectionId; });
    std::erase_if(snapshot.underlay_channel_layers,
                  [&](const UnderlayChannelLayerRecord& layer) { return layer.collection_id == collectionId; });
}

} // namespace

CoreResult WorkspaceSession::CreateLayout(std::wstring_view collectionId, std::wstring_view name,
                                          LayoutRecord& createdLayout)
{
    // Fields other than the name keep the defaults of LayoutRecord, and the overload that takes a
    // whole record does the actual creation.
    LayoutRecord layout;
    layout.name = std::wstring(name);
    return CreateLayout(collectionId, layout, createdLayout);
}

CoreResult WorkspaceSession::RenameLayout(std::wstring_view layoutId, std::wstring_view name)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            if (CoreResult result = RequireNonEmpty(name, L"layout.name"); result.Failed())
            {
                return result;
            }
            LayoutRecord* layout = FindLayout(state_, layoutId);
            if (layout == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for rename.",
                                   std::wstring(layoutId));
            }
            // The name is stored exactly as passed, with no trimming here.
            layout->name = std::wstring(name);
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

// Replaces the settings of the stored layout that has the passed record's id. The order matters:
// the configuration is checked before anything is written, and the geometry passes take only the
// state as input, so the new canvas size must already be stored when they run.
CoreResult WorkspaceSession::UpdateLayout(const LayoutRecord& layout)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            if (CoreResult result = RequireNonEmpty(layout.id, L"layout.id"); result.Failed())
            {
                return result;
            }
            if (CoreResult result = RequireNonEmpty(layout.name, L"layout.name"); result.Failed())
            {
                return result;
            }
            // The catalog is built from the current state so that the workspace's custom presets
            // are included beside the built-in ones. This check comes before the lookup, so a bad
            // configuration is reported even when the id is unknown too.
            if (CoreResult result = ValidateLayoutConfiguration(layout, BuildLayoutPresetCatalogForState(state_));
                result.Failed())
            {
                return result;
            }
            LayoutRecord* stored = FindLayout(state_, layout.id);
            if (stored == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for update.", layout.id);
            }
            ApplyLayoutSettings(layout, *stored);
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            // The geometries that follow the canvas size are fitted to the new one.
            NormalizeDrawSourceLayoutGeometries(state_);
            NormalizeDynamicMediaBoxLayoutGeometries(state_);
            NormalizeCenterAndFitSceneGeometries(state_);
            return ValidateState();
        });
}

// Removes a layout with its dependent rows and, if it was active, passes the flag to another
// layout of the same collection. Say A is active, B shares its collection and C lives elsewhere:
// deleting A activates B. Without B the delete is refused with InvalidState, even though C exists.
// An inactive layout can be deleted even when it is the last of its collection.
CoreResult WorkspaceSession::DeleteLayout(std::wstring_view layoutId)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            const auto found = std::find_if(state_.layouts.begin(), state_.layouts.end(),
                                            [&](const LayoutRecord& layout) { return layout.id == layoutId; });
            if (found == state_.layouts.end())
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for delete.",
                                   std::wstring(layoutId));
            }
            // A copy, not a reference: the id, the flag and the collection id are still read after
            // the erase below has destroyed or overwritten the element.
            const LayoutRecord deleted = *found;
            std::wstring successorId;
            if (deleted.is_active)
            {
                // The first other layout of the collection in model order becomes the successor.
                // The address comparison leaves out the layout being deleted.
                const auto successor =
                    std::find_if(state_.layouts.begin(), state_.layouts.end(),
                                 [&](const LayoutRecord& layout)
                                 { return &layout != &*found && layout.collection_id == deleted.collection_id; });
                if (successor == state_.layouts.end())
                {
                    return CoreFailure(CoreErrorCode::InvalidState,
                                       L"Core cannot delete the active layout's last layout in its collection.",
                                       deleted.id);
                }
                // The id is kept because the erase invalidates iterators and references from the
                // erased position onwards, which may include the successor.
                successorId = successor->id;
            }
            RemoveLayoutBoundStates(state_, deleted.id);
            // `found` still has to be valid here, so nothing between the lookup and this line may
            // add or remove layouts.
            state_.layouts.erase(found);
            if (deleted.is_active)
            {
                for (LayoutRecord& layout : state_.layouts)
                {
                    // This clears the flag in other collections as well. When an inactive layout
                    // is deleted the loop is skipped and the flags stay as they are.
                    layout.is_active = layout.id == successorId;
                }
            }
            // Only reached with no layout left when the deleted one was inactive, since an active
            // layout without a successor was refused above.
            if (FirstLayoutForCollection(state_, deleted.collection_id) == nullptr)
            {
                RemoveDesignerLayersOfCollection(state_, deleted.collection_id);
            }
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            // Trigger actions that named the layout ("layoutId", "feedLayoutId") point nowhere now.
            RemoveUnavailableTriggerReferences(state_);
            return ValidateState();
        });
}

// Makes one layout active and clears the flag on the others, including those of other collections.
// While a collection is active, only its own layouts are accepted.
CoreResult WorkspaceSession::SetActiveLayout(std::wstring_view layoutId)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            const LayoutRecord* layout = FindLayoutById(state_, layoutId);
            if (layout == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found.", std::wstring(layoutId));
            }
            const CollectionRecord* activeCollection = FindActiveCollection(std::as_const(state_));
            // With no active collection there is nothing to compare against, so a layout from any
            // collection is accepted.
            if (activeCollection != nullptr && layout->collection_id != activeCollection->id)
            {
                return CoreFailure(CoreErrorCode::InvalidState,
                                   L"Core layout does not belong to the active collection.", layout->id);
            }
            const std::wstring activeId = layout->id;
            for (LayoutRecord& each : state_.layouts)
            {
                each.is_active = each.id == activeId;
            }
            return ValidateState();
        });
}

CoreResult WorkspaceSession::SetLayoutDestinationProfiles(std::wstring_view layoutId,
                                                          const std::vector<std::wstring>& profileIds)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            // The surrounding whitespace is dropped before the lookup, so " lay1 " finds "lay1";
            // the other edits here compare the id as given. A blank id fails with InvalidArgument
            // rather than NotFound.
            const std::wstring_view id = TrimWhitespaceView(layoutId);
            if (id.empty())
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout id cannot be empty.");
            }
            LayoutRecord* layout = FindLayout(state_, id);
            if (layout == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for destination assignment.",
                                   std::wstring(id));
            }
            // Normalizing into a separate list leaves the stored destinations untouched if it
            // fails. On success the result replaces the old list as a whole; it is not merged with
            // it.
            std::vector<std::wstring> normalized;
            if (CoreResult result = NormalizeLayoutDestinationProfileIds(state_, *layout, profileIds, normalized);
                result.Failed())
            {
                return result;
            }
            // The list position is the stored display order.
            layout->destination_profile_ids = std::move(normalized);
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
