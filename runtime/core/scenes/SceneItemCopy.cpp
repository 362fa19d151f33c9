#include "runtime/core/scenes/SceneItemCopy.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{

CoreResult CaptureSceneItemCopy(const DomainSnapshot& snapshot, const SceneItemRecord& item, SceneItemCopyRecord& out)
{
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
    if (source == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.24b5e66d50afac14", item.source_id);
    }
    SceneItemCopyRecord copy;
    copy.source = *source;
    RemoveNonPersistentSourceSettings(copy.source);
    copy.item = item;
    for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (state.scene_item_id == item.id)
        {
            copy.layout_states.push_back(state);
        }
    }
    const std::wstring& filterSource = item.shared_source_id.empty() ? item.source_id : item.shared_source_id;
    for (const FilterNodeRecord& node : snapshot.filter_nodes)
    {
        if ((node.owner_kind == FilterNodeOwnerKinds::Source && node.owner_id == filterSource) ||
            (node.owner_kind == FilterNodeOwnerKinds::AudioInput && node.owner_id == item.source_id))
        {
            copy.source_filters.push_back(node);
        }
        else if ((node.owner_kind == FilterNodeOwnerKinds::SceneItem ||
                  node.owner_kind == FilterNodeOwnerKinds::SceneItemAsSource) &&
                 node.owner_id == item.id)
        {
            copy.item_filters.push_back(node);
        }
    }
    if (IsGroupKindSource(source->source_type_value))
    {
        for (const SceneItemRecord& child : snapshot.scene_items)
        {
            if (child.scene_id != item.scene_id || child.parent_group_item_id != item.id)
            {
                continue;
            }
            const SourceDefinitionRecord* childSource = FindSourceDefinition(snapshot, child.source_id);
            if (childSource == nullptr || IsGroupKindSource(childSource->source_type_value))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.9b0ab9195dff5537", child.id);
            }
            SceneItemCopyRecord member;
            if (CoreResult result = CaptureSceneItemCopy(snapshot, child, member); result.Failed())
            {
                return result;
            }
            copy.children.push_back(std::move(member));
        }
        std::sort(copy.children.begin(), copy.children.end(),
                  [](const SceneItemCopyRecord& left, const SceneItemCopyRecord& right) {
                      if (left.item.display_order != right.item.display_order)
                      {
                          return left.item.display_order < right.item.display_order;
                      }
                      return left.item.id < right.item.id;
                  });
    }
    out = std::move(copy);
    return CoreOk();
}

} // namespace Orvex::Native::Core
