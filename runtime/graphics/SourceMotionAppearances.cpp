#include "SourceMotionAppearances.h"

#include "GraphicsContracts.h"
#include "composition/DisplayFeedResolution.h"
#include "composition/DynamicMotionFilter.h"
#include "composition/SceneItemPlacement.h"
#include "composition/SourceGroupScenes.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace Orvex::Native::Graphics
{

namespace
{

constexpr int kMaximumNestingDepth = 32;

using VisitedScenes = std::set<std::pair<std::wstring, std::wstring>>;

void CollectVisibleMotionSources(const SceneRenderState& state, const SceneRenderScene& scene, int depth,
                                 VisitedScenes& visited, bool markVisited, std::unordered_set<std::wstring>& found)
{
    if (depth > kMaximumNestingDepth)
    {
        return;
    }
    if (markVisited && !visited.emplace(scene.id, scene.layoutId).second)
    {
        return;
    }
    std::optional<SceneRenderScene> framed;
    if (!scene.spotlightItemId.empty())
    {
        framed.emplace(scene);
        Composition::ApplySpotlightFraming(*framed);
    }
    const SceneRenderScene& shown = framed ? *framed : scene;
    for (const SceneRenderItem* item : Composition::OrderedVisibleItems(shown))
    {
        if (!(item->opacity > 0.0))
        {
            continue;
        }
        const SceneRenderSource* source = Composition::FindSource(state, item->sourceId);
        if (source == nullptr)
        {
            continue;
        }
        if (FilterComposition::HasDynamicMotionFilter(source))
        {
            found.insert(source->id);
        }
        if (!source->displayedSceneId.empty())
        {
            if (const SceneRenderScene* nested = Composition::FindScene(state, shown.layoutId, source->displayedSceneId))
            {
                CollectVisibleMotionSources(state, *nested, depth + 1, visited, true, found);
            }
        }
        else if (Composition::IsSourceGroup(source))
        {
            // A group too large to compose shows nothing, so it has no motion sources either.
            try
            {
                const SceneRenderScene group = Composition::BuildSourceGroupScene(shown, *item);
                CollectVisibleMotionSources(state, group, depth + 1, visited, false, found);
            }
            catch (const GraphicsException&)
            {
            }
        }
    }
}

} // namespace

std::unordered_set<std::wstring> VisibleMotionSources(const SceneRenderState& state, const std::wstring& sceneId)
{
    std::unordered_set<std::wstring> found;
    if (sceneId.empty())
    {
        return found;
    }
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == sceneId)
        {
            VisitedScenes visited;
            CollectVisibleMotionSources(state, scene, 0, visited, true, found);
        }
    }
    return found;
}

void SourceMotionAppearances::Update(SceneRenderState& next, const SceneRenderState& committed)
{
    if (&next != &committed)
    {
        next.sourceMotionAppearances = committed.sourceMotionAppearances;
    }
    auto& counts = next.sourceMotionAppearances;
    if (!counts.empty())
    {
        std::unordered_set<std::wstring> present;
        present.reserve(next.sources.size());
        for (const SceneRenderSource& source : next.sources)
        {
            present.insert(source.id);
        }
        std::erase_if(counts, [&present](const auto& entry) { return !present.contains(entry.first); });
    }
    if (std::none_of(next.sources.begin(), next.sources.end(), [](const SceneRenderSource& source) {
            return FilterComposition::HasDynamicMotionFilter(&source);
        }))
    {
        Clear();
        return;
    }
    const std::wstring& programScene =
        next.transition.running && !next.transition.toSceneId.empty() ? next.transition.toSceneId : next.programSceneId;
    std::unordered_set<std::wstring> program = VisibleMotionSources(next, programScene);
    std::unordered_set<std::wstring> preview;
    if (next.studioMode || next.separatePreviewScene)
    {
        preview = VisibleMotionSources(next, next.previewSceneId);
    }
    for (const std::wstring& id : program)
    {
        if (!program_.contains(id))
        {
            ++counts[id];
        }
    }
    for (const std::wstring& id : preview)
    {
        if (preview_.contains(id))
        {
            continue;
        }
        // Appearing on program and preview at once counts as one appearance.
        if (program.contains(id) && !program_.contains(id))
        {
            continue;
        }
        ++counts[id];
    }
    program_ = std::move(program);
    preview_ = std::move(preview);
}

void SourceMotionAppearances::Clear() noexcept
{
    program_.clear();
    preview_.clear();
}

} // namespace Orvex::Native::Graphics
