#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ItemGeometryFrame.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

template <typename States>
auto* FindState(States& states, std::wstring_view layoutId, std::wstring_view sceneItemId)
{
    const auto found = std::find_if(states.begin(), states.end(), [&](const SceneItemLayoutStateRecord& state) {
        return state.layout_id == layoutId && state.scene_item_id == sceneItemId;
    });
    return found == states.end() ? nullptr : &*found;
}

} // namespace

SceneItemLayoutStateRecord* WorkspaceSession::FindSceneItemLayoutState(std::wstring_view layoutId,
                                                                       std::wstring_view sceneItemId)
{
    return FindState(state_.scene_item_layout_states, layoutId, sceneItemId);
}

const SceneItemLayoutStateRecord* WorkspaceSession::FindSceneItemLayoutState(std::wstring_view layoutId,
                                                                             std::wstring_view sceneItemId) const
{
    return FindState(state_.scene_item_layout_states, layoutId, sceneItemId);
}

CoreResult WorkspaceSession::EnsureSceneItemLayoutStateForLayout(std::wstring_view layoutId,
                                                                 std::wstring_view sceneItemId)
{
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene-item layout state references a missing layout.",
                           std::wstring(layoutId));
    }
    const SceneItemRecord* item = FindSceneItemById(state_, sceneItemId);
    if (item == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene-item layout state references a missing scene item.",
                           std::wstring(sceneItemId));
    }
    if (!SceneBelongsToLayout(state_, item->scene_id, layoutId))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core scene-item layout state belongs to a different collection.",
                           std::wstring(sceneItemId));
    }
    if (FindSceneItemLayoutState(layoutId, sceneItemId) != nullptr)
    {
        return CoreOk();
    }

    SceneItemLayoutStateRecord state;
    state.layout_id = layout->id;
    state.scene_item_id = item->id;
    state.alignment = kAlignmentTopLeft;
    const SourceDefinitionRecord* source = FindSourceDefinition(state_, item->source_id);
    if (source == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.d250be6038c27461", item->source_id);
    }
    if (!SourceTypeRegistry::UsesNaturalSizePlacement(source->source_type_value))
    {
        state.scale_x = LayoutSideAtLeastOne(layout->width);
        state.scale_y = LayoutSideAtLeastOne(layout->height);
    }
    const SceneRecord* scene = FindSceneById(state_, item->scene_id);
    if (scene != nullptr && scene->center_and_fit && scene->auto_arrange == 0)
    {
        state.alignment = kAlignmentTopLeft;
        state.bounds.type = 2;
        state.bounds.alignment = 0;
        state.bounds.width = static_cast<double>(layout->width);
        state.bounds.height = static_cast<double>(layout->height);
    }
    const std::wstring itemSceneId = item->scene_id;
    state_.scene_item_layout_states.push_back(std::move(state));
    ApplySourceGroupVisibilityRulesLocked(itemSceneId, L"");
    return CoreOk();
}

CoreResult WorkspaceSession::EnsureSceneItemLayoutStatesForScene(std::wstring_view sceneId)
{
    const SceneRecord* scene = FindSceneById(state_, sceneId);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core scene was not found while creating scene-item layout states.",
                           std::wstring(sceneId));
    }
    const std::wstring collectionId = scene->collection_id;
    std::vector<std::wstring> layoutIds;
    for (const LayoutRecord& layout : state_.layouts)
    {
        if (layout.collection_id == collectionId)
        {
            layoutIds.push_back(layout.id);
        }
    }
    std::vector<std::wstring> itemIds;
    for (const SceneItemRecord& item : state_.scene_items)
    {
        if (item.scene_id == sceneId)
        {
            itemIds.push_back(item.id);
        }
    }
    for (const std::wstring& layoutId : layoutIds)
    {
        for (const std::wstring& itemId : itemIds)
        {
            CoreResult result = EnsureSceneItemLayoutStateForLayout(layoutId, itemId);
            if (result.Failed())
            {
                return result;
            }
        }
    }
    return CoreOk();
}

void WorkspaceSession::ApplySourceGroupVisibilityRulesLocked(std::wstring_view sceneId,
                                                            std::wstring_view preferredItemId)
{
    for (std::size_t groupIndex = 0; groupIndex < state_.scene_items.size(); ++groupIndex)
    {
        const SceneItemRecord& group = state_.scene_items[groupIndex];
        if (!sceneId.empty() && group.scene_id != sceneId)
        {
            continue;
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(state_, group.source_id);
        if (source == nullptr || !IsGroupKindSource(source->source_type_value))
        {
            continue;
        }
        const SourceSettingRecord* single = FindSourceSetting(source->settings, kGroupSingleActiveSourceSetting);
        if (single == nullptr || single->value.kind != SettingValueKind::Boolean || !single->value.booleanValue)
        {
            continue;
        }
        std::vector<SceneItemRecord*> children;
        for (SceneItemRecord& child : state_.scene_items)
        {
            if (child.scene_id == group.scene_id && child.parent_group_item_id == group.id)
            {
                children.push_back(&child);
            }
        }
        std::sort(children.begin(), children.end(), [](const SceneItemRecord* left, const SceneItemRecord* right) {
            if (left->display_order != right->display_order)
            {
                return left->display_order < right->display_order;
            }
            return left->id < right->id;
        });
        const SceneItemRecord* winner = nullptr;
        for (const SceneItemRecord* child : children)
        {
            if (child->is_enabled && child->id == preferredItemId)
            {
                winner = child;
                break;
            }
        }
        if (winner == nullptr)
        {
            const auto first =
                std::find_if(children.begin(), children.end(), [](const SceneItemRecord* child) { return child->is_enabled; });
            if (first == children.end())
            {
                continue;
            }
            winner = *first;
        }
        for (SceneItemRecord* child : children)
        {
            if (child->id != winner->id)
            {
                child->is_enabled = false;
            }
        }
    }
}

} // namespace Orvex::Native::Core
