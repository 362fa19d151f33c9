/*
 * Counts appearances by comparing the sources visible now with those the previous call saw. The
 * counts travel inside the render state while the two visible sets stay in the object, so states
 * must be passed in the order they take effect. Update prunes the counts, gathers both sets,
 * counts the differences and stores the sets for the next call.
 */
#include "SourceMotionAppearances.h"

#include "LayerVisibilityTransitions.h"
#include "composition/DynamicMotionFilter.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Graphics
{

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
        // The counts stay in `next`; with the sets forgotten, a source that gains a motion filter
        // while visible counts as newly shown.
        Clear();
        return;
    }
    // A running transition already treats its target scene as program, so the incoming sources
    // count when it starts.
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
        // Reached also by a source that was already on program and now enters preview: a count of
        // 2 becomes 3.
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
