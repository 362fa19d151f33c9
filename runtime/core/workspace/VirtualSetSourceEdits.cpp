/*
 * Creates, edits or removes one layered item: an empty item id means create, an empty set id means
 * remove. The method first checks the request, then opens a mutation guard whose earlier snapshot
 * supplies what must survive the rebuild, such as item ids, transitions, filters and layout
 * states. Old layer items are deleted and built again from the placements, given geometry in each
 * layout of the collection, and the whole state is validated before the guard commits. The order
 * matters, since pointers into the state can be invalidated by later insertions.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/LayerPlacements.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/workspace/DomainMutationGuard.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// Applying the editor's result for one virtual set or multilayer source to a scene: the
// layered source and item, one layer item per placement with its projection, private
// artwork sources, missing layer inputs and the zoom presets of the set.
namespace Orvex::Native::Core
{
namespace
{

// Counted in wchar_t units: a name of 240 passes and one of 241 is refused. Only the creation of a
// new source checks it.
constexpr std::size_t kMaxSourceName = 240;
constexpr std::int32_t kLegacyGroupType = 15;
constexpr std::int32_t kVirtualSetType = 85;
constexpr std::int32_t kMultilayerType = 86;

// Sources whose picture a layer may not show: audio, groups, replay, other layered sets
// and the managed kinds.
bool IsRefusedLayerInputType(std::int32_t type)
{
    switch (type)
    {
    case 6:
    case 7:
    case 15:
    case 21:
    case 35:
    case 38:
    case 76:
    case 78:
    case kVirtualSetType:
    case kMultilayerType:
        return true;
    default:
        return false;
    }
}

// One item that places the source with a shared source id is enough, in any scene; other items
// that place it without one do not matter.
bool IsSharedPlacementSource(const DomainSnapshot& snapshot, std::wstring_view sourceId)
{
    return std::any_of(snapshot.scene_items.begin(), snapshot.scene_items.end(), [&](const SceneItemRecord& item) {
        return item.source_id == sourceId && !item.shared_source_id.empty();
    });
}

void EraseSetting(std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    std::erase_if(settings, [&](const SourceSettingRecord& setting) { return setting.key == key; });
}

// Slot numbers in placement order with single spaces between them: slots 2, 0 and 5 give "2 0 5",
// and no placements give an empty text.
std::wstring JoinPlacedSlots(const std::vector<VirtualSets::Placement>& placements)
{
    std::wstring text;
    for (const VirtualSets::Placement& placement : placements)
    {
        if (!text.empty())
        {
            text += L' ';
        }
        text += std::to_wstring(placement.SlotIndex);
    }
    return text;
}

// Searches the snapshot it is given, so a caller can read a state from before the edit. The result
// points into that snapshot and is null when the item has no state in the layout.
const SceneItemLayoutStateRecord* FindState(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                            std::wstring_view itemId)
{
    const auto found = std::find_if(snapshot.scene_item_layout_states.begin(), snapshot.scene_item_layout_states.end(),
                                    [&](const SceneItemLayoutStateRecord& state) {
                                        return state.layout_id == layoutId && state.scene_item_id == itemId;
                                    });
    return found == snapshot.scene_item_layout_states.end() ? nullptr : &*found;
}

} // namespace

// Holds the state lock for the whole call. A null draft makes the kind VirtualSet and skips the
// matching of saved layers, so each layer then gets a new id. A null set skips the seeding of zoom
// presets. resultItemId is written only after a create or edit has committed.
CoreResult WorkspaceSession::SetVirtualSetSource(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                 std::wstring_view setId, std::wstring_view sourceName,
                                                 std::wstring_view draftText, std::wstring_view itemId, bool enabled,
                                                 const std::vector<VirtualSets::Placement>& placements,
                                                 const VirtualSets::Draft* draft, std::wstring* resultItemId,
                                                 const VirtualSets::Set* set, bool reseed)
{
    const StateLock lock(*this);

    const auto sceneIt = std::find_if(state_.scenes.begin(), state_.scenes.end(), [&](const SceneRecord& scene) {
        return SameIdOrName(sceneIdOrName, scene.id, scene.name);
    });
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    // The lookup may match by name, but the id comparison then refuses such a match, so only an
    // exact scene id gets through. The layout must be in the scene's collection, and scenes with a
    // fixed source, managed by the system or of a type other than 0 and 2 are turned away.
    if (sceneIt == state_.scenes.end() || layout == nullptr || sceneIt->id != sceneIdOrName ||
        layout->collection_id != sceneIt->collection_id || !sceneIt->fixed_source.empty() ||
        sceneIt->managed_by_system || (sceneIt->scene_type != 0 && sceneIt->scene_type != 2))
    {
        return Localization::Failure(CoreErrorCode::InvalidState,
                                     L"virtualSet.error.scene.WorkspaceSession.SetVirtualSetSource");
    }
    const std::wstring sceneId = sceneIt->id;
    const std::wstring collectionId = sceneIt->collection_id;
    const VirtualSets::Kind kind = draft != nullptr ? draft->Kind : VirtualSets::Kind::VirtualSet;

    const SourceDefinitionRecord* existingSource = nullptr;
    if (!itemId.empty())
    {
        const SceneItemRecord* item = FindSceneItem(sceneId, itemId);
        existingSource = item == nullptr ? nullptr : FindSourceDefinition(state_, item->source_id);
        // A removal carries no draft and so no kind: it takes a layered source of either.
        const bool removal = setId.empty() && draft == nullptr;
        // An edit must meet a source that matches the draft's kind, and the item is looked up in
        // this scene only.
        if (existingSource == nullptr ||
            !(removal ? VirtualSets::IsLayeredSource(*existingSource) : VirtualSets::MatchesKind(*existingSource, kind)))
        {
            return Localization::Failure(CoreErrorCode::InvalidState,
                                         L"virtualSet.error.changed.WorkspaceSession.SetVirtualSetSource");
        }
    }
    else
    {
        // An empty set id is refused here too, because without an item there is nothing to remove.
        if (setId.empty() || IsBlank(sourceName) || sourceName.size() > kMaxSourceName)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"virtualSet.error.sourceName");
        }
        // Both names are lowered before comparing, so "Studio" and "STUDIO" collide. The same name
        // in another collection is free.
        const std::wstring lowered = Text::LowerCodePoints(std::wstring(sourceName));
        const bool taken = std::any_of(
            state_.source_definitions.begin(), state_.source_definitions.end(), [&](const SourceDefinitionRecord& s) {
                return s.collection_id == collectionId && Text::LowerCodePoints(s.name) == lowered;
            });
        if (taken)
        {
            return Localization::Failure(CoreErrorCode::InvalidState,
                                         L"virtualSet.error.sourceName.WorkspaceSession.SetVirtualSetSource");
        }
    }

    // A multilayer preset copy is edited where its owner item lives.
    const SceneItemRecord* presetOwner =
        existingSource == nullptr ? nullptr : VirtualSets::FindPresetOwner(state_, *existingSource);
    const bool isPresetCopy = presetOwner != nullptr;
    // Copied out of the owner record now, because adding scene items below can reallocate the
    // vector that presetOwner points into.
    const std::wstring workingSceneId = isPresetCopy ? presetOwner->scene_id : sceneId;
    // Compared while the source still holds its previous set id, which is overwritten further
    // down. A new source and a multilayer give false.
    const bool setChanged = existingSource != nullptr && kind == VirtualSets::Kind::VirtualSet &&
                            SourceSettingText(existingSource->settings, VirtualSets::kSetId) != setId;

    const SceneRecord* workingScene = FindSceneById(state_, workingSceneId);
    for (const VirtualSets::Placement& placement : placements)
    {
        // A placement without a source has no input to check. It is either filled from its artwork
        // path later or, lacking that too, fails when its layer item is built.
        if (placement.SourceId.empty())
        {
            continue;
        }
        const SourceDefinitionRecord* input = FindSourceDefinition(state_, placement.SourceId);
        // The image owner setting is tested by presence, so a source that carries it with empty
        // text is refused as well. These checks run before the guard opens, so a refusal leaves
        // the state as it was.
        if (input == nullptr || collectionId.empty() || input->collection_id != collectionId ||
            VirtualSets::IsPrivateLayerSource(*input) || IsRefusedLayerInputType(input->source_type_value) ||
            FindSourceSetting(input->settings, VirtualSets::kImageOwner) != nullptr ||
            IsSharedPlacementSource(state_, input->id))
        {
            return Localization::Failure(CoreErrorCode::InvalidState,
                                         L"virtualSet.error.source.WorkspaceSession.SetVirtualSetSource");
        }
        SceneItemRecord trial;
        trial.scene_id = workingSceneId;
        trial.source_id = input->id;
        if (CoreResult placeable = ValidateSceneReferenceSourcePlacement(state_, *input, workingScene);
            placeable.Failed())
        {
            return placeable;
        }
    }

    // The state changes from here on. Each failure below returns without reaching Commit, and the
    // snapshot keeps the values that later steps restore.
    DomainMutationGuard guard(state_);
    const DomainSnapshot& before = guard.Before();
    const VirtualSets::AssignmentRoutes beforeRoutes = VirtualSets::ResolveAssignments(before);

    // Inputs a preset copy newly brings in: the placement sources its layers did not show.
    std::unordered_set<std::wstring> newPresetInputs;
    if (isPresetCopy)
    {
        for (const VirtualSets::Placement& placement : placements)
        {
            if (!placement.SourceId.empty())
            {
                newPresetInputs.insert(placement.SourceId);
            }
        }
        // Sources that present layers already show are taken out again: with placements showing A
        // and B and a layer showing A, only B remains. This must run before the old layers are
        // removed, or each input would look new.
        for (const SceneItemRecord& child : state_.scene_items)
        {
            if (child.parent_group_item_id == itemId)
            {
                newPresetInputs.erase(child.source_id);
            }
        }
    }

    std::unordered_map<std::size_t, VirtualSets::SavedLayerItem> saved;
    if (draft != nullptr)
    {
        for (const std::wstring& missing :
             VirtualSets::MissingLayerInputs(before, workingSceneId, placements, draft->ImportSources))
        {
            SceneItemRecord placed;
            if (CoreResult added =
                    AddSourceToSceneLocked(workingSceneId, layoutId, missing, false, DomainTransform{}, placed);
                added.Failed())
            {
                return added;
            }
        }
        // Matched against the earlier snapshot, so the inputs just added cannot be taken for saved
        // layers. The map is keyed by slot index.
        saved = VirtualSets::MatchSavedLayers(before, itemId, setId, *draft, layoutId);
    }

    // The filters users gave layer items, put back on the rebuilt items of the same ids.
    std::unordered_map<std::wstring, std::vector<FilterNodeRecord>> userFilters;
    for (const FilterNodeRecord& node : before.filter_nodes)
    {
        // Projection filters are left out because each rebuilt layer gets a new one from its
        // placement; carrying the old ones over would leave the item with two.
        if (node.owner_kind == FilterNodeOwnerKinds::SceneItem && node.node_kind != VirtualSets::kProjectionFilter)
        {
            userFilters[node.owner_id].push_back(node);
        }
    }

    if (!itemId.empty())
    {
        std::vector<std::wstring> removed;
        // A removal takes the layered item itself. An edit takes only its direct children, so the
        // item keeps its id and its source.
        if (setId.empty())
        {
            removed.emplace_back(itemId);
        }
        else
        {
            for (const SceneItemRecord& child : state_.scene_items)
            {
                if (child.parent_group_item_id == itemId)
                {
                    removed.push_back(child.id);
                }
            }
        }
        if (!removed.empty())
        {
            if (CoreResult result = RemoveSceneItemsLocked(sceneId, removed); result.Failed())
            {
                return result;
            }
        }
    }
    if (setId.empty())
    {
        if (CoreResult valid = ValidateState(); valid.Failed())
        {
            return valid;
        }
        guard.Commit();
        return CoreOk();
    }

    std::wstring layeredItemId(itemId);
    const bool created = itemId.empty();
    if (created)
    {
        SourceDefinitionRecord source;
        source.id = NewDomainId(L"src");
        source.source_type_value = kind == VirtualSets::Kind::Multilayer ? kMultilayerType : kVirtualSetType;
        source.provider_key = kind == VirtualSets::Kind::Multilayer ? L"Multilayer" : L"VirtualSet";
        source.name = std::wstring(sourceName);
        PrepareCreatedSourceRecord(state_, collectionId, source);
        // Written after PrepareCreatedSourceRecord, so that false stands whatever the preparation
        // stored.
        SetSourceSettingBoolean(source.settings, kGroupSingleActiveSourceSetting, false);
        SceneItemRecord item;
        item.id = NewDomainId(L"itm");
        item.scene_id = sceneId;
        item.source_id = source.id;
        SeedSourceTransitionDurations(state_, collectionId, item);
        item.display_order = -1;
        item.is_enabled = enabled;
        item.is_group_expanded = false;
        if (source.id.empty() || item.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError,
                                         L"virtualSet.error.apply.WorkspaceSession.SetVirtualSetSource");
        }
        layeredItemId = item.id;
        state_.source_definitions.push_back(std::move(source));
        state_.scene_items.push_back(std::move(item));
    }

    // Looked up afresh because the insertions and removals above can move the records. The source
    // pointer must not be used after the layer loop starts appending image sources, so the
    // settings of the layered source are all written before it.
    const SceneItemRecord* layeredItem = FindSceneItem(sceneId, layeredItemId);
    SourceDefinitionRecord* layeredSource = layeredItem == nullptr ? nullptr : FindSource(layeredItem->source_id);
    if (layeredSource == nullptr)
    {
        return Localization::Failure(CoreErrorCode::InvalidState,
                                     L"virtualSet.error.changed.WorkspaceSession.SetVirtualSetSource");
    }
    // Turns a source of the old group type into a virtual set in place. The kLegacyExtent mark
    // stays in its settings, so later edits take the inherited extent path as well, although the
    // type no longer shows it.
    if (layeredSource->source_type_value == kLegacyGroupType)
    {
        layeredSource->source_type_value = kVirtualSetType;
        layeredSource->provider_key = L"VirtualSet";
        SetSourceSettingBoolean(layeredSource->settings, VirtualSets::kLegacyExtent, true);
    }
    const bool inheritedExtent = SourceSettingBoolean(layeredSource->settings, VirtualSets::kLegacyExtent, false);
    // Puts the layered item's own states back as they were, undoing whatever the steps above did
    // to them. A state with no counterpart in the snapshot is left alone.
    if (!created)
    {
        for (SceneItemLayoutStateRecord& state : state_.scene_item_layout_states)
        {
            if (state.scene_item_id == layeredItemId)
            {
                if (const SceneItemLayoutStateRecord* old = FindState(before, state.layout_id, layeredItemId))
                {
                    state = *old;
                }
            }
        }
    }
    SetSourceSettingText(layeredSource->settings, VirtualSets::kSetId, std::wstring(setId));
    // The baseline was stored under the previous set, so it does not carry over to the new one.
    if (setChanged)
    {
        EraseSetting(layeredSource->settings, VirtualSets::kZoomBaseline);
    }
    std::wstring storedDraft(draftText);
    // The caller's text is stored as it came unless the draft imports sources; then the text is
    // encoded again from the draft object. A failure to encode and a failure to widen the result
    // give the same error.
    if (draft != nullptr && !draft->ImportSources.empty())
    {
        try
        {
            if (!Text::TryUtf8ToWide(VirtualSets::EncodeDraft(*draft), storedDraft))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument,
                                             L"virtualSet.error.draft.WorkspaceSession.SetVirtualSetSource");
            }
        }
        catch (const VirtualSets::InvalidSet&)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument,
                                         L"virtualSet.error.draft.WorkspaceSession.SetVirtualSetSource");
        }
    }
    SetSourceSettingText(layeredSource->settings, VirtualSets::kDraft, std::move(storedDraft));
    if (!SourceSettingText(layeredSource->settings, VirtualSets::kPresetImportSet).empty())
    {
        SetSourceSettingBoolean(layeredSource->settings, VirtualSets::kPresetCustomized, true);
    }
    SetSourceSettingText(layeredSource->settings, VirtualSets::kPlacedSlots, JoinPlacedSlots(placements));

    // Layer items, back to front: the last placement gets the lowest number.
    struct LayerItem
    {
        std::wstring id;
        std::wstring sourceId;
        const VirtualSets::Placement* placement = nullptr;
        const VirtualSets::SavedLayerItem* saved = nullptr;
    };
    std::vector<LayerItem> layers;
    // Numbering starts at the scene's item count, with the layered item included. In a scene of 4
    // items, placements A, B and C are walked from the end, so C gets 4, B gets 5 and A gets 6.
    std::int64_t order = static_cast<std::int64_t>(
        std::count_if(state_.scene_items.begin(), state_.scene_items.end(),
                      [&](const SceneItemRecord& item) { return item.scene_id == sceneId; }));
    for (auto placement = placements.rbegin(); placement != placements.rend(); ++placement)
    {
        std::wstring layerSource = placement->SourceId;
        if (!placement->ArtworkPath.empty())
        {
            // An artwork path wins over the placement's source id. An image of the collection with
            // an image owner and the same file path is reused, whoever that owner is. Images
            // appended earlier in this loop are found too, so two placements with one path share a
            // source.
            const auto reused = std::find_if(
                state_.source_definitions.begin(), state_.source_definitions.end(),
                [&](const SourceDefinitionRecord& source) {
                    return source.collection_id == collectionId &&
                           FindSourceSetting(source.settings, VirtualSets::kImageOwner) != nullptr &&
                           SourceSettingText(source.settings, L"filePath") == placement->ArtworkPath;
                });
            if (reused != state_.source_definitions.end())
            {
                layerSource = reused->id;
            }
            else
            {
                SourceDefinitionRecord image;
                image.id = NewDomainId(L"src");
                image.source_type_value = static_cast<std::int32_t>(SourceType::Image);
                image.provider_key = L"Image";
                image.name = placement->LayerName;
                SetSourceSettingText(image.settings, L"filePath", placement->ArtworkPath);
                SetSourceSettingText(image.settings, VirtualSets::kImageOwner, std::wstring(setId));
                PrepareCreatedSourceRecord(state_, collectionId, image);
                layerSource = image.id;
                // Without an id the record is dropped; layerSource is then empty and the check
                // below ends the edit.
                if (!image.id.empty())
                {
                    state_.source_definitions.push_back(std::move(image));
                }
            }
        }
        const auto savedIt = saved.find(static_cast<std::size_t>(placement->SlotIndex));
        const VirtualSets::SavedLayerItem* savedItem = savedIt == saved.end() ? nullptr : &savedIt->second;
        SceneItemRecord item;
        // The former id is what lets the user's filters, transitions and old layout states be
        // found again for this layer. An unmatched slot starts with a new id and seeded transition
        // durations.
        item.id = savedItem != nullptr ? savedItem->ItemId : NewDomainId(L"itm");
        item.scene_id = sceneId;
        item.source_id = layerSource;
        item.parent_group_item_id = layeredItemId;
        item.is_enabled = placement->Visible;
        item.display_order = order;
        if (savedItem != nullptr)
        {
            if (const SceneItemRecord* old = FindSceneItemById(before, savedItem->ItemId))
            {
                item.show_transition = old->show_transition;
                item.hide_transition = old->hide_transition;
            }
        }
        else
        {
            SeedSourceTransitionDurations(state_, collectionId, item);
        }
        if (item.id.empty() || layerSource.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError,
                                         L"virtualSet.error.apply.WorkspaceSession.SetVirtualSetSource2");
        }
        VirtualSets::AppendLayerProjection(state_.filter_nodes, *placement, item.id);
        if (const auto kept = userFilters.find(item.id); kept != userFilters.end())
        {
            state_.filter_nodes.insert(state_.filter_nodes.end(), kept->second.begin(), kept->second.end());
        }
        // The two pointers refer into placements and saved, which do not change after this, so
        // they hold through the geometry steps.
        layers.push_back({item.id, layerSource, &*placement, savedItem});
        state_.scene_items.push_back(std::move(item));
        ++order;
    }

    // Must come before the geometry is written, because the loops below skip an item whose layout
    // state is not found.
    if (CoreResult states = EnsureSceneItemLayoutStatesForScene(sceneId); states.Failed())
    {
        return states;
    }
    std::vector<const LayoutRecord*> layouts;
    for (const LayoutRecord& candidate : state_.layouts)
    {
        if (candidate.collection_id == collectionId)
        {
            layouts.push_back(&candidate);
        }
    }
    for (const LayoutRecord* target : layouts)
    {
        // A new layered item takes its scale from the layout's size: a 1920 by 1080 layout gives
        // scale_x 1920.0 and scale_y 1080.0. An edited item keeps the states restored above.
        if (created)
        {
            if (SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(target->id, layeredItemId))
            {
                state->alignment = 5;
                state->x = 0.0;
                state->y = 0.0;
                state->scale_x = static_cast<double>(target->width);
                state->scale_y = static_cast<double>(target->height);
                state->rotation_degrees = 0.0;
                state->crop = DomainCrop{};
                state->bounds = DomainBounds{};
            }
        }
        for (const LayerItem& layer : layers)
        {
            SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(target->id, layer.id);
            if (state == nullptr)
            {
                continue;
            }
            const SceneItemLayoutStateRecord* old =
                layer.saved == nullptr ? nullptr : FindState(before, target->id, layer.id);
            const bool repose = layer.saved != nullptr && layer.saved->Pose.has_value();
            // A non-null old implies a non-null layer.saved, so reading through it is valid. An
            // unchanged layer gets its earlier state back, and one with a saved pose has the
            // change from that pose to the placement's applied to its earlier state. Other layers
            // fall through to fresh geometry.
            if (old != nullptr && (layer.saved->Unchanged || repose))
            {
                if (layer.saved->Unchanged)
                {
                    *state = *old;
                }
                else
                {
                    const SourceDefinitionRecord* input = FindSourceDefinition(state_, layer.sourceId);
                    *state = input == nullptr ? *old
                                              : VirtualSets::ApplyLayerPoseEdit(*old, *target, *input,
                                                                                *layer.saved->Pose,
                                                                                layer.placement->Pose);
                }
                if (state->bounds.type == 2)
                {
                    state->bounds.type = 7;
                }
                continue;
            }
            const SceneItemLayoutStateRecord geometry = VirtualSets::LayerGeometry(*layer.placement, *target, layer.id);
            const DomainTransform transform{geometry.x, geometry.y, geometry.scale_x, geometry.scale_y,
                                            geometry.rotation_degrees};
            // Checked before the assignment, so invalid geometry is not written to the layout
            // state.
            if (!IsValidTransform(transform) || !IsValidCrop(geometry.crop) || !IsValidBounds(geometry.bounds))
            {
                return Localization::Failure(CoreErrorCode::InvalidState,
                                             L"virtualSet.error.geometry.WorkspaceSession.SetVirtualSetSource");
            }
            *state = geometry;
            // The assignment replaced the ids along with the geometry, so the state is bound again
            // to this layout and item.
            state->layout_id = target->id;
            state->scene_item_id = layer.id;
        }
    }
    if (inheritedExtent)
    {
        for (const LayoutRecord* target : layouts)
        {
            // Resolved once per layout before any layer moves, so that each moved layer shifts by
            // the same amount. With content starting at left 40 and top 10, a layer at 100, 50
            // goes to 60, 40. Unchanged layers keep their restored position.
            const SourceGroups::Rect bounds =
                SourceGroups::ResolveContentBounds(state_, target->id, layeredItemId, naturalSize_);
            for (const LayerItem& layer : layers)
            {
                if (layer.saved != nullptr && layer.saved->Unchanged)
                {
                    continue;
                }
                if (SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(target->id, layer.id))
                {
                    state->x -= bounds.left;
                    state->y -= bounds.top;
                }
            }
        }
    }

    NormalizeSceneItemOrder(sceneId);
    if (created)
    {
        if (CoreResult rules = ApplySceneTypeSourceRulesLocked(sceneId, layeredItemId, true); rules.Failed())
        {
            return rules;
        }
    }
    if (draft != nullptr && set != nullptr)
    {
        // The last argument is true when the set was replaced or the caller asked for a reseed;
        // for a new item only the caller's flag can make it true.
        if (CoreResult seeded =
                SeedLayeredZoomPresetsLocked(layeredItemId, collectionId, *set, *draft, setChanged || reseed);
            seeded.Failed())
        {
            return seeded;
        }
    }

    // Items that became the asset of a layer are shown: their picture now feeds it.
    const VirtualSets::AssignmentRoutes afterRoutes = VirtualSets::ResolveAssignments(state_);
    for (SceneItemRecord& item : state_.scene_items)
    {
        if (item.scene_id != workingSceneId || !afterRoutes.AssetLayers.contains(item.id) ||
            beforeRoutes.AssetLayers.contains(item.id))
        {
            continue;
        }
        // In a preset copy, an item whose source the layers already showed keeps its enabled flag,
        // so one that was hidden stays hidden.
        if (isPresetCopy && !newPresetInputs.contains(item.source_id))
        {
            continue;
        }
        item.is_enabled = true;
    }

    // Runs on the finished state, so the new order, presets and enabled flags are covered as well.
    if (CoreResult valid = ValidateState(); valid.Failed())
    {
        return valid;
    }
    guard.Commit();
    if (resultItemId != nullptr)
    {
        *resultItemId = layeredItemId;
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
