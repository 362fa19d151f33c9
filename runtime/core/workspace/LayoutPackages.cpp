/*
 * Cuts a collection's package down to a single layout for export, and brings such a package into a
 * collection. Export builds the snapshot and hands it to DomainArchive; import loads one and
 * passes it to ImportLayoutPackageSnapshot, which changes the state inside RunEdit. The snapshot
 * methods do the work without touching a file. A package whose trigger actions name another layout
 * is refused before the cut, as that layout would be missing from the result.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/DomainArchive.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

// A layout carried to another collection or workspace: its collection's package cut down
// to that one layout.
namespace Orvex::Native::Core
{
namespace
{

// Tells whether a parameter holds the id of a different layout. For "lay1", a text parameter
// "layoutId" with "lay2" counts, while "lay1" or an empty text does not. Other keys and other
// value kinds are ignored.
bool NamesOtherLayout(const TriggerCommandParameterRecord& parameter, std::wstring_view layoutId)
{
    return (parameter.parameter_key == L"layoutId" || parameter.parameter_key == L"feedLayoutId") &&
           static_cast<std::uint32_t>(parameter.value.kind) == kTriggerParameterText && !parameter.value.textValue.empty() &&
           parameter.value.textValue != layoutId;
}

// A trigger that drives another layout of the collection would lose its target.
bool TargetsOtherLayout(const DomainSnapshot& package, std::wstring_view layoutId)
{
    // The search covers the uncut package, so a trigger that CutToLayout would drop later can
    // still cause a refusal.
    return std::any_of(package.triggers.begin(), package.triggers.end(), [&](const TriggerRecord& trigger) {
        return std::any_of(trigger.actions.begin(), trigger.actions.end(), [&](const TriggerActionRecord& action) {
            return std::any_of(action.command_parameters.begin(), action.command_parameters.end(),
                               [&](const TriggerCommandParameterRecord& parameter) {
                                   return NamesOtherLayout(parameter, layoutId);
                               });
        });
    });
}

// Keeps the one layout and its states, drops the content of the replay suite's scenes
// (which every collection brings along on its own) and everything that belongs to the
// collection rather than to a layout. What remains keeps its order.
void CutToLayout(DomainSnapshot& package, std::wstring_view layoutId)
{
    std::erase_if(package.layouts, [&](const LayoutRecord& layout) { return layout.id != layoutId; });
    std::erase_if(package.scene_item_layout_states,
                  [&](const SceneItemLayoutStateRecord& state) { return state.layout_id != layoutId; });
    std::erase_if(package.dynamic_media_template_layout_states,
                  [&](const DynamicMediaTemplateLayoutStateRecord& state) { return state.layout_id != layoutId; });

    // Only ids are collected, because the scenes themselves stay in the package; just their items,
    // filters and triggers are removed.
    std::set<std::wstring, std::less<>> replayScenes;
    for (const SceneRecord& scene : package.scenes)
    {
        if (scene.scene_type == kSceneTypeManagedChannel)
        {
            replayScenes.insert(scene.id);
        }
    }
    // The item ids are saved before the items are erased, because the layout states, filter nodes
    // and triggers below refer to items by id alone.
    std::set<std::wstring, std::less<>> removedItems;
    for (const SceneItemRecord& item : package.scene_items)
    {
        if (replayScenes.contains(item.scene_id))
        {
            removedItems.insert(item.id);
        }
    }
    std::erase_if(package.scene_items,
                  [&](const SceneItemRecord& item) { return removedItems.contains(item.id); });
    // Second pass over these rows: the first kept those of the one layout, this one drops those
    // whose item has just been removed.
    std::erase_if(package.scene_item_layout_states, [&](const SceneItemLayoutStateRecord& state) {
        return removedItems.contains(state.scene_item_id);
    });
    // What owner_id means depends on owner_kind, so it is looked up among the scenes or among the
    // items accordingly. Nodes with any other owner kind are kept.
    std::erase_if(package.filter_nodes, [&](const FilterNodeRecord& node) {
        if (node.owner_kind == FilterNodeOwnerKinds::Scene)
        {
            return replayScenes.contains(node.owner_id);
        }
        return (node.owner_kind == FilterNodeOwnerKinds::SceneItem ||
                node.owner_kind == FilterNodeOwnerKinds::SceneItemAsSource) &&
               removedItems.contains(node.owner_id);
    });
    // scope_id is tested against both sets, as it may match a scene or an item.
    std::erase_if(package.triggers, [&](const TriggerRecord& trigger) {
        return replayScenes.contains(trigger.scope_scene_id) || replayScenes.contains(trigger.scope_id) ||
               removedItems.contains(trigger.scope_id);
    });

    package.multiviews.clear();
    package.overlay_channels.clear();
    package.underlay_channels.clear();
    package.overlay_channel_layers.clear();
    package.underlay_channel_layers.clear();
    package.overlay_panel_scenes.clear();
    package.underlay_panel_scenes.clear();
    package.overlay_excluded_scenes.clear();
    package.underlay_excluded_scenes.clear();
    package.overlay_scene_channel_assignments.clear();
    package.underlay_scene_channel_assignments.clear();
    package.overlay_panel_settings.clear();
    package.underlay_panel_settings.clear();
    package.transition_board_rules.clear();
    package.draw_tool_presets.clear();
}

} // namespace

// Fills `package` with the layout's collection and then trims it. When the trigger check refuses,
// `package` still holds the uncut collection, so callers may use it only after success.
CoreResult WorkspaceSession::BuildLayoutPackageSnapshot(std::wstring_view layoutId, DomainSnapshot& package) const
{
    {
        // Held while state_ is read, which includes the use of the `layout` pointer; the inner
        // block releases it before the trimming.
        const StateLock lock(*this);
        const LayoutRecord* layout = FindLayoutById(state_, layoutId);
        if (layout == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.3612bc692fef0825");
        }
        if (CoreResult result = BuildCollectionPackageSnapshotLocked(layout->collection_id, package); result.Failed())
        {
            return result;
        }
    }
    // The package is a private copy from here on.
    if (TargetsOtherLayout(package, layoutId))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.6f459b47d99f967a");
    }
    CutToLayout(package, layoutId);
    return CoreOk();
}

CoreResult WorkspaceSession::ExportLayoutPackage(std::wstring_view layoutId, const std::filesystem::path& path) const
{
    DomainSnapshot package;
    // A failed build returns here, before the archive is asked to write anything.
    if (CoreResult result = BuildLayoutPackageSnapshot(layoutId, package); result.Failed())
    {
        return result;
    }
    return DomainArchive::SaveLayoutPackage(package, path);
}

CoreResult WorkspaceSession::ImportLayoutPackage(std::wstring_view collectionId, const std::filesystem::path& path,
                                                 LayoutRecord& layout)
{
    // Cleared here too, since a failed load returns before ImportLayoutPackageSnapshot gets to do
    // it.
    layout = {};
    DomainSnapshot package;
    if (CoreResult result = DomainArchive::LoadLayoutPackage(path, package); result.Failed())
    {
        return result;
    }
    return ImportLayoutPackageSnapshot(collectionId, package, layout);
}

CoreResult WorkspaceSession::ImportLayoutPackageSnapshot(std::wstring_view collectionId, const DomainSnapshot& package,
                                                         LayoutRecord& layout)
{
    layout = {};
    return RunEdit([&]() -> CoreResult {
        // Needed as an output argument of the import; its content is not read afterwards.
        CollectionRecord collection;
        if (CoreResult result = ImportPackageSnapshotLocked(package, collection, std::wstring(collectionId)); result.Failed())
        {
            return result;
        }
        // The import appends the layout after every existing one.
        const LayoutRecord imported = state_.layouts.back();
        // The imported record was copied by value beforehand, so layouts added or moved by this
        // step cannot leave it dangling. The caller therefore gets the record as it stood before
        // consolidation.
        if (CoreResult consolidated = ConsolidateVirtualSetZoomCopiesLocked(); consolidated.Failed())
        {
            return consolidated;
        }
        layout = imported;
        return CoreOk();
    });
}

} // namespace Orvex::Native::Core
