#include "SourceMotionAppearances.h"

#include "LayerVisibilityTransitions.h"
#include "composition/DynamicMotionFilter.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Graphics
{

void UpdateSourceMotionAppearances(SceneRenderState& next, const SceneRenderState& committed,
                                   std::unordered_set<std::wstring>& programSources,
                                   std::unordered_set<std::wstring>& previewSources)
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
        programSources.clear();
        previewSources.clear();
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
        if (!programSources.contains(id))
        {
            ++counts[id];
        }
    }
    for (const std::wstring& id : preview)
    {
        if (previewSources.contains(id))
        {
            continue;
        }
        // Appearing on program and preview at once counts as one appearance.
        if (program.contains(id) && !programSources.contains(id))
        {
            continue;
        }
        ++counts[id];
    }
    programSources = std::move(program);
    previewSources = std::move(preview);
}

} // namespace Orvex::Native::Graphics
