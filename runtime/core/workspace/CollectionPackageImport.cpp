// A collection package merged into the workspace under fresh ids, all or nothing.
#include "runtime/core/workspace/CollectionPackageImport.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/DomainArchive.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/workspace/DomainMutationGuard.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/UniqueNames.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Moves the rows to the end of `to` and leaves `from` empty, so anything still needed from the
// staged rows must be read beforehand. The two vectors must be different objects, since a vector
// cannot insert a range of itself.
template <typename Row> void Append(std::vector<Row>& to, std::vector<Row>& from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}

// Counts by collection id and not by table size, so rows that carry a foreign collection id do not
// count.
template <typename Rows> std::size_t CountOfCollection(const Rows& rows, std::wstring_view collectionId)
{
    return static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [&](const auto& row) { return row.collection_id == collectionId; }));
}

// Tests the minimum a package needs before any of it is staged. The order matters: the single
// collection is established first, then its id is read and used for the counts. Two layouts that
// both carry another collection's id count as zero and the package is refused.
CoreResult CheckPackage(const DomainSnapshot& package)
{
    if (package.collections.size() != 1)
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Core collection package must contain exactly one collection.",
                           {}, 0);
    }
    const std::wstring& id = package.collections.front().id;
    if (IsBlank(id))
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Core collection package collection id is empty.", {}, 0);
    }
    if (CountOfCollection(package.layouts, id) == 0)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core collection package import requires at least one layout.",
                           id, 0);
    }
    if (CountOfCollection(package.scenes, id) == 0)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core collection package import requires at least one scene.",
                           id, 0);
    }
    return CoreOk();
}

// The records of the first phases, in the order the workspace keeps its kinds.
void AppendFirstStagedRecords(DomainSnapshot& live, DomainSnapshot& staged)
{
    Append(live.dynamic_source_groups, staged.dynamic_source_groups);
    Append(live.custom_layout_presets, staged.custom_layout_presets);
    Append(live.saved_scene_transitions, staged.saved_scene_transitions);
    Append(live.transition_board_rules, staged.transition_board_rules);
    Append(live.source_definitions, staged.source_definitions);
    Append(live.dynamic_content_groups, staged.dynamic_content_groups);
    Append(live.dynamic_content_items, staged.dynamic_content_items);
    Append(live.dynamic_media_templates, staged.dynamic_media_templates);
    Append(live.dynamic_media_template_field_values, staged.dynamic_media_template_field_values);
    Append(live.dynamic_media_template_content_states, staged.dynamic_media_template_content_states);
    Append(live.dynamic_media_template_layout_states, staged.dynamic_media_template_layout_states);
    Append(live.layouts, staged.layouts);
    Append(live.scene_groups, staged.scene_groups);
    Append(live.scenes, staged.scenes);
    Append(live.scene_items, staged.scene_items);
    Append(live.scene_item_layout_states, staged.scene_item_layout_states);
    Append(live.multiviews, staged.multiviews);
    Append(live.overlay_channels, staged.overlay_channels);
    Append(live.underlay_channels, staged.underlay_channels);
    Append(live.overlay_channel_layers, staged.overlay_channel_layers);
    Append(live.underlay_channel_layers, staged.underlay_channel_layers);
    Append(live.render_profiles, staged.render_profiles);
    Append(live.output_profiles, staged.output_profiles);
    Append(live.auto_switchers, staged.auto_switchers);
}

// Kept apart from the first group because ImportPackageTabsAndShortcuts runs between the two, when
// layouts, scenes and sources are already live but these rows are not.
void AppendLastStagedRecords(DomainSnapshot& live, DomainSnapshot& staged)
{
    Append(live.shortcut_bindings, staged.shortcut_bindings);
    Append(live.triggers, staged.triggers);
    Append(live.overlay_panel_scenes, staged.overlay_panel_scenes);
    Append(live.underlay_panel_scenes, staged.underlay_panel_scenes);
    Append(live.overlay_excluded_scenes, staged.overlay_excluded_scenes);
    Append(live.underlay_excluded_scenes, staged.underlay_excluded_scenes);
    Append(live.overlay_scene_channel_assignments, staged.overlay_scene_channel_assignments);
    Append(live.underlay_scene_channel_assignments, staged.underlay_scene_channel_assignments);
    Append(live.overlay_panel_settings, staged.overlay_panel_settings);
    Append(live.underlay_panel_settings, staged.underlay_panel_settings);
    Append(live.filter_nodes, staged.filter_nodes);
    Append(live.draw_tool_presets, staged.draw_tool_presets);
}

} // namespace

// The lookup is stored under the state lock and handed to the PackageImport of later imports.
// Setting it has no effect on an import that has already finished.
void WorkspaceSession::UseProtectedSecretLookup(ProtectedSecretLookup lookup)
{
    const StateLock lock(*this);
    protectedSecretExists_ = std::move(lookup);
}

// The file is loaded before the state lock is taken, which happens in
// ImportCollectionPackageSnapshot. A load failure returns with `out` reset and the workspace
// untouched.
CoreResult WorkspaceSession::ImportCollectionPackage(const std::filesystem::path& path, CollectionRecord& out)
{
    out = CollectionRecord{};
    DomainSnapshot package;
    if (CoreResult loaded = DomainArchive::LoadCollectionPackage(path, package); loaded.Failed())
    {
        return loaded;
    }
    return ImportCollectionPackageSnapshot(package, out);
}

CoreResult WorkspaceSession::ImportCollectionPackageSnapshot(const DomainSnapshot& package, CollectionRecord& out)
{
    out = CollectionRecord{};
    const StateLock lock(*this);
    // Covers the import and the consolidation together. The inner import commits a guard of its
    // own, but this one is committed only after both steps have succeeded.
    DomainMutationGuard guard(state_);
    // An empty target id asks for a new collection.
    CoreResult result = ImportPackageSnapshotLocked(package, out, std::wstring());
    if (result.Succeeded())
    {
        result = ConsolidateVirtualSetZoomCopiesLocked();
    }
    if (result.Failed())
    {
        // The inner import fills `out` before its last steps, so a late failure would otherwise
        // hand back a collection that does not exist in the workspace.
        out = CollectionRecord{};
        return result;
    }
    guard.Commit();
    return result;
}

// Merges a package into the live state in stages. Rows are first prepared in `import.staged` under
// new ids, then appended in two groups with tabs and shortcuts linked in between, then renumbered,
// completed and validated. A non-empty target id puts the content into that collection instead of
// a new one. The caller holds the state lock. Each early return leaves the guard uncommitted.
CoreResult WorkspaceSession::ImportPackageSnapshotLocked(const DomainSnapshot& package, CollectionRecord& out,
                                                         const std::wstring& targetCollectionId)
{
    DomainMutationGuard guard(state_);
    // Brings the live tabs into their reconciled form before the import reads or extends them.
    ReconcileSceneTabs(state_);
    if (CoreResult checked = CheckPackage(package); checked.Failed())
    {
        return checked;
    }
    PackageImport import(
        package, state_, [this](const wchar_t* prefix) { return NewDomainId(prefix); }, protectedSecretExists_);
    import.intoExistingCollection = !targetCollectionId.empty();
    import.packageCollectionId = package.collections.front().id;
    // Points into `state_.collections` and is valid only while that vector does not grow. It is
    // copied from before the new collection is pushed and not used afterwards.
    const CollectionRecord* target = nullptr;
    if (import.intoExistingCollection)
    {
        target = FindCollectionById(state_, targetCollectionId);
        if (target == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.24cbc77f333a8d65");
        }
        // Stricter than CheckPackage, which accepts one or more layouts. A package with three
        // layouts can become a new collection but cannot go into an existing one.
        if (package.layouts.size() != 1)
        {
            return Localization::Failure(CoreErrorCode::InvalidData, L"native.3923816fed8ebcf9");
        }
    }

    import.collection = package.collections.front();
    import.collection.id = NewDomainId(L"col");
    // An empty id signals that generation failed. Going on would stage rows that belong to no
    // collection.
    if (import.collection.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate an imported collection id.",
                           {}, 0);
    }
    import.collection.name = BuildImportedCollectionName(state_, import.collection.name);
    // A reference to the member, so the normalized colors land in `import.collection` itself.
    CollectionRecord& collection = import.collection;
    collection.brand_primary_color =
        NormalizeCollectionBrandColor(collection.brand_primary_color, kDefaultCollectionBrandPrimaryColor);
    collection.brand_secondary_color =
        NormalizeCollectionBrandColor(collection.brand_secondary_color, kDefaultCollectionBrandSecondaryColor);
    collection.brand_primary_text_color =
        NormalizeCollectionBrandColor(collection.brand_primary_text_color, kDefaultCollectionBrandPrimaryTextColor);
    collection.brand_secondary_text_color =
        NormalizeCollectionBrandColor(collection.brand_secondary_text_color, kDefaultCollectionBrandSecondaryTextColor);
    collection.is_active = true;
    // Replaces everything prepared above, including the new id, name and colors. With an existing
    // target the package's own collection record is thus not used.
    if (target != nullptr)
    {
        import.collection = *target;
    }
    import.names.render_profiles = state_.render_profiles;
    import.names.output_profiles = state_.output_profiles;

    // Must run before the scene selection below, which reads both the scene map and the staged
    // scenes.
    if (CoreResult content = ImportPackageContent(import); content.Failed())
    {
        return content;
    }
    // The selected scenes follow their copies, else the first imported scene.
    const auto firstImportedScene = [&]() -> std::wstring
    {
        for (const SceneRecord& scene : import.staged.scenes)
        {
            if (scene.collection_id == import.CollectionId())
            {
                return scene.id;
            }
        }
        return {};
    };
    // The package's preview and program ids refer to its old scene ids and have to be translated.
    // If the scene map yields nothing for "s1", for example, the first staged scene of this
    // collection is taken; if there is none, the selection stays empty.
    for (std::wstring* selected : {&import.collection.preview_scene_id, &import.collection.program_scene_id})
    {
        *selected = MapDuplicatedId(import.maps.scenes, *selected);
        if (selected->empty())
        {
            *selected = firstImportedScene();
        }
    }
    // Content, placements and links run in this order on the same `import` object, and a failure
    // in one ends the import before any staged row is appended.
    if (CoreResult placements = ImportPackagePlacements(import); placements.Failed())
    {
        return placements;
    }
    if (CoreResult links = ImportPackageProfilesAndLinks(import); links.Failed())
    {
        return links;
    }

    // An imported layout must not displace the active one of an existing collection. A new
    // collection instead becomes the active one, so the others and their layouts are switched off.
    // This has to happen before the staged layouts are appended, because the loop over
    // `state_.layouts` would otherwise clear their flags as well.
    if (import.intoExistingCollection)
    {
        for (LayoutRecord& layout : import.staged.layouts)
        {
            layout.is_active = false;
        }
    }
    else
    {
        for (CollectionRecord& live : state_.collections)
        {
            live.is_active = false;
        }
        for (LayoutRecord& live : state_.layouts)
        {
            live.is_active = false;
        }
        state_.collections.push_back(import.collection);
    }
    // Taken before the remaining steps, so `out` is meaningful only if the method succeeds.
    out = import.collection;
    // The staged ids the later steps renumber and repair.
    std::vector<std::wstring> sources;
    std::vector<std::wstring> scenes;
    std::vector<std::wstring> items;
    // The ids are copied as strings now because appending moves the rows out of the staged vectors
    // and empties them.
    for (const SourceDefinitionRecord& source : import.staged.source_definitions)
    {
        sources.push_back(source.id);
    }
    for (const SceneRecord& scene : import.staged.scenes)
    {
        scenes.push_back(scene.id);
    }
    for (const SceneItemRecord& item : import.staged.scene_items)
    {
        items.push_back(item.id);
    }
    AppendFirstStagedRecords(state_, import.staged);
    // Runs with the first group already live, so it can work against the merged workspace. The
    // rows of the second group are still staged.
    if (CoreResult linked = ImportPackageTabsAndShortcuts(import); linked.Failed())
    {
        return linked;
    }
    AppendLastStagedRecords(state_, import.staged);

    const std::wstring& collectionId = import.CollectionId();
    // Imported rows were added behind the existing ones with the order values they came with. The
    // calls from here on renumber one list at a time, first those of the collection, then those of
    // single scenes, sources and items.
    NormalizeOverlayChannelOrder(collectionId);
    NormalizeUnderlayChannelOrder(collectionId);
    NormalizeMultiviewOrder(collectionId);
    NormalizeDynamicSourceGroupOrder(collectionId);
    NormalizeSceneOrder(collectionId);
    for (const SceneChannelPanelKind kind : {SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay})
    {
        NormalizePanelSceneOrder(kind, collectionId);
        NormalizeExcludedSceneOrder(kind, collectionId);
    }
    for (const std::wstring& scene : scenes)
    {
        // Limited to the imported scenes. Other scenes received no items from the package.
        NormalizeSceneItemOrder(scene);
    }
    for (const std::wstring& source : sources)
    {
        // A source can own two separate filter lists, one as a source and one as an audio input,
        // and each is numbered on its own. Scene items likewise have two.
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::Source, source);
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::AudioInput, source);
    }
    for (const std::wstring& scene : scenes)
    {
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::Scene, scene);
    }
    for (const std::wstring& item : items)
    {
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::SceneItem, item);
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::SceneItemAsSource, item);
    }

    if (!import.intoExistingCollection && import.package.multiviews.empty())
    {
        // A layout package carries no multiview or channel and leaves the replay channel
        // scenes empty; a new collection made from one gets them as a created one does.
        if (CoreResult multiviews = EnsureDefaultMultiviewsLocked(); multiviews.Failed())
        {
            return multiviews;
        }
        if (CoreResult channels = EnsureDefaultChannelsForCollectionLocked(collectionId); channels.Failed())
        {
            return channels;
        }
        // The ids are copied out first, so that the calls below do not change `state_` while its
        // layouts are being iterated.
        std::vector<std::wstring> layouts;
        for (const LayoutRecord& layout : state_.layouts)
        {
            if (layout.collection_id == collectionId)
            {
                layouts.push_back(layout.id);
            }
        }
        for (const std::wstring& layout : layouts)
        {
            if (CoreResult replay = EnsureReplayChannelScenesLocked(layout); replay.Failed())
            {
                return replay;
            }
        }
    }
    if (CoreResult layers = EnsureDorezuzOvezorovLayers(state_, *idRandom_); layers.Failed())
    {
        return layers;
    }
    // In an existing collection the new layout meets old items and the new items meet old layouts,
    // so both directions need states.
    if (import.intoExistingCollection)
    {
        std::vector<std::pair<std::wstring, std::wstring>> missing;
        for (const SceneItemRecord& item : state_.scene_items)
        {
            const SceneRecord* scene = FindSceneById(state_, item.scene_id);
            if (scene == nullptr || scene->collection_id != targetCollectionId)
            {
                continue;
            }
            // Pairs an item with all layouts of the collection. Three layouts and ten items give
            // thirty pairs, including those that already have a state; whether one is missing is
            // not tested here.
            for (const LayoutRecord& layout : state_.layouts)
            {
                if (layout.collection_id == targetCollectionId)
                {
                    missing.emplace_back(layout.id, item.id);
                }
            }
        }
        // A separate pass, because adding states while walking `state_` could disturb the loops
        // above.
        for (const auto& [layout, item] : missing)
        {
            if (CoreResult state = EnsureSceneItemLayoutStateForLayout(layout, item); state.Failed())
            {
                return state;
            }
        }
    }
    // The geometry steps take the whole workspace and follow the creation of layout states, so
    // that states added just before are covered too.
    NormalizeDrawSourceLayoutGeometries(state_);
    NormalizeDynamicMediaBoxLayoutGeometries(state_);
    NormalizeCenterAndFitSceneGeometries(state_);
    // The last gate: the merged workspace is validated as a whole, and only a valid one reaches
    // the commit.
    if (CoreResult valid = ValidateState(); valid.Failed())
    {
        return valid;
    }
    guard.Commit();
    return CoreOk();
}

} // namespace Orvex::Native::Core
