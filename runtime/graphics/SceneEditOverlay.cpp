/*
 * Lays the live edit state over the presented render state. ApplySceneEditOverlay first removes
 * what the previous call left, then sets the theme and canvas colour, and finally writes either
 * the delta or the committed edit state. Scenes are matched by scene and layout id, items by item
 * id. Scenes are inspected through read access and opened with Edit only when they need a change,
 * so that untouched scenes can stay shared with the committed state.
 */
#include "SceneEditOverlay.h"

#include "SceneItemPlacementCopy.h"
#include "SceneItemTransitions.h"
#include "runtime/core/settings/ApplicationThemePalette.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace Orvex::Native::Graphics
{

namespace
{

// Returns a pointer into the list, const or not as the list is, or null when the id is absent;
// with duplicate ids the first item wins. The return type is only deduced from front(), which is
// not called, so an empty list is fine.
template <typename Items> auto FirstItem(Items& items, const std::wstring& id) -> decltype(&items.front())
{
    const auto found = std::find_if(items.begin(), items.end(), [&id](const SceneRenderItem& item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

bool HasEditFlags(const SceneRenderItem& item) noexcept
{
    return item.editSelected || item.editGeometryPreview;
}

void ClearEditFlags(SceneRenderItem& item) noexcept
{
    item.editSelected = false;
    item.editGeometryPreview = false;
}

// Takes the previous overlay off a presented state that still has the committed revision,
// copying only the scenes that carry one.
void ResetOverlay(SceneRenderState& presented, const SceneRenderState& committed)
{
    for (std::size_t index = 0; index < presented.scenes.size(); ++index)
    {
        const SceneRenderScene& scene = presented.scenes[index];
        const bool marked = scene.editScene || !scene.editSessionText.empty() ||
                            std::any_of(scene.items.begin(), scene.items.end(), HasEditFlags);
        if (!marked)
        {
            continue;
        }
        // Looked up before Edit, while the ids are read from the unmodified scene. It is null when
        // the committed state lacks the scene; then only the marks are removed.
        const SceneRenderScene* reference = FindSceneRenderScene(committed, scene.id, scene.layoutId);
        SceneRenderScene& target = presented.scenes.Edit(index);
        target.editScene = false;
        target.editSessionText.clear();
        for (SceneRenderItem& item : target.items)
        {
            // Only items moved by an override get their committed placement back; others keep the
            // placement they are presented with. The flag has to be read here, before
            // ClearEditFlags erases it.
            if (reference != nullptr && item.editGeometryPreview)
            {
                if (const SceneRenderItem* saved = FirstItem(reference->items, item.id))
                {
                    CopyPlacement(item, *saved);
                }
            }
            ClearEditFlags(item);
        }
    }
}

// Writes the state-wide edit fields first, then the edited scene's marks, then the item overrides.
// If the edited scene is not found, the state-wide fields are still set. RestoreCommittedEditState
// writes the same state-wide fields, so a new one belongs in both.
void ApplyDelta(SceneRenderState& presented, const SceneEditRenderDelta& delta)
{
    presented.sceneEditRevision = delta.revision;
    presented.editLayoutId = delta.layoutId;
    presented.editSceneId = delta.sceneId;
    presented.editSelection = delta.selectedItemIds;
    presented.basicFunctionality = delta.basicFunctionality;
    presented.noSceneEdit = delta.noSceneEdit;
    presented.sceneEditActive = delta.sceneEditActive;

    if (const std::optional<std::size_t> edited = FindSceneRenderSceneIndex(presented, delta.sceneId, delta.layoutId))
    {
        SceneRenderScene& scene = presented.scenes.Edit(*edited);
        scene.editScene = delta.sceneEditActive;
        scene.editSessionText = delta.editSessionText;
        // Marks taken over from the committed state are cleared first, so that the delta's
        // selection replaces the old one instead of adding to it.
        for (SceneRenderItem& item : scene.items)
        {
            ClearEditFlags(item);
        }
        for (const std::wstring& id : delta.selectedItemIds)
        {
            if (SceneRenderItem* item = FirstItem(scene.items, id))
            {
                item->editSelected = true;
            }
        }
    }
    for (const SceneEditRenderDeltaItem& override : delta.items)
    {
        // An override may address another scene, but only on the delta's layout; an empty scene id
        // means the edited scene.
        const std::wstring& sceneId = override.sceneId.empty() ? delta.sceneId : override.sceneId;
        const std::optional<std::size_t> index = FindSceneRenderSceneIndex(presented, sceneId, delta.layoutId);
        // Checking through read access first keeps a scene without the item from being opened for
        // editing.
        if (!index || FirstItem(presented.scenes[*index].items, override.itemId) == nullptr)
        {
            continue;
        }
        // The item is looked up again because the pointer must come from the editable scene, not
        // from the one just read.
        SceneRenderItem& item = *FirstItem(presented.scenes.Edit(*index).items, override.itemId);
        item.x = override.x;
        item.y = override.y;
        item.horizontalScale = override.horizontalScale;
        item.verticalScale = override.verticalScale;
        item.rotationDegrees = override.rotationDegrees;
        item.alignment = override.alignment;
        // The size is taken over only as a pair: 640 by 0 leaves both reference dimensions as they
        // were. Crops and bounds are not touched by an override.
        if (override.width > 0.0 && override.height > 0.0)
        {
            item.referenceWidth = override.width;
            item.referenceHeight = override.height;
        }
        // The selection loop above covers only the edited scene, so an item overridden in another
        // scene gets its mark here.
        item.editSelected = std::find(delta.selectedItemIds.begin(), delta.selectedItemIds.end(), item.id) !=
                            delta.selectedItemIds.end();
        // ResetOverlay relies on this mark in the next call to know which placements to put back.
        item.editGeometryPreview = true;
    }
}

// The scene as the committed counterpart has it: edit flag and text, and per item the
// placement and edit flags of the committed item of the same id.
bool MatchesCommitted(const SceneRenderScene& scene, const SceneRenderScene* counterpart)
{
    // Without a committed scene there is no placement to compare, so the scene matches as long as
    // it carries no edit marks.
    if (counterpart == nullptr)
    {
        return !scene.editScene && scene.editSessionText.empty() &&
               std::none_of(scene.items.begin(), scene.items.end(), HasEditFlags);
    }
    if (scene.editScene != counterpart->editScene || scene.editSessionText != counterpart->editSessionText)
    {
        return false;
    }
    for (std::size_t index = 0; index < scene.items.size(); ++index)
    {
        const SceneRenderItem& item = scene.items[index];
        // Items usually sit at the same index as in the committed scene.
        const SceneRenderItem* saved = index < counterpart->items.size() && counterpart->items[index].id == item.id
                                           ? &counterpart->items[index]
                                           : FirstItem(counterpart->items, item.id);
        // An item the committed scene lacks differs only if it carries an edit mark; a known item
        // must agree in placement and both marks.
        if (saved == nullptr ? HasEditFlags(item)
                             : !SamePlacement(item, *saved) || item.editSelected != saved->editSelected ||
                                   item.editGeometryPreview != saved->editGeometryPreview)
        {
            return false;
        }
    }
    return true;
}

// Used when the delta is empty or outdated. Scenes that already agree with the committed ones are
// skipped, so this opens only those that differ.
void RestoreCommittedEditState(SceneRenderState& presented, const SceneRenderState& committed)
{
    presented.sceneEditRevision = committed.sceneEditRevision;
    presented.editLayoutId = committed.editLayoutId;
    presented.editSceneId = committed.editSceneId;
    presented.editSelection = committed.editSelection;
    presented.basicFunctionality = committed.basicFunctionality;
    presented.noSceneEdit = committed.noSceneEdit;
    presented.sceneEditActive = committed.sceneEditActive;
    for (std::size_t index = 0; index < presented.scenes.size(); ++index)
    {
        // A scene the animations did not rewrite is the committed scene itself.
        if (presented.scenes.SharesElementWith(committed.scenes, index))
        {
            continue;
        }
        const SceneRenderScene& scene = presented.scenes[index];
        const SceneRenderScene* counterpart = FindSceneRenderScene(committed, scene.id, scene.layoutId);
        if (MatchesCommitted(scene, counterpart))
        {
            continue;
        }
        SceneRenderScene& target = presented.scenes.Edit(index);
        target.editScene = counterpart != nullptr && counterpart->editScene;
        target.editSessionText = counterpart != nullptr ? counterpart->editSessionText : std::wstring();
        for (SceneRenderItem& item : target.items)
        {
            const SceneRenderItem* saved = counterpart != nullptr ? FirstItem(counterpart->items, item.id) : nullptr;
            // There is no committed placement to return to, so the item stays where it is and just
            // loses its marks.
            if (saved == nullptr)
            {
                ClearEditFlags(item);
                continue;
            }
            CopyPlacement(item, *saved);
            item.editSelected = saved->editSelected;
            item.editGeometryPreview = saved->editGeometryPreview;
        }
    }
}

} // namespace

// The revision, the session text and the remaining flags do not count: a delta that sets nothing
// else is treated as empty, and the committed edit state is used.
bool SceneEditDeltaHasContent(const SceneEditRenderDelta& delta) noexcept
{
    return !delta.layoutId.empty() || !delta.sceneId.empty() || !delta.selectedItemIds.empty() ||
           !delta.items.empty() || delta.sceneEditActive;
}

void ApplySceneEditOverlay(SceneRenderState& presented, const SceneRenderState& committed,
                           const SceneEditRenderDelta& delta, const std::wstring& applicationThemeId)
{
    if (presented.generation == committed.generation)
    {
        ResetOverlay(presented, committed);
    }
    else
    {
        // Previews raised the presented revision: start again from the committed state.
        presented = committed;
    }

    // Both branches write both fields, because a presented state that was only reset may still
    // hold the theme of an earlier call.
    if (applicationThemeId.empty())
    {
        presented.appearanceTheme = committed.appearanceTheme;
        presented.canvasColor = committed.canvasColor;
    }
    else
    {
        presented.appearanceTheme = applicationThemeId;
        presented.canvasColor = Core::ResolveApplicationThemePalette(applicationThemeId)[3];
    }

    // An equal revision still lets the delta through: delta 7 applies over committed 7, but gives
    // way to committed 8.
    if (SceneEditDeltaHasContent(delta) && delta.revision >= committed.sceneEditRevision)
    {
        ApplyDelta(presented, delta);
    }
    else
    {
        RestoreCommittedEditState(presented, committed);
    }
}

} // namespace Orvex::Native::Graphics
