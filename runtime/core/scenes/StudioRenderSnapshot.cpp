/*
 * Builds the workspace copy used for rendering, in which the frozen program scenes stand beside
 * the live ones under ids of their own. RenderSnapshotInto first copies the live domain and stops
 * there if duplication is off or the program collection is not available. Otherwise it maps old
 * ids to new ones for scenes, items and sources, and only then copies the records, since their
 * references are rewritten through those maps. Last, the live collection and the studio state are
 * pointed at the duplicated program scene.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

using IdMap = std::unordered_map<std::wstring, std::wstring>;

// Null means that the record was not duplicated, which the copy loops below use as their filter.
// The pointer stays good as long as the entry is in the map.
const std::wstring* Mapped(const IdMap& map, const std::wstring& id)
{
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

// An id without a duplicate is left alone, so a reference to a shared source keeps naming the live
// record.
void Rewrite(const IdMap& map, std::wstring& id)
{
    if (const std::wstring* mapped = Mapped(map, id))
    {
        id = *mapped;
    }
}

} // namespace

// The same input gives the same id, so references can be rebuilt without a map: kind "item",
// generation 3 and id "abc" give "orvex-studio-program:item:3:abc". A new generation changes every
// id built from it.
std::wstring StudioProgramId(std::wstring_view kind, std::uint64_t generation, std::wstring_view id)
{
    std::wstring result(L"orvex-studio-program:");
    result.append(kind).append(L":").append(std::to_wstring(generation)).append(L":").append(id);
    return result;
}

StudioRenderSnapshot StudioTransitionSession::RenderSnapshot(const DomainSnapshot& domain,
                                                             const std::set<std::uint32_t>& duplicableSourceTypes) const
{
    StudioRenderSnapshot render;
    RenderSnapshotInto(domain, duplicableSourceTypes, render);
    return render;
}

void StudioTransitionSession::RenderSnapshotInto(const DomainSnapshot& domain,
                                                 const std::set<std::uint32_t>& duplicableSourceTypes,
                                                 StudioRenderSnapshot& render) const
{
    // Assigned over, not replaced: the records and texts of an earlier copy keep their
    // storage, so copying a workspace that barely changed allocates almost nothing.
    render.domain = domain;
    render.studio = Snapshot(domain);
    // The caller may pass in a copy used before, and origins left from an earlier generation would
    // otherwise stay in the maps. Clearing comes before the early returns, so an undivided
    // workspace reports no duplicates.
    render.duplicatedSourceOrigins.clear();
    render.duplicatedItemOrigins.clear();
    render.duplicatedItemPresentation.clear();
    if (!duplicateScene || !enabled || !programSnapshotValid)
    {
        return;
    }
    // The program collection must be the active one in the live workspace and must also exist in
    // the frozen one; otherwise the plain copy is the result. `live` is used again at the very
    // end.
    const auto live = std::find_if(render.domain.collections.begin(), render.domain.collections.end(),
                                   [&](const CollectionRecord& c) { return c.is_active && c.id == programCollectionId; });
    const bool frozenCollection =
        std::any_of(programDomain.collections.begin(), programDomain.collections.end(),
                    [&](const CollectionRecord& c) { return c.id == programCollectionId; });
    if (live == render.domain.collections.end() || !frozenCollection)
    {
        return;
    }
    const DomainSnapshot& frozen = programDomain;
    const std::uint64_t generation = programSnapshotGeneration;
    DomainSnapshot& out = render.domain;

    // All scenes of the collection are taken, not only the one on program, so that references from
    // one scene to another find their duplicate.
    IdMap scenes;
    for (const SceneRecord& scene : frozen.scenes)
    {
        if (scene.collection_id == programCollectionId)
        {
            scenes.emplace(scene.id, StudioProgramId(L"scene", generation, scene.id));
        }
    }
    IdMap items;
    // Collects the sources that the duplicated items use, directly or as a shared source. Other
    // frozen sources are not carried over.
    std::unordered_set<std::wstring> referenced;
    for (const SceneItemRecord& item : frozen.scene_items)
    {
        if (scenes.contains(item.scene_id))
        {
            items.emplace(item.id, StudioProgramId(L"item", generation, item.id));
            if (!item.source_id.empty())
            {
                referenced.insert(item.source_id);
            }
            if (!item.shared_source_id.empty())
            {
                referenced.insert(item.shared_source_id);
            }
        }
    }

    IdMap sources;
    std::unordered_map<std::wstring, SourcePresentationFlags> presentation;
    for (const SourceDefinitionRecord& source : frozen.source_definitions)
    {
        if (!referenced.contains(source.id))
        {
            continue;
        }
        // Flags are read from the frozen settings and keyed by the original id, so they are also
        // known for sources that are not duplicated.
        presentation.emplace(source.id, GetSourcePresentationFlags(source));
        // Core composed sources are duplicated whatever the setting says; the others need both
        // duplicateSources and a type from the caller's list.
        if (SourceTypeRegistry::IsCoreComposed(source.source_type_value) ||
            (duplicateSources && duplicableSourceTypes.contains(source.source_type_value)))
        {
            sources.emplace(source.id, StudioProgramId(L"source", generation, source.id));
        }
    }

    std::unordered_set<std::wstring> liveSourceIds;
    for (const SourceDefinitionRecord& source : out.source_definitions)
    {
        liveSourceIds.insert(source.id);
    }
    for (const SourceDefinitionRecord& source : frozen.source_definitions)
    {
        if (!referenced.contains(source.id))
        {
            continue;
        }
        const std::wstring* duplicate = Mapped(sources, source.id);
        if (duplicate == nullptr)
        {
            // Shared between preview and program; kept for the program when the live
            // workspace deleted it.
            if (liveSourceIds.insert(source.id).second)
            {
                out.source_definitions.push_back(source);
            }
            continue;
        }
        SourceDefinitionRecord copy = source;
        copy.id = *duplicate;
        render.duplicatedSourceOrigins.emplace(copy.id, source.id);
        if (VirtualSets::IsLayeredSource(copy))
        {
            // Needs the finished item map, since the placements are remapped from the original
            // items to their duplicates.
            VirtualSets::RemapPresetPlacements(copy, items);
        }
        else if (copy.source_type_value == static_cast<std::uint32_t>(SourceType::Scene))
        {
            // A scene source names its target in this setting. Without the rewrite, the frozen
            // program would show the live version of the nested scene. A value that is not text is
            // left alone.
            const auto sceneSetting =
                std::find_if(copy.settings.begin(), copy.settings.end(),
                             [](const SourceSettingRecord& setting) { return setting.key == L"sceneId"; });
            if (sceneSetting != copy.settings.end() && sceneSetting->value.kind == SettingValueKind::Text)
            {
                Rewrite(scenes, sceneSetting->value.textValue);
            }
        }
        out.source_definitions.push_back(std::move(copy));
    }

    for (const SceneRecord& scene : frozen.scenes)
    {
        const std::wstring* duplicate = Mapped(scenes, scene.id);
        if (duplicate == nullptr)
        {
            continue;
        }
        SceneRecord copy = scene;
        // The collection id is kept, so the duplicate sits in the same collection as the live
        // scenes and is marked hidden there.
        copy.id = *duplicate;
        copy.is_hidden = true;
        Rewrite(sources, copy.fixed_source);
        Rewrite(scenes, copy.source_reference_scene_id);
        Rewrite(items, copy.source_reference_scene_item_id);
        out.scenes.push_back(std::move(copy));
    }

    for (const SceneItemRecord& item : frozen.scene_items)
    {
        const std::wstring* duplicate = Mapped(items, item.id);
        if (duplicate == nullptr)
        {
            continue;
        }
        SceneItemRecord copy = item;
        copy.id = *duplicate;
        render.duplicatedItemOrigins.emplace(copy.id, item.id);
        const auto flags = presentation.find(item.source_id);
        // An item whose source is empty or absent from the frozen sources gets default flags, so
        // each duplicated item has an entry.
        render.duplicatedItemPresentation.emplace(
            copy.id, flags == presentation.end() ? SourcePresentationFlags{} : flags->second);
        // The lookup cannot fail, because only items of mapped scenes entered the item map.
        copy.scene_id = scenes.at(item.scene_id);
        copy.gallery_group_id.clear();
        if (!copy.parent_group_item_id.empty())
        {
            const std::wstring* parent = Mapped(items, copy.parent_group_item_id);
            // A parent without a duplicate is cleared rather than kept as Rewrite would do, since
            // the old id could tie the copy to a group in the live workspace.
            copy.parent_group_item_id = parent == nullptr ? std::wstring{} : *parent;
        }
        Rewrite(sources, copy.source_id);
        Rewrite(sources, copy.shared_source_id);
        out.scene_items.push_back(std::move(copy));
    }

    // Only the item id changes. Layouts are not duplicated, so the copies use the same layout ids
    // as the live states.
    for (const SceneItemLayoutStateRecord& state : frozen.scene_item_layout_states)
    {
        if (const std::wstring* duplicate = Mapped(items, state.scene_item_id))
        {
            SceneItemLayoutStateRecord copy = state;
            copy.scene_item_id = *duplicate;
            out.scene_item_layout_states.push_back(std::move(copy));
        }
    }

    for (const FilterNodeRecord& node : frozen.filter_nodes)
    {
        // The owner kind tells which map the owner id belongs to. Nodes of other kinds, or whose
        // owner was not duplicated, are skipped; a shared source therefore gets no second set of
        // filters.
        const IdMap* owners = nullptr;
        switch (node.owner_kind)
        {
        case FilterNodeOwnerKinds::Source:
            owners = &sources;
            break;
        case FilterNodeOwnerKinds::SceneItem:
        case FilterNodeOwnerKinds::SceneItemAsSource:
            owners = &items;
            break;
        case FilterNodeOwnerKinds::Scene:
            owners = &scenes;
            break;
        default:
            break;
        }
        const std::wstring* owner = owners == nullptr ? nullptr : Mapped(*owners, node.owner_id);
        if (owner == nullptr)
        {
            continue;
        }
        FilterNodeRecord copy = node;
        copy.id = StudioProgramId(L"filter", generation, node.id);
        copy.owner_id = *owner;
        out.filter_nodes.push_back(std::move(copy));
    }

    // Dynamic content follows its source: records of a source that is shared with the live
    // workspace are not copied.
    for (const DynamicContentGroupRecord& group : frozen.dynamic_content_groups)
    {
        if (const std::wstring* source = Mapped(sources, group.source_id))
        {
            DynamicContentGroupRecord copy = group;
            copy.id = StudioProgramId(L"content-group", generation, group.id);
            copy.source_id = *source;
            out.dynamic_content_groups.push_back(std::move(copy));
        }
    }
    std::unordered_set<std::wstring> copiedContent;
    for (const DynamicContentItemRecord& content : frozen.dynamic_content_items)
    {
        if (const std::wstring* source = Mapped(sources, content.source_id))
        {
            DynamicContentItemRecord copy = content;
            copy.id = StudioProgramId(L"content", generation, content.id);
            copy.source_id = *source;
            if (!copy.group_id.empty())
            {
                // Built by the same formula as the group's own new id above, so the two match
                // without a lookup.
                copy.group_id = StudioProgramId(L"content-group", generation, content.group_id);
            }
            // Holds the original id, not the new one, because the frozen rows checked below still
            // refer to originals.
            copiedContent.insert(content.id);
            out.dynamic_content_items.push_back(std::move(copy));
        }
    }
    std::unordered_set<std::wstring> copiedTemplates;
    for (const DynamicMediaTemplateRecord& media : frozen.dynamic_media_templates)
    {
        if (const std::wstring* source = Mapped(sources, media.source_id))
        {
            DynamicMediaTemplateRecord copy = media;
            copy.id = StudioProgramId(L"dynamic-template", generation, media.id);
            copy.source_id = *source;
            copiedTemplates.insert(media.id);
            out.dynamic_media_templates.push_back(std::move(copy));
        }
    }
    // A row that joins content and template is copied only if both ends were, or it would name a
    // duplicate that does not exist.
    const auto bothCopied = [&](const std::wstring& contentId, const std::wstring& templateId) {
        return copiedContent.contains(contentId) && copiedTemplates.contains(templateId);
    };
    for (const DynamicMediaTemplateFieldValueRecord& value : frozen.dynamic_media_template_field_values)
    {
        if (bothCopied(value.content_item_id, value.template_instance_id))
        {
            DynamicMediaTemplateFieldValueRecord copy = value;
            copy.content_item_id = StudioProgramId(L"content", generation, value.content_item_id);
            copy.template_instance_id = StudioProgramId(L"dynamic-template", generation, value.template_instance_id);
            out.dynamic_media_template_field_values.push_back(std::move(copy));
        }
    }
    for (const DynamicMediaTemplateContentStateRecord& state : frozen.dynamic_media_template_content_states)
    {
        if (bothCopied(state.content_item_id, state.template_instance_id))
        {
            DynamicMediaTemplateContentStateRecord copy = state;
            copy.content_item_id = StudioProgramId(L"content", generation, state.content_item_id);
            copy.template_instance_id = StudioProgramId(L"dynamic-template", generation, state.template_instance_id);
            out.dynamic_media_template_content_states.push_back(std::move(copy));
        }
    }
    for (const DynamicMediaTemplateLayoutStateRecord& state : frozen.dynamic_media_template_layout_states)
    {
        // These rows belong to a source and a template, so the check uses the source map in place
        // of the content set.
        const std::wstring* source = Mapped(sources, state.source_id);
        if (source != nullptr && copiedTemplates.contains(state.template_instance_id))
        {
            DynamicMediaTemplateLayoutStateRecord copy = state;
            copy.source_id = *source;
            copy.template_instance_id = StudioProgramId(L"dynamic-template", generation, state.template_instance_id);
            out.dynamic_media_template_layout_states.push_back(std::move(copy));
        }
    }

    if (const std::wstring* program = Mapped(scenes, programSceneId))
    {
        // `live` points into `out.collections`, which nothing above resized.
        live->program_scene_id = *program;
        // The studio state must name the same scene as the collection. During a transition that
        // starts from the program scene, the starting scene is switched to the duplicate as well;
        // a different starting scene keeps its id.
        render.studio.programSceneId = *program;
        if (active && fromSceneId == programSceneId)
        {
            render.studio.fromSceneId = *program;
        }
    }
}

} // namespace Orvex::Native::Core
