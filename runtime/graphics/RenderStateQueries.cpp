/*
 * Reads a committed scene state without changing it and returns freshly built results that do not
 * refer back to it. The ids gathered for a guest screen placement are the ones the retention key
 * is formed from, one key for each frame source.
 */
#include "RenderStateQueries.h"

#include "composition/DisplayFeedResolution.h"
#include "composition/TextureKeys.h"

namespace Orvex::Native::Graphics
{

std::map<std::wstring, std::wstring> MultilayerPresetSelections(const SceneRenderState& state)
{
    std::map<std::wstring, std::wstring> selections;
    for (const MultilayerPresetRenderState& preset : state.multilayerPresets)
    {
        selections.emplace(preset.presetId, preset.selection);
    }
    return selections;
}

std::set<std::wstring> GuestScreenOutgoingFrameSources(const SceneRenderState& committed,
                                                       const GuestScreenRenderPlacement& placement,
                                                       const std::wstring& collectionContext,
                                                       const std::wstring& programSceneId)
{
    std::set<std::wstring> frameSources;
    // One mismatch is enough for the empty set, so a caller cannot tell from the result which
    // condition failed, nor whether the scene had no other visible items.
    if (committed.guestScreenPlacement || committed.collectionId != collectionContext ||
        committed.programSceneId != programSceneId || committed.layoutId != placement.routeText)
    {
        return frameSources;
    }
    for (const SceneRenderScene& scene : committed.scenes)
    {
        if (scene.id != placement.sceneId)
        {
            continue;
        }
        for (const SceneRenderItem& item : scene.items)
        {
            if (!item.visible || item.id == placement.itemId)
            {
                continue;
            }
            // An item whose source is not in the state is skipped, and two items that resolve to
            // the same frame source leave a single entry in the set.
            if (const SceneRenderSource* source = Composition::FindSource(committed, item.sourceId))
            {
                frameSources.insert(Composition::ResolveSceneItemFrameSourceId(source, item.sourceId, scene.layoutId));
            }
        }
    }
    return frameSources;
}

std::wstring GuestScreenRetentionKey(const std::wstring& frameSourceId)
{
    return std::wstring(1, L'\x1F') + L"guest-screen-out:" + frameSourceId;
}

} // namespace Orvex::Native::Graphics
