/*
 * Adds a nested spotlight to a render state whose scenes and sources are already in place. The
 * grid source is copied under the route's frame id, and where the grid lies below other scenes,
 * the scenes and scene-showing sources on the way to it are copied as well. The way is followed
 * top down, from item to source to displayed scene, and the copies are then linked bottom up, so
 * that one shows the next. Scenes already in the state are changed only when the route is active;
 * for an inactive route the copies are appended with nothing above them pointing at them.
 */
#include "runtime/session/RenderStateBuild.h"

#include "runtime/graphics/composition/SourceGroupScenes.h"
#include "runtime/graphics/composition/TextureKeys.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// One level of a spotlight's nested path inside one render scene.
struct Branch
{
    // The fields are positions, not pointers, and stay right as long as the state only grows at
    // its end.
    std::size_t scene = 0; // index in the state's scenes
    std::size_t item = 0;  // index in that scene's items
    std::size_t source = 0;
};

std::optional<std::size_t> FindSource(const Graphics::SceneRenderState& state, std::wstring_view id)
{
    for (std::size_t index = 0; index < state.sources.size(); ++index)
    {
        if (state.sources[index].id == id)
        {
            return index;
        }
    }
    return std::nullopt;
}

// The scene id alone is not enough: the state holds a scene once for each layout it was built for,
// so the layout has to match too.
std::optional<std::size_t> FindScene(const Graphics::SceneRenderState& state, std::wstring_view layoutId,
                                     std::wstring_view sceneId)
{
    for (std::size_t index = 0; index < state.scenes.size(); ++index)
    {
        const Graphics::SceneRenderScene& scene = state.scenes[index];
        if (scene.id == sceneId && scene.layoutId == layoutId)
        {
            return index;
        }
    }
    return std::nullopt;
}

// The levels of the route's path below one render scene; empty when a level is missing.
std::vector<Branch> WalkPlacements(const Graphics::SceneRenderState& state, std::size_t top,
                                   const GuestGridSpotlightRoute& route)
{
    std::vector<Branch> branches;
    branches.reserve(route.placements.size());
    std::optional<std::size_t> scene = top;
    for (const GuestGridSpotlightRoute::Placement& placement : route.placements)
    {
        if (!scene)
        {
            return {};
        }
        const std::vector<Graphics::SceneRenderItem>& items = state.scenes[*scene].items;
        const auto item = std::find_if(items.begin(), items.end(), [&](const Graphics::SceneRenderItem& candidate) {
            // A placement that names an original item also finds the item that stands for it in
            // this scene.
            return candidate.id == placement.sceneItemId || candidate.originItemId == placement.sceneItemId;
        });
        if (item == items.end())
        {
            return {};
        }
        const std::optional<std::size_t> source = FindSource(state, item->sourceId);
        if (!source)
        {
            return {};
        }
        branches.push_back({*scene, static_cast<std::size_t>(item - items.begin()), *source});
        // A miss is not an error yet. It empties the result only when another placement follows,
        // so the last level may show a source without a scene.
        scene = FindScene(state, state.scenes[*scene].layoutId, state.sources[*source].displayedSceneId);
    }
    return branches;
}

// A branch copy shows the projected spotlight state of its items and no edit state.
void ApplyProjectedItems(const GuestGridSpotlightRoute& route, Graphics::SceneRenderScene& scene)
{
    for (Graphics::SceneRenderItem& item : scene.items)
    {
        // The projected records are keyed by the original item's id, so an item that has an origin
        // is looked up by that.
        const std::wstring& key = item.originItemId.empty() ? item.id : item.originItemId;
        const auto projected =
            std::find_if(route.projectedItems.begin(), route.projectedItems.end(),
                         [&](const Core::SceneItemRecord& candidate) { return candidate.id == key; });
        if (projected != route.projectedItems.end())
        {
            item.visible = projected->is_enabled;
            item.presentationFlag = !projected->spotlight_state.spotlightHidden;
        }
        else
        {
            // An item without a projection loses its presentation flag but keeps the visibility it
            // was built with.
            item.presentationFlag = false;
        }
        item.editSelected = false;
        item.editSelectionContext = false;
        item.editSelectedThroughTemplate = false;
    }
}

} // namespace

void ApplyNestedGuestSpotlightRender(Graphics::SceneRenderState& state, const GuestGridSpotlightRoute& route)
{
    const std::optional<std::size_t> grid = FindSource(state, route.gridSourceId);
    if (!grid)
    {
        return;
    }
    if (route.temporaryGrid && route.active)
    {
        state.sources.Edit(*grid).spotlightSourceId = route.frameId;
    }
    // This is a copy by value, so renaming it leaves the grid source itself alone.
    Graphics::SceneRenderSource frame = state.sources[*grid];
    frame.id = route.frameId;
    frame.originSourceId = route.gridSourceId;
    frame.spotlightSourceId = route.frameId;
    state.sources.push_back(std::move(frame));

    if (route.placements.empty())
    {
        // With no placements the grid item lies directly in the route's scene. An inactive route
        // then adds the frame source and nothing else.
        if (!route.active)
        {
            return;
        }
        for (std::size_t index = 0; index < state.scenes.size(); ++index)
        {
            if (state.scenes[index].id != route.sceneId)
            {
                continue;
            }
            Graphics::SceneRenderScene& scene = state.scenes.Edit(index);
            for (Graphics::SceneRenderItem& item : scene.items)
            {
                if (item.id == route.gridItemId)
                {
                    item.sourceId = route.frameId;
                }
            }
        }
        return;
    }

    // The copies wait here until the loop is done, so no reference into the state's scenes, such
    // as `layoutId`, is held across an append.
    std::vector<Graphics::SceneRenderScene> keptScenes;
    std::vector<Graphics::SceneRenderSource> keptSources;
    const std::size_t sceneCount = state.scenes.size();
    for (std::size_t top = 0; top < sceneCount; ++top)
    {
        if (state.scenes[top].id != route.sceneId)
        {
            continue;
        }
        const std::vector<Branch> branches = WalkPlacements(state, top, route);
        if (branches.empty())
        {
            continue;
        }
        const std::wstring& layoutId = state.scenes[top].layoutId;
        std::wstring link = route.frameId;
        // Level 0 is the existing top scene and is not copied. With three placements, scene copy 2
        // shows the frame, branch source 2 shows copy 2, copy 1 shows branch source 2, and branch
        // source 1 ends up as the link for the top item. With one placement the loop does not run
        // and the link stays the frame id.
        for (std::size_t level = branches.size() - 1; level >= 1; --level)
        {
            const std::wstring number = std::to_wstring(level);
            Graphics::SceneRenderScene copy = state.scenes[branches[level].scene];
            // Copies for several layouts share this id and differ in the layout id they keep.
            // Sources are looked up by id alone, so the layout goes into their id below.
            copy.id = route.frameId + L":scene:" + number;
            ApplyProjectedItems(route, copy);
            // The item position found by the walk still holds, because applying the projection
            // changes fields and not the order of items.
            copy.items[branches[level].item].sourceId = link;
            Graphics::Composition::PrepareSpotlightScene(copy);

            Graphics::SceneRenderSource source = state.sources[branches[level - 1].source];
            source.displayedSceneId = copy.id;
            source.id = Graphics::LayoutScopedSourceFrameId(route.frameId + L":branch:" + number, layoutId);
            link = source.id;
            keptScenes.push_back(std::move(copy));
            keptSources.push_back(std::move(source));
        }
        if (route.active)
        {
            state.scenes.Edit(top).items[branches.front().item].sourceId = link;
        }
    }
    for (Graphics::SceneRenderScene& scene : keptScenes)
    {
        state.scenes.push_back(std::move(scene));
    }
    for (Graphics::SceneRenderSource& source : keptSources)
    {
        state.sources.push_back(std::move(source));
    }
}

} // namespace Orvex::Native::Runtime
