/*
 * Turns the scene items, layout states, filter nodes, filter presets and draw tool presets of a
 * domain snapshot into flat view records stored in the owner. The entry function at the end runs
 * three builders, which append one record per input record and keep the input order. Nested lists
 * such as filter parameters sit in side vectors of the owner, and the views carry raw pointers
 * into them. A side vector therefore has to be filled before its pointer is taken, and left
 * unchanged for as long as the views are read.
 */
#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"

#include <unordered_set>

namespace Orvex::Native::Runtime
{

namespace
{

// Stands in for a stored duration of 0, so an item transition is not published with a zero length.
constexpr std::uint32_t DefaultItemTransitionMilliseconds = 300;
// This value and the next are separate bits that are combined in transformFlags, so a further flag
// needs an unused bit such as 4.
constexpr std::uint32_t TransformFollowsSynchronisation = 1;
constexpr std::uint32_t TransformLockedByAssignment = 2;

// Passes kinds 2 to 6 through and folds everything else into 1: 4 stays 4, while 0 and 7 both
// become 1. A new kind above 6 would also be reported as 1 until this range is widened.
std::uint32_t OwnerKindView(Core::FilterNodeOwnerKind kind) noexcept
{
    return kind >= 2 && kind <= 6 ? static_cast<std::uint32_t>(kind) : 1u;
}

OrvexRuntimeCoreSceneItemTransitionView TransitionView(const Core::SceneItemTransitionRecord& transition)
{
    OrvexRuntimeCoreSceneItemTransitionView view{};
    view.size = sizeof(view);
    view.enabled = Flag(transition.enabled);
    view.transitionId = MakeTextView(transition.transition_id);
    // Only an exact 0 is replaced: a stored 0 is published as 300, a stored 50 as 50.
    view.durationMs = transition.duration_ms == 0 ? DefaultItemTransitionMilliseconds
                                                  : static_cast<std::uint32_t>(transition.duration_ms);
    return view;
}

// Appends one view per parameter, in order. Callers pass an empty vector that belongs to the
// owner, because they publish its data pointer and size afterwards.
void FillParameters(const std::vector<Core::FilterParameterValueRecord>& values,
                    std::vector<OrvexRuntimeCoreFilterParameterValueView>& views)
{
    views.reserve(values.size());
    for (const Core::FilterParameterValueRecord& value : values)
    {
        OrvexRuntimeCoreFilterParameterValueView view{};
        view.size = sizeof(view);
        view.parameterId = MakeTextView(value.parameter_id);
        const auto kind = static_cast<std::uint32_t>(value.value.kind);
        // The view numbers its kinds differently from the record, so a plain cast would be wrong:
        // 1 stays 1, 3 becomes 2, and any other value, including 2, becomes 3.
        view.kind = kind == 1 ? 1u : kind == 3 ? 2u : 3u;
        // All three value fields are filled whatever the kind is, so a reader has to consult kind
        // to know which one applies.
        view.booleanValue = Flag(value.value.booleanValue);
        view.doubleValue = value.value.doubleValue;
        view.textValue = MakeTextView(value.value.textValue);
        views.push_back(view);
    }
}

// Builds two lookup sets first, so that each item needs only hash lookups instead of a scan over
// sources and assignments.
void BuildSceneItems(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    // The set holds views into the ids of the domain's source records, which works because the
    // domain is not modified while this function runs.
    std::unordered_set<std::wstring_view> privateCapable;
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (Core::SourceTypeRegistry::SupportsPrivateProperties(source.source_type_value))
        {
            privateCapable.insert(source.id);
        }
    }
    const std::unordered_set<std::wstring> locked = Core::VirtualSets::ResolveAssignments(domain).LockedItems;
    // A non-empty spotlight list replaces the domain's items completely; the two are not merged.
    // With 10 domain items and 2 spotlight items, 2 views are built. The two lookup sets above
    // come from the domain in both cases.
    const std::vector<Core::SceneItemRecord>& items =
        owner.source.spotlightSceneItems.empty() ? domain.scene_items : owner.source.spotlightSceneItems;
    owner.sceneItems.reserve(items.size());
    for (const Core::SceneItemRecord& item : items)
    {
        OrvexRuntimeCoreSceneItemView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(item.id);
        view.sceneId = MakeTextView(item.scene_id);
        view.sourceId = MakeTextView(item.source_id);
        view.parentGroupId = MakeTextView(item.parent_group_item_id);
        view.order = item.display_order;
        view.visible = Flag(item.is_enabled);
        view.locked = Flag(item.is_locked);
        view.hideInMixer = Flag(item.hide_in_mixer);
        view.isGroupExpanded = Flag(item.is_group_expanded);
        view.listColor = MakeTextView(item.list_color);
        view.scaleFiltering = static_cast<std::uint32_t>(item.scale_filtering);
        view.blendingMode = static_cast<std::uint32_t>(item.blending_mode);
        view.blendingMethod = static_cast<std::uint32_t>(item.blending_method);
        view.deinterlacingMode = static_cast<std::uint32_t>(item.deinterlacing_mode);
        view.deinterlacingFieldOrder = static_cast<std::uint32_t>(item.deinterlacing_field_order);
        view.showTransition = TransitionView(item.show_transition);
        view.hideTransition = TransitionView(item.hide_transition);
        view.galleryGroupId = MakeTextView(item.gallery_group_id);
        view.visualFilterSolo = Flag(item.visual_filter_solo);
        view.soloOriginalFilterEdges = Flag(item.solo_original_filter_edges);
        // Both reasons can hold at once: sync lock alone gives 1, an assignment lock alone gives
        // 2, both give 3. The item's own is_locked flag plays no part here and is published
        // separately as locked.
        view.transformFlags = (item.transform_sync_locked ? TransformFollowsSynchronisation : 0u) |
                              (locked.contains(item.id) ? TransformLockedByAssignment : 0u);
        view.sharedSourceId = MakeTextView(item.shared_source_id);
        // A shared source id is enough by itself. Otherwise the item's source must be listed in
        // the domain and have a type that supports private properties.
        view.hasPrivateProperties = Flag(!item.shared_source_id.empty() || privateCapable.contains(item.source_id));
        view.visibilityLocked = Flag(item.spotlight_state.renderLocked);
        owner.sceneItems.push_back(view);
    }
}

// Layout states are read from the domain even when a spotlight list replaced the items, so a state
// may name an item that has no view in sceneItems.
void BuildLayoutStates(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.sceneItemLayoutStates.reserve(domain.scene_item_layout_states.size());
    for (const Core::SceneItemLayoutStateRecord& state : domain.scene_item_layout_states)
    {
        OrvexRuntimeCoreSceneItemLayoutStateView view{};
        view.size = sizeof(view);
        view.layoutId = MakeTextView(state.layout_id);
        view.sceneItemId = MakeTextView(state.scene_item_id);
        view.alignment = static_cast<std::uint32_t>(state.alignment);
        // The nested transform, crop and bounds structs each carry their own size, which would
        // stay 0 from the initialisation if it were not set here.
        view.transform.size = sizeof(view.transform);
        view.transform.x = state.x;
        view.transform.y = state.y;
        view.transform.scaleX = state.scale_x;
        view.transform.scaleY = state.scale_y;
        view.transform.rotationDegrees = state.rotation_degrees;
        view.crop.size = sizeof(view.crop);
        view.crop.left = state.crop.left;
        view.crop.top = state.crop.top;
        view.crop.right = state.crop.right;
        view.crop.bottom = state.crop.bottom;
        view.bounds.size = sizeof(view.bounds);
        view.bounds.type = static_cast<std::uint32_t>(state.bounds.type);
        view.bounds.alignment = static_cast<std::uint32_t>(state.bounds.alignment);
        view.bounds.width = state.bounds.width;
        view.bounds.height = state.bounds.height;
        owner.sceneItemLayoutStates.push_back(view);
    }
}

void BuildFilters(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.filterNodes.reserve(domain.filter_nodes.size());
    // Sized once before the loop so that slot index belongs to node index, and so that the
    // reference taken to a slot stays valid during its iteration.
    owner.filterNodeParameters.resize(domain.filter_nodes.size());
    for (std::size_t index = 0; index < domain.filter_nodes.size(); ++index)
    {
        const Core::FilterNodeRecord& node = domain.filter_nodes[index];
        std::vector<OrvexRuntimeCoreFilterParameterValueView>& parameters = owner.filterNodeParameters[index];
        FillParameters(node.parameters, parameters);
        OrvexRuntimeCoreFilterNodeView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(node.id);
        view.ownerKind = OwnerKindView(node.owner_kind);
        view.ownerId = MakeTextView(node.owner_id);
        view.nodeKind = MakeTextView(node.node_kind);
        view.displayOrder = node.display_order;
        view.isEnabled = Flag(node.is_enabled);
        // Pointer and count are read after FillParameters has run. Taken earlier, the count would
        // be 0 and the pointer would not refer to the filled storage.
        view.parameters = DataOrNull(parameters);
        view.parameterCount = parameters.size();
        view.name = MakeTextView(node.name);
        const std::shared_ptr<const Core::FilterCatalogRecord> filter = Core::FindCoreFilter(node.node_kind);
        // A node kind that the catalogue does not know gives 0, an audio filter 2, and a filter of
        // any other domain 1. Unknown nodes are still published.
        view.filterKind = filter == nullptr ? 0u : filter->domain == Core::FilterProcessingDomain::Audio ? 2u : 1u;
        owner.filterNodes.push_back(view);
    }

    // Presets nest three levels deep: preset, item, parameter. Items are stored at [preset] and
    // parameters at [preset][item], so each level has owned storage for its views to point to.
    owner.filterPresets.reserve(domain.filter_presets.size());
    owner.filterPresetItems.resize(domain.filter_presets.size());
    owner.filterPresetItemParameters.resize(domain.filter_presets.size());
    for (std::size_t index = 0; index < domain.filter_presets.size(); ++index)
    {
        const Core::FilterPresetRecord& preset = domain.filter_presets[index];
        std::vector<OrvexRuntimeCoreFilterPresetItemView>& items = owner.filterPresetItems[index];
        std::vector<std::vector<OrvexRuntimeCoreFilterParameterValueView>>& itemParameters =
            owner.filterPresetItemParameters[index];
        // Sized before the item loop because each item view keeps a pointer into its own slot's
        // parameters.
        itemParameters.resize(preset.items.size());
        items.reserve(preset.items.size());
        for (std::size_t itemIndex = 0; itemIndex < preset.items.size(); ++itemIndex)
        {
            const Core::FilterPresetItemRecord& item = preset.items[itemIndex];
            FillParameters(item.parameters, itemParameters[itemIndex]);
            OrvexRuntimeCoreFilterPresetItemView view{};
            view.size = sizeof(view);
            view.nodeKind = MakeTextView(item.node_kind);
            view.enabled = Flag(item.enabled);
            view.parameters = DataOrNull(itemParameters[itemIndex]);
            view.parameterCount = itemParameters[itemIndex].size();
            view.name = MakeTextView(item.name);
            items.push_back(view);
        }
        OrvexRuntimeCoreFilterPresetView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(preset.id);
        view.name = MakeTextView(preset.name);
        view.ownerKind = OwnerKindView(preset.owner_kind);
        // Taken only after the item loop, when the item vector is complete.
        view.items = DataOrNull(items);
        view.itemCount = items.size();
        owner.filterPresets.push_back(view);
    }

    owner.drawToolPresets.reserve(domain.draw_tool_presets.size());
    for (const Core::DrawToolPresetRecord& preset : domain.draw_tool_presets)
    {
        OrvexRuntimeCoreDrawToolPresetView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(preset.id);
        view.collectionId = MakeTextView(preset.collection_id);
        view.name = MakeTextView(preset.name);
        view.tool = static_cast<std::uint32_t>(preset.tool);
        view.toolImagePath = MakeTextView(preset.tool_image_path);
        view.toolColorRgba = preset.tool_color_rgba;
        view.toolAlphaPercent = preset.tool_alpha_percent;
        view.toolSizePixels = preset.tool_size_pixels;
        owner.drawToolPresets.push_back(view);
    }
}

} // namespace

// Requires owner.source.domain to be set, since it is dereferenced without a check. The output
// vectors should start empty, because the builders append and a second call would add the records
// again. No builder reads another's output, so their order is free.
void BuildCoreDomainSceneItemAndFilterViews(OwnedCoreDomainSnapshot& owner)
{
    const Core::DomainSnapshot& domain = *owner.source.domain;
    BuildSceneItems(owner, domain);
    BuildLayoutStates(owner, domain);
    BuildFilters(owner, domain);
}

} // namespace Orvex::Native::Runtime
