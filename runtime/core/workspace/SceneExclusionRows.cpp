#include "runtime/core/workspace/SceneExclusionRows.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Core
{

void AppendOwnExclusionRow(std::vector<SceneChannelExcludedSceneRecord>& rows, const std::wstring& collectionId,
                           const std::wstring& sceneId)
{
    SceneChannelExcludedSceneRecord row;
    row.collection_id = collectionId;
    row.scene_id = sceneId;
    row.display_order = std::count_if(rows.begin(), rows.end(), [&](const SceneChannelExcludedSceneRecord& other)
                                      { return other.collection_id == collectionId; });
    rows.push_back(std::move(row));
}

void SetOwnExclusionRow(std::vector<SceneChannelExcludedSceneRecord>& rows, const std::wstring& collectionId,
                        const std::wstring& sceneId, bool excluded)
{
    const auto isOwn = [&](const SceneChannelExcludedSceneRecord& row)
    { return row.collection_id == collectionId && row.scene_id == sceneId && row.item_scene_id.empty(); };
    const bool present = std::any_of(rows.begin(), rows.end(), isOwn);
    if (excluded && !present)
    {
        AppendOwnExclusionRow(rows, collectionId, sceneId);
    }
    else if (!excluded)
    {
        std::erase_if(rows, isOwn);
    }
}

} // namespace Orvex::Native::Core
