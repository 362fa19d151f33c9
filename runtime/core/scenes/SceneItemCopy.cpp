#include "runtime/core/scenes/SceneItemCopy.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/KeySieve.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// One item being captured: its own record and where its capture goes.
struct PendingCapture
{
    const SceneItemRecord* item;
    SceneItemCopyRecord* out;
};

// The layout states and filters of every pending capture, each list in workspace order,
// in one pass over the states and one over the filter nodes however many members a
// group has.
void CollectStatesAndFilters(const DomainSnapshot& snapshot, const std::vector<PendingCapture>& captures)
{
    using Owners = std::unordered_map<std::wstring_view, std::vector<std::size_t>, WorkspaceKeyHash>;
    Owners byItem;
    Owners byFilterSource;
    Owners bySource;
    KeySieve keys;
    for (std::size_t index = 0; index < captures.size(); ++index)
    {
        const SceneItemRecord& item = *captures[index].item;
        const std::wstring& filterSource = item.shared_source_id.empty() ? item.source_id : item.shared_source_id;
        byItem[item.id].push_back(index);
        byFilterSource[filterSource].push_back(index);
        bySource[item.source_id].push_back(index);
        keys.Add(item.id);
        keys.Add(filterSource);
        keys.Add(item.source_id);
    }
    for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (!keys.MayHold(state.scene_item_id))
        {
            continue;
        }
        if (const auto owners = byItem.find(state.scene_item_id); owners != byItem.end())
        {
            for (const std::size_t index : owners->second)
            {
                captures[index].out->layout_states.push_back(state);
            }
        }
    }
    for (const FilterNodeRecord& node : snapshot.filter_nodes)
    {
        const Owners* owners = nullptr;
        bool sourceFilter = true;
        switch (node.owner_kind)
        {
        case FilterNodeOwnerKinds::Source:
            owners = &byFilterSource;
            break;
        case FilterNodeOwnerKinds::AudioInput:
            owners = &bySource;
            break;
        case FilterNodeOwnerKinds::SceneItem:
        case FilterNodeOwnerKinds::SceneItemAsSource:
            owners = &byItem;
            sourceFilter = false;
            break;
        default:
            continue;
        }
        if (!keys.MayHold(node.owner_id))
        {
            continue;
        }
        const auto found = owners->find(node.owner_id);
        if (found == owners->end())
        {
            continue;
        }
        for (const std::size_t index : found->second)
        {
            (sourceFilter ? captures[index].out->source_filters : captures[index].out->item_filters).push_back(node);
        }
    }
}

} // namespace

std::vector<CoreResult> CaptureSceneItemCopies(const DomainSnapshot& snapshot,
                                               const std::vector<const SceneItemRecord*>& items,
                                               std::vector<SceneItemCopyRecord>& out)
{
    out.assign(items.size(), SceneItemCopyRecord{});
    std::vector<CoreResult> results(items.size(), CoreOk());
    // The group-kind captures by the id their members name as their group.
    std::unordered_map<std::wstring_view, std::vector<std::size_t>, WorkspaceKeyHash> groups;
    KeySieve groupIds;
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        const SceneItemRecord& item = *items[index];
        const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
        if (source == nullptr)
        {
            results[index] = Localization::Failure(CoreErrorCode::NotFound, L"native.24b5e66d50afac14", item.source_id);
            continue;
        }
        out[index].source = *source;
        RemoveNonPersistentSourceSettings(out[index].source);
        out[index].item = item;
        if (IsGroupKindSource(source->source_type_value))
        {
            groups[item.id].push_back(index);
            groupIds.Add(item.id);
        }
    }
    std::vector<std::vector<const SceneItemRecord*>> members(items.size());
    if (!groups.empty())
    {
        for (const SceneItemRecord& child : snapshot.scene_items)
        {
            if (child.parent_group_item_id.empty() || !groupIds.MayHold(child.parent_group_item_id))
            {
                continue;
            }
            const auto group = groups.find(child.parent_group_item_id);
            if (group == groups.end())
            {
                continue;
            }
            const SourceDefinitionRecord* childSource = nullptr;
            bool sourceFound = false;
            for (const std::size_t index : group->second)
            {
                if (results[index].Failed() || child.scene_id != items[index]->scene_id)
                {
                    continue;
                }
                if (!sourceFound)
                {
                    childSource = FindSourceDefinition(snapshot, child.source_id);
                    sourceFound = true;
                }
                if (childSource == nullptr || IsGroupKindSource(childSource->source_type_value))
                {
                    results[index] = Localization::Failure(CoreErrorCode::InvalidState, L"native.9b0ab9195dff5537", child.id);
                    continue;
                }
                // A member is never a group, so its capture has no members of its own.
                SceneItemCopyRecord member;
                member.source = *childSource;
                RemoveNonPersistentSourceSettings(member.source);
                member.item = child;
                out[index].children.push_back(std::move(member));
                members[index].push_back(&child);
            }
        }
    }
    std::vector<PendingCapture> captures;
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        if (results[index].Failed())
        {
            out[index] = SceneItemCopyRecord{};
            continue;
        }
        captures.push_back({items[index], &out[index]});
        for (std::size_t member = 0; member < members[index].size(); ++member)
        {
            captures.push_back({members[index][member], &out[index].children[member]});
        }
    }
    CollectStatesAndFilters(snapshot, captures);
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        std::sort(out[index].children.begin(), out[index].children.end(),
                  [](const SceneItemCopyRecord& left, const SceneItemCopyRecord& right) {
                      if (left.item.display_order != right.item.display_order)
                      {
                          return left.item.display_order < right.item.display_order;
                      }
                      return left.item.id < right.item.id;
                  });
    }
    return results;
}

CoreResult CaptureSceneItemCopy(const DomainSnapshot& snapshot, const SceneItemRecord& item, SceneItemCopyRecord& out)
{
    std::vector<SceneItemCopyRecord> copies;
    const std::vector<CoreResult> results = CaptureSceneItemCopies(snapshot, {&item}, copies);
    if (results.front().Failed())
    {
        return results.front();
    }
    out = std::move(copies.front());
    return CoreOk();
}

} // namespace Orvex::Native::Core
