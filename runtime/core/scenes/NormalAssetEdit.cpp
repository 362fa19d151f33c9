/*
 * Decides which scenes and items the reduced level's asset editing applies to, and prepares a
 * workspace copy that shows the edited scene. The tests read the workspace and the edit snapshot
 * and change neither; only the projection writes, into the workspace it is given. It relies on the
 * scene finder for its decision, so without a normal scene the workspace stays as it was.
 */
#include "runtime/core/scenes/NormalAssetEdit.h"

#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Orvex::Native::Core::NormalAssetEdit
{

namespace
{

// The names of the scenes the system keeps for the reduced level's assets.
constexpr std::array<std::wstring_view, 7> kSystemAssetSceneNames = {
    L"content_master",    L"underlay_assets",   L"overls_assets_a", L"overls_assets_b",
    L"overls_assets_c",   L"overls_assets_d",   L"overls_assets_e",
};

bool IsSystemAssetSceneName(std::wstring_view name) noexcept
{
    return std::find(kSystemAssetSceneNames.begin(), kSystemAssetSceneNames.end(), name) !=
           kSystemAssetSceneNames.end();
}

bool IsBannerOrScrollTemplate(const SourceDefinitionRecord& source)
{
    return source.provider_key == L"MotionTemplate" &&
           std::any_of(source.settings.begin(), source.settings.end(), [](const SourceSettingRecord& setting) {
               return setting.key == L"normal.assetRole" &&
                      (setting.value.textValue == L"banner" || setting.value.textValue == L"scroll");
           });
}

} // namespace

bool IsAssetScene(const DomainSnapshot& domain, const std::wstring& sceneId)
{
    const SceneRecord* scene = FindSceneById(domain, sceneId);
    // A background scene passes whatever its name, while a listed name counts only on a scene the
    // system manages. A user's own scene called "underlay_assets" is therefore no asset scene
    // unless it is a background.
    if (scene == nullptr || !(scene->normal_background || (scene->managed_by_system && IsSystemAssetSceneName(scene->name))))
    {
        return false;
    }
    return std::any_of(domain.collections.begin(), domain.collections.end(), [&](const CollectionRecord& collection) {
        return collection.id == scene->collection_id && collection.functionality_level == 0;
    });
}

bool IsSelected(const SceneEditSnapshot& edit, const SceneItemRecord& item)
{
    return edit.sceneId == item.scene_id &&
           std::find(edit.selectedItemIds.begin(), edit.selectedItemIds.end(), item.id) != edit.selectedItemIds.end();
}

bool IsActiveCardEdit(const SceneEditSnapshot& edit, const SceneItemRecord& item)
{
    if (item.scene_id != edit.normalSceneId || !IsSelected(edit, item))
    {
        return false;
    }
    // A held state of the same item on another layout does not count; item and layout must match
    // in one record.
    return std::any_of(edit.assetEditLayoutStates.begin(), edit.assetEditLayoutStates.end(),
                       [&](const SceneItemLayoutStateRecord& state) {
                           return state.scene_item_id == item.id && state.layout_id == edit.layoutId;
                       });
}

const SceneRecord* FindNormalScene(const DomainSnapshot& domain, const SceneEditSnapshot& edit)
{
    const auto collection =
        std::find_if(domain.collections.begin(), domain.collections.end(), [&](const CollectionRecord& record) {
            return record.id == edit.normalSceneId && record.is_active && record.functionality_level == 0;
        });
    if (collection == domain.collections.end())
    {
        return nullptr;
    }
    const SceneRecord* scene = FindSceneById(domain, collection->program_scene_id);
    // Leaving here on an empty fixed source keeps an empty id out of the source lookup below.
    if (scene == nullptr || scene->fixed_source.empty())
    {
        return nullptr;
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(domain, scene->fixed_source);
    return source != nullptr && IsBannerOrScrollTemplate(*source) ? scene : nullptr;
}

void ProjectNormalScene(DomainSnapshot& workspace, const SceneEditSnapshot& edit)
{
    const SceneRecord* found = FindNormalScene(workspace, edit);
    if (found == nullptr)
    {
        return;
    }
    // The record is copied because `found` points into the workspace that is changed below.
    const SceneRecord scene = *found;
    // Both ids must match, so assignments of other scenes in the same collection stay.
    std::erase_if(workspace.overlay_scene_channel_assignments, [&](const SceneChannelAssignmentRecord& assignment) {
        return assignment.collection_id == scene.collection_id && assignment.scene_id == scene.id;
    });
    for (SceneItemRecord& item : workspace.scene_items)
    {
        // Each item that shows the fixed source is enabled, inside a group or not; the scene's
        // other items keep their flags.
        if (item.scene_id == scene.id && item.source_id == scene.fixed_source)
        {
            item.is_enabled = true;
        }
    }
}

} // namespace Orvex::Native::Core::NormalAssetEdit
