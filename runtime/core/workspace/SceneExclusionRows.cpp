/*
 * Maintains the rows that exclude a scene as a whole from one panel's list. Setting a row checks
 * for an existing one first and then shares the plain append.
 */
#include "runtime/core/workspace/SceneExclusionRows.h"

#include "runtime/core/workspace/PanelRows.h"

#include <utility>

namespace Orvex::Native::Core
{

void AppendOwnExclusionRow(DomainSnapshot& snapshot, SceneChannelPanelKind kind, const std::wstring& collectionId,
                           const std::wstring& sceneId)
{
    // item_scene_id is left empty, which is what marks the row as the scene's own.
    SceneChannelExcludedSceneRecord row;
    row.collection_id = collectionId;
    row.scene_id = sceneId;
    row.display_order = NextExcludedSceneOrder(snapshot, kind, collectionId);
    ExcludedSceneRows(snapshot, kind).push_back(std::move(row));
}

void SetOwnExclusionRow(DomainSnapshot& snapshot, SceneChannelPanelKind kind, const std::wstring& collectionId,
                        const std::wstring& sceneId, bool excluded)
{
    if (!excluded)
    {
        // Rows of the same scene that name an item scene are kept.
        std::erase_if(ExcludedSceneRows(snapshot, kind), [&](const SceneChannelExcludedSceneRecord& row) {
            return row.collection_id == collectionId && row.scene_id == sceneId && row.item_scene_id.empty();
        });
    }
    else if (!ExcludedSceneExists(snapshot, kind, collectionId, sceneId, L""))
    {
        AppendOwnExclusionRow(snapshot, kind, collectionId, sceneId);
    }
}

} // namespace Orvex::Native::Core
