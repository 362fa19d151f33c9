/*
 * Gives scene items with soloed visual filters their own source, so that the item's filters do not
 * affect other items showing the same source. Indexes of sources and scenes are built first and
 * kept in step as copies are appended. The scene loop reads the list's size again on each pass, so
 * it also reaches the scene copies it has added and handles solo items nested in them. Keys depend
 * on the layout and item ids alone, which scene copies keep, so scenes that show each other reuse
 * existing copies and the loop ends.
 */
#include "SoloFilterInstances.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics::Composition
{

// The length in front keeps different pairs apart: layout L1 with item 2x gives 2:L12x, while
// layout L12 with item x gives 3:L12x.
std::wstring SoloInstanceKey(std::wstring_view layoutId, std::wstring_view itemId)
{
    std::wstring key = std::to_wstring(layoutId.size());
    key.push_back(L':');
    key.append(layoutId).append(itemId);
    return key;
}

void ApplySoloFilterRenderInstances(SceneRenderState& state)
{
    bool anySolo = false;
    for (const SceneRenderScene& scene : state.scenes)
    {
        for (const SceneRenderItem& item : scene.items)
        {
            anySolo = anySolo || item.visualFilterSolo;
        }
    }
    // Without a solo item the state is left before the indexes are built or a scene is opened for
    // editing.
    if (!anySolo)
    {
        return;
    }

    std::unordered_map<std::wstring, std::size_t> sourceIndex;
    for (std::size_t index = 0; index < state.sources.size(); ++index)
    {
        // If an id occurs twice, emplace keeps the first entry.
        sourceIndex.emplace(state.sources[index].id, index);
    }
    std::map<std::pair<std::wstring, std::wstring>, std::size_t> sceneIndex;
    for (std::size_t index = 0; index < state.scenes.size(); ++index)
    {
        sceneIndex.emplace(std::make_pair(state.scenes[index].layoutId, state.scenes[index].id), index);
    }

    // New scenes wait here while a scene's items are walked, because appending to the list at once
    // could invalidate the reference to the scene being edited.
    std::vector<SceneRenderScene> queued;
    for (std::size_t sceneAt = 0; sceneAt < state.scenes.size(); ++sceneAt)
    {
        // Checked through read access first, so that Edit is called just for scenes with a solo
        // item.
        if (!std::any_of(state.scenes[sceneAt].items.begin(), state.scenes[sceneAt].items.end(),
                         [](const SceneRenderItem& item) { return item.visualFilterSolo; }))
        {
            continue;
        }
        SceneRenderScene& scene = state.scenes.Edit(sceneAt);
        const std::wstring layoutId = scene.layoutId;
        for (SceneRenderItem& item : scene.items)
        {
            if (!item.visualFilterSolo)
            {
                continue;
            }
            const auto found = sourceIndex.find(item.sourceId);
            // An item whose source is unknown, or is already a solo copy, stays as it is; the
            // second case is what makes a repeated run add nothing.
            if (found == sourceIndex.end() || !state.sources[found->second].soloItemId.empty())
            {
                continue;
            }
            const std::wstring key = SoloInstanceKey(layoutId, item.id);
            std::wstring soloSourceId = L"solo-source:" + key;
            // The same item can be met again in a copied scene. It has the same key there and is
            // pointed at the copy that exists.
            if (sourceIndex.contains(soloSourceId))
            {
                item.sourceId = std::move(soloSourceId);
                continue;
            }
            SceneRenderSource solo = state.sources[found->second];
            // An origin that is already set is kept, so the copy refers to the first source and
            // not to an intermediate one.
            if (solo.originSourceId.empty())
            {
                solo.originSourceId = solo.id;
            }
            if (solo.frameSourceId.empty())
            {
                solo.frameSourceId = solo.id;
            }
            solo.id = soloSourceId;
            // For an item in a copied scene this is the id of the item it was copied from.
            solo.soloItemId = item.originItemId.empty() ? item.id : item.originItemId;
            // The item's filters replace those of the source; the two lists are not joined.
            solo.filters = item.filters;
            const std::wstring_view edges =
                item.soloOriginalFilterEdges ? kVisualFilterOriginalEdges : kVisualFilterCurrentEdges;
            const auto setting = std::find_if(solo.settings.begin(), solo.settings.end(), [](const auto& candidate) {
                return candidate.key == kVisualFilterEdgeReferenceSetting;
            });
            if (setting != solo.settings.end())
            {
                setting->textValue = edges;
            }
            else
            {
                SceneRenderSourceSetting& added = solo.settings.emplace_back();
                added.key = kVisualFilterEdgeReferenceSetting;
                added.kind = SceneRenderValueText;
                added.textValue = edges;
            }
            if (!solo.displayedSceneId.empty())
            {
                // The shown scene is looked up within the same layout. If it is not found, the
                // copy goes on showing the scene under its old id.
                const auto shown = sceneIndex.find(std::make_pair(layoutId, solo.displayedSceneId));
                if (shown != sceneIndex.end())
                {
                    SceneRenderScene soloScene = state.scenes[shown->second];
                    if (soloScene.originSceneId.empty())
                    {
                        soloScene.originSceneId = soloScene.id;
                    }
                    soloScene.id = L"solo-scene:" + key;
                    for (SceneRenderItem& copied : soloScene.items)
                    {
                        if (copied.originItemId.empty())
                        {
                            copied.originItemId = copied.id;
                        }
                    }
                    // The copy exists just to be shown by the solo source, so it drops the scene's
                    // own filters and is neither preview nor program.
                    soloScene.filters.clear();
                    soloScene.isPreview = false;
                    soloScene.isProgram = false;
                    soloScene.renderInstance = 1;
                    solo.displayedSceneId = soloScene.id;
                    queued.push_back(std::move(soloScene));
                }
            }
            // The size before the append is the index the new source will get, so this line must
            // come before push_back.
            sourceIndex.emplace(soloSourceId, state.sources.size());
            state.sources.push_back(std::move(solo));
            item.sourceId = std::move(soloSourceId);
        }
        // The item loop is over, so the list may grow now. Each copy is indexed as it is added and
        // can be found by the scenes still to come.
        for (SceneRenderScene& soloScene : queued)
        {
            sceneIndex.emplace(std::make_pair(soloScene.layoutId, soloScene.id), state.scenes.size());
            state.scenes.push_back(std::move(soloScene));
        }
        queued.clear();
    }
}

} // namespace Orvex::Native::Graphics::Composition
