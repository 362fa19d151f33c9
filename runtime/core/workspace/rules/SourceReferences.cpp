#include "runtime/core/workspace/rules/SourceReferences.h"

#include "runtime/core/filters/FilterCatalog.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{

void AddExternallyReferencedSourceIds(const DomainSnapshot& snapshot, std::vector<std::wstring>& ids)
{
    std::unordered_set<std::wstring> seen(ids.begin(), ids.end());
    const auto add = [&](const std::wstring& id) {
        if (!id.empty() && seen.insert(id).second)
        {
            ids.push_back(id);
        }
    };
    for (const SceneRecord& scene : snapshot.scenes)
    {
        add(scene.fixed_source);
    }
    for (const FilterNodeRecord& node : snapshot.filter_nodes)
    {
        const auto entry = FindCoreFilter(node.node_kind);
        if (entry == nullptr)
        {
            continue;
        }
        for (const FilterParameterValueRecord& value : node.parameters)
        {
            if (value.value.kind != SettingValueKind::Text || value.value.textValue.empty())
            {
                continue;
            }
            const bool sourceParameter =
                std::any_of(entry->parameters.begin(), entry->parameters.end(),
                            [&](const FilterParameterDefinitionRecord& definition) {
                                return definition.id == value.parameter_id &&
                                       definition.kind == FilterParameterKind::Source;
                            });
            if (sourceParameter)
            {
                add(value.value.textValue);
            }
        }
    }
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        add(item.source_id);
        add(item.shared_source_id);
    }
    for (const OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (profile.feed_kind == static_cast<std::int32_t>(OutputFeedKind::Source))
        {
            add(profile.feed_target_id);
        }
        for (const AudioTrackRouteRecord& track : profile.audio_tracks)
        {
            if (track.assignment_kind == kAudioTrackAssignmentInput)
            {
                add(track.assignment_id);
            }
        }
    }
    for (const TriggerRecord& trigger : snapshot.triggers)
    {
        add(trigger.scope_source_definition_id);
        for (const TriggerActionRecord& action : trigger.actions)
        {
            add(action.target_source_definition_id);
        }
    }
    for (const MultiviewRecord& multiview : snapshot.multiviews)
    {
        for (const MultiviewSourceRecord& source : multiview.sources)
        {
            add(source.source_id);
        }
    }
}

bool SourceDefinitionHasExternalReferences(const DomainSnapshot& snapshot, std::wstring_view sourceId)
{
    std::vector<std::wstring> ids;
    AddExternallyReferencedSourceIds(snapshot, ids);
    return std::find(ids.begin(), ids.end(), sourceId) != ids.end();
}

} // namespace Orvex::Native::Core
